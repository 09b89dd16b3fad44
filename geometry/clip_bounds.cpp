/*
 * Computes the bounds of paths clipped to a rectangle without clipping them whole, when the
 * rectangle spans the paths' full height. clipBoundsIndex copies the paths and records, for each
 * one, its bounding box, its X values sorted, and a table of Y minima and maxima over runs of
 * points in that X order. clippedBounds then takes from each crossing path the points on the
 * rectangle's two sides, by clipping a shortened copy, and the Y range of its points strictly
 * between the sides, by one table lookup. Any other rectangle goes to rectClip of all paths.
 */
#include "geometry/clip_bounds.h"

#include <algorithm>
#include <numeric>

#include "geometry/polygons.h"

namespace cvl {
namespace {

struct Extent {
    // Starts inverted so that the first add sets all four sides.
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;

    void add(int64_t x, int64_t y)
    {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
};

// The path with every run of corners strictly on one side of x0, strictly
// between x0 and x1, or strictly past x1 shortened to the run's two ends.
Path64 shortenedRuns(const Path64& path, int64_t x0, int64_t x1)
{
    // Zones 1 and 3 are the side lines themselves; zones 0, 2 and 4 are the open strips.
    auto zone = [&](const Point64& p) {
        return p.X < x0 ? 0 : p.X == x0 ? 1 : p.X < x1 ? 2 : p.X == x1 ? 3 : 4;
    };
    const size_t n = path.size();
    Path64 out;
    for (size_t i = 0; i < n; ++i) {
        const int z = zone(path[i]);
        const bool onSide = z == 1 || z == 3;
        // A point is dropped only when it and both neighbours share an open strip; the chord that
        // replaces the run stays inside that strip. With x0=5 and x1=20, X values 1,2,3,12 keep 1,
        // 3 and 12 and drop 2.
        if (onSide || zone(path[(i + n - 1) % n]) != z || zone(path[(i + 1) % n]) != z)
            out.push_back(path[i]);
    }
    return out;
}

} // namespace

ClipBoundsIndex clipBoundsIndex(const Paths64& paths)
{
    ClipBoundsIndex out;
    out.paths = paths;
    out.index.resize(paths.size());
    Extent all;
    for (size_t p = 0; p < paths.size(); ++p) {
        const Path64& path = paths[p];
        ClipBoundsIndex::PathIndex& ix = out.index[p];
        // An empty path keeps a default PathIndex and adds nothing to the overall extent.
        if (path.empty())
            continue;
        Extent e;
        for (const Point64& q : path)
            e.add(q.X, q.Y);
        ix.x0 = e.x0;
        ix.y0 = e.y0;
        ix.x1 = e.x1;
        ix.y1 = e.y1;
        all.add(e.x0, e.y0);
        all.add(e.x1, e.y1);
        std::vector<uint32_t> order(path.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return path[a].X < path[b].X; });
        ix.x.reserve(path.size());
        std::vector<std::pair<int64_t, int64_t>> level;
        level.reserve(path.size());
        for (uint32_t i : order) {
            ix.x.push_back(path[i].X);
            level.push_back({path[i].Y, path[i].Y});
        }
        ix.runs.push_back(std::move(level));
        // runs[k][i] holds the min and max Y of the 2^k points from i in X order, built from two
        // windows of level k-1. A path of 5 points gets levels of 5, 4 and 2 entries.
        for (size_t w = 1; 2 * w <= path.size(); w *= 2) {
            const auto& prev = ix.runs.back();
            std::vector<std::pair<int64_t, int64_t>> next(path.size() - 2 * w + 1);
            for (size_t i = 0; i < next.size(); ++i)
                next[i] = {std::min(prev[i].first, prev[i + w].first), std::max(prev[i].second, prev[i + w].second)};
            ix.runs.push_back(std::move(next));
        }
    }
    // Only the Y span of all paths is kept; clippedBounds takes its fast path only when the
    // rectangle covers it.
    out.y0 = all.y0;
    out.y1 = all.y1;
    return out;
}

bool clippedBounds(const ClipBoundsIndex& index, const Box2& rect, Box2& bounds)
{
    const int64_t x0 = toUnits(rect.x0), y0 = toUnits(rect.y0), x1 = toUnits(rect.x1), y1 = toUnits(rect.y1);
    auto plain = [&] {
        const Paths64 clip = rectClip(index.paths, x0, y0, x1, y1);
        if (clip.empty())
            return false;
        bounds = pathsBounds(clip);
        return true;
    };
    if (x0 >= x1 || y0 >= y1)
        return false;
    // A rectangle that cuts into the paths' height could clip at y0 or y1, which the shortcut does
    // not handle, so the whole set goes to rectClip.
    if (y0 > index.y0 || y1 < index.y1)
        return plain();
    Extent e;
    bool found = false;
    for (size_t p = 0; p < index.paths.size(); ++p) {
        const Path64& path = index.paths[p];
        const ClipBoundsIndex::PathIndex& ix = index.index[p];
        // As rectClip: too short, wholly inside, or wholly outside.
        if (path.size() < 3)
            continue;
        // The rectangle already covers the path's Y span, so fitting in X means the path lies
        // wholly inside and its box is its clip.
        if (ix.x0 >= x0 && ix.x1 <= x1) {
            e.add(ix.x0, ix.y0);
            e.add(ix.x1, ix.y1);
            found = true;
            continue;
        }
        if (ix.x1 <= x0 || ix.x0 >= x1 || ix.y1 <= y0 || ix.y0 >= y1)
            continue;
        // The points on the two sides, then the corners between them.
        const Paths64 sides = rectClip(Paths64{shortenedRuns(path, x0, x1)}, x0, y0, x1, y1);
        // The box overlaps, yet the shortened path clips to nothing; then every path is clipped
        // plainly instead.
        if (sides.empty())
            return plain();
        for (const Path64& q : sides)
            for (const Point64& pt : q)
                if (pt.X == x0 || pt.X == x1)
                    e.add(pt.X, pt.Y);
        // [lo, hi) holds the points with x0 < X < x1. Points on the lines themselves came from the
        // side clip above.
        const size_t lo = size_t(std::upper_bound(ix.x.begin(), ix.x.end(), x0) - ix.x.begin());
        const size_t hi = size_t(std::lower_bound(ix.x.begin(), ix.x.end(), x1) - ix.x.begin());
        if (lo < hi) {
            size_t level = 0;
            // level is the largest with 2^level <= hi - lo, and two windows of that width, one at
            // lo and one ending at hi, overlap to cover the range. With hi - lo = 5, level is 2
            // and the windows start at lo and lo + 1.
            while ((size_t(2) << level) <= hi - lo)
                ++level;
            const auto& a = ix.runs[level][lo];
            const auto& b = ix.runs[level][hi - (size_t(1) << level)];
            // Because the X values are sorted, ix.x[lo] and ix.x[hi - 1] are the least and
            // greatest X strictly inside.
            e.add(ix.x[lo], std::min(a.first, b.first));
            e.add(ix.x[hi - 1], std::max(a.second, b.second));
        }
        found = true;
    }
    if (!found)
        return false;
    // e is in path units; toMm converts it back to the rectangle's scale.
    bounds = Box2{toMm(e.x0), toMm(e.y0), toMm(e.x1), toMm(e.y1)};
    return true;
}

} // namespace cvl
