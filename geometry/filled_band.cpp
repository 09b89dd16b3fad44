// The rail band and the grid fill of its inside, welded into one planar
// triangulation and lifted once. Both parts come from the same integer
// points along the band's last ring, so the lifted solid is closed where
// they meet and no boolean is needed to join them.
#include "geometry/filled_band.h"
#include "geometry/filled_band_internal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>

#include "geometry/polygons.h"
#include "geometry/rail_band.h"

namespace cvl {
namespace {

// Middle of the widest gap between the residues modulo c.
int64_t quietPhase(std::vector<int64_t> residues, int64_t c)
{
    if (residues.empty())
        return floorMod(137, c);
    std::sort(residues.begin(), residues.end());
    residues.erase(std::unique(residues.begin(), residues.end()), residues.end());
    int64_t gap = residues.front() + c - residues.back(), at = residues.back();
    for (size_t i = 0; i + 1 < residues.size(); ++i)
        if (residues[i + 1] - residues[i] > gap) {
            gap = residues[i + 1] - residues[i];
            at = residues[i];
        }
    return floorMod(at + gap / 2, c);
}

void emitSquare(int64_t x, int64_t y, int64_t s, WeldTable& table, PlanarTriangulation& plan)
{
    const uint32_t a = weldPoint(table, {x, y}), b = weldPoint(table, {x + s, y});
    const uint32_t c = weldPoint(table, {x + s, y + s}), d = weldPoint(table, {x, y + s});
    plan.triangles.push_back({a, b, c});
    plan.triangles.push_back({a, c, d});
    plan.kinds.push_back(0);
    plan.kinds.push_back(0);
}

} // namespace

GridFrame quietGrid(const Paths64& loops, int64_t c)
{
    GridFrame fr;
    fr.c = c;
    std::vector<int64_t> xs, ys;
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (const Path64& path : loops)
        for (const Point64& p : path) {
            xs.push_back(floorMod(p.X, c));
            ys.push_back(floorMod(p.Y, c));
            x0 = std::min<int64_t>(x0, p.X);
            y0 = std::min<int64_t>(y0, p.Y);
            x1 = std::max<int64_t>(x1, p.X);
            y1 = std::max<int64_t>(y1, p.Y);
        }
    if (xs.empty())
        return fr;
    const int64_t px = quietPhase(std::move(xs), c), py = quietPhase(std::move(ys), c);
    fr.gx = px + c * floorDiv(x0 - px, c);
    fr.gy = py + c * floorDiv(y0 - py, c);
    fr.nx = int32_t((x1 - fr.gx) / c + 1);
    fr.ny = int32_t((y1 - fr.gy) / c + 1);
    return fr;
}

PlanarTriangulation planGridInside(const Paths64& loops, const GridFrame& fr)
{
    PlanarTriangulation plan;
    if (fr.nx <= 0 || fr.ny <= 0)
        return plan;
    const int64_t c = fr.c;
    const std::vector<Cover> cover = gridCover(loops, fr, 0);
    WeldTable table;
    std::vector<int32_t> cutsBefore(size_t(fr.nx) + 1);
    for (int32_t j = 0; j < fr.ny; ++j) {
        const int64_t y = fr.gy + j * c;
        const Cover* row = cover.data() + size_t(j) * size_t(fr.nx);
        cutsBefore[0] = 0;
        for (int32_t k = 0; k < fr.nx; ++k)
            cutsBefore[size_t(k) + 1] = cutsBefore[size_t(k)] + (row[k] == Cover::Cut);
        auto emitInside = [&](int64_t ka, int64_t kb) {
            for (int64_t k = ka; k <= kb; ++k)
                if (row[k] == Cover::Inside)
                    emitSquare(fr.gx + k * c, y, c, table, plan);
        };
        if (cutsBefore[size_t(fr.nx)] == 0) {
            emitInside(0, fr.nx - 1);
            continue;
        }
        // The row is halved down to single cells so that each clip stays
        // small; runs without an edge on them need no clip at all.
        std::function<void(const Paths64&, int64_t, int64_t)> cut = [&](const Paths64& part, int64_t ka, int64_t kb) {
            if (cutsBefore[size_t(kb) + 1] == cutsBefore[size_t(ka)]) {
                emitInside(ka, kb);
                return;
            }
            if (part.empty())
                return;
            if (ka < kb) {
                const int64_t km = (ka + kb + 1) / 2;
                const int64_t xa = fr.gx + ka * c, xm = fr.gx + km * c, xb = fr.gx + (kb + 1) * c;
                cut(rectClip(part, xa, y, xm, y + c), ka, km - 1);
                cut(rectClip(part, xm, y, xb, y + c), km, kb);
                return;
            }
            triangulateCell(part, fr.gx + ka * c, y, c, table, plan.triangles, plan.kinds, 0);
        };
        cut(rectClip(loops, fr.gx - c, y, fr.gx + (int64_t(fr.nx) + 1) * c, y + c), 0, fr.nx - 1);
    }
    plan.points = std::move(table.points);
    return plan;
}

PlanarTriangulation planFilledBand(const Paths64& outline, double width, double cell)
{
    if (outline.empty() || !(width > 0))
        return {};
    const std::vector<double> offsets = railBandOffsets(width);
    std::vector<Paths64> rings = railBandRings(outline, offsets);

    // The band leaves open the inside of its last ring when that ring lies at
    // the full width; otherwise the band has filled the outline itself.
    std::future<PlanarTriangulation> inside;
    if (rings.size() == offsets.size() && !rings.back().empty()) {
        const GridFrame fr = quietGrid(rings.back(), std::llrint(cell * 1000.0));
        // A crossing within 3 um of a grid corner goes onto the corner, so that
        // no loop runs a few micrometres along a grid line.
        rings.back() = densifyAtGridLines(rings.back(), fr.gx, fr.gy, fr.c, fr.c, nullptr);
        inside = std::async(std::launch::async, [&rings, fr] { return planGridInside(rings.back(), fr); });
    }
    PlanarTriangulation plan = planRailBand(rings, offsets);
    if (!inside.valid())
        return plan;

    const PlanarTriangulation fill = inside.get();
    std::unordered_map<WeldBucket, uint32_t, WeldBucketHash> index;
    index.reserve(plan.points.size() + fill.points.size());
    for (size_t i = 0; i < plan.points.size(); ++i)
        index.try_emplace({plan.points[i].X, plan.points[i].Y}, uint32_t(i));
    std::vector<uint32_t> to(fill.points.size());
    for (size_t i = 0; i < fill.points.size(); ++i) {
        const Point64& p = fill.points[i];
        auto [it, added] = index.try_emplace({p.X, p.Y}, uint32_t(plan.points.size()));
        if (added)
            plan.points.push_back(p);
        to[i] = it->second;
    }
    plan.triangles.reserve(plan.triangles.size() + fill.triangles.size());
    for (const Triangle& t : fill.triangles)
        plan.triangles.push_back({to[t[0]], to[t[1]], to[t[2]]});
    plan.kinds.assign(plan.triangles.size(), 0);
    return plan;
}

Mesh meshFilledBand(const Paths64& outline, double width, double cell, const HeightFn& bottom,
                    const HeightFn& top, double minGap)
{
    PlanarTriangulation plan = planFilledBand(outline, width, cell);
    if (plan.triangles.empty())
        return {};
    // Band and fill share their boundary points, so the repair should find
    // nothing; it stays on for loops the polygon clipper had to cut itself.
    return liftTriangulation(plan.points, std::move(plan.triangles), std::move(plan.kinds), bottom, top, 0.0,
                             minGap, true);
}

} // namespace cvl
