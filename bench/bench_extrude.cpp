// Layer extrusion of a real board's piece: a wall region and a flange layer,
// each with a fine rim along the outline, as the piece worker makes them.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "geometry/extrude.h"
#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "import/board_import.h"
#include "import/board_queries.h"

using namespace cvl;

template <class F>
static double best(int runs, F&& f)
{
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return fastest;
}

int main()
{
    const std::string path = std::string(CVL_TESTDATA) + "/stl/MyShortboard.stl";
    if (!std::filesystem::exists(path)) {
        std::printf("no test board at %s\n", path.c_str());
        return 0;
    }
    const Board board = loadBoard(path, LoadOptions{});
    StructureParams params;
    params.skin_top = params.skin_bottom = 1.2;
    const HeightFn bottom = innerBottomFn(board, params);
    const HeightFn top = innerTopFn(board, params);
    const Box2 b = pathsBounds(board.outline);
    const double mid = (b.x0 + b.x1) / 2;
    const Paths64 piece = intersectPaths(board.outline, rectPath(mid - 120, b.y0 - 1, mid + 130, b.y1 + 1));
    const Paths64 perimeter = subtractPaths(board.outline, offsetPaths(board.outline, -6, true));
    const Paths64 walls = subtractPaths(piece, offsetPaths(piece, -3, false));
    const Paths64 flanges = subtractPaths(offsetPaths(piece, -3, false), offsetPaths(piece, -15, false));

    Mesh m;
    double t = best(3, [&] { m = extrudeRegion(board.outline, bottom, top, 6, 0.3, std::nullopt, 8); });
    std::printf("whole outline, cell 6:        %8zu triangles  %.3f s\n", m.triangles.size(), t);
    t = best(3, [&] { m = extrudeRegion(walls, bottom, top, 8, 0.3, perimeter, 8); });
    std::printf("piece wall, cell 8 fine 8:    %8zu triangles  %.3f s\n", m.triangles.size(), t);
    t = best(3, [&] { m = extrudeLayers({LayerRegion{flanges, 1}}, bottom, top, 8, 8, 0.3, perimeter, 8); });
    std::printf("piece flanges, cell 8 fine 8: %8zu triangles  %.3f s\n", m.triangles.size(), t);
    return 0;
}
