#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "geometry/polygons.h"
#include "support/region_test.h"
#include "import/board_fixtures.h"
#include "import/board_import.h"
#include "import/board_queries.h"
#include "structure/build_structure.h"
#include "structure/build_structure_internal.h"
#include "structure/fin_boxes_internal.h"
#include "support/fitting_clearance.h"

namespace cvl {
namespace {

using test::inside;

// Area of a outside b, mm2.
double outsideMm2(const Paths64& a, const Paths64& b) { return pathsAreaMm2(subtractPaths(a, b)); }

// Footprints inside the inner region less the pin holes drilled at junctions.
Paths64 solidGround(const Structure& s, const StructureParams& p)
{
    Paths64 holes;
    if (s.postCount > 0 && p.pin_hole > 0)
        for (const PatternNode& n : s.nodes) holes.push_back(circlePath(n.x, n.y, p.pin_hole / 2 + 0.05, 24));
    return subtractPaths(intersectPaths(s.footprints, s.inner), holes);
}

// A closed 1800 x 500 x 60 board, measured as the import would.
const Board& closedBoard()
{
    static const Board board = [] {
        Board b;
        b.triangles = fixtures::trianglesOf(fixtures::parametricBoard(48, 48, false));
        for (const Tri& t : b.triangles)
            for (const Vec3* v : {&t.a, &t.b, &t.c}) {
                b.length = std::max(b.length, v->x);
                b.width = std::max(b.width, 2 * std::fabs(v->y));
            }
        measureBoard(b, 2);
        return b;
    }();
    return board;
}

StructureParams quick()
{
    StructureParams p;
    p.patternParams.pattern = "hex";
    p.patternParams.cell = 120;
    return p;
}

TEST(BuildStructure, SkinsThickerThanTheBoardLeaveNothing)
{
    StructureParams p = quick();
    p.skin_top = 40;
    p.skin_bottom = 30;
    const Structure s = buildStructure(closedBoard(), p);
    EXPECT_TRUE(s.region.empty());
    EXPECT_TRUE(s.walls.empty());
    EXPECT_TRUE(s.finalRegion.empty());
    EXPECT_TRUE(s.finBoxes.empty());
    EXPECT_TRUE(s.plugs.empty());
    EXPECT_TRUE(s.railMesh.triangles.empty());
    EXPECT_EQ(s.railWidth, 0);
    EXPECT_EQ(s.postCount, 0u);
}

TEST(BuildStructure, RailFromTheBoardOrTheRingMesher)
{
    StructureParams p = quick();
    p.patternParams.pattern = "none";
    Structure s = buildStructure(closedBoard(), p);
    EXPECT_TRUE(s.railCutFromBoard);
    EXPECT_FALSE(s.railFailed);
    EXPECT_GT(s.railMesh.triangles.size(), 0u);
    EXPECT_EQ(s.railWidth, 6);
    // Solid rail as a mesh: the walls stop at the inner region.
    EXPECT_LT(outsideMm2(s.walls, s.inner), 0.1);

    p.skin_top = 1;
    s = buildStructure(closedBoard(), p);
    EXPECT_FALSE(s.railCutFromBoard);
    EXPECT_FALSE(s.railFailed);
    EXPECT_GT(s.railMesh.triangles.size(), 0u);
    EXPECT_EQ(s.railWidth, 6);
}

TEST(BuildStructure, RailWidthByMode)
{
    struct Case {
        const char* mode;
        double width, wall, effective;
    };
    const Case cases[] = {
        {"solid", 6, 1.6, 6}, {"hollow", 6, 1.6, 1.6}, {"truss", 6, 0.8, 1.2},
        {"hollow", 1, 1.6, 1}, {"solid", 0, 1.6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.width));
        StructureParams p = quick();
        p.skin_top = p.skin_bottom = 1;   // ring mesher: fast
        p.patternParams.pattern = "none";
        p.rail_mode = c.mode;
        p.rail_width = c.width;
        p.rail_wall = c.wall;
        const Structure s = buildStructure(closedBoard(), p);
        ASSERT_FALSE(s.region.empty());
        EXPECT_DOUBLE_EQ(s.railWidth, c.effective);
        EXPECT_EQ(s.railMesh.triangles.empty(), c.effective == 0);
        if (c.effective == 0) {
            EXPECT_EQ(s.inner, s.region);
            // No rail term: everything printed is walls and flanges.
            EXPECT_NEAR(pathsAreaMm2(s.finalRegion), pathsAreaMm2(unitePaths(s.walls, s.flanges)), 1e-3);
        } else {
            EXPECT_EQ(s.inner, offsetPaths(s.region, -(c.effective - 0.3), true));
        }
        // Walls and flanges stay inside the inner region; the printed plan covers the rail term.
        EXPECT_LT(outsideMm2(s.walls, s.inner), 0.1);
        EXPECT_LT(outsideMm2(s.flanges, s.inner), 0.1);
        const Paths64 railTerm = subtractPaths(s.region, offsetPaths(s.region, -c.effective, true));
        EXPECT_LT(outsideMm2(railTerm, s.finalRegion), 0.1);
        if (std::string(c.mode) == "hollow" && c.width == 6) {
            // The band's inner wall, 4.4 to 6 mm in from the outline, is printed.
            const Paths64 innerWall = subtractPaths(offsetPaths(s.region, -4.5, true),
                                                    offsetPaths(s.region, -5.9, true));
            EXPECT_LT(outsideMm2(innerWall, s.walls), 1);
        }
    }
}

TEST(BuildStructure, WallStyles)
{
    StructureParams p = quick();
    p.skin_top = p.skin_bottom = 1;
    p.style = "solid";
    Structure s = buildStructure(closedBoard(), p);
    EXPECT_TRUE(s.flanges.empty());
    EXPECT_EQ(s.postCount, 0u);
    EXPECT_EQ(s.flangeHeight, 0);
    EXPECT_FALSE(s.nodes.empty());

    p.style = "ibeam";
    s = buildStructure(closedBoard(), p);
    EXPECT_FALSE(s.flanges.empty());
    EXPECT_EQ(s.postCount, s.nodes.size());
    EXPECT_EQ(s.flangeHeight, 8);
    // A 3 mm pin hole through every post at a junction inside the walls.
    size_t holes = 0, posts = 0;
    for (const PatternNode& n : s.nodes) {
        if (!inside(offsetPaths(s.inner, -10, true), n.x, n.y)) continue;
        ++posts;
        holes += !inside(s.walls, n.x, n.y) && !inside(s.flanges, n.x, n.y) && inside(s.walls, n.x + 2, n.y);
    }
    EXPECT_GT(posts, 0u);
    EXPECT_EQ(holes, posts);

    p.pin_hole = 0;
    s = buildStructure(closedBoard(), p);
    for (const PatternNode& n : s.nodes)
        if (inside(offsetPaths(s.inner, -10, true), n.x, n.y)) EXPECT_TRUE(inside(s.walls, n.x, n.y));

    // I-beam style without flange height: no posts, no flanges, full ribs.
    p.flange_height = 0;
    s = buildStructure(closedBoard(), p);
    EXPECT_TRUE(s.flanges.empty());
    EXPECT_EQ(s.postCount, 0u);
    EXPECT_EQ(s.flangeHeight, 0);

    // Flanges need 2 x 8 + 3 mm plus skins: on this 60 mm board, the thin
    // rim near the rails carries full walls only.
    p.flange_height = 8;
    s = buildStructure(closedBoard(), p);
    const Paths64 zone = thickRegion(closedBoard(), 1, 1, 19, 0);
    EXPECT_LT(outsideMm2(s.flanges, zone), 0.1);
    EXPECT_GT(outsideMm2(s.walls, zone), 100);
}

TEST(BuildStructure, StringersAndEmptyStructure)
{
    StructureParams p = quick();
    p.skin_top = p.skin_bottom = 1;
    p.patternParams.pattern = "none";
    p.patternParams.wall = 3;
    p.stringer = 0;
    p.extra_stringers = {80};
    p.fins = "none";
    p.leash.enabled = false;
    Structure s = buildStructure(closedBoard(), p);
    EXPECT_TRUE(inside(s.walls, 900, 80));
    EXPECT_TRUE(inside(s.walls, 900, -80));
    EXPECT_TRUE(inside(s.walls, 900, 81.4));
    EXPECT_FALSE(inside(s.walls, 900, 81.6));
    EXPECT_FALSE(inside(s.walls, 900, 0));

    p.stringer = 4;
    p.extra_stringers.clear();
    s = buildStructure(closedBoard(), p);
    EXPECT_TRUE(inside(s.walls, 900, 1.9));
    EXPECT_FALSE(inside(s.walls, 900, 2.1));

    // Nothing asked for: a usable region with no walls at all.
    p.stringer = 0;
    p.rail_width = 0;
    s = buildStructure(closedBoard(), p);
    EXPECT_FALSE(s.region.empty());
    EXPECT_TRUE(s.walls.empty());
    EXPECT_TRUE(s.flanges.empty());
    EXPECT_TRUE(s.finalRegion.empty());
    EXPECT_TRUE(s.footprints.empty());
    EXPECT_TRUE(s.finBoxes.empty());
    EXPECT_TRUE(s.plugs.empty());
    EXPECT_TRUE(s.railMesh.triangles.empty());
}

TEST(BuildStructure, BoxesAndPlugsWhereLaidOut)
{
    StructureParams p = quick();
    p.skin_top = p.skin_bottom = 1;
    p.vent.enabled = true;
    Structure s = buildStructure(closedBoard(), p);
    ASSERT_EQ(s.finBoxes.size(), 3u);
    ASSERT_EQ(s.plugs.size(), 2u);
    EXPECT_EQ(s.plugs[0].name, "leash");
    EXPECT_EQ(s.plugs[1].name, "vent");
    EXPECT_DOUBLE_EQ(s.plugs[1].x, closedBoard().length - 350);
    EXPECT_DOUBLE_EQ(s.plugs[0].x, autoLeashX(s.finBoxes, p));

    Paths64 list;
    for (const FinBox& b : s.finBoxes) list.push_back(boxFootprint(b, p.box_wall));
    for (const Plug& g : s.plugs) list.push_back(circlePath(g.x, g.y, g.diameter / 2 + p.plug_wall, 64));
    EXPECT_EQ(s.footprints, intersectPaths(uniteAll(list), s.region));
    // Footprints are solid ground in the walls (the rail mesh takes the rim).
    EXPECT_LT(outsideMm2(solidGround(s, p), s.walls), 1);

    p.vent.enabled = false;
    p.leash.enabled = false;
    s = buildStructure(closedBoard(), p);
    EXPECT_TRUE(s.plugs.empty());
    list.resize(s.finBoxes.size());
    EXPECT_EQ(s.footprints, intersectPaths(uniteAll(list), s.region));
}

TEST(BuildStructure, SameInputSameStructure)
{
    StructureParams p = quick();
    p.skin_top = p.skin_bottom = 1;
    p.patternParams.pattern = "voronoi";
    p.patternParams.cell = 110;
    const Structure a = buildStructure(closedBoard(), p);
    const Structure b = buildStructure(closedBoard(), p);
    EXPECT_EQ(a.walls, b.walls);
    EXPECT_EQ(a.flanges, b.flanges);
    EXPECT_EQ(a.finalRegion, b.finalRegion);
    EXPECT_EQ(a.railMesh.vertices.size(), b.railMesh.vertices.size());
    EXPECT_EQ(a.lines, b.lines);
}

// Contours of at least a hundredth of a square millimetre: a seam left
// between strips shows up as an extra sliver or a split cell.
size_t contoursOf(const Paths64& region)
{
    size_t n = 0;
    for (const Path64& p : region) n += std::fabs(pathArea(p)) >= 1e4;
    return n;
}

// Strips with overlapping margins give the plain computation's regions up
// to micrometre rounding: no seam, no lost cell, no doubled piece.
TEST(BuildStructure, StripsMatchThePlainComputation)
{
    struct Case {
        const char* pattern;
        const char* style;
        const char* rail;
        double cell;
    };
    const Case cases[] = {
        {"voronoi", "ibeam", "solid", 70},
        {"hex", "ibeam", "truss", 60},
        {"isogrid", "solid", "hollow", 90},
        {"none", "ibeam", "hollow", 75},   // cells as long as the board cross every seam
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.style + " " + c.rail);
        StructureParams p = quick();
        p.skin_top = p.skin_bottom = 1;
        p.patternParams.pattern = c.pattern;
        p.patternParams.cell = c.cell;
        p.style = c.style;
        p.rail_mode = c.rail;
        p.extra_stringers = {120};
        p.vent.enabled = true;
        const Structure plain = buildStructure(closedBoard(), p, WallTiling{1e6, 1});
        const Structure tiled = buildStructure(closedBoard(), p, WallTiling{70, 3});
        ASSERT_FALSE(plain.walls.empty());
        const std::pair<const Paths64*, const Paths64*> pairs[] = {
            {&plain.walls, &tiled.walls}, {&plain.flanges, &tiled.flanges}, {&plain.finalRegion, &tiled.finalRegion}};
        for (const auto& [a, b] : pairs) {
            const double area = pathsAreaMm2(*a);
            EXPECT_NEAR(pathsAreaMm2(*b), area, 1e-4 * area + 1e-3);   // no piece counted twice
            // Rounding leaves slivers a few micrometres thin and specks where
            // arcs were approximated differently; a seam would leave more.
            Paths64 apart = subtractPaths(*a, *b);
            const Paths64 more = subtractPaths(*b, *a);
            apart.insert(apart.end(), more.begin(), more.end());
            EXPECT_LE(pathsAreaMm2(apart), 3e-4 * area);
            const Paths64 fat = offsetPaths(offsetPaths(apart, -0.005, true), 0.005, true);
            EXPECT_LT(pathsAreaMm2(fat), 1e-6 * area + 0.01);
            for (const Path64& q : fat) EXPECT_LT(std::fabs(pathArea(q)), 1e4);
            if (a != &plain.finalRegion) {
                EXPECT_EQ(contoursOf(*b), contoursOf(*a));
                continue;
            }
            // The printed plan is united from walls and flanges that meet
            // along shared lines; there a strip may leave a crack thinner
            // than a micrometre where the plain union happens to close it.
            auto closed = [](const Paths64& r) { return offsetPaths(offsetPaths(r, 0.001, false), -0.001, false); };
            EXPECT_EQ(contoursOf(closed(*b)), contoursOf(closed(*a)));
        }
        EXPECT_LT(outsideMm2(tiled.walls, tiled.inner), 0.05);
        EXPECT_EQ(tiled.postCount, plain.postCount);

        if (&c != &cases[0]) continue;
        // The thread count never changes the result.
        const Structure alone = buildStructure(closedBoard(), p, WallTiling{70, 1});
        EXPECT_EQ(alone.walls, tiled.walls);
        EXPECT_EQ(alone.flanges, tiled.flanges);
        EXPECT_EQ(alone.finalRegion, tiled.finalRegion);
    }
}

TEST(RailFromBoard, OpenOrMissingGivesNothing)
{
    Board open = closedBoard();
    open.triangles.pop_back();
    const Paths64 inset = offsetPaths(thickRegion(closedBoard(), 0, 0, 0.4, 0), -6, true);
    EXPECT_TRUE(railFromBoard(open, inset).triangles.empty());
    EXPECT_TRUE(railFromBoard(closedBoard(), {}).triangles.empty());
    EXPECT_TRUE(railFromBoard(Board{}, inset).triangles.empty());
}

// Every pattern, style and rail mode over the real boards, cells coarse
// enough to keep the run short.
TEST(BuildStructure, RealBoards)
{
    const std::string dir = std::string(CVL_TESTDATA) + "/stl";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no test boards";
    const char* patterns[] = {"hex", "voronoi", "isogrid", "diamond", "flow", "none"};
    const char* rails[] = {"solid", "hollow", "truss"};
    const char* styles[] = {"ibeam", "solid"};
    const char* boards[] = {"MyShortboard.stl", "Funboard1690_2.stl", "Longboard1690.stl", "WaveSup_1.stl"};
    for (size_t board_index = 0; board_index < std::size(boards); ++board_index) {
        const char* name = boards[board_index];
        SCOPED_TRACE(name);
        LoadOptions load;
        load.units = "mm";
        const Board board = loadBoard(dir + "/" + name, load);
        for (size_t k = 0; k < 3; ++k) {
            // Across the four boards every pattern comes twice; every board
            // sees every rail mode and both styles.
            const size_t i = (3 * board_index + k) % std::size(patterns);
            StructureParams p;
            p.patternParams.pattern = patterns[i];
            p.patternParams.cell = 150;
            p.rail_mode = rails[k];
            p.style = styles[(k + board_index) % 2];
            p.skin_top = p.skin_bottom = k == 1 ? 0.8 : 0;
            SCOPED_TRACE(p.patternParams.pattern + " " + p.rail_mode + " " + p.style);
            const Structure s = buildStructure(board, p);
            ASSERT_FALSE(s.region.empty());
            EXPECT_LT(outsideMm2(s.walls, s.region), 0.1);
            EXPECT_LT(outsideMm2(s.flanges, s.region), 0.1);
            EXPECT_LT(outsideMm2(s.walls, s.inner), 0.1);
            // The rail follows the outline: the printed plan covers a band along it.
            const double w = p.rail_mode == "solid" ? 6 : 1.6;
            EXPECT_LT(outsideMm2(subtractPaths(s.region, offsetPaths(s.region, -w, true)), s.finalRegion), 1);
            EXPECT_FALSE(s.railFailed && !s.railMesh.triangles.empty());
            if (!s.railFailed) EXPECT_GT(s.railMesh.triangles.size(), 0u);
            if (p.style == "solid") {
                EXPECT_TRUE(s.flanges.empty());
                EXPECT_EQ(s.postCount, 0u);
            } else {
                EXPECT_EQ(s.postCount, s.nodes.size());
            }
            EXPECT_EQ(s.finBoxes.size(), 3u);
            ASSERT_EQ(s.plugs.size(), 1u);
            EXPECT_LT(outsideMm2(solidGround(s, p), s.walls), 1);
            // The leash cavity is clear of every box cavity.
            for (const FinBox& b : s.finBoxes)
                EXPECT_TRUE(intersectPaths({circlePath(s.plugs[0].x, s.plugs[0].y, 12.5, 64)},
                                           {boxFootprint(b, 0)}).empty());
            // Every box and plug lies inside the outline by the rail at least;
            // where the side boxes' rear ends crossed the rail, they moved.
            for (const test::FittingClearance& c : test::fittingClearances(board, s))
                EXPECT_GE(c.mm, p.rail_width) << c.name;
            const bool narrowAtTheBoxes = board_index == 0 || board_index == 3;
            if (narrowAtTheBoxes) {
                ASSERT_EQ(s.moved.size(), 2u);
                EXPECT_EQ(s.moved[0].name, "side L");
                EXPECT_EQ(s.moved[1].name, "side R");
                EXPECT_TRUE(s.moved[0].placed && s.moved[1].placed);
            }
        }
    }
}

// At the defaults: round design elements are no boxes, and the fish's leash,
// laid out in its swallow tail's notch, comes forward onto the board.
TEST(BuildStructure, FittingsOfRealDesignsStayInside)
{
    const std::string dir = std::string(CVL_TESTDATA) + "/s3dx/";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no design files";
    struct Case {
        const char* file;
        size_t boxes;
        bool leashMoved;
    };
    const Case cases[] = {
        {"FISH.s3dx", 2, true},
        {"TomoLike.s3dx", 3, false},
        {"WitcherDaily.s3dx", 3, false},        // and a leash cup
        {"gh-60-winged-swallow.s3dx", 3, false},   // and a leash cup
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LoadOptions coarse;
        coarse.res = 2;
        const Board board = loadBoard(dir + c.file, coarse);
        StructureParams p = quick();
        p.skin_top = p.skin_bottom = 0.8;   // a ring-meshed rail: far quicker than one cut from the board
        const Structure s = buildStructure(board, p);
        EXPECT_EQ(board.fileFins.size(), c.boxes);
        EXPECT_EQ(s.finBoxes.size(), c.boxes);
        for (const test::FittingClearance& f : test::fittingClearances(board, s))
            EXPECT_GE(f.mm, p.rail_width) << f.name;
        ASSERT_EQ(s.moved.size(), c.leashMoved ? 1u : 0u);
        if (c.leashMoved) {
            EXPECT_EQ(s.moved[0].name, "leash");
            EXPECT_TRUE(s.moved[0].plug && s.moved[0].placed);
            EXPECT_GT(s.moved[0].toX, s.moved[0].fromX);
            EXPECT_EQ(s.moved[0].toY, s.moved[0].fromY);
        }
    }
}

} // namespace
} // namespace cvl
