// The solid work of one typical printed piece of a real board: a 250 x 250 mm
// honeycomb wall region with its glue band, extruded between the skins, cut
// by 40 resin holes (cutter cylinders, as the pieces use) gathered into one
// cutter, and joined with the part of the rail band inside the piece.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bench_common.h"
#include "geometry/extrude.h"
#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "geometry/rail_band.h"
#include "geometry/solid.h"

using namespace cvl;
using bench::Clock;
using bench::since;

namespace {

// Pointy-top hexagons, `cell` across the flats, as closed open-line loops.
Paths64 honeycomb(double x0, double y0, double x1, double y1, double cell)
{
    const double r = cell / std::sqrt(3.0);
    Paths64 lines;
    int row = 0;
    for (double cy = y0 - cell; cy < y1 + cell; cy += 1.5 * r, ++row) {
        const double shift = row % 2 ? cell / 2 : 0;
        for (double cx = x0 - cell + shift; cx < x1 + cell; cx += cell) {
            Path64 loop;
            for (int k = 0; k <= 6; ++k) {
                const double a = (60.0 * k + 30.0) * 3.14159265358979323846 / 180.0;
                loop.push_back(Point64(toUnits(cx + r * std::cos(a)), toUnits(cy + r * std::sin(a))));
            }
            lines.push_back(loop);
        }
    }
    return lines;
}

} // namespace

int main()
{
    const auto skinned = bench::loadSkinnedBoard();
    if (!skinned)
        return 0;
    const auto& [board, params, bottom, top] = *skinned;
    const double railWidth = 6, seam = 1.6, wall = 1.2, holeD = 14;

    // Shared by all pieces, made once before the workers start.
    auto t0 = Clock::now();
    const Mesh railMesh = meshRailBand(board.outline, railWidth, bottom, top);
    bool ok = false;
    const Solid rail = meshToSolid(railMesh, &ok);
    std::printf("shared rail: %zu triangles, solid %s  %.3f s (not part of the piece)\n",
                railMesh.triangles.size(), ok ? "ok" : "FAILED", since(t0));
    double zlo = 1e300, zhi = -1e300;
    for (const Tri& t : board.triangles)
        for (const Vec3& p : {t.a, t.b, t.c})
            zlo = std::min(zlo, p.z), zhi = std::max(zhi, p.z);

    // The piece: 250 x 250 mm across the middle of the board, reaching the rail.
    const Box2 b = pathsBounds(board.outline);
    const double x0 = (b.x0 + b.x1) / 2 - 125, x1 = x0 + 250, y0 = 0, y1 = 250;
    const Paths64 rect = rectPath(x0, y0, x1, y1);
    const Paths64 inner = offsetPaths(board.outline, -(railWidth - 0.4), true);
    const Paths64 perimeter = subtractPaths(board.outline, offsetPaths(board.outline, -railWidth, true));

    double total = 0;
    auto step = [&](const char* name, Clock::time_point start, const char* detail) {
        const double t = since(start);
        total += t;
        std::printf("  %-34s %.3f s  %s\n", name, t, detail);
    };
    char detail[160];

    t0 = Clock::now();
    const Paths64 cells = thickenLines(honeycomb(x0, y0, x1, y1, 75), wall, false);
    const Paths64 band = intersectPaths(subtractPaths(rect, offsetPaths(rect, -seam, false)), inner);
    Paths64 region = intersectPaths(unitePaths(intersectPaths(cells, inner), band), rect);
    region = dropSmallPaths(offsetPaths(offsetPaths(region, -0.05, true), 0.05, true), 1);
    std::snprintf(detail, sizeof detail, "%zu paths, %.0f mm2", region.size(), pathsAreaMm2(region));
    step("wall region (polygons)", t0, detail);

    t0 = Clock::now();
    const Mesh wallMesh = extrudeRegion(region, bottom, top, 8, 0.3, perimeter, 8);
    std::snprintf(detail, sizeof detail, "%zu triangles, %lu bad edges", wallMesh.triangles.size(),
                  (unsigned long)countBadEdges(wallMesh));
    step("extrude walls", t0, detail);

    t0 = Clock::now();
    const Solid walls = meshToSolid(wallMesh, &ok);
    std::snprintf(detail, sizeof detail, "%s", ok ? "ok" : "FAILED");
    step("walls to solid", t0, detail);

    // Holes through the glue band, every 250/14 mm along its three inner
    // sides. They lie well inside the inner region, clear of the rail, so
    // they come out of the walls alone before the rail joins.
    t0 = Clock::now();
    std::vector<Solid> holes;
    const double clearance = 3, spacing = 250.0 / 14;
    auto addHole = [&](double x, double y, double axis) {
        const double zb = bottom(x, y), zt = top(x, y);
        if (holes.size() >= 40 || zt - zb - 2 * clearance < holeD)
            return;
        if (pointInPolygon(Point64(toUnits(x), toUnits(y)), inner.front()) != 1)
            return;
        const Solid c = rotateSolid(cutterCylinder(holeD / 2, seam + 2, 32), 90, 0, 0);
        holes.push_back(placeSolid(c, x, y, (zt + zb) / 2, axis - 90, 0));
    };
    for (double s = spacing / 2; s < 250; s += spacing) {
        addHole(x0 + s, y0 + seam / 2, 90);
        addHole(x0 + seam / 2, y0 + s, 0);
        addHole(x1 - seam / 2, y0 + s, 0);
    }
    const auto cutter = uniteAllSolids(holes);
    std::snprintf(detail, sizeof detail, "%zu holes, %s", holes.size(), cutter ? "ok" : "FAILED");
    step("gather hole cutters", t0, detail);

    t0 = Clock::now();
    std::optional<Solid> drilled;
    if (cutter)
        drilled = walls - *cutter;
    std::snprintf(detail, sizeof detail, "%s, %zu triangles", drilled ? "ok" : "FAILED",
                  drilled ? triangleCount(*drilled) : size_t(0));
    step("subtract holes from the walls", t0, detail);

    t0 = Clock::now();
    const auto railPart = clipSolid(rail, x0, y0, zlo - 20, x1, y1, zhi + 20);
    std::snprintf(detail, sizeof detail, "%s, %zu triangles", railPart ? "ok" : "FAILED",
                  railPart ? triangleCount(*railPart) : size_t(0));
    step("clip rail to the piece", t0, detail);

    t0 = Clock::now();
    std::optional<Solid> piece;
    if (drilled)
        piece = uniteAllSolids({railPart ? *railPart : Solid{}, *drilled});
    std::snprintf(detail, sizeof detail, "%s, %zu triangles", piece ? "ok" : "FAILED",
                  piece ? triangleCount(*piece) : size_t(0));
    step("unite rail and drilled walls", t0, detail);

    t0 = Clock::now();
    const Mesh out = piece ? solidToMesh(*piece) : Mesh{};
    std::snprintf(detail, sizeof detail, "%zu triangles, %lu bad edges, %.1f cm3", out.triangles.size(),
                  (unsigned long)countBadEdges(out), meshVolume(out) / 1000);
    step("solid to mesh", t0, detail);

    std::printf("  %-34s %.3f s  (target 0.5 s)\n", "whole piece", total);
    return 0;
}
