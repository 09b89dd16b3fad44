// The extrusion against the fingerprints recorded from it before it was made
// faster: every case must give the same planar triangulation and the same
// mesh, bit for bit.
#include "geometry/extrude.h"
#include "geometry/extrude_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "extrude_same_mesh.h"
#include "path_fixtures.h"
#include "geometry/polygons.h"

namespace cvl {
namespace {

constexpr double kPi = 3.14159265358979323846;

using fixtures::blob;
using fixtures::reversed;
using fixtures::um;

Path64 rect(double x0, double y0, double x1, double y1)
{
    return rectPath(x0, y0, x1, y1)[0];
}

// Regular polygon, rotated by `turn` radians; r2 > 0 makes a star.
Path64 polygon(double cx, double cy, double r, int n, double turn = 0.1, double r2 = 0)
{
    Path64 p;
    for (int i = 0; i < n; ++i) {
        const double a = turn + 2 * kPi * i / n;
        const double rr = (r2 > 0 && i % 2) ? r2 : r;
        p.push_back({std::llrint(1000 * (cx + rr * std::cos(a))), std::llrint(1000 * (cy + rr * std::sin(a)))});
    }
    return p;
}

struct Case {
    std::string name;
    std::vector<LayerRegion> regions;
    double skin = 0, cell = 8;
    std::optional<Paths64> mask;
    int fineDiv = 8;
};

// Grid lines of a region whose edges are not axis-parallel start at 137 um.
constexpr int64_t kLine = 137;

std::vector<Case> cases()
{
    const Paths64 square{rect(0, 0, 20, 20)};
    const Paths64 ring{rect(0, 0, 40, 30), reversed(rect(6, 5, 30, 22))};
    const Paths64 island{rect(0, 0, 50, 50), reversed(rect(5, 5, 45, 45)), rect(15, 15, 35, 35)};
    const Paths64 disc{polygon(30, 20, 25, 90)};
    const Paths64 rim = subtractPaths(disc, offsetPaths(disc, -4, true));
    const Paths64 inner = subtractPaths(offsetPaths(disc, -4, true), offsetPaths(disc, -12, true));
    // Corners exactly on grid lines of a cell 8 grid through 137 um.
    const Paths64 onLines{um({{kLine + 8000, kLine + 8000},
                              {kLine + 40000, kLine + 8000 + 333},
                              {kLine + 32000, kLine + 32000},
                              {kLine + 8000 + 1, kLine + 24000}})};
    const Paths64 sliver{um({{0, 0}, {30000, 1}, {30000, 2}, {0, 1}}), rect(0, 10, 30, 10.001),
                         um({{3000, 20000}, {27000, 29000}, {27000, 29001}})};
    const Paths64 stars{polygon(20, 20, 18, 14, 0.05, 7), polygon(55, 22, 15, 22, 0.3, 9)};
    const Paths64 blobs{blob(30, 30, 28, 400, 7), reversed(blob(30, 30, 10, 120, 11))};
    const Paths64 left{rect(0, 0, 20, 30)};
    const Paths64 right{rect(20, 0, 45, 30)};
    const Paths64 slanted{um({{20000, 0}, {45000, 3000}, {43000, 30000}, {20000, 30000}})};
    const Paths64 cover{rect(-5, -5, 100, 100)};

    std::vector<Case> c;
    c.push_back({"Square", {{square, 0}}, 0, 8, std::nullopt});
    c.push_back({"SquareFine", {{square, 0}}, 0, 8, cover});
    c.push_back({"SquareFineNotTiling", {{square, 0}}, 0, 8, cover, 3});
    c.push_back({"RingClockwiseHole", {{ring, 0}}, 0, 6, std::nullopt});
    c.push_back({"RingFineRim", {{ring, 0}}, 0, 8, Paths64{rect(-1, -1, 41, 4)}});
    c.push_back({"IslandInAHole", {{island, 0}}, 0, 7, std::nullopt});
    c.push_back({"DiscWithFinePerimeter", {{disc, 0}}, 0, 8, rim});
    c.push_back({"WallsBesideFlanges", {{rim, 0}, {inner, 1}}, 2, 8, rim});
    c.push_back({"FlangesAlone", {{inner, 1}}, 3, 8, rim, 7});
    c.push_back({"CornersOnGridLines", {{onLines, 0}}, 0, 8, std::nullopt});
    c.push_back({"CornersOnFineLines", {{onLines, 0}}, 0, 8, cover});
    c.push_back({"SliversAMicrometreThin", {{sliver, 0}}, 0, 8, std::nullopt});
    c.push_back({"SliversUnderAFineMask", {{sliver, 0}}, 0, 8, cover});
    c.push_back({"Stars", {{stars, 0}}, 0, 5, Paths64{polygon(20, 20, 12, 40)}});
    c.push_back({"BlobWithHole", {{blobs, 0}}, 0, 4, Paths64{rect(0, 0, 30, 60)}});
    c.push_back({"TouchingWalls", {{left, 0}, {right, 1}}, 2, 8, std::nullopt});
    c.push_back({"TouchingWallsSlanted", {{left, 0}, {slanted, 0}}, 0, 8, Paths64{rect(15, -1, 25, 31)}});
    c.push_back({"OverlappingRegions", {{square, 0}, {Paths64{rect(10, 10, 30, 30)}, 1}}, 1.5, 8, std::nullopt});
    c.push_back({"EmptyRegionBesideAFullOne", {{Paths64{}, 0}, {square, 1}}, 1, 8, std::nullopt});
    return c;
}

// Planar triangulation, mesh, and mesh lifted without the crack repair.
struct Recorded {
    uint64_t plan, mesh, lift;
};

const Recorded& recorded(const std::string& name)
{
    static const std::map<std::string, Recorded> table{
        {"Square", {0x9f77bdde7d2baf9aull, 0x68d0de5083ccb5cbull, 0x68d0de5083ccb5cbull}},
        {"SquareFine", {0x132a5354a84b89cdull, 0xd3f450e34e41abc4ull, 0xd3f450e34e41abc4ull}},
        {"SquareFineNotTiling", {0x43ed2f54c6557d7aull, 0xee96ed3fd6fc20a2ull, 0xee96ed3fd6fc20a2ull}},
        {"RingClockwiseHole", {0xe0445f6c56c5d551ull, 0x53a27224b5377919ull, 0x53a27224b5377919ull}},
        {"RingFineRim", {0x7da6d14ceaccd7fdull, 0xbe2a08a0b062ec1dull, 0x29f9c1c899058e3bull}},
        {"IslandInAHole", {0x46d2289a92555015ull, 0xa2d93a0b2950b22bull, 0xa2d93a0b2950b22bull}},
        {"DiscWithFinePerimeter", {0x35ab699f7ec68915ull, 0xa874228b0a110a70ull, 0xd00c9e3b0ec86ce7ull}},
        {"WallsBesideFlanges", {0x6e26638a5f433366ull, 0x231281e6f4cf9462ull, 0x12a8e3a2a9d13a65ull}},
        {"FlangesAlone", {0xd969a31ca64e3ac2ull, 0x31de163ed48020a9ull, 0x1332e4ea31380f51ull}},
        {"CornersOnGridLines", {0x94016680b39db6dcull, 0x93237c37b2ca2316ull, 0x93237c37b2ca2316ull}},
        {"CornersOnFineLines", {0x8bf1a23a08660477ull, 0xb2fd71637af571f9ull, 0xb2fd71637af571f9ull}},
        {"SliversAMicrometreThin", {0x4380c3e6d227cf96ull, 0xd016741773708068ull, 0xd016741773708068ull}},
        {"SliversUnderAFineMask", {0xa8038c8fad5d7b51ull, 0x2ac6d1e7e518d5aeull, 0xdfce70cb7b8d194cull}},
        {"Stars", {0x3a14446de15782c9ull, 0xef211b0aa0c97f3eull, 0x8833585ddb43d9f9ull}},
        {"BlobWithHole", {0xbe1ee127292f38eeull, 0x7e6cf1934c1060c0ull, 0xe72b0a9d9ded6475ull}},
        {"TouchingWalls", {0xca926c7458ce214dull, 0x309ee569046e6d32ull, 0x309ee569046e6d32ull}},
        {"TouchingWallsSlanted", {0xac662209b8f86dd2ull, 0x57f40c77e96a291full, 0x9db03cfc23767a6dull}},
        {"OverlappingRegions", {0xc8b57b8d0c82facdull, 0xfc10fa6da5eb36c1ull, 0xfc10fa6da5eb36c1ull}},
        {"EmptyRegionBesideAFullOne", {0x731a3602d5c6f37aull, 0x0fd3716f3d2e8141ull, 0x0fd3716f3d2e8141ull}},
    };
    return table.at(name);
}

// Heights that vary across the cells, and a top close to the bottom in
// places so that the slabs meet.
double bottomAt(double x, double y)
{
    return 0.02 * x - 0.01 * y + 0.3 * std::sin(0.1 * x);
}
double topAt(double x, double y)
{
    return bottomAt(x, y) + 4 + 0.08 * x + 0.05 * y;
}

class SameAsRecorded : public ::testing::TestWithParam<Case> {};

TEST_P(SameAsRecorded, PlanarTriangulationAndMeshKeepTheirFingerprints)
{
    const Case& k = GetParam();
    const Recorded& want = recorded(k.name);
    const PlanarTriangulation plan = planLayers(k.regions, k.cell, k.mask, k.fineDiv);
    ASSERT_FALSE(plan.triangles.empty());
    EXPECT_EQ(fixtures::fingerprint(plan), want.plan);
    EXPECT_EQ(fixtures::fingerprint(extrudeLayers(k.regions, bottomAt, topAt, k.skin, k.cell, 0.3, k.mask, k.fineDiv)),
              want.mesh);
    // Without the crack repair, as the rail band lifts its rings.
    EXPECT_EQ(fixtures::fingerprint(
                  liftTriangulation(plan.points, plan.triangles, plan.kinds, bottomAt, topAt, k.skin, 0.05, false)),
              want.lift);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameAsRecorded, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

struct CrackCase {
    std::string name;
    std::vector<Point64> points;
    std::vector<Triangle> triangles;
    std::vector<uint8_t> kinds;
    uint64_t repaired = 0;   // fingerprint of the triangles and kinds after the repair
};

// Two open points at the same place along the open edge 0-1, in one bucket:
// the one filed first (its triangle comes first) must win, whatever their
// indices.
std::vector<Point64> twoEqualCandidates()
{
    return {{0, 0}, {2000, 0}, {1000, -1000}, {1000, 1}, {1000, 0}, {1500, 3000}, {500, 3000}, {1600, 2000}, {400, 2000}};
}

std::vector<CrackCase> crackCases()
{
    std::vector<CrackCase> c;
    // T-junctions on long and short edges, points just inside and just
    // outside the 1.5 um band, splits that are refused, and splits that open
    // new cracks for the next pass.
    c.push_back({"ManyKinds",
                 {{0, 0},
                  {2000, 0},
                  {1000, -1000},
                  {1000, 1},
                  {500, 1},
                  {1500, -1},
                  {1000, 2},
                  {3000, 3000},
                  {0, 3000},
                  {1500, 0},
                  {2500, 1500},
                  {2000, 3001},
                  {-4000, 0},
                  {-2000, 1},
                  {-2000, 0},
                  {8000, 0},
                  {8000, 16000},
                  {4000, 8001},
                  {4000, 7999}},
                 {{1, 0, 2},
                  {0, 4, 8},
                  {4, 3, 8},
                  {3, 9, 8},
                  {9, 5, 1},
                  {1, 7, 8},
                  {9, 1, 7},
                  {5, 10, 1},
                  {12, 14, 0},
                  {14, 13, 0},
                  {15, 16, 7},
                  {1, 15, 7},
                  {16, 17, 7},
                  {15, 18, 16},
                  {13, 12, 8}},
                 {0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1}});
    c.push_back({"EqualCandidatesFiledInIndexOrder", twoEqualCandidates(), {{1, 0, 2}, {3, 5, 6}, {4, 7, 8}}, {0, 0, 0}});
    c.push_back({"EqualCandidatesFiledAgainstIndexOrder", twoEqualCandidates(), {{1, 0, 2}, {4, 7, 8}, {3, 5, 6}}, {0, 0, 0}});
    // Point 3 ends open edges but starts none (its fan is not consistently
    // wound): it is still an open point, and splits the edge below it.
    c.push_back({"OpenPointOnlyWhereOpenEdgesEnd",
                 {{0, 0}, {2000, 0}, {1000, -1000}, {1000, 1}, {1000, 3000}, {200, 2000}, {1800, 2000}},
                 {{1, 0, 2}, {3, 4, 5}, {3, 4, 6}},
                 {0, 0, 1}});
    c[0].repaired = 0x2b0cf261c005d605ull;
    c[1].repaired = 0x4e14f8e8e7908e59ull;
    c[2].repaired = 0x964f0e1281006d69ull;
    c[3].repaired = 0xe7ce0933965a6888ull;
    return c;
}

class RepairCracks : public ::testing::TestWithParam<CrackCase> {};

TEST_P(RepairCracks, SplitsTheRecordedTriangles)
{
    const CrackCase& k = GetParam();
    std::vector<Triangle> triangles = k.triangles;
    std::vector<uint8_t> kinds = k.kinds;
    repairCracks(k.points, triangles, kinds);
    EXPECT_GT(triangles.size(), k.triangles.size());
    EXPECT_EQ(fixtures::fingerprint(triangles, kinds), k.repaired);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairCracks, ::testing::ValuesIn(crackCases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace cvl
