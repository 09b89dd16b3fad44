// Piece solids: resin holes, cavities, fit and placement, open parts, the
// material of the pieces against the structure's, and the fast way of
// building them against the slow one.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>

#include "geometry/extrude.h"
#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "geometry/solid_internal.h"
#include "import/board_fixtures.h"
#include "import/board_import.h"
#include "structure/build_structure.h"
#include "structure/piece_solid.h"
#include "structure/split.h"
#include "structure/split_plan.h"
#include "structure_fixtures.h"

using namespace cvl;
using fixtures::flatBoard;
using fixtures::handStructure;

namespace {

// Walls stand this far inside the skins, top and bottom.
constexpr double kInset = 0.01;

StructureParams solidStyle(bool holes)
{
    StructureParams p;
    p.style = "solid";
    p.wall_holes = holes;
    return p;
}

SplitParams bed(double x, double y, double z, double seam = 1.6)
{
    SplitParams s;
    s.printer = {"test", x, y, z};
    s.center_split = false;
    s.seam = seam;
    return s;
}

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

Piece plannedPiece(const Box2& rect, const std::string& name = "A01")
{
    Piece p;
    p.name = name;
    p.rect = rect;
    p.extRect = {rect.x0 - 60, rect.y0 - 60, rect.x1 + 60, rect.y1 + 60};
    return p;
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

TEST(PieceSolid, FlatPieceIsClosedAndOnTheBed)
{
    Board b = flatBoard(400, 204, 30);
    Structure s = handStructure(rectPath(0, -100, 400, 100), unitePaths(rectPath(10, -60, 190, -55),
                                                                       rectPath(10, 40, 190, 44)));
    StructureParams p = solidStyle(false);
    std::vector<std::string> warnings;
    const SharedSolids shared = makeSharedSolids(b, s, p, warnings);
    Piece piece = plannedPiece({5, -80, 200, 80});
    auto w = meshPiece(piece, s, p, bed(256, 256, 256, 0), shared);
    EXPECT_TRUE(w.empty());
    EXPECT_TRUE(piece.fits);
    EXPECT_FALSE(piece.rotated);
    EXPECT_EQ(piece.openEdges, 0u);
    EXPECT_EQ(countBadEdges(piece.meshOnBed), 0u);
    EXPECT_NEAR(piece.volume, (180 * 5 + 180 * 4) * (30 - 2 * kInset) / 1000.0, 0.001);
    EXPECT_NEAR(piece.sizeX, 180, 1e-6);
    EXPECT_NEAR(piece.sizeY, 104, 1e-6);
    EXPECT_NEAR(piece.sizeZ, 30 - 2 * kInset, 1e-6);
    Vec3 lo, hi;
    meshBounds(piece.meshOnBed, lo, hi);
    EXPECT_NEAR(lo.z, 0, 1e-9);
    EXPECT_NEAR((lo.x + hi.x) / 2, 128, 1e-6);
    EXPECT_NEAR((lo.y + hi.y) / 2, 128, 1e-6);
    meshBounds(piece.meshInBoard, lo, hi);
    EXPECT_NEAR(lo.x, 10, 1e-6);
    EXPECT_NEAR(lo.y, -60, 1e-6);
}

TEST(PieceSolid, TurnedWhenOnlyThatFits)
{
    Board b = flatBoard(400, 204, 30);
    Structure s = handStructure(rectPath(0, -100, 400, 100), rectPath(20, -50, 320, 50));
    StructureParams p = solidStyle(false);
    std::vector<std::string> warnings;
    const SharedSolids shared = makeSharedSolids(b, s, p, warnings);
    Piece piece = plannedPiece({10, -60, 330, 60});
    auto w = meshPiece(piece, s, p, bed(200, 400, 256, 0), shared);
    EXPECT_TRUE(w.empty());
    EXPECT_TRUE(piece.fits);
    EXPECT_TRUE(piece.rotated);
    EXPECT_NEAR(piece.sizeX, 100, 1e-6);
    EXPECT_NEAR(piece.sizeY, 300, 1e-6);
    Vec3 lo, hi;
    meshBounds(piece.meshInBoard, lo, hi);
    // In the board the piece lies where it was cut, not turned.
    EXPECT_NEAR(lo.x, 20, 1e-4);
    EXPECT_NEAR(hi.x, 320, 1e-4);
    EXPECT_NEAR(lo.y, -50, 1e-4);
    EXPECT_NEAR(hi.y, 50, 1e-4);
    EXPECT_NEAR(lo.z, kInset, 1e-4);
    meshBounds(piece.meshOnBed, lo, hi);
    EXPECT_GE(lo.x, 3 - 1e-9);
    EXPECT_LE(hi.y, 400 - 3 + 1e-9);
}

TEST(PieceSolid, TooLargeEitherWay)
{
    Board b = flatBoard(400, 304, 60.9);
    Structure s = handStructure(rectPath(0, -150, 400, 150), rectPath(10, -100, 310.7, 100.2));
    StructureParams p = solidStyle(false);
    std::vector<std::string> warnings;
    const SharedSolids shared = makeSharedSolids(b, s, p, warnings);
    Piece piece = plannedPiece({5, -120, 320, 120});
    auto w = meshPiece(piece, s, p, bed(256, 256, 256, 0), shared);
    EXPECT_FALSE(piece.fits);
    EXPECT_FALSE(piece.rotated);
    EXPECT_EQ(w, (std::vector<std::string>{"La pieza A01 no cabe en la impresora (300 x 200 x 60 mm)."}));
    Vec3 lo, hi;
    meshBounds(piece.meshOnBed, lo, hi);
    // Corners are float values, 3e-5 mm apart beyond 256 mm.
    EXPECT_NEAR((lo.x + hi.x) / 2, 128, 2e-5);
    EXPECT_NEAR((lo.y + hi.y) / 2, 128, 2e-5);
    EXPECT_NEAR(lo.z, 0, 1e-9);
}

TEST(PieceSolid, FailedWallMeshCountsAsOpen)
{
    Board b = flatBoard(400, 204, 30);
    Structure s = handStructure(rectPath(0, -100, 400, 100), rectPath(20, -50, 120, 50));
    StructureParams p = solidStyle(false);
    std::vector<std::string> warnings;
    SharedSolids shared = makeSharedSolids(b, s, p, warnings);
    // A closed wall mesh with a corner that is not a number is no solid, yet has no bad edge.
    shared.top = [](double x, double y) {
        return x > 119 && y > 49 ? std::numeric_limits<double>::quiet_NaN() : 30.0;
    };
    Piece piece = plannedPiece({10, -60, 130, 60});
    meshPiece(piece, s, p, bed(256, 256, 256, 0), shared);
    EXPECT_GE(piece.openEdges, 1u);
    EXPECT_FALSE(piece.meshInBoard.triangles.empty());
}

TEST(PieceSolid, OpenRailIsKeptLooseInEveryPiece)
{
    Board b = flatBoard(400, 204, 30);
    Structure s = handStructure(rectPath(0, -100, 400, 100), rectPath(20, -50, 380, 50));
    // An open rail: a band of quads around the board without top or bottom.
    Mesh rail;
    const double xs[4] = {2, 398, 398, 2}, ys[4] = {-98, -98, 98, 98};
    for (int k = 0; k < 4; ++k) {
        rail.vertices.push_back({xs[k], ys[k], 0});
        rail.vertices.push_back({xs[k], ys[k], 30});
    }
    for (uint32_t k = 0; k < 4; ++k) {
        uint32_t a = 2 * k, b2 = 2 * ((k + 1) % 4);
        rail.triangles.push_back({a, b2, b2 + 1});
        rail.triangles.push_back({a, b2 + 1, a + 1});
    }
    s.railMesh = rail;
    s.railWidth = 2;
    StructureParams p = solidStyle(false);
    std::vector<std::string> warnings;
    const SharedSolids shared = makeSharedSolids(b, s, p, warnings);
    EXPECT_EQ(warnings, (std::vector<std::string>{"El canto no forma una malla cerrada: se exporta sin unir."}));
    size_t wallOnly = 0;
    {
        Structure bare = s;
        bare.railMesh = {};
        const SharedSolids none = makeSharedSolids(b, bare, p, warnings);
        Piece piece = plannedPiece({0, -100, 200, 100});
        meshPiece(piece, bare, p, bed(256, 256, 256, 0), none);
        EXPECT_EQ(piece.openEdges, 0u);
        wallOnly = piece.meshInBoard.triangles.size();
    }
    for (Box2 rect : {Box2{0, -100, 200, 100}, Box2{200, -100, 400, 100}}) {
        Piece piece = plannedPiece(rect);
        meshPiece(piece, s, p, bed(256, 256, 256, 0), shared);
        EXPECT_GE(piece.openEdges, 1u);
        EXPECT_GT(piece.meshInBoard.triangles.size(), wallOnly);
        Vec3 lo, hi;
        meshBounds(piece.meshInBoard, lo, hi);
        EXPECT_NEAR(lo.y, -98, 1e-9);   // the rail's part reaches the piece
        EXPECT_GE(lo.x, rect.x0 - 60 - 1e-9);
        EXPECT_LE(hi.x, rect.x1 + 60 + 1e-9);
    }
}

TEST(PieceSolid, ClipMeshToBoxSharesCutVertices)
{
    // A closed box cut through the middle keeps exactly one open loop per cut.
    Mesh box = fixtures::boxBoard(100, 40, 10);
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

namespace {

// A piece of a 40 mm slab of walls with a plug of radius 10 and depth 10
// at (100, 0) below the deck.
Piece pieceAroundPlug(const Box2& rect, const std::optional<Box2>& ext = std::nullopt)
{
    Board b = flatBoard(200, 204, 40);
    Structure s = handStructure(rectPath(0, -100, 200, 100), rectPath(50, -50, 150, 50));
    s.plugs.push_back({"leash", 100, 0, 20, 10});
    StructureParams p = solidStyle(false);
    std::vector<std::string> warnings;
    const SharedSolids shared = makeSharedSolids(b, s, p, warnings);
    EXPECT_EQ(shared.cutters.size(), 1u);
    Piece piece = plannedPiece(rect);
    if (ext)
        piece.extRect = *ext;
    meshPiece(piece, s, p, bed(256, 256, 256, 0), shared);
    return piece;
}

} // namespace

TEST(PieceSolid, PlugCavityIsCut)
{
    const Piece piece = pieceAroundPlug({40, -60, 160, 60});
    EXPECT_EQ(countBadEdges(piece.meshOnBed), 0u);
    EXPECT_EQ(piece.openEdges, 0u);
    // 64-gon of radius 10, 10 mm deep, below the deck.
    const double cavity = 0.5 * 64 * 100 * std::sin(2 * 3.14159265358979323846 / 64) * 10;
    EXPECT_NEAR(piece.volume, (100 * 100 * (40 - 2 * kInset) - cavity * (10 - kInset) / 10) / 1000, 0.001);
}

TEST(PieceSolid, CavityAcrossThePieceEndIsOpenThere)
{
    // The piece ends at x = 100 once its rectangle is rounded to the
    // micrometre, and the plug's cavity runs on past that end: nothing of the
    // piece may close the cavity a hair inside its end face.
    const Piece piece = pieceAroundPlug({40, -60, 99.9996, 60}, Box2{40, -60, 99.9996, 60});
    EXPECT_EQ(countBadEdges(piece.meshOnBed), 0u);
    EXPECT_EQ(piece.openEdges, 0u);
    for (const Vec3& v : piece.meshInBoard.vertices)
        EXPECT_FALSE(v.x > 99.99 && v.x < 100 - 1e-6) << v.x << " " << v.y << " " << v.z;
    const double halfCavity = 0.25 * 64 * 100 * std::sin(2 * 3.14159265358979323846 / 64) * 10;
    EXPECT_NEAR(piece.volume, (50 * 100 * (40 - 2 * kInset) - halfCavity * (10 - kInset) / 10) / 1000, 0.001);
}

TEST(PieceSolid, PiecesAddUpToTheStructure)
{
    // Walls crossing every cut; no holes, no cavities.
    Board b = flatBoard(700, 304, 35);
    const Paths64 region = rectPath(1, -150, 699, 150);
    Paths64 walls = uniteAll([] {
        Paths64 w;
        for (double y : {-120.0, -40.0, 30.0, 110.0})
            w.push_back(rectPath(5, y, 695, y + 3)[0]);
        for (double x : {50.0, 240.0, 333.0, 500.0, 650.0})
            w.push_back(rectPath(x, -140, x + 4, 140)[0]);
        return w;
    }());
    Structure s = handStructure(region, walls);
    const StructureParams p = solidStyle(false);
    for (double seam : {0.0, 1.6}) {
        SplitParams sp = bed(256, 256, 256, seam);
        sp.center_split = true;
        SplitResult r = splitStructure(b, s, p, sp);
        ASSERT_GE(r.pieces.size(), 6u);
        double sum = 0;
        Paths64 material = walls;
        for (const Piece& piece : r.pieces) {
            EXPECT_EQ(countBadEdges(piece.meshOnBed), 0u) << piece.name;
            EXPECT_EQ(piece.openEdges, 0u);
            sum += piece.volume;
            material = unitePaths(material, piece.solid);
        }
        const double whole = meshVolume(extrudeRegion(material, [](double, double) { return kInset; },
                                                      [](double, double) { return 35.0 - kInset; }, 8, 0.3,
                                                      std::nullopt, 8)) / 1000;
        EXPECT_NEAR(sum, whole, whole * 1e-3) << "seam " << seam;
        if (seam == 0) {
            EXPECT_NEAR(sum, pathsAreaMm2(walls) * (35 - 2 * kInset) / 1000, 0.01);
        }
    }
}

TEST(PieceMaterial, WallsAndFlangesAsOneSolid)
{
    // A wall cross with flanges around it that overlap the walls by 0.3 mm, as
    // the piece regions do, and a flange edge that meets a wall corner at a
    // shallow angle, which each region's own clean-up would move apart.
    const HeightFn bottom = [](double, double) { return 0.0; };
    const HeightFn top = [](double x, double) { return 30.0 + x / 50; };
    const Paths64 walls = unitePaths(rectPath(10, 48, 190, 52), rectPath(98, 10, 102, 90));
    Paths64 flanges = subtractPaths(rectPath(20, 30, 180, 70), offsetPaths(walls, -0.3, true));
    flanges = unitePaths(flanges, {Path64{{toUnits(150), toUnits(51.7)}, {toUnits(170), toUnits(51.7)},
                                          {toUnits(170.004), toUnits(80)}, {toUnits(150), toUnits(80)}}});
    const std::optional<Paths64> fine = offsetPaths(rectPath(0, 0, 200, 100), 0, true);
    for (const std::optional<Paths64>& mask : {std::optional<Paths64>{}, fine}) {
        const PieceMaterial one = extrudePieceMaterial(walls, flanges, 8, bottom, top, mask);
        ASSERT_TRUE(one.single);
        ASSERT_EQ(one.solids.size(), 1u);
        const Mesh mesh = solidToMesh(one.solids[0]);
        EXPECT_EQ(countBadEdges(mesh), 0u);
        const PieceMaterial two = extrudePieceMaterial(walls, flanges, 8, bottom, top, mask, false);
        ASSERT_FALSE(two.single);
        ASSERT_EQ(two.solids.size(), 2u);
        const auto both = uniteAllSolids(two.solids);
        ASSERT_TRUE(both);
        // The separate flanges stand 0.01 mm further inside the skins.
        const double flangeOnly = pathsAreaMm2(subtractPaths(flanges, walls));
        EXPECT_NEAR(meshVolume(mesh), meshVolume(solidToMesh(*both)) + flangeOnly * 0.02, 0.5);
    }
    // Without flanges the walls are one plain extrusion.
    const PieceMaterial bare = extrudePieceMaterial(walls, {}, 8, bottom, top, std::nullopt);
    ASSERT_EQ(bare.solids.size(), 1u);
    EXPECT_FALSE(bare.single);
}

TEST(PieceMaterial, FlangeSliverAlongAWallStaysOneSolid)
{
    // Flanges whose edge runs 1 um outside a wall's edge: beside the wall they
    // leave a strip 1 um wide over part of its length, and one whose other
    // end reaches a wall corner.
    const HeightFn bottom = [](double, double) { return 0.0; };
    const HeightFn top = [](double x, double) { return 30.0 + x / 50; };
    const Paths64 walls = unitePaths(rectPath(10, 48, 190, 52), rectPath(98, 10, 102, 90));
    const Paths64 body = subtractPaths(rectPath(20, 30, 180, 48.3), offsetPaths(walls, -0.3, true));
    struct Case {
        double x0, x1;
    } cases[] = {{40, 90}, {60, 98}, {30, 170}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x0);
        const Paths64 flanges = unitePaths(body, rectPath(c.x0, 47.7, c.x1, 52.001));
        const Paths64 plain = unitePaths(body, rectPath(c.x0, 47.7, c.x1, 52));
        // The strip as it stands keeps the extrusion open.
        const Paths64 w = uniteAll(simplifyPaths(walls, 5.0, true));
        bool closed = true;
        meshToSolid(extrudeLayers({LayerRegion{w, 0}, LayerRegion{subtractPaths(flanges, w), 1}},
                                  [](double, double) { return kInset; },
                                  [&](double x, double y) { return top(x, y) - kInset; }, 8 - kInset, 8, 0.3,
                                  std::nullopt, 8),
                    &closed);
        EXPECT_FALSE(closed);
        const PieceMaterial one = extrudePieceMaterial(walls, flanges, 8, bottom, top, std::nullopt);
        ASSERT_TRUE(one.single);
        ASSERT_EQ(one.solids.size(), 1u);
        const Mesh mesh = solidToMesh(one.solids[0]);
        EXPECT_EQ(countBadEdges(mesh), 0u);
        // The later tries run three at a time and take the same one.
        const PieceMaterial spread =
            extrudePieceMaterial(walls, flanges, 8, bottom, top, std::nullopt, true, nullptr, [] { return 3u; });
        ASSERT_EQ(spread.solids.size(), 1u);
        const Mesh same = solidToMesh(spread.solids[0]);
        EXPECT_EQ(same.triangles, mesh.triangles);
        ASSERT_EQ(same.vertices.size(), mesh.vertices.size());
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            EXPECT_EQ(same.vertices[i].x, mesh.vertices[i].x);
            EXPECT_EQ(same.vertices[i].y, mesh.vertices[i].y);
            EXPECT_EQ(same.vertices[i].z, mesh.vertices[i].z);
        }
        // The strip is dropped; elsewhere the flanges move by a few micrometres
        // at most: 5 um over their 2 x 8 mm faces along some 200 mm of walls.
        const PieceMaterial ref = extrudePieceMaterial(walls, plain, 8, bottom, top, std::nullopt);
        ASSERT_TRUE(ref.single);
        ASSERT_EQ(ref.solids.size(), 1u);
        EXPECT_NEAR(meshVolume(mesh), meshVolume(solidToMesh(ref.solids[0])), 200 * 16 * 0.005);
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

TEST(PieceSolid, RealBoardMatchesTheSlowWay)
{
    const std::string path = std::string(CVL_TESTDATA) + "/stl/MyShortboard.stl";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no test board";
    JobConfig cfg;
    const Board board = loadBoard(path, cfg.load);
    const Structure s = buildStructure(board, cfg.params);
    SplitPlan plan = planPieces(board, s, cfg.params, cfg.split);
    std::vector<std::string> warnings;
    const SharedSolids shared = makeSharedSolids(board, s, cfg.params, warnings);
    ASSERT_FALSE(isEmpty(shared.rail));
    ASSERT_GE(plan.pieces.size(), 2u);
    // The rail starts 0.3 mm inside the inner region: no early hole may reach it.
    const Paths64 railEdge = offsetPaths(s.inner, -0.3, true);
    // The largest piece, and the piece at the nose.
    size_t largest = 0;
    for (size_t i = 0; i < plan.pieces.size(); ++i)
        if (pathsAreaMm2(plan.pieces[i].planned) > pathsAreaMm2(plan.pieces[largest].planned))
            largest = i;
    for (size_t i : {largest, plan.pieces.size() - 1}) {
        Piece fast = plan.pieces[i], joined = plan.pieces[i], early = plan.pieces[i], slow = plan.pieces[i];
        PieceOptions railJoined;
        railJoined.railInExtrusion = false;
        meshPiece(fast, s, cfg.params, cfg.split, shared);
        meshPiece(joined, s, cfg.params, cfg.split, shared, nullptr, railJoined);
        meshPiece(early, s, cfg.params, cfg.split, shared, nullptr, PieceOptions{false, true});
        meshPiece(slow, s, cfg.params, cfg.split, shared, nullptr, PieceOptions{false, false});
        SCOPED_TRACE(fast.name);
        for (const Piece* p : {&fast, &joined}) {
            EXPECT_EQ(p->openEdges, 0u);
            EXPECT_EQ(countBadEdges(p->meshInBoard), 0u);
        }
        // Lifted with the rail, walls and flanges reach the skins (0.01 mm
        // more at each), and the rail is the band lifted again.
        EXPECT_NEAR(fast.volume, joined.volume, joined.volume * 1e-3);
        EXPECT_EQ(fast.fits, joined.fits);
        EXPECT_EQ(fast.rotated, joined.rotated);
        if (slow.openEdges == 0) {
            // The order of the holes changes nothing but rounding.
            EXPECT_EQ(early.openEdges, 0u);
            EXPECT_NEAR(early.volume, slow.volume, slow.volume * 1e-6);
            // One extrusion: the flanges stand 0.01 mm less inside each skin.
            const double flangeOnly = pathsAreaMm2(subtractPaths(fast.flanges, fast.solid));
            EXPECT_NEAR(joined.volume - early.volume, flangeOnly * 0.02 / 1000, early.volume * 5e-5);
        }
        const PieceHoles holes = pieceHoleSets(fast.rect, s, cfg.params, cfg.split, shared);
        for (const Solid& h : holes.clearOfRail)
            for (const Vec3& v : solidToMesh(h).vertices)
                EXPECT_TRUE(holeAreaContains(railEdge, v.x, v.y)) << v.x << " " << v.y;
    }
}
