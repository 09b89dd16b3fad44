#include "geometry/extrude.h"
#include "geometry/extrude_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"

namespace cvl {
namespace {

Path64 box(double x0, double y0, double x1, double y1, bool clockwise = false)
{
    Path64 p = rectPath(x0, y0, x1, y1)[0];
    if (clockwise)
        std::reverse(p.begin(), p.end());
    return p;
}

// Planar triangle area in um2, positive counter-clockwise.
double cross(const PlanarTriangulation& t, const Triangle& tri)
{
    const Point64 &a = t.points[tri[0]], &b = t.points[tri[1]], &c = t.points[tri[2]];
    return double(b.X - a.X) * double(c.Y - a.Y) - double(b.Y - a.Y) * double(c.X - a.X);
}

// Area and first moments (mm2, mm3) of a region given with holes wound
// opposite to their outer paths.
struct Moments {
    double a = 0, sx = 0, sy = 0;
};
Moments moments(const Paths64& paths)
{
    Moments m;
    for (const Path64& p : paths)
        for (size_t i = 0; i < p.size(); ++i) {
            const double x0 = p[i].X / 1000.0, y0 = p[i].Y / 1000.0;
            const double x1 = p[(i + 1) % p.size()].X / 1000.0, y1 = p[(i + 1) % p.size()].Y / 1000.0;
            const double w = x0 * y1 - x1 * y0;
            m.a += w / 2;
            m.sx += (x0 + x1) * w / 6;
            m.sy += (y0 + y1) * w / 6;
        }
    return m;
}

HeightFn flat(double z)
{
    return [z](double, double) { return z; };
}

// Linear heights: thickness 5 + 0.1 x + 0.05 y over a tilted bottom.
const HeightFn kSlopeBottom = [](double x, double y) { return 0.02 * x - 0.01 * y; };
const HeightFn kSlopeTop = [](double x, double y) { return 0.02 * x - 0.01 * y + 5 + 0.1 * x + 0.05 * y; };

TEST(ExtrudeLayers, NoPathsCallNothing)
{
    HeightFn fail = [](double, double) -> double {
        ADD_FAILURE() << "height read for an empty region";
        return 0;
    };
    EXPECT_TRUE(extrudeLayers({}, fail, fail, 0, 8, 0.3, std::nullopt, 8).triangles.empty());
    EXPECT_TRUE(extrudeLayers({LayerRegion{}, LayerRegion{{}, 1}}, fail, fail, 2, 8, 0.3, std::nullopt, 8)
                    .vertices.empty());
    EXPECT_TRUE(extrudeRegion({}, fail, fail, 8, 0.3, Paths64{box(0, 0, 5, 5)}, 8).vertices.empty());
    EXPECT_TRUE(extrudeRegion({Path64{}}, fail, fail, 8, 0.3, std::nullopt, 8).vertices.empty());
}

TEST(PlanLayers, SquareOnTheCoarseGrid)
{
    const PlanarTriangulation plan = planLayers({LayerRegion{{box(0, 0, 20, 20)}, 0}}, 8, std::nullopt, 8);
    ASSERT_EQ(plan.points.size(), 25u);
    ASSERT_EQ(plan.triangles.size(), 32u);
    EXPECT_EQ(plan.kinds, std::vector<uint8_t>(32, 0));
    std::set<int64_t> xs, ys;
    for (const Point64& p : plan.points) {
        xs.insert(p.X);
        ys.insert(p.Y);
    }
    const std::set<int64_t> lines{0, 137, 8137, 16137, 20000};
    EXPECT_EQ(xs, lines);
    EXPECT_EQ(ys, lines);
    for (const Triangle& t : plan.triangles)
        EXPECT_GT(cross(plan, t), 0);

    const Mesh m = extrudeRegion({box(0, 0, 20, 20)}, flat(-1), flat(4), 8, 0.3, std::nullopt, 8);
    EXPECT_EQ(m.vertices.size(), 50u);
    EXPECT_EQ(m.triangles.size(), 96u);
    EXPECT_EQ(countBadEdges(m), 0u);
    EXPECT_NEAR(meshVolume(m), 400 * 5, 1e-6);
}

TEST(PlanLayers, SquareUnderAFineMask)
{
    const Paths64 square{box(0, 0, 20, 20)};
    const PlanarTriangulation plan = planLayers({LayerRegion{square, 0}}, 8, square, 8);
    // Lines every millimetre from 137 um, plus the square's own sides.
    EXPECT_EQ(plan.points.size(), 22u * 22u);
    EXPECT_EQ(plan.triangles.size(), 21u * 21u * 2u);
    for (const Triangle& t : plan.triangles)
        EXPECT_GT(cross(plan, t), 0);
    const Mesh m = extrudeRegion(square, flat(0), flat(3), 8, 0.3, square, 8);
    EXPECT_EQ(countBadEdges(m), 0u);
    EXPECT_NEAR(meshVolume(m), 1200, 1e-6);
}

struct PhaseCase {
    const char* name;
    std::vector<Paths64> regions;
    bool vertical;
    int64_t period, phase;
};

class GridPhase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(GridPhase, KeepsAxisEdgesOffTheLines)
{
    const PhaseCase& c = GetParam();
    EXPECT_EQ(gridPhase(c.regions, c.vertical, c.period), c.phase);
}

// A thin quadrilateral with one vertical edge at x = 142 and none horizontal.
const Paths64 kVertical142{{{142, 0}, {5000, 3000}, {5200, 9000}, {142, 7000}}};

INSTANTIATE_TEST_SUITE_P(
    Cases, GridPhase,
    ::testing::Values(
        PhaseCase{"NothingToAvoid", {}, true, 8000, 137},
        PhaseCase{"NothingToAvoidShortPeriod", {}, true, 100, 37},
        PhaseCase{"EdgeFiveAway", {kVertical142}, true, 8000, 190},
        PhaseCase{"OnlyHorizontalEdgesCount", {kVertical142}, false, 8000, 137},
        PhaseCase{"SecondCandidateRejectedToo",
                  {kVertical142, {{{195, 0}, {900, 500}, {195, 800}}}}, true, 8000, 243},
        PhaseCase{"ClosingEdgeCounts", {{{{5000, 3000}, {136, 5000}, {136, 0}}}}, true, 8000, 190},
        PhaseCase{"PeriodTooShortForAnyCandidate", {kVertical142}, true, 15, 137}),
    [](const auto& info) { return std::string(info.param.name); });

struct DensifyCase {
    const char* name;
    Path64 edge;    // two points: the edge and the closing edge back
    int64_t step, lattice;
    Path64 want;
};

class Densify : public ::testing::TestWithParam<DensifyCase> {};

TEST_P(Densify, InsertsCrossingsInOrder)
{
    const DensifyCase& c = GetParam();
    const Paths64 out = densifyAtGridLines({c.edge}, 137, 137, c.step, c.lattice, nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Densify,
    ::testing::Values(
        DensifyCase{"Horizontal", {{0, 5}, {20000, 5}}, 8000, 8000,
                    {{0, 5}, {137, 5}, {8137, 5}, {16137, 5}, {20000, 5}, {16137, 5}, {8137, 5}, {137, 5}}},
        DensifyCase{"EndsOnLinesAddNothing", {{137, 0}, {8137, 0}}, 8000, 8000, {{137, 0}, {8137, 0}}},
        // Both crossings land within 3 um of the corner (8137, 8137): one
        // point; the crossing of y = 16137 lies 6 um off x = 16137 and stays.
        DensifyCase{"SnapsWithin3", {{137, 137}, {16137, 16143}}, 8000, 8000,
                    {{137, 137}, {8137, 8137}, {16131, 16137}, {16137, 16143}, {16131, 16137}, {8137, 8137}}},
        // 4 um off: two points, ordered along the edge.
        DensifyCase{"Keeps4Away", {{137, 137}, {16137, 16145}}, 8000, 8000,
                    {{137, 137}, {8133, 8137}, {8137, 8141}, {16129, 16137}, {16137, 16145},
                     {16129, 16137}, {8137, 8141}, {8133, 8137}}},
        DensifyCase{"FineLattice", {{0, 137}, {2500, 137}}, 1000, 1000,
                    {{0, 137}, {137, 137}, {1137, 137}, {2137, 137}, {2500, 137}, {2137, 137}, {1137, 137}, {137, 137}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Densify, RejectedEdgesStayAsTheyAre)
{
    const Path64 tri{{0, 0}, {20000, 0}, {0, 20000}};
    EdgeTest onlyBottom = [](const Point64& p, const Point64& q) { return p.Y == 0 && q.Y == 0; };
    const Paths64 out = densifyAtGridLines({tri}, 137, 137, 8000, 8000, onlyBottom);
    const Path64 want{{0, 0}, {137, 0}, {8137, 0}, {16137, 0}, {20000, 0}, {0, 20000}};
    EXPECT_EQ(out[0], want);
}

bool hasPoint(const PlanarTriangulation& plan, int64_t x, int64_t y)
{
    return std::any_of(plan.points.begin(), plan.points.end(),
                       [&](const Point64& p) { return p.X == x && p.Y == y; });
}

TEST(PlanLayers, SnapsPoints3AwayButNot4)
{
    // The apex is the only point near a vertical line (x = 8137).
    for (const auto& [apexX, wantX] : {std::pair<int64_t, int64_t>{8140, 8137}, {8134, 8137}, {8141, 8141}, {8133, 8133}}) {
        const Path64 tri{{0, 0}, {20000, 0}, {apexX, 15000}};
        const PlanarTriangulation plan = planLayers({LayerRegion{{tri}, 0}}, 8, std::nullopt, 8);
        EXPECT_TRUE(hasPoint(plan, wantX, 15000)) << apexX;
    }
}

TEST(PlanLayers, FineCrossingsOnlyInMarkedCells)
{
    // The mask marks the cells (1, 0) and (1, 1) only: x in [137, 8137].
    const Paths64 mask{box(1, -1, 2, 1)};
    for (double length : {12.0, 30.0}) {
        const PlanarTriangulation plan = planLayers({LayerRegion{{box(0, 0, length, 4)}, 0}}, 8, mask, 8);
        int inMarked = 0, beyond = 0;
        for (const Point64& p : plan.points) {
            inMarked += p.Y == 0 && p.X > 137 && p.X < 8137;
            beyond += p.Y == 0 && p.X > 8137 && p.X < 16137 && p.X != 12000;
        }
        EXPECT_EQ(inMarked, 7) << length;
        EXPECT_EQ(beyond, 0) << length;
        // The fine corners on the border x = 8137 are T-junctions; they close.
        const Mesh m = extrudeRegion({box(0, 0, length, 4)}, flat(0), flat(2), 8, 0.3, mask, 8);
        EXPECT_EQ(countBadEdges(m), 0u) << length;
        EXPECT_NEAR(meshVolume(m), length * 4 * 2, 1e-6) << length;
    }
}

struct Shape {
    const char* name;
    Paths64 paths;
};

const Shape kShapes[] = {
    {"Rectangle", {box(-13.3, -7.1, 30.2, 20.9)}},
    {"LShape", {{{0, 0}, {40000, 0}, {40000, 10000}, {12000, 10000}, {12000, 30000}, {0, 30000}}}},
    {"Hole", {box(0, 0, 40, 40), box(10, 10, 30, 30, true)}},
    {"IslandInHole", {box(0, 0, 40, 40), box(10, 10, 30, 30, true), box(15, 15, 25, 25)}},
    {"Disc", {circlePath(3.3, -2.2, 21.5, 96)}},
    {"Diamond", {{{20000, 0}, {40000, 20000}, {20000, 40000}, {0, 20000}}}},
};

const Paths64 kNoMask{};

struct ExtrudeCase {
    Shape shape;
    bool sloped;
    bool fine;
};

class ExtrudeShapes : public ::testing::TestWithParam<ExtrudeCase> {};

TEST_P(ExtrudeShapes, ClosedWithTheVolumeOfTheRegion)
{
    const ExtrudeCase& c = GetParam();
    const Moments mo = moments(c.shape.paths);
    const double want = c.sloped ? 5 * mo.a + 0.1 * mo.sx + 0.05 * mo.sy : 7 * mo.a;
    // A ring across the shapes' edges and inside them: fine and coarse cells meet.
    std::optional<Paths64> mask;
    if (c.fine)
        mask = subtractPaths({circlePath(18, 12, 14, 64)}, {circlePath(18, 12, 10, 64)});
    const Mesh m = c.sloped ? extrudeRegion(c.shape.paths, kSlopeBottom, kSlopeTop, 8, 0.3, mask, 8)
                            : extrudeRegion(c.shape.paths, flat(-2), flat(5), 8, 0.3, mask, 8);
    EXPECT_EQ(countBadEdges(m), 0u);
    EXPECT_NEAR(meshVolume(m), want, 1e-5 * want);
}

std::vector<ExtrudeCase> extrudeCases()
{
    std::vector<ExtrudeCase> cases;
    for (const Shape& s : kShapes)
        for (bool sloped : {false, true})
            for (bool fine : {false, true})
                cases.push_back({s, sloped, fine});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtrudeShapes, ::testing::ValuesIn(extrudeCases()), [](const auto& info) {
    return std::string(info.param.shape.name) + (info.param.sloped ? "Sloped" : "Flat") +
           (info.param.fine ? "Fine" : "");
});

TEST(ExtrudeLayers, FlangesAreTwoSlabs)
{
    const Paths64 ring{box(0, 0, 30, 20), box(4, 4, 26, 16, true)};
    const double area = 600 - 264;
    for (bool fine : {false, true}) {
        std::optional<Paths64> mask;
        if (fine)
            mask = Paths64{box(-1, -1, 31, 2)};
        const Mesh m = extrudeLayers({LayerRegion{ring, 1}}, flat(1), flat(11), 3, 8, 0.3, mask, 8);
        EXPECT_EQ(countBadEdges(m), 0u) << fine;
        EXPECT_NEAR(meshVolume(m), area * 6, 1e-6) << fine;
    }
}

TEST(ExtrudeLayers, FullHeightAndSlabsTouching)
{
    // A wall through the middle of a flange plate: they share edges at
    // x = 14 and x = 16.
    const std::vector<LayerRegion> regions{
        {{box(0, 0, 14, 20), box(16, 0, 30, 20)}, 1},
        {{box(14, 0, 16, 20)}, 0},
    };
    for (bool fine : {false, true}) {
        std::optional<Paths64> mask;
        if (fine)
            mask = Paths64{circlePath(15, 10, 5, 32)};
        const Mesh m = extrudeLayers(regions, kSlopeBottom, kSlopeTop, 1, 8, 0.3, mask, 8);
        EXPECT_EQ(countBadEdges(m), 0u) << fine;
        const Moments wall = moments(regions[1].paths);
        const double slabs = (600 - 40) * 2.0;
        EXPECT_NEAR(meshVolume(m), slabs + 5 * wall.a + 0.1 * wall.sx + 0.05 * wall.sy, 1e-4) << fine;
    }
}

TEST(PlanLayers, CellsInAHoleOfTheMaskStayCoarse)
{
    // The mask is a region: a ring marks only the cells along its band, so
    // the square inside it keeps whole cells, unlike under the full disc.
    const Paths64 region{box(0, 0, 40, 40)};
    const Paths64 ring = subtractPaths({circlePath(20, 20, 28, 96)}, {circlePath(20, 20, 20, 96)});
    const Paths64 disc{circlePath(20, 20, 28, 96)};
    const PlanarTriangulation a = planLayers({LayerRegion{region, 0}}, 8, ring, 8);
    const PlanarTriangulation b = planLayers({LayerRegion{region, 0}}, 8, disc, 8);
    EXPECT_LT(a.triangles.size(), b.triangles.size());
    const PlanarTriangulation coarse = planLayers({LayerRegion{region, 0}}, 8, std::nullopt, 8);
    EXPECT_GT(a.triangles.size(), coarse.triangles.size());
    const Mesh mesh = extrudeRegion(region, flat(0), flat(3), 8, 0.3, ring, 8);
    EXPECT_EQ(countBadEdges(mesh), 0u);
    EXPECT_NEAR(meshVolume(mesh), 1600 * 3.0, 1e-6);
}

TEST(ExtrudeLayers, FineCellsThatDoNotTileTheCell)
{
    // Cell 7.3 mm in 8 gives 912 um fine cells and a 4 um rest in each cell;
    // whole cells inside the region and cut ones must still meet crack free.
    const Paths64 region{box(0, 0, 40, 40), box(10, 10, 30, 30, true), box(15, 15, 25, 25)};
    const Paths64 mask = subtractPaths({box(-1, -1, 41, 41)}, {box(3, 3, 37, 37)});
    for (const std::optional<Paths64>& m : {std::optional<Paths64>(mask), std::optional<Paths64>(region)}) {
        const Mesh mesh = extrudeRegion(region, flat(0), flat(3), 7.3, 0.3, m, 8);
        EXPECT_EQ(countBadEdges(mesh), 0u);
        EXPECT_NEAR(meshVolume(mesh), (1600 - 400 + 100) * 3.0, 1e-6);
    }
}

TEST(PlanLayers, CellsWithoutEdgesAreWholeSquares)
{
    // A 64 mm square on an 8 mm grid (lines at 137 + 8000 k um): the 7 x 7
    // inner cells have no edge on them and become two triangles each,
    // sharing corners with their cut neighbours; everything adds up to the
    // square: 8 x 8 inner grid points, 8 crossings per side, 4 corners.
    const PlanarTriangulation plan = planLayers({LayerRegion{{box(0, 0, 64, 64)}, 0}}, 8, std::nullopt, 8);
    EXPECT_EQ(plan.points.size(), 8u * 8 + 4 * 8 + 4);
    EXPECT_EQ(plan.triangles.size(), 2u * 9 * 9);
    double area = 0;
    for (const Triangle& t : plan.triangles) {
        EXPECT_GT(cross(plan, t), 0);
        area += cross(plan, t) / 2;
    }
    EXPECT_NEAR(area, 64000.0 * 64000.0, 1);
}

TEST(ExtrudeLayers, OverlappingRegionsAreNotMerged)
{
    // Two regions of one call are cut on the same grid, so where they meet
    // the shared points weld; their overlap is no concern of the extrusion.
    const Mesh m = extrudeLayers({LayerRegion{{box(0, 0, 10, 10)}, 0}, LayerRegion{{box(10, 0, 20, 10)}, 0}},
                                 flat(0), flat(1), 0, 8, 0.3, std::nullopt, 8);
    EXPECT_EQ(countBadEdges(m), 0u);
    EXPECT_NEAR(meshVolume(m), 200, 1e-9);
}

} // namespace
} // namespace cvl
