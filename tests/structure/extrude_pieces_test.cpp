// The fast extrusion against the frozen reference on the regions of real
// pieces: a real board's structure at the defaults, cut to two planned
// pieces as the piece worker cuts it, must extrude to the same mesh.
#include <gtest/gtest.h>

#include <filesystem>

#include "../geometry/extrude_reference.h"
#include "../geometry/extrude_same_mesh.h"
#include "piece_layers.h"
#include "geometry/extrude.h"
#include "import/board_import.h"
#include "import/board_queries.h"
#include "structure/build_structure.h"
#include "structure/split_plan.h"

namespace cvl {
namespace {

TEST(ExtrudePieces, RealPiecesGiveTheReferenceMesh)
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
    // at another one.
    for (const size_t at : {size_t(0), plan.pieces.size() / 2}) {
        const Box2& rect = plan.pieces[at].rect;
        SCOPED_TRACE(plan.pieces[at].name);
        const fixtures::PieceLayers p = fixtures::pieceLayers(s, rect);
        ASSERT_FALSE(p.layers[0].paths.empty());
        for (const auto& [cell, div] : {std::pair{8.0, 8}, std::pair{7.0, 7}}) {
            EXPECT_TRUE(fixtures::sameMesh(extrudeLayers(p.layers, bottom, top, 1.6, cell, 0.3, p.fine, div),
                                           reference::extrudeLayers(p.layers, bottom, top, 1.6, cell, 0.3, p.fine, div)));
        }
        const Paths64 walls = fixtures::clipTo(s.walls, rect);
        EXPECT_TRUE(fixtures::sameMesh(extrudeRegion(walls, bottom, top, 8, 0.3, p.fine, 8),
                                       reference::extrudeRegion(walls, bottom, top, 8, 0.3, p.fine, 8)));
    }
}

} // namespace
} // namespace cvl
