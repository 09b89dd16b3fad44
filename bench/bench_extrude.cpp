// Layer extrusion of a real board, each case timed (median of three):
//   bench_extrude [board.stl] [cell=MM]
// A wall region and a flange layer across the middle of the outline, each
// with a fine rim, then the walls and flanges of every planned piece at the
// defaults (the pattern cell may be given).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/import/piece_regions.h"
#include "../tests/structure/piece_layers.h"
#include "bench_common.h"
#include "geometry/extrude.h"
#include "structure/build_structure.h"
#include "structure/split_plan.h"

using namespace cvl;
using bench::best;

namespace {

// Median of three runs.
template <class Extrude>
void report(const char* what, Extrude&& extrude)
{
    // Each run is timed once. After sorting the three times, t[1] is the median, and the triangle
    // count comes from the last run.
    size_t triangles = 0;
    std::vector<double> t;
    for (int i = 0; i < 3; ++i)
        t.push_back(best(1, [&] { triangles = extrude().triangles.size(); }));
    std::sort(t.begin(), t.end());
    std::printf("%-34s %8zu triangles  %.3f s\n", what, triangles, t[1]);
}

} // namespace

int main(int argc, char** argv)
{
    std::string path = bench::realBoardPath();
    JobConfig cfg;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // "cell=12" sets the pattern cell to 12 by parsing from the fifth character on. Any other
        // argument replaces the board path, so the last one given wins.
        if (a.rfind("cell=", 0) == 0)
            cfg.params.patternParams.cell = std::strtod(a.c_str() + 5, nullptr);
        else
            path = a;
    }
    // The skinned board is always the default real board, whatever path was given. When it is
    // missing the program stops with status 0.
    const auto skinned = bench::loadSkinnedBoard();
    if (!skinned)
        return 0;
    const auto& [board, params, bottom, top] = *skinned;
    const auto [piece, perimeter, walls, flanges] = fixtures::middlePiece(board.outline);
    // The fixture's flange region becomes a single layer whose second field is 1.
    const std::vector<LayerRegion> flangeLayer{LayerRegion{flanges, 1}};
    report("whole outline, cell 6:", [&] { return extrudeRegion(board.outline, bottom, top, 6, 0.3, std::nullopt, 8); });
    report("piece wall, cell 8 fine 8:", [&] { return extrudeRegion(walls, bottom, top, 8, 0.3, perimeter, 8); });
    report("piece flanges, cell 8 fine 8:",
           [&] { return extrudeLayers(flangeLayer, bottom, top, 8, 8, 0.3, perimeter, 8); });

    // The board from the command line is checked on its own. If it is missing, only the three
    // cases above are reported.
    if (!std::filesystem::exists(path))
        return 0;
    const Board b = loadBoard(path, cfg.load);
    const Structure s = buildStructure(b, cfg.params);
    const SplitPlan plan = planPieces(b, s, cfg.params, cfg.split);
    const HeightFn lo = innerBottomFn(b, cfg.params), hi = innerTopFn(b, cfg.params);
    std::vector<fixtures::PieceLayers> pieces;
    for (const Piece& p : plan.pieces)
        pieces.push_back(fixtures::pieceLayers(s, p.rect));
    const std::string name = std::filesystem::path(path).stem().string();
    std::printf("%s, pattern cell %.0f mm: walls and flanges of %zu pieces, cell 8 fine 8\n", name.c_str(),
                cfg.params.patternParams.cell, pieces.size());
    // Only triangle counts are summed: sum.triangles grows by each piece's count, so report prints
    // the total over all pieces.
    auto all = [&](auto extrude) {
        Mesh sum;
        for (const fixtures::PieceLayers& p : pieces) {
            const Mesh m = extrude(p);
            sum.triangles.resize(sum.triangles.size() + m.triangles.size());
        }
        return sum;
    };
    // Each piece is extruded from its own layers, with its own fine rim passed as p.fine.
    report("  all pieces:",
           [&] { return all([&](const auto& p) { return extrudeLayers(p.layers, lo, hi, 1.6, 8, 0.3, p.fine, 8); }); });
    return 0;
}
