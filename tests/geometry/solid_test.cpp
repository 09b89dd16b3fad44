#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "geometry/mesh_ops.h"
#include "geometry/solid_internal.h"

using namespace cvl;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Area of the regular n-gon of circumradius r that the cylinders use.
double ngonArea(double r, int n)
{
    return 0.5 * n * r * r * std::sin(2 * kPi / n);
}

// The exported mesh is closed, consistently oriented and has the volume.
void expectSolid(const Solid& s, double volume)
{
    const Mesh m = solidToMesh(s);
    EXPECT_FALSE(isEmpty(s));
    EXPECT_EQ(m.triangles.size(), triangleCount(s));
    EXPECT_EQ(countBadEdges(m), 0u);
    EXPECT_NEAR(meshVolume(m), volume, 1e-9 * std::max(1.0, std::abs(volume)));
}

void expectBounds(const Solid& s, Vec3 lo, Vec3 hi)
{
    Vec3 a, b;
    solidBounds(s, a, b);
    EXPECT_EQ(a.x, lo.x);
    EXPECT_EQ(a.y, lo.y);
    EXPECT_EQ(a.z, lo.z);
    EXPECT_EQ(b.x, hi.x);
    EXPECT_EQ(b.y, hi.y);
    EXPECT_EQ(b.z, hi.z);
}

Solid must(const std::optional<Solid>& s)
{
    EXPECT_TRUE(s.has_value());
    return s ? *s : Solid{};
}

// The same surface, vertex for vertex and triangle for triangle.
void expectSameMesh(const Mesh& got, const Mesh& want)
{
    ASSERT_EQ(got.vertices.size(), want.vertices.size());
    ASSERT_EQ(got.triangles, want.triangles);
    for (size_t i = 0; i < want.vertices.size(); ++i) {
        EXPECT_EQ(got.vertices[i].x, want.vertices[i].x);
        EXPECT_EQ(got.vertices[i].y, want.vertices[i].y);
        EXPECT_EQ(got.vertices[i].z, want.vertices[i].z);
    }
}

Mesh cubeMesh()
{
    return solidToMesh(boxBetween(0, 0, 0, 1, 1, 1));
}

// Unit cube whose triangles on the x = 1 side use their own copies of the
// four corners: closed in space, open by index.
Mesh seamCube()
{
    Mesh m = cubeMesh();
    const uint32_t n = uint32_t(m.vertices.size());
    std::vector<uint32_t> copyOf(n, UINT32_MAX);
    for (auto& t : m.triangles) {
        const bool side = m.vertices[t[0]].x == 1 && m.vertices[t[1]].x == 1 &&
                          m.vertices[t[2]].x == 1;
        if (!side)
            continue;
        for (auto& i : t) {
            if (copyOf[i] == UINT32_MAX) {
                copyOf[i] = uint32_t(m.vertices.size());
                m.vertices.push_back(m.vertices[i]);
            }
            i = copyOf[i];
        }
    }
    return m;
}

} // namespace

TEST(Solid, Primitives)
{
    const Solid box = boxBetween(0, 0, 0, 1, 2, 3);
    expectSolid(box, 6);
    expectBounds(box, {0, 0, 0}, {1, 2, 3});

    const Solid cyl = makeCylinder(3, 10, 32);
    expectSolid(cyl, ngonArea(3, 32) * 10);
    expectBounds(cyl, {-3, -3, -5}, {3, 3, 5});
    const Mesh m = solidToMesh(cyl);
    EXPECT_EQ(m.vertices.size(), 64u);
    bool startsAtZero = false;
    for (const Vec3& v : m.vertices)
        startsAtZero |= v.x == 3 && v.y == 0;
    EXPECT_TRUE(startsAtZero);

    expectSolid(solidCube({2, 4, 6}, true), 48);
    expectBounds(solidCube({2, 4, 6}, true), {-1, -2, -3}, {1, 2, 3});
    expectBounds(solidCylinder(1, 4, 4, false), {-1, -1, 0}, {1, 1, 4});

    EXPECT_TRUE(isEmpty(boxBetween(0, 0, 0, 0, 1, 1)));
    EXPECT_TRUE(isEmpty(makeCylinder(0, 1, 32)));
    EXPECT_TRUE(isEmpty(Solid{}));
    EXPECT_EQ(triangleCount(Solid{}), 0u);
    EXPECT_TRUE(solidToMesh(Solid{}).vertices.empty());
}

TEST(Solid, RoundedBox)
{
    struct Case {
        double lx, ly, lz, radius;
        double r;   // the radius actually used; 0: a plain box
    };
    const Case cases[] = {
        {20, 10, 5, 0.04, 0},
        {20, 10, 5, -1, 0},
        {20, 10, 5, 3, 3},
        {20, 10, 5, 8, 5},   // stadium: ends are half circles
        {4, 10, 5, 5, 2},    // narrow in x: never wider than 4
        {10, 10, 5, 50, 5},  // round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lx << " " << c.ly << " " << c.radius);
        const Solid s = roundedBox(c.lx, c.ly, c.lz, c.radius);
        const double area = c.r == 0 ? c.lx * c.ly
                                     : c.lx * c.ly - 4 * c.r * c.r + ngonArea(c.r, 32);
        expectSolid(s, area * c.lz);
        Vec3 lo, hi;
        solidBounds(s, lo, hi);
        EXPECT_NEAR(hi.x - lo.x, c.lx, 1e-12);
        EXPECT_NEAR(hi.y - lo.y, c.ly, 1e-12);
        EXPECT_EQ(lo.z, -c.lz / 2);
        EXPECT_EQ(hi.z, c.lz / 2);
        // The same box gets the same triangles every time (a hull in space
        // may triangulate its flat faces differently from call to call).
        const Mesh once = solidToMesh(s), again = solidToMesh(roundedBox(c.lx, c.ly, c.lz, c.radius));
        EXPECT_EQ(once.triangles, again.triangles);
        ASSERT_EQ(once.vertices.size(), again.vertices.size());
        for (size_t i = 0; i < once.vertices.size(); ++i)
            EXPECT_TRUE(once.vertices[i].x == again.vertices[i].x && once.vertices[i].y == again.vertices[i].y &&
                        once.vertices[i].z == again.vertices[i].z);
        // A cutter's corners differ from round ones by far less than a micrometre.
        const Mesh cutter = solidToMesh(roundedBox(c.lx, c.ly, c.lz, c.radius, true));
        EXPECT_EQ(countBadEdges(cutter), 0u);
        EXPECT_NEAR(meshVolume(cutter), area * c.lz, 1e-6 * area * c.lz);
    }
}

TEST(Solid, CutterCylinderCutsAsTheCylinderWithinAMicrometre)
{
    const Solid plain = makeCylinder(7, 5, 32), cutter = cutterCylinder(7, 5, 32);
    EXPECT_EQ(countBadEdges(solidToMesh(cutter)), 0u);
    EXPECT_NEAR(meshVolume(solidToMesh(cutter)), ngonArea(7, 32) * 5, 1e-6 * ngonArea(7, 32) * 5);
    const Mesh a = solidToMesh(plain), b = solidToMesh(cutter);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_NEAR(b.vertices[i].x, a.vertices[i].x, 1e-5);
        EXPECT_NEAR(b.vertices[i].y, a.vertices[i].y, 1e-5);
        EXPECT_EQ(b.vertices[i].z, a.vertices[i].z);
    }
    // Through a wall turned off the axes, as the pattern's holes go.
    const Solid wall = placeSolid(boxBetween(-20, -1.5, -20, 20, 1.5, 20), 700, 100, 30, 17.3, 0);
    auto through = [&](const Solid& c) {
        const auto cut = wall - placeSolid(c, 700, 100, 30, 17.3, 90);
        return cut ? meshVolume(solidToMesh(*cut)) : -1.0;
    };
    EXPECT_NEAR(through(cutter), through(plain), 1e-4);
    EXPECT_NEAR(through(plain), 40 * 3 * 40 - ngonArea(7, 32) * 3, 1e-6);
    EXPECT_TRUE(isEmpty(cutterCylinder(0, 1, 32)));
}

TEST(Solid, HullOfCylinders)
{
    const Solid a = translateSolid(makeCylinder(2, 4, 16), {-3, 0, 0});
    const Solid b = translateSolid(makeCylinder(2, 4, 16), {3, 0, 0});
    expectSolid(solidHull({a, b}), (6 * 4 + ngonArea(2, 16)) * 4);
    // Flat or missing input has no volume to hull.
    EXPECT_TRUE(isEmpty(solidHull({})));
}

TEST(Solid, BooleansAndRotations)
{
    const Solid block = boxBetween(0, 0, 0, 20, 20, 10);
    const Solid drill = translateSolid(makeCylinder(3, 20, 32), {10, 10, 5});
    expectSolid(must(block - drill), 4000 - ngonArea(3, 32) * 10);
    expectSolid(must(block ^ drill), ngonArea(3, 32) * 10);

    const Solid a = boxBetween(0, 0, 0, 2, 2, 2);
    const Solid b = boxBetween(1, 1, 1, 3, 3, 3);
    expectSolid(must(a + b), 15);
    expectSolid(must(a ^ b), 1);
    expectSolid(must(a - b), 7);
    // Shared faces, and solids far apart.
    expectSolid(must(a + boxBetween(2, 0, 0, 4, 2, 2)), 16);
    expectSolid(must(a + boxBetween(5, 5, 5, 6, 6, 6)), 9);
    expectSolid(must(a - boxBetween(5, 5, 5, 6, 6, 6)), 8);
    EXPECT_TRUE(isEmpty(must(a ^ boxBetween(5, 5, 5, 6, 6, 6))));
    expectSolid(must(a + Solid{}), 8);
    EXPECT_TRUE(isEmpty(must(Solid{} - a)));

    // Rotations by quarter turns are exact; other angles keep the volume.
    const Solid box = boxBetween(1, 2, 3, 4, 6, 8);
    expectBounds(rotateSolid(box, 0, 0, 90), {-6, 1, 3}, {-2, 4, 8});
    expectBounds(rotateSolid(box, 90, 0, 0), {1, -8, 2}, {4, -3, 6});
    expectBounds(rotateSolid(box, 0, -270, 0), {3, 2, -4}, {8, 6, -1});
    expectBounds(rotateSolid(box, 0, 0, 180), {-4, -6, 3}, {-1, -2, 8});
    expectSolid(rotateSolid(box, 0, 0, 90), 60);
    expectSolid(rotateSolid(box, 37, 12, -81), 60);
    // Tilt about x first, then turn about z, then move.
    expectBounds(placeSolid(boxBetween(0, 0, 0, 1, 2, 3), 10, 0, 0, 90, 90),
                 {10, 0, 0}, {13, 1, 2});
    // Turned drills still cut exactly their volume.
    const Solid across = translateSolid(rotateSolid(makeCylinder(3, 20, 32), 90, 0, 0), {10, 10, 5});
    expectSolid(must(block - across), 4000 - ngonArea(3, 32) * 20);
}

TEST(Solid, BatchUnion)
{
    std::vector<Solid> parts;
    for (int i = 0; i < 10; ++i)   // apart
        parts.push_back(boxBetween(3 * i, 0, 0, 3 * i + 1, 1, 1));
    for (int i = 0; i < 4; ++i)    // a chain of overlapping cubes, 2.5 long
        parts.push_back(boxBetween(0.5 * i, 5, 0, 0.5 * i + 1, 6, 1));
    parts.push_back(Solid{});
    expectSolid(must(uniteAllSolids(parts)), 10 + 2.5);
    EXPECT_TRUE(isEmpty(must(uniteAllSolids({}))));
}

TEST(Solid, ClipToBox)
{
    const Solid cyl = makeCylinder(5, 10, 32);
    expectSolid(must(clipSolid(cyl, 0, -10, -10, 10, 10, 10)), ngonArea(5, 32) * 10 / 2);
    expectSolid(must(clipSolid(cyl, 0, 0, 0, 10, 10, 10)), ngonArea(5, 32) * 5 / 4);
    // Wholly inside: unchanged; wholly outside: nothing.
    expectSolid(must(clipSolid(cyl, -9, -9, -9, 9, 9, 9)), ngonArea(5, 32) * 10);
    EXPECT_TRUE(isEmpty(must(clipSolid(cyl, 20, 20, 20, 30, 30, 30))));
    // A box with holes cut by all six planes.
    const Solid block = boxBetween(0, 0, 0, 20, 20, 10);
    const Solid holed = must(block - translateSolid(makeCylinder(3, 20, 32), {10, 10, 5}));
    expectSolid(must(clipSolid(holed, 1, 1, 1, 19, 19, 9)), 18 * 18 * 8 - ngonArea(3, 32) * 8);
}

TEST(Solid, Extrusion)
{
    auto square = [](int64_t x0, int64_t y0, int64_t size) {
        return Path64{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    };
    struct Case {
        const char* name;
        Paths64 paths;
        double area;
    };
    Path64 hole = square(3000, 3000, 4000);
    std::reverse(hole.begin(), hole.end());
    const Case cases[] = {
        {"square", {square(0, 0, 10000)}, 100},
        {"with hole", {square(0, 0, 10000), hole}, 84},
        {"clockwise", {Path64(hole)}, 16},
        {"two apart", {square(0, 0, 1000), square(5000, 0, 2000)}, 5},
        {"touching at a corner", {square(0, 0, 1000), square(1000, 1000, 1000)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSolid(extrudePolygons(c.paths, 2.5), c.area * 2.5);
    }
    EXPECT_TRUE(isEmpty(extrudePolygons({square(0, 0, 1000)}, 0)));
    EXPECT_TRUE(isEmpty(extrudePolygons({}, 1)));
}

TEST(Solid, MeshConversion)
{
    bool ok = false;
    // Nothing to build is not a failure.
    Mesh pointsOnly;
    pointsOnly.vertices = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_TRUE(isEmpty(meshToSolid(pointsOnly, &ok)));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(isEmpty(meshToSolid(pointsOnly)));

    const Mesh cube = cubeMesh();
    EXPECT_EQ(solidStatus(cube), SolidStatus::Ok);
    const Solid s = meshToSolid(cube, &ok);
    EXPECT_TRUE(ok);
    expectSolid(s, 1);

    // Duplicate vertices along a seam: welded, then closed.
    const Mesh seam = seamCube();
    EXPECT_EQ(solidStatus(seam), SolidStatus::NotManifold);
    ok = false;
    expectSolid(meshToSolid(seam, &ok), 1);
    EXPECT_TRUE(ok);

    struct Bad {
        const char* name;
        Mesh mesh;
        SolidStatus status;
    };
    std::vector<Bad> bad;
    bad.push_back({"hole", cube, SolidStatus::NotManifold});
    bad.back().mesh.triangles.pop_back();
    bad.push_back({"flipped", cube, SolidStatus::NotManifold});
    std::swap(bad.back().mesh.triangles[0][1], bad.back().mesh.triangles[0][2]);
    bad.push_back({"not finite", cube, SolidStatus::NonFiniteVertex});
    bad.back().mesh.vertices[3].y = std::nan("");
    bad.push_back({"index past the end", cube, SolidStatus::VertexOutOfBounds});
    bad.back().mesh.triangles[5][1] = 8;
    bad.push_back({"seam with a gap", seam, SolidStatus::NotManifold});
    bad.back().mesh.vertices.back().z += 1e-3;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(solidStatus(b.mesh), b.status);
        ok = true;
        EXPECT_TRUE(isEmpty(meshToSolid(b.mesh, &ok)));
        EXPECT_FALSE(ok);
    }

    // Two closed surfaces meeting at one vertex are still a solid.
    Mesh pinched = cube;
    Mesh other = solidToMesh(boxBetween(1, 1, 1, 2, 2, 2));
    appendMesh(pinched, other);
    for (auto& t : pinched.triangles)
        for (auto& i : t)
            if (i >= 8 && other.vertices[i - 8].x == 1 && other.vertices[i - 8].y == 1 &&
                other.vertices[i - 8].z == 1)
                for (uint32_t k = 0; k < 8; ++k)
                    if (cube.vertices[k].x == 1 && cube.vertices[k].y == 1 && cube.vertices[k].z == 1)
                        i = k;
    EXPECT_EQ(solidStatus(pinched), SolidStatus::Ok);
    expectSolid(meshToSolid(pinched, &ok), 2);
    EXPECT_TRUE(ok);

    // Caps fanned from one vertex give it far more edges than usual; the
    // rebuilt surface must still carry a boolean.
    const int n = 48;
    ok = false;
    const Solid drum = meshToSolid(solidToMesh(makeCylinder(5, 2, n)), &ok);
    EXPECT_TRUE(ok);
    const auto half = drum - boxBetween(0, -10, -10, 10, 10, 10);
    ASSERT_TRUE(half.has_value());
    EXPECT_NEAR(meshVolume(solidToMesh(*half)), n / 2.0 * 25 * std::sin(2 * M_PI / n), 1e-9);
}

TEST(Solid, FailedBooleanIsReported)
{
    // Topologically closed, so it converts, but its two halves cross.
    Mesh crossing = cubeMesh();
    appendMesh(crossing, solidToMesh(boxBetween(0.5, 0.5, 0.5, 1.5, 1.5, 1.5)));
    bool ok = false;
    const Solid s = meshToSolid(crossing, &ok);
    EXPECT_TRUE(ok);
    const Solid cutter = boxBetween(0.25, 0.25, -1, 1.25, 1.25, 3);
    EXPECT_FALSE(uniteSolids(s, cutter).has_value());
    EXPECT_FALSE((s - cutter).has_value());
}

TEST(Solid, SeparateDataOnSeveralThreads)
{
    const Solid shared = boxBetween(0, 0, 0, 40, 40, 10);
    auto work = [&](int k) {
        const double r = 2 + 0.25 * k;
        std::vector<Solid> holes;
        for (int i = 0; i < 3; ++i)
            holes.push_back(translateSolid(makeCylinder(r, 20, 24), {8.0 + 12 * i, 20, 5}));
        auto cutter = uniteAllSolids(holes);
        auto cut = cutter ? shared - *cutter : std::nullopt;
        auto clipped = cut ? clipSolid(*cut, 0, 0, 0, 40, 20, 10) : std::nullopt;
        auto joined = clipped ? *clipped + roundedBox(10, 6, 4, 2) : std::nullopt;
        return joined ? meshVolume(solidToMesh(*joined)) : -1.0;
    };
    const int n = 8;
    std::vector<double> expected(n), got(n);
    for (int k = 0; k < n; ++k)
        expected[k] = work(k);
    std::vector<std::thread> threads;
    for (int k = 0; k < n; ++k)
        threads.emplace_back([&, k] { got[k] = work(k); });
    for (auto& t : threads)
        t.join();
    for (int k = 0; k < n; ++k) {
        EXPECT_GT(expected[k], 0);
        EXPECT_EQ(got[k], expected[k]);
    }
}

TEST(Solid, DifferenceRepeatsExactly)
{
    // A plate with many drills across thin walls, as the resin holes are cut:
    // the same call gives the same surface, vertex for vertex.
    const Solid plate = must(boxBetween(0, 0, 0, 60, 1.6, 30) + boxBetween(0, 20, 0, 60, 21.6, 30));
    std::vector<Solid> drills;
    for (int i = 0; i < 6; ++i)
        drills.push_back(translateSolid(rotateSolid(makeCylinder(3, 30, 32), 90, 0, 0),
                                        {5.0 + 10 * i, 10.8, 15}));
    const Solid cutter = must(uniteAllSolids(drills));
    // Written over the first operand, a difference may also leave nothing.
    EXPECT_TRUE(isEmpty(must(boxBetween(1, 1, 1, 2, 2, 2) - boxBetween(0, 0, 0, 3, 3, 3))));
    const Mesh first = solidToMesh(must(plate - cutter));
    EXPECT_EQ(countBadEdges(first), 0u);
    EXPECT_NEAR(meshVolume(first), 2 * 60 * 1.6 * 30 - 12 * ngonArea(3, 32) * 1.6, 1e-9 * 6000);
    for (int k = 0; k < 3; ++k) {
        Mesh again;
        std::thread([&] { again = solidToMesh(must(plate - cutter)); }).join();
        expectSameMesh(again, first);
    }
}

TEST(Solid, BooleansNumberTheirResultAfterItsPointsAlone)
{
    // The same plate numbered the other way round, each triangle starting at
    // another corner: every boolean with it gives the same mesh.
    const Mesh plate = solidToMesh(must(boxBetween(0, 0, 0, 60, 1.6, 30) + boxBetween(0, 20, 0, 60, 21.6, 30)));
    Mesh turned;
    const uint32_t n = uint32_t(plate.vertices.size());
    turned.vertices.assign(plate.vertices.rbegin(), plate.vertices.rend());
    for (auto it = plate.triangles.rbegin(); it != plate.triangles.rend(); ++it)
        turned.triangles.push_back({n - 1 - (*it)[1], n - 1 - (*it)[2], n - 1 - (*it)[0]});
    const Solid a = meshToSolid(plate), b = meshToSolid(turned);
    const Solid drill = translateSolid(rotateSolid(makeCylinder(3, 30, 32), 90, 0, 0), {20, 10.8, 15});
    for (auto op : {subtractSolid, uniteSolids, intersectSolids}) {
        const Mesh first = solidToMesh(must(op(a, drill)));
        EXPECT_EQ(countBadEdges(first), 0u);
        expectSameMesh(solidToMesh(must(op(b, drill))), first);
    }
}

TEST(Solid, UnionsRepeatWhereverTheHeapPutsTheirWork)
{
    // Drills united into a plate one by one: the solid library numbers what
    // it builds after where its memory happens to lie.
    const auto build = [] {
        Solid s = boxBetween(0, 0, 0, 40, 40, 10);
        for (int i = 0; i < 5; ++i)
            s = must(s + translateSolid(rotateSolid(makeCylinder(3, 30, 24), 90, 0, 0), {4.0 + 8 * i, 20, 10}));
        return solidToMesh(s);
    };
    const Mesh first = build();
    std::vector<std::unique_ptr<char[]>> held;
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 200; ++j)
            held.push_back(std::make_unique<char[]>(24 + 40 * ((7 * j + k) % 50)));
        expectSameMesh(build(), first);
        Mesh elsewhere;
        std::thread([&] { elsewhere = build(); }).join();
        expectSameMesh(elsewhere, first);
    }
}
