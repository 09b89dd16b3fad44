// Layer extrusion of a real board's piece: a wall region and a flange layer,
// each with a fine rim along the outline, as the piece worker makes them.
#include <cstdio>

#include "../tests/import/piece_regions.h"
#include "bench_common.h"
#include "geometry/extrude.h"
#include "geometry/mesh_ops.h"

using namespace cvl;
using bench::best;

int main()
{
    const auto skinned = bench::loadSkinnedBoard();
    if (!skinned)
        return 0;
    const auto& [board, params, bottom, top] = *skinned;
    const auto [piece, perimeter, walls, flanges] = fixtures::middlePiece(board.outline);

    Mesh m;
    double t = best(3, [&] { m = extrudeRegion(board.outline, bottom, top, 6, 0.3, std::nullopt, 8); });
    std::printf("whole outline, cell 6:        %8zu triangles  %.3f s\n", m.triangles.size(), t);
    t = best(3, [&] { m = extrudeRegion(walls, bottom, top, 8, 0.3, perimeter, 8); });
    std::printf("piece wall, cell 8 fine 8:    %8zu triangles  %.3f s\n", m.triangles.size(), t);
    t = best(3, [&] { m = extrudeLayers({LayerRegion{flanges, 1}}, bottom, top, 8, 8, 0.3, perimeter, 8); });
    std::printf("piece flanges, cell 8 fine 8: %8zu triangles  %.3f s\n", m.triangles.size(), t);
    return 0;
}
