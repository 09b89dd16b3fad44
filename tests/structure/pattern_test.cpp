/*
 * Tests the interior pattern generators and the rib walls built from their lines. It checks how
 * interiorPattern treats names, how hexPattern lays out cells, how uniqueEdges removes shared
 * sides, the spacing of the isogrid and diamond rib families, the rings and ribs of flowPattern,
 * and the clipping and filleting in ribWalls. checkPattern then runs every pattern over a
 * board-shaped area and checks the walls, mirror symmetry and the junctions found. The synthetic
 * surfboard outline is built exactly mirrored about y = 0, so the walls can be compared with their
 * own reflection by XOR area.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "geometry/polygons.h"
#include "import/board_import.h"
#include "import/board_queries.h"
#include "structure/junctions.h"
#include "structure/junctions_internal.h"
#include "structure/pattern_internal.h"

using namespace cvl;

namespace {

constexpr double kPi = std::numbers::pi;

// A surfboard-like outline, exactly mirrored about y = 0.
Paths64 surfboard(double length = 1800, double width = 500)
{
    Path64 p;
    const int n = 240;
    // Half width follows width/2·√sin(π·i/n), which is zero at both ends and width/2 at
    // mid-length.
    auto half = [&](int i) { return toUnits(width / 2 * std::sqrt(std::sin(kPi * i / n))); };
    for (int i = 0; i <= n; ++i) p.emplace_back(toUnits(length * i / n), -half(i));
    // The upper edge runs back using the same half(i) values as the lower edge, without repeating
    // i = 0 or i = n. Because both edges share those integer values, the outline is mirrored
    // exactly.
    for (int i = n - 1; i > 0; --i) p.emplace_back(toUnits(length * i / n), half(i));
    return {p};
}

// Sets only the pattern name and cell, and leaves every other parameter at its default.
PatternParams withPattern(const std::string& name, double cell = 75)
{
    PatternParams p;
    p.pattern = name;
    p.cell = cell;
    return p;
}

Paths64 mirrored(Paths64 paths)
{
    for (Path64& p : paths) {
        for (Point64& q : p) q.Y = -q.Y;
        // Reflecting y reverses each path's winding, so reversing its points restores the original
        // orientation.
        std::reverse(p.begin(), p.end());
    }
    return paths;
}

double xorArea(const Paths64& a, const Paths64& b)
{
    // Area of the symmetric difference; it is zero when the two regions coincide.
    return pathsAreaMm2(subtractPaths(a, b)) + pathsAreaMm2(subtractPaths(b, a));
}

Point64 centreOf(const Path64& cell)
{
    int64_t x = 0, y = 0;
    for (const Point64& q : cell) {
        x += q.X;
        y += q.Y;
    }
    // Integer division truncates, which is why callers match centres within ±2 units.
    return Point64(x / int64_t(cell.size()), y / int64_t(cell.size()));
}

// Offset of a two-point line from the origin along the normal of angle a.
double normalOffset(const Path64& l, double a)
{
    // The signed distance, along the unit normal of angle a, of the line through l[0] with
    // direction a; for a = 0 this is just the y of the first point.
    return -std::sin(a) * toMm(l[0].X) + std::cos(a) * toMm(l[0].Y);
}

double lineAngle(const Path64& l) { return std::atan2(double(l[1].Y - l[0].Y), double(l[1].X - l[0].X)); }

} // namespace

TEST(InteriorPattern, UnknownNamesNoneAndEmptyAreaGiveNothing)
{
    const Paths64 area = surfboard();
    // Names are matched case-sensitively, so "Hex" and "VORONOI" give nothing, like an unknown
    // name, an empty name or "none".
    for (const char* name : {"Hex", "VORONOI", "grid", "", "none"}) {
        PatternResult r = interiorPattern(area, withPattern(name));
        EXPECT_TRUE(r.lines.empty()) << name;
        EXPECT_TRUE(r.nodes.empty()) << name;
    }
    // An empty area gives no lines and no nodes for every known name.
    for (const char* name : {"hex", "voronoi", "isogrid", "diamond", "flow", "none"}) {
        PatternResult r = interiorPattern({}, withPattern(name));
        EXPECT_TRUE(r.lines.empty()) << name;
        EXPECT_TRUE(r.nodes.empty()) << name;
    }
}

TEST(HexPattern, CellsLaidOutFromTheCentreLine)
{
    const Box2 box{0, -100, 300, 120};   // centre (150, 0), not the box middle
    // e = a/√3 is the distance from a hexagon's centre to its corners, and d = √3·a/2 is the row
    // pitch; for a = 30 these are about 17.32 and 25.98.
    const double a = 30, e = a / std::sqrt(3.0), d = std::sqrt(3.0) * a / 2;
    Paths64 cells = hexPattern(box, a, 0);
    auto find = [&](double x, double y) -> const Path64* {
        for (const Path64& c : cells) {
            Point64 m = centreOf(c);
            if (std::llabs(m.X - toUnits(x)) <= 2 && std::llabs(m.Y - toUnits(y)) <= 2) return &c;
        }
        return nullptr;
    };
    const Path64* centre = find(150, 0);
    ASSERT_NE(centre, nullptr);
    ASSERT_EQ(centre->size(), 6u);
    for (int j = 0; j < 6; ++j) {
        double phi = (30 + 60 * j) * kPi / 180;
        // Corners sit at 30 + 60j degrees, so each cell has a corner straight up and straight
        // down, and the points match exactly in units.
        EXPECT_EQ((*centre)[j], Point64(toUnits(150 + e * std::cos(phi)), toUnits(e * std::sin(phi))));
    }
    // Odd rows shift by half a cell on both sides of the centre line.
    EXPECT_NE(find(165, d), nullptr);
    EXPECT_NE(find(165, -d), nullptr);
    // No cell is centred at x = 150 in the rows just above and below the centre row.
    EXPECT_EQ(find(150, d), nullptr);
    EXPECT_EQ(find(150, -d), nullptr);
    // Culled by centre against the box grown by one cell.
    for (const Path64& c : cells) {
        Point64 m = centreOf(c);
        EXPECT_GE(toMm(m.X), box.x0 - a - 0.01);
        EXPECT_LE(toMm(m.X), box.x1 + a + 0.01);
        EXPECT_GE(toMm(m.Y), box.y0 - a - 0.01);
        EXPECT_LE(toMm(m.Y), box.y1 + a + 0.01);
    }
}

TEST(UniqueEdges, SharedSidesOnceInCellAndVertexOrder)
{
    const double a = 30;
    Paths64 two = hexPattern({0, -1, 30, 1}, a, 0);   // neighbours along one row
    ASSERT_GE(two.size(), 2u);
    Paths64 pair;
    for (const Path64& c : two)
        if (std::llabs(centreOf(c).Y) <= 2 && pair.size() < 2) pair.push_back(c);
    ASSERT_EQ(pair.size(), 2u);
    // Two hexagons have 12 sides, and the one they share is kept once, leaving 11.
    EXPECT_EQ(uniqueEdges(pair).size(), 11u);

    // Vertices a few micrometres apart still share the side; zero-length
    // edges are skipped; kept edges run in their own direction.
    Paths64 squares{{{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}},
                    {{10003, 2}, {20000, 0}, {20000, 10000}, {20000, 10000}, {10001, 9998}}};
    Paths64 edges = uniqueEdges(squares);
    ASSERT_EQ(edges.size(), 7u);
    EXPECT_EQ(edges[0], (Path64{{0, 0}, {10000, 0}}));
    EXPECT_EQ(edges[4], (Path64{{10003, 2}, {20000, 0}}));
    // Edge 6 is the second square's third kept edge, after its zero-length edge was skipped.
    EXPECT_EQ(edges[6], (Path64{{20000, 10000}, {10001, 9998}}));

    // Copies 1 um apart whose ends round to neighbouring 10 um cells.
    Paths64 straddle{{{0, 0}, {10004, 0}, {10004, 10000}, {0, 10000}},
                     {{10005, 0}, {20000, 0}, {20000, 10000}, {10005, 10000}}};
    // The right side at x = 10004 and the left side at x = 10005 must still be seen as one shared
    // side, giving 7 edges.
    EXPECT_EQ(uniqueEdges(straddle).size(), 7u);
}

TEST(ParallelRibs, SpacingAndReachOfIsogridAndDiamond)
{
    const Paths64 area = rectPath(0, -200, 1000, 200);
    struct Case {
        const char* name;
        double familyAngle, spacing;
    } cases[] = {{"isogrid", 0, 64.95190528383289}, {"isogrid", 60, 64.95190528383289},
                 {"diamond", 35, 75}, {"diamond", -35, 75}};
    for (const Case& c : cases) {
        PatternResult r = interiorPattern(area, withPattern(c.name));
        const double a = c.familyAngle * kPi / 180;
        std::vector<double> offsets;
        for (const Path64& l : r.lines) {
            ASSERT_EQ(l.size(), 2u);
            // A remainder modulo π ignores which way a line runs, so only the lines of this family
            // are kept.
            if (std::fabs(std::remainder(lineAngle(l) - a, kPi)) < 1e-4) offsets.push_back(normalOffset(l, a));
        }
        ASSERT_GT(offsets.size(), 10u) << c.name;
        std::sort(offsets.begin(), offsets.end());
        bool throughCentre = false;
        for (size_t i = 0; i < offsets.size(); ++i) {
            // One line of every family runs through (500, 0).
            if (std::fabs(offsets[i] - (-std::sin(a) * 500)) < 0.002) throughCentre = true;
            if (i > 0) EXPECT_NEAR(offsets[i] - offsets[i - 1], c.spacing, 0.002) << c.name;
        }
        EXPECT_TRUE(throughCentre) << c.name << " " << c.familyAngle;
        // The family covers the whole box.
        double reach = std::hypot(500, 200);
        EXPECT_LT(offsets.front(), normalOffset({{toUnits(500), 0}, {0, 0}}, a) - reach);
        EXPECT_GT(offsets.back(), normalOffset({{toUnits(500), 0}, {0, 0}}, a) + reach);
    }

    // diamond_angle 0: the two families lie on top of each other.
    PatternParams p = withPattern("diamond");
    p.diamond_angle = 0;
    Paths64 lines = interiorPattern(area, p).lines;
    // With diamond_angle 0 both families are identical, so the second half of the lines must
    // repeat the first half, line for line.
    ASSERT_EQ(lines.size() % 2, 0u);
    const size_t half = lines.size() / 2;
    for (size_t i = 0; i < half; ++i) EXPECT_EQ(lines[i], lines[i + half]);
}

TEST(FlowPattern, RingsAndRibs)
{
    const Paths64 area = surfboard();
    const Box2 box = pathsBounds(area);

    PatternParams ringsOnly = withPattern("flow");
    ringsOnly.flow_ribs = 0;
    Paths64 rings = flowPattern(area, box, ringsOnly);
    ASSERT_EQ(rings.size(), 5u);   // half width 250 at 45 mm steps
    for (const Path64& r : rings) {
        ASSERT_GE(r.size(), 4u);
        // A ring is closed by repeating its first point at the end.
        EXPECT_EQ(r.front(), r.back());
    }
    // Smooth rings meet nothing but themselves: no junctions.
    EXPECT_TRUE(findJunctions(rings, area).empty());

    PatternParams ribsOnly = withPattern("flow");
    ribsOnly.flow_rings = 0;
    Paths64 ribs = flowPattern(area, box, ribsOnly);
    ASSERT_FALSE(ribs.empty());
    ASSERT_EQ(ribs.size() % 2, 0u);
    // 255 is 5 mm beyond the board's half width of 250.
    const double o = 255;
    for (size_t i = 0; i < ribs.size(); ++i) {
        const Path64& r = ribs[i];
        ASSERT_EQ(r.size(), 41u);
        // Ribs come in pairs, 110 mm apart, starting 90 mm before the box. Each starts on the
        // centre line at x = l and ends 90 mm further along at y = −255 for the even member and
        // +255 for the odd one.
        const double l = box.x0 - 90 + 110 * double(i / 2);
        EXPECT_EQ(r.front(), Point64(toUnits(l), 0));
        EXPECT_EQ(r.back(), Point64(toUnits(l + 90), toUnits(i % 2 == 0 ? -o : o)));
    }
    // The last pair starts no more than one step past the end of the box.
    EXPECT_LE(toMm(ribs.back().front().X), box.x1 + 110);

    // The rings stop after 199 steps even when the area is not used up.
    PatternParams many = withPattern("flow");
    many.flow_ribs = 0;
    many.flow_rings = 0.5;
    const Paths64 square = rectPath(0, 0, 400, 400);
    EXPECT_EQ(flowPattern(square, pathsBounds(square), many).size(), 199u);
}

TEST(RibWalls, EmptyLinesFilletAndClipping)
{
    const Paths64 area = rectPath(0, 0, 100, 100);
    PatternParams p = withPattern("hex");
    // No lines give no walls.
    EXPECT_TRUE(ribWalls(area, {}, p).empty());

    // A cross reaching beyond the area: clipped to it, 3 mm wide.
    Paths64 cross{{{toUnits(-50), toUnits(50)}, {toUnits(150), toUnits(50)}},
                  {{toUnits(50), toUnits(-50)}, {toUnits(50), toUnits(150)}}};
    p.fillet = 0;
    Paths64 sharp = ribWalls(area, cross, p);
    // Two 3 mm strips, each 100 mm long inside the area, overlap in a 3 × 3 square: 600 − 9 = 591
    // mm².
    EXPECT_NEAR(pathsAreaMm2(sharp), 2 * 3 * 100 - 9, 0.05);
    p.fillet = 2;
    Paths64 round = ribWalls(area, cross, p);
    // The closing fills the four inner corners: 4 × (1 - π/4) × 2².
    EXPECT_NEAR(pathsAreaMm2(round) - pathsAreaMm2(sharp), 4 * (1 - kPi / 4) * 4, 0.1);
    // The filleted walls stay inside the area.
    EXPECT_NEAR(pathsAreaMm2(subtractPaths(round, area)), 0, 1e-6);
}

// Every pattern over a board-shaped area: lines, walls inside, mirror
// symmetry about the centre line, sound junctions.
namespace {

void checkPattern(const Paths64& area, const std::string& name, double cell, bool checkMirror)
{
    SCOPED_TRACE(name + " cell " + std::to_string(cell));
    PatternParams p = withPattern(name, cell);
    PatternResult r = interiorPattern(area, p);
    Paths64 walls = ribWalls(area, r.lines, p);
    if (name == "none") {
        EXPECT_TRUE(r.lines.empty());
        EXPECT_TRUE(walls.empty());
        return;
    }
    ASSERT_FALSE(r.lines.empty());
    const double wallArea = pathsAreaMm2(walls);
    // The walls must cover more than 2 % of the area.
    EXPECT_GT(wallArea, 0.02 * pathsAreaMm2(area));
    // Inside up to the micrometre rounding of the clip.
    EXPECT_LT(pathsAreaMm2(subtractPaths(walls, offsetPaths(area, 0.002, true))), 1e-6);
    // Mirror symmetry is measured relative to the wall area, allowing 0.1 % of it.
    if (checkMirror) EXPECT_LT(xorArea(walls, mirrored(walls)), 1e-3 * wallArea);

    ASSERT_FALSE(r.nodes.empty());
    for (const PatternNode& n : r.nodes) {
        EXPECT_TRUE(regionContains(area, n.x, n.y));
        ASSERT_GE(n.armAngles.size(), 3u);
        for (size_t i = 0; i < n.armAngles.size(); ++i) {
            EXPECT_GE(n.armAngles[i], -kPi);
            EXPECT_LE(n.armAngles[i], kPi);
            for (size_t j = 0; j < i; ++j)
                EXPECT_GE(std::fabs(std::remainder(n.armAngles[i] - n.armAngles[j], 2 * kPi)), 0.0872);
        }
        EXPECT_GT(n.size, 0.0);
        // A size below 1e9 means each node found has another node to measure to.
        EXPECT_LT(n.size, 1e9);
        if (name == "hex") {
            EXPECT_EQ(n.armAngles.size(), 3u) << n.x << " " << n.y;
            // Neighbouring hexagon corners are one side apart, cell/√3, about 43.30 for cell 75.
            EXPECT_NEAR(n.size, cell / std::sqrt(3.0), 0.01);
        }
        if (name == "isogrid") {
            EXPECT_EQ(n.armAngles.size(), 6u);
            // Isogrid families 75·√3/2 apart form triangles of side 75, so each node's nearest
            // neighbour is one cell away.
            EXPECT_NEAR(n.size, cell, 0.01);
        }
        if (name == "diamond") EXPECT_EQ(n.armAngles.size(), 4u);
    }
}

const char* const kPatterns[] = {"hex", "voronoi", "isogrid", "diamond", "flow", "none"};

} // namespace

TEST(PatternOnBoard, EveryPatternOnAParametricBoard)
{
    const Paths64 area = surfboard();
    for (const char* name : kPatterns) checkPattern(area, name, 75, true);
    checkPattern(area, "hex", 40, true);
    checkPattern(area, "voronoi", 40, true);
}

// The walls are built strip by strip along the board; they must match one
// pass over the whole area.
TEST(PatternOnBoard, WallsMatchASinglePass)
{
    const Paths64 area = surfboard(2000, 520);
    for (const char* name : {"hex", "voronoi", "isogrid", "flow"}) {
        PatternParams p = withPattern(name, 50);
        Paths64 lines = interiorPattern(area, p).lines;
        Paths64 whole = uniteAll(thickenLines(lines, p.wall, true));
        // The reference is one pass: thicken every line, unite them, close them by growing then
        // shrinking by the fillet, then clip to the area.
        whole = intersectPaths(offsetPaths(offsetPaths(whole, p.fillet, true), -p.fillet, true), area);
        Paths64 walls = ribWalls(area, lines, p);
        EXPECT_LT(xorArea(walls, whole), 1e-4 * pathsAreaMm2(whole)) << name;
        // No sliver left between strips: the pieces are merged.
        for (const Path64& w : walls) EXPECT_GT(std::fabs(pathArea(w)) / 1e6, 0.01) << name;
    }
}

TEST(PatternOnBoard, RealShortboard)
{
    const std::string path = std::string(CVL_TESTDATA) + "/stl/MyShortboard.stl";
    // The test data path comes from CVL_TESTDATA, and the test is skipped when the file is absent.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    Board board = loadBoard(path, LoadOptions{});
    Paths64 area = offsetPaths(thickRegion(board, 0, 0, 0.4, 0), -5.7, true);
    ASSERT_FALSE(area.empty());
    // The mirror check is off because this outline is not built mirrored like the parametric
    // surfboard.
    for (const char* name : kPatterns) checkPattern(area, name, 75, false);
}
