// The fast extrusion against the frozen reference on the regions of real
// pieces: a real board's structure at the defaults, cut to two planned
// pieces as the piece worker cuts it, must extrude to the same mesh.
#include <gtest/gtest.h>

#include <filesystem>

#include "../geometry/extrude_reference.h"
#include "../geometry/extrude_same_mesh.h"
#include "geometry/extrude.h"
#include "import/board_import.h"
#include "import/board_queries.h"
#include "structure/build_structure.h"
#include "structure/split_plan.h"

namespace cvl {
namespace {

Paths64 clipTo(const Paths64& paths, const Box2& b)
{
    return rectClip(paths, toUnits(b.x0), toUnits(b.y0), toUnits(b.x1), toUnits(b.y1));
}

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
    const HeightFn bottom = [&](double x, double y) { return innerBottomAt(board, cfg.params, x, y); };
    const HeightFn top = [&](double x, double y) { return innerTopAt(board, cfg.params, x, y); };

    // A piece at the tail and one in the middle: rail, walls, flanges and
    // the fine perimeter all take part.
    for (const size_t at : {size_t(0), plan.pieces.size() / 2}) {
        const Box2& rect = plan.pieces[at].rect;
        SCOPED_TRACE(plan.pieces[at].name);
        const Paths64 walls = clipTo(s.walls, rect);
        const Paths64 flanges = subtractPaths(clipTo(s.flanges, rect), offsetPaths(walls, -0.3, true));
        const std::optional<Paths64> fine = clipTo(s.perimeter, {rect.x0 - 20, rect.y0 - 20, rect.x1 + 20, rect.y1 + 20});
        ASSERT_FALSE(walls.empty());
        const std::vector<LayerRegion> both{{uniteAll(simplifyPaths(walls, 5.0, true)), 0}, {flanges, 1}};
        for (const auto& [cell, div] : {std::pair{8.0, 8}, std::pair{7.0, 7}}) {
            EXPECT_TRUE(fixtures::sameMesh(extrudeLayers(both, bottom, top, 1.6, cell, 0.3, fine, div),
                                           reference::extrudeLayers(both, bottom, top, 1.6, cell, 0.3, fine, div)));
        }
        EXPECT_TRUE(fixtures::sameMesh(extrudeRegion(walls, bottom, top, 8, 0.3, fine, 8),
                                       reference::extrudeRegion(walls, bottom, top, 8, 0.3, fine, 8)));
    }
}

} // namespace
} // namespace cvl
