// Piece solids: cavities, fit and placement, open parts, the material of
// the pieces against the structure's, and the fast way of building them
// against the slow one.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "import/board_fixtures.h"
#include "import/board_import.h"
#include "structure/build_structure.h"
#include "structure/piece_solid.h"
#include "structure/resin_holes.h"
#include "structure/split.h"
#include "structure/split_plan.h"
#include "structure_fixtures.h"

using namespace cvl;
using fixtures::bed;
using fixtures::flatBoard;
using fixtures::handStructure;
using fixtures::solidStyle;

namespace {

// Walls stand this far inside the skins, top and bottom.
constexpr double kInset = 0.01;

Piece plannedPiece(const Box2& rect, const std::string& name = "A01")
{
    Piece p;
    p.name = name;
    p.rect = rect;
    p.extRect = {rect.x0 - 60, rect.y0 - 60, rect.x1 + 60, rect.y1 + 60};
    return p;
}

} // namespace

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
