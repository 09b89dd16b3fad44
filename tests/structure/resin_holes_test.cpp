// Resin holes: the drill's diameter and reach, the hole area, the glue-band
// grid shared by neighbouring pieces and the holes along pattern walls.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "geometry/polygons.h"
#include "geometry/solid_internal.h"
#include "structure/piece_solid.h"
#include "structure/resin_holes.h"
#include "structure_fixtures.h"

using namespace cvl;
using namespace cvl::fixtures;

namespace {

HoleSite flatSite(double height, double clearance, const Paths64& area)
{
    HoleSite site;
    site.rect = {0, 0, 100, 100};
    site.holeArea = &area;
    site.bottom = [](double, double) { return 0.0; };
    site.top = [height](double, double) { return height; };
    site.holeD = 14;
    site.clearance = clearance;
    return site;
}

Vec3 centre(const Solid& s)
{
    Vec3 lo, hi;
    solidBounds(s, lo, hi);
    return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
}

} // namespace

TEST(WallHoles, ClearanceDecidesTheDiameter)
{
    const Paths64 area = rectPath(-1000, -1000, 1000, 1000);
    struct Case {
        double height, clearance;   // I-beam with flanges of 8: clearance 9.5; solid style: 3
        double diameter;            // 0: no hole
    } cases[] = {{40, 9.5, 14}, {23, 9.5, 0}, {12, 3, 6}, {10.9, 3, 0}, {100, 3, 14}};
    for (const Case& c : cases) {
        std::vector<Solid> holes;
        addWallHole(holes, flatSite(c.height, c.clearance, area), 50, 50, 0, 5.6);
        if (c.diameter == 0) {
            EXPECT_TRUE(holes.empty()) << c.height;
            continue;
        }
        ASSERT_EQ(holes.size(), 1u) << c.height;
        Vec3 lo, hi;
        solidBounds(holes[0], lo, hi);
        EXPECT_NEAR(hi.x - lo.x, 5.6, 1e-6);   // axis 0: along x
        EXPECT_NEAR(hi.z - lo.z, c.diameter, 1e-6);
        EXPECT_NEAR((hi.z + lo.z) / 2, c.height / 2, 1e-6);
    }
    // Axis 90 runs along y; points outside the piece or the hole area get none.
    std::vector<Solid> holes;
    addWallHole(holes, flatSite(40, 3, area), 50, 50, 90, 10);
    ASSERT_EQ(holes.size(), 1u);
    Vec3 lo, hi;
    solidBounds(holes[0], lo, hi);
    EXPECT_NEAR(hi.y - lo.y, 10, 1e-6);
    holes.clear();
    addWallHole(holes, flatSite(40, 3, area), 100.2, 50, 0, 5);
    const Paths64 small = rectPath(0, 0, 40, 40);
    addWallHole(holes, flatSite(40, 3, small), 50, 50, 0, 5);
    EXPECT_TRUE(holes.empty());
    addWallHole(holes, flatSite(40, 3, area), 100.05, 50, 0, 5);   // within the 0.1 mm grace
    EXPECT_EQ(holes.size(), 1u);
}

TEST(WallHoles, HoleAreaIsEvenOdd)
{
    Paths64 area = rectPath(0, 0, 100, 100);
    Paths64 hole = rectPath(40, 40, 60, 60);
    area.push_back(hole[0]);
    EXPECT_TRUE(holeAreaContains(area, 10, 10));
    EXPECT_FALSE(holeAreaContains(area, 50, 50));
    EXPECT_FALSE(holeAreaContains(area, 0, 50));     // on the edge: outside
    EXPECT_FALSE(holeAreaContains(area, 150, 50));
    area.push_back(Path64{{0, 0}, {1, 1}});          // too short to count
    EXPECT_TRUE(holeAreaContains(area, 10, 10));
}

TEST(WallHoles, GlueWallsOfNeighbouringColumnsLineUp)
{
    // Two pieces on either side of the cut y = 0 whose rows start at different x.
    Board b = flatBoard(800, 404, 40);
    Structure s = handStructure(rectPath(0, -200, 800, 200), rectPath(0, -200, 800, 200));
    StructureParams p = solidStyle(true);
    p.stringer = 0;
    std::vector<std::string> warnings;
    const SharedSolids shared = makeSharedSolids(b, s, p, warnings);
    const SplitParams sp = bed(256, 256, 256);
    auto holesOnCut = [&](const Box2& rect) {
        std::set<long> xs;
        for (const Solid& h : pieceHoles(rect, s, p, sp, shared)) {
            Vec3 c = centre(h);
            if (std::abs(c.y) < sp.seam)
                xs.insert(std::lround(c.x * 1000));
        }
        return xs;
    };
    const std::set<long> below = holesOnCut({37, -150, 537, 0});
    const std::set<long> above = holesOnCut({123, 0, 623, 150});
    std::set<long> shared_x;
    for (long x : below)
        if (x > 123000 && x < 537000)
            shared_x.insert(x);
    EXPECT_GE(shared_x.size(), 4u);
    for (long x : shared_x)
        EXPECT_TRUE(above.count(x)) << x / 1000.0;
}

TEST(WallHoles, NoneWhenOff)
{
    Board b = flatBoard(400, 204, 40);
    Structure s = handStructure(rectPath(0, -100, 400, 100), rectPath(0, -100, 400, 100));
    std::vector<std::string> warnings;
    for (bool on : {false, true}) {
        StructureParams p = solidStyle(on);
        const SharedSolids shared = makeSharedSolids(b, s, p, warnings);
        EXPECT_EQ(pieceHoles({0, -100, 200, 0}, s, p, bed(256, 256, 256), shared).empty(), !on);
        p.hole_d = 0;
        EXPECT_TRUE(pieceHoles({0, -100, 200, 0}, s, p, bed(256, 256, 256), shared).empty());
    }
}

TEST(WallHoles, PatternWalls)
{
    Board b = flatBoard(400, 204, 40);
    Structure s = handStructure(rectPath(0, -100, 400, 100), rectPath(0, -100, 400, 100));
    StructureParams p = solidStyle(true);
    p.stringer = 0;
    p.hole_spacing = 1000;   // keeps the glue-band holes away from the checks
    std::vector<std::string> warnings;
    const SharedSolids shared = makeSharedSolids(b, s, p, warnings);
    auto line = [](double x0, double y0, double x1, double y1) {
        return Path64{{toUnits(x0), toUnits(y0)}, {toUnits(x1), toUnits(y1)}};
    };
    struct Case {
        Path64 line;
        std::vector<PatternNode> nodes;
        size_t holes;
        double x;   // where the hole is
    } cases[] = {
        {line(100, 0, 130, 0), {}, 1, 115},     // 30 mm: one hole, in the middle
        {line(100, 0, 119.9, 0), {}, 0, 0},     // shorter than hole_d + 6
        // Junctions (one 0.3 mm off the wall) 20 mm apart leave no hole; the last 30 mm get one.
        {line(100, 0, 170, 0), {{120, 0.3, {}, 0}, {140, 0, {}, 0}}, 1, 155},
        {line(100, 0, 170, 0), {{120, 0.6, {}, 0}, {140, 0, {}, 0}}, 2, 120},   // 0.6 mm off: no junction
    };
    for (const Case& c : cases) {
        s.lines = {c.line};
        s.nodes = c.nodes;
        std::vector<Solid> holes = pieceHoles({50, -50, 250, 50}, s, p, bed(256, 256, 256), shared);
        ASSERT_EQ(holes.size(), c.holes);
        if (c.holes > 0) {
            Vec3 ct = centre(holes[0]);
            EXPECT_NEAR(ct.x, c.x, 1e-6);
            Vec3 lo, hi;
            solidBounds(holes[0], lo, hi);
            EXPECT_NEAR(hi.y - lo.y, p.patternParams.wall + 2, 1e-6);   // across the wall
        }
    }
}

TEST(WallHoles, ReachDecidesWhetherAHoleMayMeetTheRail)
{
    Board b = flatBoard(800, 404, 40);
    Structure s = handStructure(rectPath(0, -200, 800, 200), rectPath(0, -200, 800, 200));
    s.inner = offsetPaths(s.region, -5.7, true);
    StructureParams p = solidStyle(true);
    p.stringer = 0;
    std::vector<std::string> warnings;
    const SharedSolids shared = makeSharedSolids(b, s, p, warnings);
    // Glue-band holes 1.6 + 2 long with d 14: reach 7.2, within 7 + 3 - 0.5.
    PieceHoles holes = pieceHoleSets({100, -150, 350, 100}, s, p, bed(256, 256, 256, 1.6), shared);
    EXPECT_FALSE(holes.clearOfRail.empty());
    EXPECT_TRUE(holes.nearRail.empty());
    // A 12 mm glue band makes 14 mm long holes: reach 9.9, too far.
    holes = pieceHoleSets({100, -150, 350, 100}, s, p, bed(256, 256, 256, 12), shared);
    EXPECT_TRUE(holes.clearOfRail.empty());
    EXPECT_FALSE(holes.nearRail.empty());
}
