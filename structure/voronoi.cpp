/*
 * Builds a Voronoi pattern in three stages. throwSeeds drops seeds by dart throwing, with a
 * spacing limit checked through a bucket grid. relaxSeeds runs Lloyd passes, moving each seed to
 * the centroid of its cell. voronoiPattern cuts the final cells and turns them into integer paths.
 * Each cell starts as the working rectangle and is clipped by the half-planes of nearby seeds. In
 * symmetric mode seeds are thrown only for y >= 0, and their mirror images join every cell cut.
 * Neighbour lists are sorted before clipping, so the cells do not depend on bucket layout.
 */
#include "structure/voronoi.h"
#include "structure/voronoi_internal.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "geometry/polygons.h"

namespace cvl {

namespace {

constexpr double kSpacing = 0.85;      // minimum seed distance, in cells
constexpr double kReach = 3.5;         // neighbours that may cut a cell, in cells

// Spacing scale along the box: 1 at the nose end, 1 - gradient at the tail.
double spacingScale(const Box2& box, double gradient, double x)
{
    // The divisor is held to at least 1 so a zero-width box does not divide by zero. With gradient
    // 0.4, x at box.x0 gives 0.6, mid-box gives 0.8 and box.x1 gives 1.
    double t = std::clamp((x - box.x0) / std::max(box.x1 - box.x0, 1.0), 0.0, 1.0);
    return 1 - (1 - t) * gradient;
}

double distance(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// Square buckets over the plane; only a look-up aid, so results never
// depend on it.
struct SeedGrid {
    double size = 1;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells;

    static int64_t index(double v, double size) { return int64_t(std::floor(v / size)); }
    static uint64_t key(int64_t cx, int64_t cy)
    {
        // Packs the low 32 bits of each bucket index into one key; casting through int32 keeps
        // negative indices distinct from small positive ones.
        return (uint64_t(uint32_t(int32_t(cx))) << 32) | uint32_t(int32_t(cy));
    }
    void add(Point2 p, uint32_t i) { cells[key(index(p.x, size), index(p.y, size))].push_back(i); }

    // Calls f(i) for every entry in the buckets touching the square of half
    // side r around p (a slightly larger square, never a smaller one).
    template <class F>
    void near(Point2 p, double r, F&& f) const
    {
        // The relative pad widens the square, so rounding at a bucket boundary cannot leave out a
        // bucket that holds a point at distance r.
        double pad = r * 1e-9 + 1e-9;
        int64_t ax = index(p.x - r - pad, size), bx = index(p.x + r + pad, size);
        int64_t ay = index(p.y - r - pad, size), by = index(p.y + r + pad, size);
        for (int64_t cx = ax; cx <= bx; ++cx)
            for (int64_t cy = ay; cy <= by; ++cy) {
                auto it = cells.find(key(cx, cy));
                if (it == cells.end()) continue;
                for (uint32_t i : it->second) f(i);
            }
    }
};

SeedGrid gridOf(const std::vector<Point2>& points, double size)
{
    SeedGrid g;
    g.size = size;
    g.cells.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) g.add(points[i], uint32_t(i));
    return g;
}

// The cut of seed i by its neighbours, taken in list order.
Polygon2 cutCell(size_t i, const std::vector<Point2>& seeds, const std::vector<uint32_t>& order,
                 const Box2& g, double reach)
{
    Polygon2 poly{{g.x0, g.y0}, {g.x1, g.y0}, {g.x1, g.y1}, {g.x0, g.y1}};
    const Point2 pi = seeds[i];
    for (uint32_t j : order) {
        // Once the polygon has fewer than three points, further clips cannot restore it.
        if (poly.size() < 3) break;
        if (j == i) continue;
        const Point2 pj = seeds[j];
        // Repeats the reach test here, so the extra seeds a grid query returns are skipped exactly
        // as in a walk over the whole list.
        if (std::fabs(pj.x - pi.x) > reach || std::fabs(pj.y - pi.y) > reach) continue;
        // A coincident seed would give a zero normal, and the clip would then keep the whole
        // polygon.
        if (pj.x == pi.x && pj.y == pi.y) continue;
        // The bisector through the midpoint, with its normal pointing at pj, keeps the side nearer
        // to pi.
        poly = clipHalfPlane(poly, {(pi.x + pj.x) / 2, (pi.y + pj.y) / 2}, {pj.x - pi.x, pj.y - pi.y});
    }
    return poly;
}

// Cell of seed i with the neighbours found through the grid, cut in the
// same order as a walk over the whole list would cut it.
Polygon2 cellFromGrid(size_t i, const std::vector<Point2>& seeds, const SeedGrid& grid,
                      const Box2& g, double reach, std::vector<uint32_t>& scratch)
{
    scratch.clear();
    grid.near(seeds[i], reach, [&](uint32_t j) { scratch.push_back(j); });
    // Clipping in floating point depends on order, so ascending indices give the same polygon that
    // voronoiCell gets from the full list.
    std::sort(scratch.begin(), scratch.end());
    return cutCell(i, seeds, scratch, g, reach);
}

} // namespace

double uniformDouble(std::mt19937& rng)
{
    uint64_t lo = uint32_t(rng());
    uint64_t hi = uint32_t(rng());
    uint64_t v = lo | (hi << 32);
    // Shifting right by 11 keeps the top 53 bits, and multiplying by 2^-53 maps them into [0, 1)
    // with no rounding up to 1.
    return double(v >> 11) * 0x1.0p-53;
}

Box2 voronoiWorkRect(const Box2& box, double cell)
{
    return {box.x0 - cell, box.y0 - cell, box.x1 + cell, box.y1 + cell};
}

VoronoiSeeds throwSeeds(const Box2& box, const PatternParams& params)
{
    VoronoiSeeds out;
    const double cell = params.cell;
    // Written as negated comparisons so that NaN inputs also return no seeds.
    if (!(cell > 0) || !(box.x1 >= box.x0) || !(box.y1 >= box.y0)) return out;
    const Box2 g = voronoiWorkRect(box, cell);
    const bool sym = params.symmetric;
    // Symmetric mode throws only the upper half, so half as many seeds are aimed for.
    const double f = sym ? 0.5 : 1.0;

    // Example: a 100 x 100 work rectangle with cell 10 and f = 1 gives n = 184, so target = 388
    // and attempts = 7760.
    double n = std::trunc(1.6 * (g.y1 - g.y0) * (g.x1 - g.x0) * f / (0.866 * cell * cell));
    if (!std::isfinite(n) || n > 1e8) return out;   // far beyond any board at a sane cell
    const int64_t count = int64_t(n);
    const int64_t target = 2 * (count + 10);
    const int64_t attempts = 40 * (count + 10);

    // No limit can exceed kSpacing * cell * (largest scale), so buckets of
    // that size hold every seed that can reject a candidate.
    const double largest = std::max(1.0, 1.0 - params.gradient);
    // A negative gradient makes the scale exceed 1 at the tail, so the bucket size must cover the
    // largest scale.
    const double reach = kSpacing * cell * largest;
    SeedGrid grid;
    grid.size = std::max(reach, 1e-3);

    std::mt19937 rng(uint32_t(params.seed));
    const double ylo = sym ? 0.0 : g.y0;
    for (int64_t attempt = 0; int64_t(out.points.size()) < target;) {
        double x = g.x0 + uniformDouble(rng) * (g.x1 - g.x0);
        double y = ylo + uniformDouble(rng) * (g.y1 - ylo);
        const double sp = cell * spacingScale(box, params.gradient, x);
        bool axis = false;
        // Candidates closer to the axis than half their spacing are snapped onto it. Without this,
        // a seed could sit nearer than the limit to its own mirror image.
        if (sym && y < 0.5 * kSpacing * sp) {
            y = 0;
            axis = true;
        }
        const Point2 p{x, y};
        bool ok = true;
        const double r = kSpacing * sp;
        if (r > 0) {
            auto test = [&](Point2 q, bool mirror) {
                // The smaller spacing of the two seeds applies, so a pair is judged by the denser
                // end's limit.
                double lim = kSpacing * std::min(cell * spacingScale(box, params.gradient, q.x), sp);
                double qy = mirror ? -q.y : q.y;
                return distance(p.x - q.x, p.y - qy) < lim;
            };
            grid.near(p, r, [&](uint32_t i) {
                if (ok && test(out.points[i], false)) ok = false;
            });
            // Each candidate is also tested against the mirror images of accepted seeds, by
            // querying around (x, -y) and flipping q.
            if (ok && sym)
                grid.near({p.x, -p.y}, r, [&](uint32_t i) {
                    if (ok && test(out.points[i], true)) ok = false;
                });
        }
        if (ok) {
            grid.add(p, uint32_t(out.points.size()));
            out.points.push_back(p);
            out.onAxis.push_back(axis);
        }
        // Caps the loop when the spacing leaves no room to reach the target; the seed count can
        // then fall short of target.
        if (++attempt >= attempts) break;
    }
    return out;
}

VoronoiSeeds relaxSeeds(const VoronoiSeeds& seeds, const Box2& box, const PatternParams& params)
{
    VoronoiSeeds cur = seeds;
    const double cell = params.cell;
    if (!(cell > 0)) return cur;
    const Box2 g = voronoiWorkRect(box, cell);
    const double reach = kReach * cell;
    std::vector<uint32_t> scratch;
    for (int pass = 0; pass < params.relax; ++pass) {
        // Mirror images are rebuilt from the moved seeds on every pass; only the first
        // cur.points.size() entries are moved.
        const std::vector<Point2> all = mirroredSeeds(cur.points, cur.onAxis, params);
        const SeedGrid grid = gridOf(all, cell);
        std::vector<Point2> next(cur.points.size());
        for (size_t i = 0; i < cur.points.size(); ++i) {
            Point2 c = polygonCentroid(cellFromGrid(i, all, grid, g, reach, scratch));
            // Keeps each moved seed inside the working rectangle, where every cell is cut.
            c.x = std::clamp(c.x, g.x0, g.x1);
            c.y = std::clamp(c.y, g.y0, g.y1);
            if (params.symmetric) {
                if (cur.onAxis[i])
                    c.y = 0;
                else
                    c.y = std::max(c.y, 0.25 * cell * spacingScale(box, params.gradient, c.x));
            }
            next[i] = c;
        }
        cur.points = std::move(next);
    }
    return cur;
}

Paths64 voronoiPattern(const Paths64& area, const Box2& box, const PatternParams& params)
{
    const double cell = params.cell;
    if (!(cell > 0)) return {};
    const VoronoiSeeds seeds = relaxSeeds(throwSeeds(box, params), box, params);
    const std::vector<Point2> all = mirroredSeeds(seeds.points, seeds.onAxis, params);
    const Box2 g = voronoiWorkRect(box, cell);
    const SeedGrid grid = gridOf(all, cell);
    std::vector<uint32_t> scratch;
    Paths64 cells;
    cells.reserve(all.size());
    // Mirrored seeds get cells as well, so the pattern covers both sides of the axis.
    for (size_t b = 0; b < all.size(); ++b) {
        Polygon2 poly = cellFromGrid(b, all, grid, g, kReach * cell, scratch);
        // Cells that have collapsed below three points are left out of the result.
        if (poly.size() < 3) continue;
        Path64 path;
        path.reserve(poly.size());
        for (const Point2& q : poly) path.emplace_back(toUnits(q.x), toUnits(q.y));
        cells.push_back(std::move(path));
    }
    return cells;
}

Polygon2 voronoiCell(size_t i, const std::vector<Point2>& seeds, const Box2& g, double reach)
{
    // An empty list or an index out of range gives the uncut rectangle.
    if (seeds.empty() || i >= seeds.size())
        return {{g.x0, g.y0}, {g.x1, g.y0}, {g.x1, g.y1}, {g.x0, g.y1}};
    std::vector<uint32_t> order(seeds.size());
    for (size_t j = 0; j < seeds.size(); ++j) order[j] = uint32_t(j);
    return cutCell(i, seeds, order, g, reach);
}

std::vector<Point2> mirroredSeeds(const std::vector<Point2>& seeds, const std::vector<bool>& onAxis,
                                  const PatternParams& params)
{
    std::vector<Point2> out = seeds;
    if (!params.symmetric) return out;
    for (size_t i = 0; i < seeds.size(); ++i)
        if (!(i < onAxis.size() && onAxis[i])) out.push_back({seeds[i].x, -seeds[i].y});
    return out;
}

Polygon2 clipHalfPlane(const Polygon2& polygon, Point2 m, Point2 n)
{
    Polygon2 out;
    const size_t count = polygon.size();
    out.reserve(count + 1);
    for (size_t k = 0; k < count; ++k) {
        const Point2 a = polygon[k], b = polygon[(k + 1) % count];
        // Signed distances along n: points with value <= 0 are kept, so a vertex on the line
        // stays.
        const double da = (a.x - m.x) * n.x + (a.y - m.y) * n.y;
        const double db = (b.x - m.x) * n.x + (b.y - m.y) * n.y;
        if (da <= 0) out.push_back(a);
        // The edge crosses the line at t = da / (da - db). For example, da = -1 and db = 3 give t
        // = 0.25. The signs differ here, so the divisor is never zero.
        if ((da <= 0) != (db <= 0))
            out.push_back({a.x + (b.x - a.x) * da / (da - db), a.y + (b.y - a.y) * da / (da - db)});
    }
    return out;
}

Point2 polygonCentroid(const Polygon2& polygon)
{
    if (polygon.empty()) return {0, 0};
    double s = 0, sx = 0, sy = 0;
    const size_t count = polygon.size();
    for (size_t k = 0; k < count; ++k) {
        const Point2 a = polygon[k], b = polygon[(k + 1) % count];
        const double cross = a.x * b.y - b.x * a.y;
        s += cross;
        sx += (a.x + b.x) * cross;
        sy += (a.y + b.y) * cross;
    }
    // s is twice the signed area, so the centroid sums divided by 3s equal the usual division by
    // six times the area. A near-zero area falls back to the first vertex.
    if (std::fabs(s) < 1e-12) return polygon[0];
    return {sx / (3 * s), sy / (3 * s)};
}

} // namespace cvl
