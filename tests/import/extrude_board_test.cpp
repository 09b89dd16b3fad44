// The layer extrusion between the height functions of a real board.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "geometry/extrude.h"
#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "import/board_import.h"
#include "import/board_queries_internal.h"
#include "import/piece_regions.h"

namespace cvl {
namespace {

// Suite fixture: the board is loaded once for all tests and shared through board_; without the
// data file each test is skipped rather than failed.
class RealBoard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string path = std::string(CVL_TESTDATA) + "/stl/MyShortboard.stl";
        // Returning with board_ still null is what makes SetUp skip each test, so loadBoard is
        // never called on a missing file.
        if (!std::filesystem::exists(path))
            return;
        // Allocated on the heap so the board outlives each test; TearDownTestSuite deletes it.
        board_ = new Board(loadBoard(path, LoadOptions{}));
    }
    static void TearDownTestSuite()
    {
        delete board_;
        // Back to null so SetUp skips again if the suite runs once more without a new load.
        board_ = nullptr;
    }
    void SetUp() override
    {
        if (!board_)
            GTEST_SKIP() << "test board not found";
    }

    // Midpoint rule on a 0.5 mm grid, row by row: the volume the extrusion
    // should have.
    static double integrate(const Paths64& region, const HeightFn& bottom, const HeightFn& top, double minGap)
    {
        const Box2 b = pathsBounds(region);
        const double h = 0.5;
        double sum = 0;
        std::vector<std::pair<double, int>> crossings;
        // Rows lie at cell centres: with y0 = 0 and h = 0.5 they fall at 0.25, 0.75 and so on,
        // each standing for one 0.5 by 0.5 cell.
        for (double y = b.y0 + h / 2; y < b.y1; y += h) {
            crossings.clear();
            for (const Path64& path : region)
                for (size_t i = 0; i < path.size(); ++i) {
                    const double x0 = toMm(path[i].X), y0 = toMm(path[i].Y);
                    const double x1 = toMm(path[(i + 1) % path.size()].X), y1 = toMm(path[(i + 1) % path.size()].Y);
                    // Half-open test: only an edge whose ends lie on opposite sides of the row
                    // crosses it, so a vertex on the row counts once and a horizontal edge never
                    // counts.
                    if ((y0 <= y) == (y1 <= y))
                        continue;
                    // +1 for an upward edge and -1 for a downward one, so the running sum below is
                    // the winding number.
                    crossings.push_back({x0 + (y - y0) / (y1 - y0) * (x1 - x0), y1 > y0 ? 1 : -1});
                }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].second;
                // A zero winding between two crossings means outside or inside a hole; only
                // nonzero spans are summed.
                if (winding == 0)
                    continue;
                const double xa = crossings[i].first, xb = crossings[i + 1].first;
                // First cell centre at or past xa: with xa = 1.1, ceil(2.2 - 0.5) * 0.5 + 0.25 =
                // 1.25, the centre of the cell from 1.0 to 1.5.
                for (double x = std::ceil(xa / h - 0.5) * h + h / 2; x < xb; x += h) {
                    const double zb = bottom(x, y);
                    // A column counts at least minGap, even where top lies below bottom + minGap.
                    sum += std::max(top(x, y), zb + minGap) - zb;
                }
            }
        }
        // Each sample stands for one h by h cell.
        return sum * h * h;
    }

    static Board* board_;
};

Board* RealBoard::board_ = nullptr;

TEST_F(RealBoard, WholeOutlineBetweenBottomAndDeck)
{
    const Board& board = *board_;
    ASSERT_FALSE(board.outline.empty());
    // The lambdas capture board by reference; it stays valid until TearDownTestSuite.
    HeightFn bottom = [&](double x, double y) { return bottomAt(board, x, y); };
    HeightFn top = [&](double x, double y) { return topAt(board, x, y); };
    const auto t0 = std::chrono::steady_clock::now();
    // 0.3 is also the minGap the reference integral below uses.
    const Mesh m = extrudeRegion(board.outline, bottom, top, 6, 0.3, std::nullopt, 8);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Timing is printed, never asserted.
    std::printf("outline, cell 6: %zu triangles in %.3f s\n", m.triangles.size(), seconds);
    EXPECT_EQ(countBadEdges(m), 0u);
    const double volume = meshVolume(m);
    EXPECT_NEAR(volume, integrate(board.outline, bottom, top, 0.3), 0.005 * volume);
    // volume / 1e6 is compared with board.volume, with 3 % slack.
    EXPECT_NEAR(volume / 1e6, board.volume, 0.03 * board.volume);
}

TEST_F(RealBoard, PieceWithFineRimAndFlanges)
{
    const Board& board = *board_;
    StructureParams params;
    params.skin_top = 1.2;
    params.skin_bottom = 1.2;
    // These functions hold references to params (see the heights test), so params must stay alive
    // as long as bottom and top do.
    const HeightFn bottom = innerBottomFn(board, params);
    const HeightFn top = innerTopFn(board, params);
    // A piece across the widest part, with a fine rim along the outline.
    const auto [piece, perimeter, walls, flanges] = fixtures::middlePiece(board.outline);

    const auto t0 = std::chrono::steady_clock::now();
    const Mesh wall = extrudeRegion(walls, bottom, top, 8, 0.3, perimeter, 8);
    const Mesh flange = extrudeLayers({LayerRegion{flanges, 1}}, bottom, top, 8, 8, 0.3, perimeter, 8);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("piece: wall %zu + flange %zu triangles in %.3f s\n", wall.triangles.size(),
                flange.triangles.size(), seconds);

    EXPECT_EQ(countBadEdges(wall), 0u);
    const double wallVolume = meshVolume(wall);
    // The wall gets 1 % slack, twice that of the whole-outline test.
    EXPECT_NEAR(wallVolume, integrate(walls, bottom, top, 0.3), 0.01 * wallVolume);
    EXPECT_EQ(countBadEdges(flange), 0u);
    EXPECT_GT(meshVolume(flange), 0);
    // Flanges of 8 mm never hold more than the space they stand in.
    EXPECT_LE(meshVolume(flange), integrate(flanges, bottom, top, 0.3) * 1.001);
}

} // namespace
} // namespace cvl
