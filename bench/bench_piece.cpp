// The solid work of one typical printed piece of a real board, done as the
// pieces are made: a 250 x 250 mm honeycomb wall region with its glue band
// and the rail band's share lifted as one mesh between the skins, 40 resin
// holes through the glue band drilled into it (those that cannot be drilled
// cut by a boolean), and the closed solid written out as a mesh.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bench_common.h"
#include "geometry/extrude.h"
#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "geometry/rail_band.h"
#include "geometry/solid.h"
#include "geometry/wall_hole.h"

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
    const RailBandArea band = railBandArea(board.outline, railWidth, 2);
    std::printf("shared rail band area: %zu strips  %.3f s (not part of the piece)\n", band.strips.size(),
                since(t0));

    // The piece: 250 x 250 mm across the middle of the board, reaching the rail.
    const Box2 b = pathsBounds(board.outline);
    const double x0 = (b.x0 + b.x1) / 2 - 125, x1 = x0 + 250, y0 = 0, y1 = 250;
    const Box2 ext{x0, y0, x1, y1};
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
    const Paths64 glue = intersectPaths(subtractPaths(rect, offsetPaths(rect, -seam, false)), inner);
    Paths64 region = intersectPaths(unitePaths(intersectPaths(cells, inner), glue), rect);
    region = dropSmallPaths(offsetPaths(offsetPaths(region, -0.05, true), 0.05, true), 1);
    // The rail band's share: its outer strips lifted on their own, the rest with the walls.
    std::vector<LayerRegion> layers{{subtractPaths(unitePaths(region, rectClip(band.rest, ext)),
                                                   rectClip(band.outer, ext)),
                                     0}};
    for (const Paths64& strip : band.strips)
        if (Paths64 mine = rectClip(strip, ext); !mine.empty())
            layers.push_back({std::move(mine), 0});
    std::snprintf(detail, sizeof detail, "%zu wall paths, %.0f mm2", region.size(), pathsAreaMm2(region));
    step("wall and rail regions (polygons)", t0, detail);

    t0 = Clock::now();
    const Box2 reach{x0 - 20, y0 - 20, x1 + 20, y1 + 20};
    Mesh mesh = extrudeLayers(layers, bottom, top, 0, 8, 0.3, rectClip(perimeter, reach), 8);
    std::snprintf(detail, sizeof detail, "%zu triangles, %lu bad edges", mesh.triangles.size(),
                  (unsigned long)countBadEdges(mesh));
    step("extrude walls with the rail", t0, detail);

    // Holes through the glue band, every 250/14 mm along its three inner
    // sides, well inside the inner region.
    t0 = Clock::now();
    std::vector<WallHole> holes;
    const double clearance = 3, spacing = 250.0 / 14;
    auto addHole = [&](double x, double y, double axis) {
        const double zb = bottom(x, y), zt = top(x, y);
        if (holes.size() >= 40 || zt - zb - 2 * clearance < holeD)
            return;
        if (pointInPolygon(Point64(toUnits(x), toUnits(y)), inner.front()) != 1)
            return;
        holes.push_back({x, y, (zt + zb) / 2, axis, holeD / 2, seam + 2, 32});
    };
    for (double s = spacing / 2; s < 250; s += spacing) {
        addHole(x0 + s, y0 + seam / 2, 90);
        addHole(x0 + seam / 2, y0 + s, 0);
        addHole(x1 - seam / 2, y0 + s, 0);
    }
    const std::vector<bool> drilled = drillWallHoles(mesh, holes);
    const size_t drilledCount = size_t(std::count(drilled.begin(), drilled.end(), true));
    std::snprintf(detail, sizeof detail, "%zu of %zu holes", drilledCount, holes.size());
    step("drill holes into the walls", t0, detail);

    t0 = Clock::now();
    bool ok = false;
    Solid piece = meshToSolid(mesh, &ok);
    std::snprintf(detail, sizeof detail, "%s", ok ? "ok" : "FAILED");
    step("mesh to solid", t0, detail);

    t0 = Clock::now();
    std::vector<Solid> rest;
    for (size_t i = 0; i < holes.size(); ++i)
        if (!drilled[i])
            rest.push_back(placeSolid(cutterCylinder(holes[i].radius, holes[i].length, holes[i].segments),
                                      holes[i].x, holes[i].y, holes[i].z, holes[i].axis - 90, 90));
    bool cut = true;
    if (!rest.empty()) {
        const auto cutter = uniteAllSolids(rest);
        const auto d = cutter ? piece - *cutter : std::nullopt;
        cut = d.has_value();
        if (d)
            piece = *d;
    }
    std::snprintf(detail, sizeof detail, "%zu holes, %s", rest.size(), cut ? "ok" : "FAILED");
    step("cut the other holes", t0, detail);

    t0 = Clock::now();
    const Mesh out = solidToMesh(piece);
    std::snprintf(detail, sizeof detail, "%zu triangles, %lu bad edges, %.1f cm3", out.triangles.size(),
                  (unsigned long)countBadEdges(out), meshVolume(out) / 1000);
    step("solid to mesh", t0, detail);

    std::printf("  %-34s %.3f s  (target 0.2 s)\n", "whole piece", total);
    return 0;
}
