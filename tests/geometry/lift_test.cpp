#include "geometry/extrude.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <set>

#include "geometry/mesh_ops.h"

namespace cvl {
namespace {

HeightFn flat(double z)
{
    return [z](double, double) { return z; };
}

std::set<double> heights(const Mesh& m)
{
    std::set<double> zs;
    for (const Vec3& v : m.vertices)
        zs.insert(std::round(v.z * 1e6) / 1e6);
    return zs;
}

// A 2 x 2 mm planar triangle, counter-clockwise: area 2 mm2.
const std::vector<Point64> kTriangle{{0, 0}, {2000, 0}, {0, 2000}};

TEST(LiftTriangulation, NoTrianglesStillReadsEveryHeightOnce)
{
    int calls = 0;
    HeightFn counted = [&](double, double) { ++calls; return 1.0; };
    const Mesh m = liftTriangulation(kTriangle, {}, {}, counted, counted, 0, 0.3, true);
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.triangles.empty());
    EXPECT_EQ(calls, 6);
}

struct PrismCase {
    const char* name;
    uint8_t kind;
    double bottom, top, skin, minGap;
    size_t vertices, triangles;
    double volume;
    std::set<double> levels;
};

class LiftPrism : public ::testing::TestWithParam<PrismCase> {};

TEST_P(LiftPrism, ClosedWithTheRightLevels)
{
    const PrismCase& c = GetParam();
    const Mesh m = liftTriangulation(kTriangle, {{0, 1, 2}}, {c.kind}, flat(c.bottom), flat(c.top),
                                     c.skin, c.minGap, false);
    EXPECT_EQ(m.vertices.size(), c.vertices);
    EXPECT_EQ(m.triangles.size(), c.triangles);
    EXPECT_EQ(countBadEdges(m), 0u);
    EXPECT_NEAR(meshVolume(m), c.volume, 1e-9);
    EXPECT_EQ(heights(m), c.levels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiftPrism,
    ::testing::Values(
        PrismCase{"FullHeight", 0, 0, 10, 0, 0.3, 6, 8, 20.0, {0, 10}},
        PrismCase{"TwoSlabs", 1, 0, 10, 3, 0.3, 12, 16, 12.0, {0, 3, 7, 10}},
        // 3 > 5 - 3 - 0.1: the slabs meet around the middle.
        PrismCase{"SlabsTooThick", 1, 0, 5, 3, 0.3, 12, 16, 2 * (2.45 + 2.45), {0, 2.45, 2.55, 5}},
        // The top is raised to bottom + minGap.
        PrismCase{"TopBelowBottom", 0, 2, 1, 0, 0.3, 6, 8, 0.6, {2, 2.3}}),
    [](const auto& info) { return std::string(info.param.name); });

// Unit square as two triangles, plus extra triangles per case.
const std::vector<Point64> kSquare{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};

TEST(LiftTriangulation, DuplicateWithSameWindingIsKeptOnce)
{
    const Mesh m = liftTriangulation(kSquare, {{0, 1, 2}, {0, 2, 3}, {1, 2, 0}}, {0, 0, 0}, flat(0),
                                     flat(1), 0, 0.3, false);
    EXPECT_EQ(countBadEdges(m), 0u);
    EXPECT_NEAR(meshVolume(m), 1.0, 1e-12);
}

TEST(LiftTriangulation, DuplicatesWithOppositeWindingCancel)
{
    // Both copies of (0,1,2) go; the neighbour alone is walled all round.
    const Mesh m = liftTriangulation(kSquare, {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}}, {0, 0, 0}, flat(0),
                                     flat(1), 0, 0.3, false);
    EXPECT_EQ(countBadEdges(m), 0u);
    EXPECT_NEAR(meshVolume(m), 0.5, 1e-12);
    EXPECT_EQ(m.triangles.size(), 8u);
}

TEST(LiftTriangulation, FullHeightMeetsSlabs)
{
    // (0,1,2) full height, (0,2,3) two slabs; they share 0-2.
    const Mesh m = liftTriangulation(kSquare, {{0, 1, 2}, {0, 2, 3}}, {0, 1}, flat(0), flat(10),
                                     2, 0.3, false);
    EXPECT_EQ(countBadEdges(m), 0u);
    EXPECT_NEAR(meshVolume(m), 0.5 * 10 + 0.5 * 4, 1e-9);
    // Corners 0 and 2 carry four levels, 1 two, 3 four (slab triangle).
    EXPECT_EQ(m.vertices.size(), 4u + 2u + 4u + 4u);
}

TEST(LiftTriangulation, SlopedHeightsGiveTheInterpolatedVolume)
{
    HeightFn bottom = [](double x, double y) { return 0.5 * x - 0.25 * y; };
    HeightFn top = [](double x, double y) { return 3 + x + y; };
    const Mesh m = liftTriangulation(kSquare, {{0, 1, 2}, {0, 2, 3}}, {0, 0}, bottom, top, 0, 0.3, false);
    EXPECT_EQ(countBadEdges(m), 0u);
    // Mean of (3 + 0.5x + 1.25y) over the unit square.
    EXPECT_NEAR(meshVolume(m), 3 + 0.25 + 0.625, 1e-9);
}

struct Crack {
    const char* name;
    int64_t lift;   // how far the middle vertex sits above the lower edge
    bool split;
};

class RepairCracks : public ::testing::TestWithParam<Crack> {};

TEST_P(RepairCracks, SplitsOnlyWithin1_5Micrometres)
{
    const Crack& c = GetParam();
    const std::vector<Point64> pts{{2000, 0}, {0, 0}, {1000, -1000}, {1000, c.lift}, {1000, 1000}};
    std::vector<Triangle> tris{{0, 1, 2}, {1, 3, 4}, {3, 0, 4}};
    std::vector<uint8_t> kinds{0, 0, 0};
    repairCracks(pts, tris, kinds);
    if (c.split) {
        ASSERT_EQ(tris.size(), 4u);
        EXPECT_EQ(kinds.size(), 4u);
        const std::set<std::set<uint32_t>> got{{tris[0].begin(), tris[0].end()},
                                               {tris[3].begin(), tris[3].end()}};
        const std::set<std::set<uint32_t>> want{{0, 3, 2}, {3, 1, 2}};
        EXPECT_EQ(got, want);
    } else {
        EXPECT_EQ(tris.size(), 3u);
    }
    const Mesh m = liftTriangulation(pts, {{0, 1, 2}, {1, 3, 4}, {3, 0, 4}}, {0, 0, 0}, flat(0),
                                     flat(1), 0, 0.3, true);
    EXPECT_EQ(countBadEdges(m) == 0, c.split);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairCracks,
                         ::testing::Values(Crack{"OneMicrometre", 1, true},
                                           Crack{"TwoMicrometres", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LiftTriangulation, RepairSplitsAgainForSeveralVerticesOnOneEdge)
{
    // A long lower edge under three upper triangles: two T-junctions.
    const std::vector<Point64> pts{{0, 0}, {3000, 0}, {1500, -1000}, {1000, 0}, {2000, 0}, {1500, 1000}};
    const Mesh m = liftTriangulation(pts, {{1, 0, 2}, {0, 3, 5}, {3, 4, 5}, {4, 1, 5}}, {0, 0, 0, 0},
                                     flat(0), flat(1), 0, 0.3, true);
    EXPECT_EQ(countBadEdges(m), 0u);
    EXPECT_NEAR(meshVolume(m), 3.0, 1e-9);
}

// Material that touches a two-slab part at one planar vertex only: each fan
// around that vertex needs its own vertical edges, or the shared ones are
// used twice each way.
struct Pinch {
    const char* name;
    std::vector<Point64> points;
    std::vector<Triangle> triangles;
    std::vector<uint8_t> kinds;
    bool repair;
};

void PrintTo(const Pinch& p, std::ostream* os)
{
    *os << p.name;
}

class LiftPinch : public ::testing::TestWithParam<Pinch> {};

TEST_P(LiftPinch, ClosedAndOutward)
{
    const Pinch& c = GetParam();
    constexpr double kHeight = 10, kSkin = 2;
    double volume = 0;
    for (size_t t = 0; t < c.triangles.size(); ++t) {
        const Point64 &a = c.points[c.triangles[t][0]], &b = c.points[c.triangles[t][1]],
                      &d = c.points[c.triangles[t][2]];
        const double area = 0.5e-6 * double((b.X - a.X) * (d.Y - a.Y) - (b.Y - a.Y) * (d.X - a.X));
        volume += area * (c.kinds[t] == 0 ? kHeight : 2 * kSkin);
    }
    const Mesh m = liftTriangulation(c.points, c.triangles, c.kinds, flat(0), flat(kHeight), kSkin, 0.3,
                                     c.repair);
    EXPECT_EQ(countBadEdges(m), 0u);
    // A repair moves a boundary by up to 1.5 um along 1 mm: 0.015 mm3 at most.
    EXPECT_NEAR(meshVolume(m), volume, c.repair ? 0.015 : 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiftPinch,
    ::testing::Values(
        // Two unit squares meeting at (1000, 1000).
        Pinch{"WallCornerOnFlangeCorner",
              {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}},
              {{0, 1, 2}, {0, 2, 3}, {2, 4, 5}, {2, 5, 6}}, {0, 0, 1, 1}, false},
        Pinch{"FlangeCornerOnFlangeCorner",
              {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}},
              {{0, 1, 2}, {0, 2, 3}, {2, 4, 5}, {2, 5, 6}}, {1, 1, 1, 1}, false},
        // A flange triangle whose tip is a vertex on the wall's lower edge.
        Pinch{"FlangeTipOnWallEdge",
              {{0, 0}, {500, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, -1000}, {1000, -1000}},
              {{0, 1, 4}, {1, 2, 3}, {1, 3, 4}, {5, 6, 1}}, {0, 0, 0, 1}, false},
        // A wall edge passing 1 um above a flange vertex q = (0, 0), the wall's
        // own vertex 1 um above q. Repair runs the wall through q, but the
        // flange cannot take the wall's vertex (q, the vertex and the flange's
        // third corner lie on one line): the two meet at q alone.
        Pinch{"WallRepairedThroughFlangeVertex",
              {{0, 0}, {0, 1}, {0, 1168}, {-486, 168}, {1000, 1168}, {1000, -342}, {0, -832}, {-487, 168},
               {1000, -344}},
              {{2, 3, 1}, {4, 2, 1}, {5, 4, 1}, {6, 0, 7}, {8, 0, 6}}, {0, 0, 0, 1, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LiftTriangulation, EdgeWithThreeUsesIsReportedOnce)
{
    const std::vector<Point64> pts{{0, 0}, {1000, 0}, {500, 1000}, {500, -1000}, {500, 2000}};
    setenv("CVL_DBG", "1", 1);
    testing::internal::CaptureStderr();
    liftTriangulation(pts, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}, {0, 0, 1}, flat(0), flat(10), 2, 0.3, false);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("CVL_DBG");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(err.rfind("edge with 3 incidences:", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '['), 3);
    EXPECT_NE(err.find(" [L1 0.0000,0.0000->1.0000,0.0000]"), std::string::npos) << err;
}

} // namespace
} // namespace cvl
