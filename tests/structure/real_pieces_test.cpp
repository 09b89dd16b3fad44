// Pieces of a real board built the quick way (the rail lifted with the walls,
// or cut once into shares, walls and flanges in one extrusion, planning on
// several threads) against slower ways, on a few pieces only.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "geometry/solid_internal.h"
#include "import/board_import.h"
#include "structure/build_structure.h"
#include "structure/piece_solid.h"
#include "structure/split_plan.h"

using namespace cvl;

namespace {

// One real board at one pattern cell: structure, plan and shared solids.
struct RealSplit {
    JobConfig cfg;
    Board board;
    Structure structure;
    SplitPlan plan;
    SharedSolids shared;
};

std::unique_ptr<RealSplit> realSplit(const std::string& file, double cell)
{
    const std::string path = std::string(CVL_TESTDATA) + "/" + file;
    if (!std::filesystem::exists(path))
        return nullptr;
    auto r = std::make_unique<RealSplit>();
    r->cfg.params.patternParams.cell = cell;
    r->board = loadBoard(path, r->cfg.load);
    r->structure = buildStructure(r->board, r->cfg.params);
    r->plan = planPieces(r->board, r->structure, r->cfg.params, r->cfg.split);
    std::vector<std::string> warnings;
    r->shared = makeSharedSolids(r->board, r->structure, r->cfg.params, warnings);
    cutRailShares(r->shared, r->plan.pieces);
    return r;
}

const Piece* pieceNamed(const SplitPlan& plan, const std::string& name)
{
    for (const Piece& p : plan.pieces)
        if (p.name == name)
            return &p;
    return nullptr;
}

// The piece built both ways: closed, same volume, same size and fit.
void expectSameAsWholeRailCut(const RealSplit& r, const std::string& name)
{
    SCOPED_TRACE(name);
    const Piece* planned = pieceNamed(r.plan, name);
    ASSERT_NE(planned, nullptr);
    Piece quick = *planned, whole = *planned;
    // Both join the rail by a boolean: one its share, one the whole rail cut.
    PieceOptions shares;
    shares.railInExtrusion = false;
    meshPiece(quick, r.structure, r.cfg.params, r.cfg.split, r.shared, nullptr, shares);
    PieceOptions wholeRail = shares;
    wholeRail.railShares = false;
    meshPiece(whole, r.structure, r.cfg.params, r.cfg.split, r.shared, nullptr, wholeRail);
    EXPECT_EQ(quick.openEdges, 0u);
    EXPECT_EQ(countBadEdges(quick.meshInBoard), 0u);
    EXPECT_EQ(whole.openEdges, 0u);
    EXPECT_NEAR(quick.volume, whole.volume, whole.volume * 1e-6);
    EXPECT_EQ(quick.fits, whole.fits);
    EXPECT_EQ(quick.rotated, whole.rotated);
    EXPECT_NEAR(quick.sizeX, whole.sizeX, 1e-6);
    EXPECT_NEAR(quick.sizeY, whole.sizeY, 1e-6);
}

} // namespace

TEST(RealPieces, RailSharesCutOnceEqualTheWholeRailCut)
{
    const auto r = realSplit("stl/MyShortboard.stl", 75);
    if (!r)
        GTEST_SKIP() << "no test board";
    ASSERT_FALSE(isEmpty(r->shared.rail));
    ASSERT_EQ(r->shared.railShares.size(), r->plan.pieces.size());
    for (const auto& [name, share] : r->shared.railShares)
        EXPECT_TRUE(share.ok) << name;
    // Tail corner, a middle piece of the other column, the nose.
    for (const char* name : {"A01", "B04", "B08"})
        expectSameAsWholeRailCut(*r, name);
}

TEST(RealPieces, FineCellPiecesThatOnceFellApartAreClosed)
{
    const auto r = realSplit("stl/MyShortboard.stl", 30);
    if (!r)
        GTEST_SKIP() << "no test board";
    // B06 came out open at this cell.
    for (const char* name : {"B06"}) {
        SCOPED_TRACE(name);
        const Piece* planned = pieceNamed(r->plan, name);
        ASSERT_NE(planned, nullptr);
        Piece quick = *planned, separate = *planned;
        PieceTimes times;
        meshPiece(quick, r->structure, r->cfg.params, r->cfg.split, r->shared, &times);
        EXPECT_EQ(times.separate, 0);
        EXPECT_EQ(times.railJoined, 0);
        EXPECT_EQ(quick.openEdges, 0u);
        EXPECT_EQ(countBadEdges(quick.meshInBoard), 0u);
        PieceOptions apart;
        apart.oneExtrusion = false;
        meshPiece(separate, r->structure, r->cfg.params, r->cfg.split, r->shared, nullptr, apart);
        if (separate.openEdges == 0) {
            EXPECT_NEAR(quick.volume, separate.volume, separate.volume * 1e-3);
        }
    }
}

// Pieces that once came out as overlapping shells at this cell: TomoLike's
// A03, whose walls touch themselves along an edge a micrometre long, and
// WitcherDaily's D03, whose single extrusion closed but folded onto itself
// where a flange met a wall, so that the rail could not be joined to it, and
// gh-60-winged-swallow's D02, whose flanges alone fold at a sliver.
TEST(RealPieces, PiecesThatOnceFellApartAtFineCellsAreOneSolid)
{
    struct Case {
        const char* board;
        const char* piece;
    } cases[] = {{"s3dx/TomoLike.s3dx", "A03"},
                   {"s3dx/WitcherDaily.s3dx", "D03"},
                   {"s3dx/gh-60-winged-swallow.s3dx", "D02"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.board) + " " + c.piece);
        const auto r = realSplit(c.board, 30);
        if (!r)
            GTEST_SKIP() << "no test board";
        const Piece* planned = pieceNamed(r->plan, c.piece);
        ASSERT_NE(planned, nullptr);
        Piece piece = *planned;
        PieceTimes times;
        meshPiece(piece, r->structure, r->cfg.params, r->cfg.split, r->shared, &times);
        EXPECT_EQ(times.separate, 0);
        EXPECT_EQ(piece.openEdges, 0u);
        EXPECT_EQ(countBadEdges(piece.meshOnBed), 0u);
    }
}

TEST(RealPieces, PlanIsTheSameOnOneThreadAndOnMany)
{
    const std::string path = std::string(CVL_TESTDATA) + "/stl/WaveSup_1.stl";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no test board";
    JobConfig cfg;
    const Board board = loadBoard(path, cfg.load);
    const Structure s = buildStructure(board, cfg.params);
    const SplitPlan one = planPieces(board, s, cfg.params, cfg.split, 1);
    const SplitPlan many = planPieces(board, s, cfg.params, cfg.split, 4);
    ASSERT_GT(one.pieces.size(), 2u);
    ASSERT_EQ(one.pieces.size(), many.pieces.size());
    EXPECT_EQ(one.columnCuts, many.columnCuts);
    EXPECT_EQ(one.warnings, many.warnings);
    for (size_t i = 0; i < one.pieces.size(); ++i) {
        const Piece &a = one.pieces[i], &b = many.pieces[i];
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.rect.x0, b.rect.x0);
        EXPECT_EQ(a.rect.x1, b.rect.x1);
        EXPECT_EQ(a.extRect.x0, b.extRect.x0);
        EXPECT_EQ(a.extRect.x1, b.extRect.x1);
        EXPECT_EQ(a.planned, b.planned);
    }
}

TEST(RealPieces, HolesDrilledIntoPlainWallsMatchTheBooleanCut)
{
    struct Case {
        const char* file;
        bool railLifted;   // else the rail's share joins the walls by a boolean
        std::vector<const char*> pieces;
    };
    const Case cases[] = {
        // The tail corner with a fin box, middle pieces with holes left to the
        // boolean beside drilled ones, and one with every hole drilled.
        {"stl/MyShortboard.stl", true, {"A02", "A05", "B03", "B04"}},
        // The rail cut from a design board's mesh: the walls are drilled
        // before their share of the rail joins them.
        {"s3dx/FISH.s3dx", false, {"A03", "B01", "B03"}},
    };
    int boards = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto r = realSplit(c.file, 75);
        if (!r)
            continue;
        ++boards;
        EXPECT_EQ(railLiftedWithWalls(r->shared), c.railLifted);
        PieceTimes times;
        for (const char* name : c.pieces) {
            SCOPED_TRACE(name);
            const Piece* found = pieceNamed(r->plan, name);
            ASSERT_NE(found, nullptr);
            const Piece& planned = *found;
            Piece drilled = planned, cut = planned;
            meshPiece(drilled, r->structure, r->cfg.params, r->cfg.split, r->shared, &times);
            PieceOptions booleans;
            booleans.drillHoles = false;
            meshPiece(cut, r->structure, r->cfg.params, r->cfg.split, r->shared, nullptr, booleans);
            EXPECT_EQ(drilled.openEdges, 0u);
            EXPECT_EQ(countBadEdges(drilled.meshOnBed), 0u);
            EXPECT_NEAR(drilled.volume, cut.volume, cut.volume * 1e-6);
            EXPECT_NEAR(drilled.sizeX, cut.sizeX, 1e-6);
            EXPECT_NEAR(drilled.sizeY, cut.sizeY, 1e-6);
            EXPECT_NEAR(drilled.sizeZ, cut.sizeZ, 1e-6);
            bool ok = false;
            const Solid s = meshToSolid(drilled.meshInBoard, &ok);
            EXPECT_TRUE(ok);
            EXPECT_FALSE(selfIntersects(s));
        }
        EXPECT_EQ(times.railJoined, 0);
        EXPECT_GT(times.drilled, times.holes / 2);
        EXPECT_LT(times.drilled, times.holes);
    }
    if (boards == 0)
        GTEST_SKIP() << "no test board";
}
