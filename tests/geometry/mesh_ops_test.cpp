#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/mesh_ops.h"
#include "support/box_mesh.h"

using namespace cvl;

namespace {

Mesh unitCube()
{
    return test::boxMesh({0, 0, 0}, {1, 1, 1});
}

Mesh reversedTriangles(Mesh m)
{
    for (auto& t : m.triangles) std::swap(t[1], t[2]);
    return m;
}

} // namespace

TEST(MeshVolume, CubeSignFollowsWinding)
{
    EXPECT_DOUBLE_EQ(meshVolume(unitCube()), 1.0);
    EXPECT_DOUBLE_EQ(meshVolume(reversedTriangles(unitCube())), -1.0);
    EXPECT_DOUBLE_EQ(meshVolume(Mesh{}), 0.0);

    // Away from the origin the volume stays the same.
    Mesh far = unitCube();
    translateMesh(far, {100, -50, 20});
    EXPECT_NEAR(meshVolume(far), 1.0, 1e-9);
}

TEST(BadEdges, ClosedHoledAndFlipped)
{
    struct Case { const char* name; Mesh mesh; uint64_t expected; };
    Mesh holed = unitCube();
    holed.triangles.erase(holed.triangles.begin() + 5);
    Mesh flipped = unitCube();
    std::swap(flipped.triangles[7][1], flipped.triangles[7][2]);
    Mesh doubled = unitCube();
    doubled.triangles.push_back(doubled.triangles[0]);

    const Case cases[] = {
        {"closed", unitCube(), 0},
        {"all reversed", reversedTriangles(unitCube()), 0},
        {"one removed", holed, 3},
        {"one flipped", flipped, 3},
        {"one repeated", doubled, 6},   // its edges twice, and their partners
        {"empty", Mesh{}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(countBadEdges(c.mesh), c.expected) << c.name;

    // A single loose triangle: none of its edges has a partner.
    Mesh single;
    single.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    single.triangles = {{0, 1, 2}};
    EXPECT_EQ(countBadEdges(single), 3u);
}

TEST(BadEdges, LargeClosedGrid)
{
    // A grid wrapped both ways (a torus): closed and consistently wound, big
    // enough that the edge table has to cope with many collisions.
    const uint32_t nu = 300, nv = 200;
    Mesh m;
    m.vertices.resize(size_t(nu) * nv);
    auto at = [&](uint32_t i, uint32_t j) { return (i % nu) * nv + (j % nv); };
    for (uint32_t i = 0; i < nu; ++i)
        for (uint32_t j = 0; j < nv; ++j) {
            m.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            m.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    EXPECT_EQ(countBadEdges(m), 0u);
    m.triangles.erase(m.triangles.begin() + 12345);
    EXPECT_EQ(countBadEdges(m), 3u);
}

TEST(BadEdges, SplitCubesAreNotWelded)
{
    // Two closed cubes side by side with separate vertices stay closed.
    Mesh m = unitCube();
    Mesh other = unitCube();
    translateMesh(other, {1, 0, 0});
    appendMesh(m, other);
    EXPECT_EQ(countBadEdges(m), 0u);
    EXPECT_NEAR(meshVolume(m), 2.0, 1e-12);
}

TEST(AppendMesh, OffsetsSecondMeshIndices)
{
    Mesh a = unitCube();
    Mesh b = unitCube();
    translateMesh(b, {5, 0, 0});
    appendMesh(a, b);
    ASSERT_EQ(a.vertices.size(), 16u);
    ASSERT_EQ(a.triangles.size(), 24u);
    const Mesh cube = unitCube();
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(a.triangles[i], cube.triangles[i]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(a.triangles[12 + i][k], cube.triangles[i][k] + 8);
    }
    EXPECT_DOUBLE_EQ(a.vertices[8].x, 5);

    Mesh empty;
    appendMesh(empty, cube);
    EXPECT_EQ(empty.triangles, cube.triangles);
    appendMesh(empty, Mesh{});
    EXPECT_EQ(empty.vertices.size(), 8u);
}

TEST(Transforms, TranslateAndRotate)
{
    Mesh m;
    m.vertices = {{1, 2, 3}, {-4, 0.5, 0}};
    m.triangles = {{0, 1, 0}};
    translateMesh(m, {1, -1, 0.5});
    EXPECT_DOUBLE_EQ(m.vertices[0].x, 2);
    EXPECT_DOUBLE_EQ(m.vertices[0].y, 1);
    EXPECT_DOUBLE_EQ(m.vertices[0].z, 3.5);

    rotateMesh90(m);
    EXPECT_DOUBLE_EQ(m.vertices[0].x, -1);
    EXPECT_DOUBLE_EQ(m.vertices[0].y, 2);
    EXPECT_DOUBLE_EQ(m.vertices[0].z, 3.5);
    EXPECT_DOUBLE_EQ(m.vertices[1].x, 0.5);
    EXPECT_DOUBLE_EQ(m.vertices[1].y, -3);
    EXPECT_EQ(m.triangles[0], (std::array<uint32_t, 3>{0, 1, 0}));

    // A quarter turn keeps a closed solid closed and its volume.
    Mesh cube = unitCube();
    rotateMesh90(cube);
    EXPECT_DOUBLE_EQ(meshVolume(cube), 1.0);
}

TEST(Bounds, EmptyAndCube)
{
    Vec3 lo, hi;
    meshBounds(Mesh{}, lo, hi);
    EXPECT_EQ(lo.x, 1e300);
    EXPECT_EQ(lo.y, 1e300);
    EXPECT_EQ(lo.z, 1e300);
    EXPECT_EQ(hi.x, -1e300);
    EXPECT_EQ(hi.y, -1e300);
    EXPECT_EQ(hi.z, -1e300);

    Mesh m = unitCube();
    translateMesh(m, {-2, 3, 0.25});
    meshBounds(m, lo, hi);
    EXPECT_DOUBLE_EQ(lo.x, -2);
    EXPECT_DOUBLE_EQ(lo.y, 3);
    EXPECT_DOUBLE_EQ(lo.z, 0.25);
    EXPECT_DOUBLE_EQ(hi.x, -1);
    EXPECT_DOUBLE_EQ(hi.y, 4);
    EXPECT_DOUBLE_EQ(hi.z, 1.25);
}

TEST(BoardMesh, ThreeVerticesPerTriangleNoWelding)
{
    Board b;
    b.triangles = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                   {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    Mesh m = boardMesh(b);
    ASSERT_EQ(m.vertices.size(), 6u);
    ASSERT_EQ(m.triangles.size(), 2u);
    EXPECT_EQ(m.triangles[0], (std::array<uint32_t, 3>{0, 1, 2}));
    EXPECT_EQ(m.triangles[1], (std::array<uint32_t, 3>{3, 4, 5}));
    EXPECT_DOUBLE_EQ(m.vertices[3].x, 1);
    EXPECT_DOUBLE_EQ(m.vertices[4].y, 1);
    EXPECT_TRUE(boardMesh(Board{}).vertices.empty());
}

namespace cvl {
namespace {

// Building the whole structure appends every piece in turn: the arrays must
// grow by doubling, not to the exact new size each time (quadratic).
TEST(AppendMesh, ManyAppendsReallocateOnlyLogarithmically)
{
    Mesh piece;
    piece.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    piece.triangles = {{0, 1, 2}};
    Mesh all;
    int growths = 0;
    for (int k = 0; k < 4000; ++k) {
        const size_t before = all.triangles.capacity() + all.vertices.capacity();
        appendMesh(all, piece);
        growths += all.triangles.capacity() + all.vertices.capacity() != before;
    }
    ASSERT_EQ(all.triangles.size(), 4000u);
    EXPECT_EQ(all.triangles.back()[2], 3u * 3999 + 2);
    EXPECT_LT(growths, 40);
}

} // namespace
} // namespace cvl

TEST(ClipMeshToBox, SharesCutVertices)
{
    // A closed box cut through the middle keeps exactly one open loop per cut.
    Mesh box = test::boxMesh({0, -20, 0}, {100, 20, 10});
    Mesh left = clipMeshToBox(box, -10, -30, 50, 30);
    Mesh right = clipMeshToBox(box, 50, -30, 110, 30);
    // Open only along the cut, and the two halves meet there edge for edge.
    const uint64_t open = countBadEdges(left);
    EXPECT_GT(open, 0u);
    EXPECT_EQ(countBadEdges(right), open);
    for (const Vec3& v : left.vertices)
        EXPECT_TRUE(v.x == 0 || v.x == 100 || v.x == 50 || std::abs(v.y) == 20 || v.z == 0 || v.z == 10);
    Vec3 lo, hi;
    meshBounds(left, lo, hi);
    EXPECT_NEAR(hi.x, 50, 1e-12);
    EXPECT_NEAR(lo.x, 0, 1e-12);
}
