#include <gtest/gtest.h>

#include <cmath>

#include "app/view/display_mesh_internal.h"

using namespace cvl;

namespace {

constexpr double degree = 3.14159265358979323846 / 180;

// Two triangles on their own vertices sharing the edge from (x0, 0, 0) to
// (x1, 0, 0) on the second: the first flat (normal +z), the second folded up
// by `angle` degrees about that edge.
Mesh fold(double angle, double x0 = 0, double x1 = 1, double offset = 0)
{
    Mesh m;
    m.vertices = {{x0, 0, 0}, {x0 + 0.5, -1, 0}, {x1, 0, 0},
                  {x0 + offset, 0, 0}, {x1 + offset, 0, 0}, {x0 + 0.5, std::cos(angle * degree), std::sin(angle * degree)}};
    m.triangles = {{0, 1, 2}, {3, 4, 5}};
    return m;
}

Vec3 normalAt(const DisplayMesh& d, size_t corner)
{
    return {d.normals[3 * corner], d.normals[3 * corner + 1], d.normals[3 * corner + 2]};
}

void expectNear(const Vec3& a, const Vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

} // namespace

TEST(DisplayMesh, FoldsUpTo35DegreesShareANormalAndSharperOnesStayCrisp)
{
    struct Case {
        double angle;
        double offset;   // shift of the second triangle's shared corners, mm
        bool shared;
    };
    const Case cases[] = {
        {30, 0, true},
        {40, 0, false},
        {30, 0.0003, true},    // 10.0001 and 10.0004 both round to 10000 micrometres
        {30, 0.0005, false},   // 10.0001 and 10.0006: 10000 and 10001
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " degrees, offset " << c.offset);
        const DisplayMesh d = displayMesh(fold(c.angle, 10.0001, 11, c.offset));
        ASSERT_EQ(d.corners(), 6u);
        const double a = c.angle * degree;
        const Vec3 flat{0, 0, 1}, folded{0, -std::sin(a), std::cos(a)};
        // Equal areas: the shared normal is the bisector.
        const double h = std::cos(a / 2);
        const Vec3 bisector{0, -std::sin(a) / (2 * h), (1 + std::cos(a)) / (2 * h)};
        expectNear(normalAt(d, 0), c.shared ? bisector : flat);
        expectNear(normalAt(d, 1), flat);   // corner of the first triangle alone
        expectNear(normalAt(d, 3), c.shared ? bisector : folded);
        expectNear(normalAt(d, 5), folded);
    }
}

TEST(DisplayMesh, NormalsAreWeightedByArea)
{
    // A flat triangle twice as large as the 30-degree one beside it.
    Mesh m = fold(30);
    m.vertices[1] = {0.5, -2, 0};
    const DisplayMesh d = displayMesh(m);
    const double a = 30 * degree;
    const Vec3 sum{0, -std::sin(a), 2 + std::cos(a)};
    const double len = std::sqrt(sum.y * sum.y + sum.z * sum.z);
    expectNear(normalAt(d, 0), {0, sum.y / len, sum.z / len});
}

TEST(DisplayMesh, CornersKeepTheirOwnPositionsAfterTheWeld)
{
    const DisplayMesh d = displayMesh(fold(30, 10.0001, 11, 0.0003));
    ASSERT_EQ(d.corners(), 6u);
    EXPECT_FLOAT_EQ(d.positions[0], 10.0001f);
    EXPECT_FLOAT_EQ(d.positions[9], 10.0004f);
}

TEST(DisplayMesh, DropsZeroAreaAndBrokenTrianglesWithoutDisturbingNeighbours)
{
    Mesh m = fold(30);
    m.vertices.push_back({0.5, 0, 0});        // on the shared edge
    m.triangles.push_back({0, 6, 2});         // collinear: zero area
    m.triangles.push_back({0, 2, 99});        // index outside the vertices
    m.triangles.push_back({3, 3, 5});         // repeated corner
    const DisplayMesh d = displayMesh(m);
    ASSERT_EQ(d.corners(), 6u);
    const DisplayMesh clean = displayMesh(fold(30));
    EXPECT_EQ(d.normals, clean.normals);
    EXPECT_EQ(d.positions, clean.positions);
}

TEST(DisplayMesh, AnEmptyMeshGivesNothingToDraw)
{
    EXPECT_EQ(displayMesh(Mesh{}).corners(), 0u);
    Mesh pointsOnly;
    pointsOnly.vertices = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(displayMesh(pointsOnly).corners(), 0u);
}

TEST(WeldKey, RoundsToTheNearestMicrometreAndHashesEqualKeysEqually)
{
    EXPECT_EQ(weldKey({10.0001, -10.0004, 0}), (WeldKey{10000, -10000, 0}));
    EXPECT_EQ(weldKey({10.0006, 0, 0}).x, 10001);
    EXPECT_EQ(weldKeyHash(weldKey({1.0000001, 2, 3})), weldKeyHash(weldKey({1, 2, 3})));
    EXPECT_NE(weldKeyHash({1, 2, 3}), weldKeyHash({3, 2, 1}));
    // FNV-1a over little-endian bytes, mixed as H(x) ^ 31 H(y) ^ 1031 H(z).
    EXPECT_EQ(weldKeyHash({1, -2, 3}), 0x8fb1796b8921e18aull);
}
