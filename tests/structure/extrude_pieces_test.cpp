// The extrusion against the fingerprints recorded from it before it was made
// faster, on the regions of real pieces: a real board's structure at the
// defaults, cut to two planned pieces as the piece worker cuts it, must
// extrude to the same mesh.
#include <gtest/gtest.h>

#include <filesystem>

#include "../geometry/extrude_same_mesh.h"
#include "piece_layers.h"
#include "geometry/extrude.h"
#include "import/board_import.h"
#include "import/board_queries.h"
#include "structure/build_structure.h"
#include "structure/split_plan.h"

namespace cvl {
namespace {

TEST(ExtrudePieces, RealPiecesKeepTheirRecordedMeshes)
{
    const std::string path = std::string(CVL_TESTDATA) + "/stl/MyShortboard.stl";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " not found";
    JobConfig cfg;
    const Board board = loadBoard(path, cfg.load);
    const Structure s = buildStructure(board, cfg.params);
    const SplitPlan plan = planPieces(board, s, cfg.params, cfg.split);
    ASSERT_GE(plan.pieces.size(), 4u);
    const HeightFn bottom = innerBottomFn(board, cfg.params), top = innerTopFn(board, cfg.params);

    // A piece at the tail and one in the middle, each at the usual grid and
    // at another one, and its walls alone.
    struct Recorded {
        size_t at;
        uint64_t grid8, grid7, walls;
    };
    for (const Recorded& r : {Recorded{0, 0xfcc3a312792051a0ull, 0xc8c14d6318ab3f6eull, 0x48ecd522f21a22c7ull},
                              Recorded{plan.pieces.size() / 2, 0x67aabcde0749b8ceull, 0x58ddf9767d78bf4eull, 0x84e68e1787840eecull}}) {
        const Box2& rect = plan.pieces[r.at].rect;
        SCOPED_TRACE(plan.pieces[r.at].name);
        const fixtures::PieceLayers p = fixtures::pieceLayers(s, rect);
        ASSERT_FALSE(p.layers[0].paths.empty());
        EXPECT_EQ(fixtures::fingerprint(extrudeLayers(p.layers, bottom, top, 1.6, 8, 0.3, p.fine, 8)), r.grid8);
        EXPECT_EQ(fixtures::fingerprint(extrudeLayers(p.layers, bottom, top, 1.6, 7, 0.3, p.fine, 7)), r.grid7);
        const Paths64 walls = rectClip(s.walls, rect);
        EXPECT_EQ(fixtures::fingerprint(extrudeRegion(walls, bottom, top, 8, 0.3, p.fine, 8)), r.walls);
    }
}

} // namespace
} // namespace cvl
