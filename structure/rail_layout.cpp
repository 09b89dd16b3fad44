/*
 * Lays out the rail band in plan view. ringSamples puts evenly spaced points, each with the
 * left-hand unit normal, around closed loops. railBand cuts a band of rail_width inside the
 * region's outline and returns it whole for "solid" mode or a narrow band. Otherwise it keeps two
 * walls of rail_wall thickness and, when rail_tie is positive, joins them with straight ties or a
 * zig-zag laid on samples of the band's centre line.
 */
#include "structure/rail_layout.h"
#include "structure/rail_layout_internal.h"

#include <algorithm>
#include <cmath>

#include "geometry/polygons.h"

namespace cvl {

std::vector<std::vector<RingSample>> ringSamples(const Paths64& loops, double pitch)
{
    std::vector<std::vector<RingSample>> out;
    for (const Path64& loop : loops) {
        const size_t n = loop.size();
        // Short loops produce no entry, so `out` can hold fewer loops than `loops`.
        if (n < 3) continue;

        // Arc length at every point; edge k runs from point k to point k + 1.
        std::vector<double> s(n + 1, 0.0);
        for (size_t k = 0; k < n; ++k) {
            const Point64& a = loop[k];
            const Point64& b = loop[(k + 1) % n];
            s[k + 1] = s[k] + std::hypot(toMm(b.X) - toMm(a.X), toMm(b.Y) - toMm(a.Y));
        }
        const double perimeter = s[n];
        // Example: perimeter 100, pitch 12 rounds 8.33 to 8 samples 12.5 apart; a non-positive
        // pitch or a perimeter under 3.5 pitches gives three.
        double wanted = pitch > 0 ? std::round(perimeter / pitch) : 0.0;
        const size_t count = wanted > 3 ? size_t(wanted) : 3;

        std::vector<RingSample> samples;
        samples.reserve(count);
        size_t j = 0;
        for (size_t k = 0; k < count; ++k) {
            const double at = double(k) * perimeter / double(count);
            while (j + 1 < n && s[j + 1] < at) ++j;
            const Point64& a = loop[j];
            const Point64& b = loop[(j + 1) % n];
            const double ax = toMm(a.X), ay = toMm(a.Y);
            const double dx = toMm(b.X) - ax, dy = toMm(b.Y) - ay;
            const double len = s[j + 1] - s[j];
            // A zero-length edge puts the sample at its start and leaves the normal zero.
            const double f = len > 0 ? (at - s[j]) / len : 0.0;
            const double edge = std::hypot(dx, dy);
            RingSample p;
            p.x = ax + f * dx;
            p.y = ay + f * dy;
            if (edge > 0) {
                p.nx = -dy / edge;
                p.ny = dx / edge;
            }
            samples.push_back(p);
        }
        out.push_back(std::move(samples));
    }
    return out;
}

Paths64 railBand(const Paths64& region, const StructureParams& params)
{
    const double w = params.rail_width;
    const double l = params.rail_wall;
    if (!(w > 0)) return {};

    const Paths64 band = subtractPaths(region, offsetPaths(region, -w, true));
    // Below 2.5 walls the gap between two walls, w - 2l, would be under half a wall.
    if (params.rail_mode == "solid" || w < 2.5 * l) return band;

    const Paths64 outer = subtractPaths(region, offsetPaths(region, -l, true));
    // The inner wall is the ring between the offsets w - l and w.
    const Paths64 inner = subtractPaths(offsetPaths(region, -(w - l), true),
                                        offsetPaths(region, -w, true));
    const Paths64 walls = unitePaths(outer, inner);
    if (params.rail_tie <= 0) return walls;

    const bool truss = params.rail_mode == "truss";
    // A zig-zag alternates sides at each sample, so halving the pitch makes one full zig and zag
    // span rail_tie.
    const double pitch = truss ? params.rail_tie / 2 : params.rail_tie;
    // Distance from the centre line (w/2 in) to the middle of either wall (l/2 and w - l/2 in).
    const double d = w / 2 - l / 2;
    const auto loops = ringSamples(offsetPaths(region, -w / 2, true), pitch);

    auto point = [](double x, double y) { return Point64(toUnits(x), toUnits(y)); };
    Paths64 ties;
    for (const std::vector<RingSample>& loop : loops) {
        if (truss) {
            // One zig-zag per loop, alternating sides; closed on its first point.
            Path64 zig;
            zig.reserve(loop.size() + 1);
            for (size_t i = 0; i < loop.size(); ++i) {
                const RingSample& p = loop[i];
                const double side = i % 2 == 0 ? d : -d;
                zig.push_back(point(p.x + side * p.nx, p.y + side * p.ny));
            }
            // With an odd sample count, the last and first points lie on the same side.
            zig.push_back(zig.front());
            ties.push_back(std::move(zig));
        } else {
            // Straight ties reaching 1 mm past the middle of either wall.
            for (const RingSample& p : loop) {
                const double r = d + 1;
                ties.push_back({point(p.x - r * p.nx, p.y - r * p.ny),
                                point(p.x + r * p.nx, p.y + r * p.ny)});
            }
        }
    }
    // Ties are thickened to the wall thickness and clipped to the band so none reaches outside it.
    return unitePaths(walls, intersectPaths(thickenLines(ties, l, true), band));
}

} // namespace cvl
