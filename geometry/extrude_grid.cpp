// Layer regions cut on a micrometre grid and triangulated cell by cell, then
// lifted into a closed solid. Neighbouring cells share their border points
// exactly, so the welded triangulation has no cracks except where a fine
// cell meets a coarse one (the lift repairs those).
#include "geometry/extrude_plan.h"

#include <algorithm>
#include <cmath>

#include "geometry/box_clip.h"
#include "geometry/polygons.h"
#include "geometry/triangulate.h"

namespace cvl {
namespace {

using namespace ClipperLib;

// Moves v onto the nearest lattice line origin + k*d when within 3 um.
int64_t snapToLattice(int64_t v, int64_t origin, int64_t d)
{
    const int64_t r = floorMod(v - origin, d);
    if (r <= 3)
        return v - r;
    if (d - r <= 3)
        return v + (d - r);
    return v;
}

struct Bounds64 {
    int64_t x0, y0, x1, y1;
};

std::optional<Bounds64> bounds64(const Paths64& paths)
{
    bool any = false;
    Bounds64 b{0, 0, 0, 0};
    for (const Path64& p : paths)
        for (const Point64& q : p) {
            if (!any) {
                b = {q.X, q.Y, q.X, q.Y};
                any = true;
            }
            b.x0 = std::min(b.x0, int64_t(q.X));
            b.y0 = std::min(b.y0, int64_t(q.Y));
            b.x1 = std::max(b.x1, int64_t(q.X));
            b.y1 = std::max(b.y1, int64_t(q.Y));
        }
    if (!any)
        return std::nullopt;
    return b;
}

// Cells k whose column [origin + k*c, origin + (k+1)*c] can overlap [lo, hi].
std::pair<int64_t, int64_t> cellRange(int64_t lo, int64_t hi, int64_t origin, int64_t c, int64_t n)
{
    return {std::max<int64_t>(0, floorDiv(lo - origin, c)), std::min<int64_t>(n - 1, floorDiv(hi - origin, c))};
}

// The union of `paths`, keeping the points along straight runs.
Paths64 uniteKeepingPoints(const Paths64& paths)
{
    Paths64 out;
    Clipper clipper(ioPreserveCollinear);
    clipper.AddPaths(paths, ptSubject, true);
    clipper.Execute(ctUnion, out, pftNonZero, pftNonZero);
    return out;
}

Paths64 cleanRegion(const Paths64& paths)
{
    return uniteKeepingPoints(simplifyPaths(paths, 5.0, true));
}

// Side of the square buckets the regions' points are filed in (um).
constexpr int64_t kBucket = 1000;

struct Owned {
    Point64 p;
    uint32_t region;
};

// A point filed in its bucket; `order` keeps the order of the regions' paths within a bucket.
struct Filed {
    int64_t bx, by;
    uint32_t order;
    Owned owned;
};

// The points bucket by bucket, in (bx, by) order.
std::vector<Filed> filedPoints(const std::vector<LayerRegion>& regions)
{
    std::vector<Filed> buckets;
    for (uint32_t r = 0; r < regions.size(); ++r)
        for (const Path64& path : regions[r].paths)
            for (const Point64& p : path)
                buckets.push_back({floorDiv(p.X, kBucket), floorDiv(p.Y, kBucket), uint32_t(buckets.size()), {p, r}});
    std::sort(buckets.begin(), buckets.end(), [](const Filed& u, const Filed& v) {
        return u.bx != v.bx ? u.bx < v.bx : u.by != v.by ? u.by < v.by : u.order < v.order;
    });
    return buckets;
}

struct Inserted {
    double t;
    Point64 p;
};

// The points of regions other than r within 3 um of the edge a -> b, strictly
// between its ends, by their place t along it.
void pointsOnEdge(const std::vector<Filed>& buckets, uint32_t r, const Point64& a, const Point64& b,
                  std::vector<Inserted>& found)
{
    const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
    const double len2 = dx * dx + dy * dy;
    found.clear();
    // Only the buckets along the edge, column by column.
    const int64_t x0 = std::min(a.X, b.X) - 2, x1 = std::max(a.X, b.X) + 2;
    for (int64_t bx = floorDiv(x0, kBucket); bx <= floorDiv(x1, kBucket); ++bx) {
        int64_t ylo = std::min(a.Y, b.Y), yhi = std::max(a.Y, b.Y);
        if (a.X != b.X) {
            const double cx0 = double(std::max(x0, bx * kBucket)), cx1 = double(std::min(x1, bx * kBucket + kBucket));
            const double ya = double(a.Y) + (cx0 - double(a.X)) * dy / dx;
            const double yb = double(a.Y) + (cx1 - double(a.X)) * dy / dx;
            ylo = std::max(ylo, int64_t(std::floor(std::min(ya, yb))));
            yhi = std::min(yhi, int64_t(std::ceil(std::max(ya, yb))));
        }
        const int64_t byHi = floorDiv(yhi + 2, kBucket);
        auto it = std::lower_bound(buckets.begin(), buckets.end(), std::pair{bx, floorDiv(ylo - 2, kBucket)},
                                   [](const Filed& f, const std::pair<int64_t, int64_t>& k) {
                                       return f.bx != k.first ? f.bx < k.first : f.by < k.second;
                                   });
        for (; it != buckets.end() && it->bx == bx && it->by <= byHi; ++it) {
            const Owned& o = it->owned;
            if (o.region == r || o.p == a || o.p == b)
                continue;
            const double px = double(o.p.X - a.X), py = double(o.p.Y - a.Y);
            const double t = (px * dx + py * dy) / len2;
            const double cross = px * dy - py * dx;
            if (t > 1e-9 && t < 0.999999999 && cross * cross <= 9 * len2)
                found.push_back({t, o.p});
        }
    }
    std::sort(found.begin(), found.end(), [](const Inserted& u, const Inserted& v) { return u.t < v.t; });
}

// Every region's paths with the other regions' points on their edges inserted.
std::vector<Paths64> withNeighbourPoints(const std::vector<LayerRegion>& regions, const std::vector<Filed>& buckets)
{
    std::vector<Inserted> found;
    std::vector<Paths64> joined(regions.size());
    for (uint32_t r = 0; r < regions.size(); ++r)
        for (const Path64& path : regions[r].paths) {
            Path64 dense;
            dense.reserve(path.size());
            for (size_t i = 0, n = path.size(); i < n; ++i) {
                const Point64 a = path[i], b = path[(i + 1) % n];
                dense.push_back(a);
                if (a == b)
                    continue;
                pointsOnEdge(buckets, r, a, b, found);
                for (const Inserted& f : found)
                    if (!(f.p == dense.back()) && !(f.p == b))
                        dense.push_back(f.p);
            }
            joined[r].push_back(std::move(dense));
        }
    return joined;
}

// A point and the regions holding it: a bit per region, up to 32.
struct Owners {
    Point64 p;
    uint32_t bits;
};

bool before(const Point64& u, const Point64& v) { return u.X != v.X ? u.X < v.X : u.Y < v.Y; }

// Every point of the regions once, in `before` order, with its holders.
std::vector<Owners> pointOwners(const std::vector<Paths64>& joined)
{
    std::vector<Owners> owners;
    for (uint32_t r = 0; r < joined.size(); ++r)
        for (const Path64& path : joined[r])
            for (const Point64& p : path)
                owners.push_back({p, 1u << std::min<uint32_t>(r, 31)});
    std::sort(owners.begin(), owners.end(), [&](const Owners& u, const Owners& v) { return before(u.p, v.p); });
    size_t kept = 0;
    for (size_t i = 0; i < owners.size(); ++i) {
        if (kept > 0 && owners[kept - 1].p == owners[i].p)
            owners[kept - 1].bits |= owners[i].bits;
        else
            owners[kept++] = owners[i];
    }
    owners.resize(kept);
    return owners;
}

// One region simplified, keeping the points that several regions have.
Paths64 simplifiedKeepingShared(const Paths64& paths, const std::vector<Owners>& owners)
{
    Paths64 simple;
    simple.reserve(paths.size());
    for (const Path64& path : paths) {
        std::vector<bool> keep(path.size());
        for (size_t i = 0; i < path.size(); ++i) {
            const uint32_t bits = std::lower_bound(owners.begin(), owners.end(), path[i],
                                                   [&](const Owners& o, const Point64& p) { return before(o.p, p); })
                                      ->bits;
            keep[i] = (bits & (bits - 1)) != 0;
        }
        simple.push_back(simplifyPath(path, 5.0, true, keep));
    }
    return uniteKeepingPoints(simple);
}

// Regions that meet along an edge must keep meeting there exactly after the
// cleaning, or the lift finds cracks and overlaps it cannot mend. A point of
// one region lying on an edge of another (within 3 um, the snap distance) is
// inserted into that edge, and points that several regions have are never
// simplified away.
std::vector<Paths64> cleanRegions(const std::vector<LayerRegion>& regions)
{
    std::vector<Paths64> out;
    out.reserve(regions.size());
    if (regions.size() < 2) {
        for (const LayerRegion& r : regions)
            out.push_back(cleanRegion(r.paths));
        return out;
    }
    const std::vector<Paths64> joined = withNeighbourPoints(regions, filedPoints(regions));
    const std::vector<Owners> owners = pointOwners(joined);
    for (const Paths64& paths : joined)
        out.push_back(simplifiedKeepingShared(paths, owners));
    return out;
}


// --- Cells that need no clip ------------------------------------------------
// A square that no region edge touches is either wholly inside the region or
// wholly outside it; the clip of such a square is the square itself (or
// nothing), so it is emitted directly. Only squares with an edge on them go
// through the polygon clipper.

// Cells k with [origin + k*c, origin + (k+1)*c] meeting [lo, hi].
std::pair<int64_t, int64_t> closedCellRange(int64_t lo, int64_t hi, int64_t origin, int64_t c)
{
    int64_t first = floorDiv(lo - origin, c);
    if (floorMod(lo - origin, c) == 0)
        --first;
    return {first, floorDiv(hi - origin, c)};
}

__int128 cross128(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    return __int128(ax) * by - __int128(ay) * bx;
}

// Nonzero winding of closed paths at (x2 / 2, y2 / 2); the point must not lie
// on an edge.
int windingAt2(const Paths64& paths, int64_t x2, int64_t y2)
{
    int wn = 0;
    for (const Path64& path : paths)
        for (size_t i = 0, n = path.size(); i < n; ++i) {
            const Point64& a = path[i];
            const Point64& b = path[(i + 1) % n];
            const int64_t ay = 2 * a.Y, by = 2 * b.Y;
            const __int128 side = cross128(2 * (b.X - a.X), by - ay, x2 - 2 * a.X, y2 - ay);
            if (ay <= y2) {
                if (by > y2 && side > 0)
                    ++wn;
            } else if (by <= y2 && side < 0) {
                --wn;
            }
        }
    return wn;
}

// Cover of the closed square [x, x + s]^2 by paths. An edge may run along the
// square's border or pass through a corner without making it a cut, as long
// as no point of the paths lies on the border other than a corner: then the
// clipped square has exactly its four corners.
Cover squareCover(const Paths64& paths, int64_t x, int64_t y, int64_t s)
{
    const int64_t x1 = x + s, y1 = y + s;
    auto onBorderNotCorner = [&](const Point64& p) {
        if (p.X < x || p.X > x1 || p.Y < y || p.Y > y1)
            return false;
        return !((p.X == x || p.X == x1) && (p.Y == y || p.Y == y1));
    };
    for (const Path64& path : paths)
        for (size_t i = 0, n = path.size(); i < n; ++i) {
            const Point64& p = path[i];
            const Point64& q = path[(i + 1) % n];
            if (std::max(p.X, q.X) < x || std::min(p.X, q.X) > x1 || std::max(p.Y, q.Y) < y ||
                std::min(p.Y, q.Y) > y1)
                continue;
            if (entersOpenRect(p, q, x, y, x1, y1) || onBorderNotCorner(p))
                return Cover::Cut;
        }
    return windingAt2(paths, 2 * x + s, 2 * y + s) != 0 ? Cover::Inside : Cover::Outside;
}

Path64 squarePath(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Adds a-b-c turned counter-clockwise by the sign of its cross product; flat
// triangles and those the weld collapsed are dropped.
void addTurned(double cross, uint32_t a, uint32_t b, uint32_t c, std::vector<Triangle>& triangles,
               std::vector<uint8_t>& kinds, uint8_t kind)
{
    if (cross == 0 || a == b || b == c || a == c)
        return;
    if (cross < 0)
        std::swap(b, c);
    triangles.push_back({a, b, c});
    kinds.push_back(kind);
}

// The polygon clipper gives a square as (x1, y1), (x0, y1), (x0, y0), (x1, y0);
// the square is welded and triangulated in that order so that the result is
// the one a clip would have given.
void emitSquare(int64_t x, int64_t y, int64_t s, WeldTable& table, std::vector<Triangle>& triangles,
                std::vector<uint8_t>& kinds, uint8_t kind)
{
    static const std::vector<std::array<uint32_t, 3>> pattern =
        triangulatePolygon({{{1000, 1000}, {0, 1000}, {0, 0}, {1000, 0}}});
    const Point64 ring[4] = {{x + s, y + s}, {x, y + s}, {x, y}, {x + s, y}};
    uint32_t weld[4];
    for (int i = 0; i < 4; ++i)
        weld[i] = weldPoint(table, ring[i]);
    for (auto [i0, i1, i2] : pattern) {
        const Point64 &p0 = ring[i0], &p1 = ring[i1], &p2 = ring[i2];
        const double cross = double(p1.X - p0.X) * double(p2.Y - p0.Y) - double(p1.Y - p0.Y) * double(p2.X - p0.X);
        addTurned(cross, weld[i0], weld[i1], weld[i2], triangles, kinds, kind);
    }
}

size_t exactSlot(const Point64& p, size_t mask)
{
    uint64_t h = uint64_t(p.X) * 0x9E3779B97F4A7C15ull ^ (uint64_t(p.Y) + 0x632BE59BD9B4E019ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return size_t(h ^ (h >> 32)) & mask;
}

} // namespace

std::vector<Cover> gridCover(const Paths64& paths, const GridFrame& fr, int64_t margin)
{
    const int64_t c = fr.c;
    std::vector<Cover> cover(size_t(fr.nx) * size_t(fr.ny), Cover::Outside);
    struct Crossing {
        int32_t row;
        double x;
        int dir;
    };
    std::vector<Crossing> crossings;
    for (size_t pi = 0; pi < paths.size(); ++pi) {
        const Path64& path = paths[pi];
        for (size_t i = 0, n = path.size(); i < n; ++i) {
            const Point64& a = path[i];
            const Point64& b = path[(i + 1) % n];
            auto [k0, k1] = closedCellRange(std::min(a.X, b.X) - margin, std::max(a.X, b.X) + margin, fr.gx, c);
            auto [j0, j1] = closedCellRange(std::min(a.Y, b.Y) - margin, std::max(a.Y, b.Y) + margin, fr.gy, c);
            k0 = std::max<int64_t>(k0, 0);
            j0 = std::max<int64_t>(j0, 0);
            k1 = std::min<int64_t>(k1, fr.nx - 1);
            j1 = std::min<int64_t>(j1, fr.ny - 1);
            for (int64_t j = j0; j <= j1; ++j)
                for (int64_t k = k0; k <= k1; ++k)
                    cover[size_t(j) * fr.nx + size_t(k)] = Cover::Cut;
            if (a.Y == b.Y)
                continue;
            // Crossings of the rows' centre lines y2 = 2gy + (2j + 1)c, half open
            // at the upper end as in the winding rule.
            const int64_t lo2 = 2 * std::min(a.Y, b.Y), hi2 = 2 * std::max(a.Y, b.Y);
            int64_t r0 = floorDiv(lo2 - 2 * fr.gy - c, 2 * c);
            if (2 * fr.gy + (2 * r0 + 1) * c < lo2)
                ++r0;
            int64_t r1 = floorDiv(hi2 - 2 * fr.gy - c, 2 * c);
            if (2 * fr.gy + (2 * r1 + 1) * c >= hi2)
                --r1;
            r0 = std::max<int64_t>(r0, 0);
            r1 = std::min<int64_t>(r1, fr.ny - 1);
            const int dir = b.Y > a.Y ? 1 : -1;
            for (int64_t j = r0; j <= r1; ++j) {
                const double yc = double(fr.gy) + double(j) * double(c) + 0.5 * double(c);
                const double x = double(a.X) + (yc - double(a.Y)) * double(b.X - a.X) / double(b.Y - a.Y);
                crossings.push_back({int32_t(j), x, dir});
            }
        }
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& u, const Crossing& v) {
        return u.row != v.row ? u.row < v.row : u.x < v.x;
    });
    // A closed path crosses a line as often upwards as downwards, so the
    // winding at a point is minus the sum of the crossings left of it.
    for (size_t s = 0; s < crossings.size();) {
        const int32_t j = crossings[s].row;
        int sum = 0;
        for (int32_t k = 0; k < fr.nx; ++k) {
            const double xc = double(fr.gx) + double(k) * double(c) + 0.5 * double(c);
            for (; s < crossings.size() && crossings[s].row == j && crossings[s].x < xc; ++s)
                sum += crossings[s].dir;
            Cover& cv = cover[size_t(j) * fr.nx + size_t(k)];
            if (cv != Cover::Cut && sum != 0)
                cv = Cover::Inside;
        }
        while (s < crossings.size() && crossings[s].row == j)
            ++s;
    }
    return cover;
}

// The index of p among the points, appended when new; the table stays at
// most half full.
uint32_t weldPoint(WeldTable& table, const Point64& p)
{
    constexpr uint32_t kFree = ~0u;
    if (2 * (table.points.size() + 1) > table.exact.size()) {
        table.exact.assign(std::max<size_t>(64, 4 * table.exact.size()), kFree);
        const size_t mask = table.exact.size() - 1;
        for (uint32_t i = 0; i < table.points.size(); ++i) {
            size_t s = exactSlot(table.points[i], mask);
            while (table.exact[s] != kFree)
                s = (s + 1) & mask;
            table.exact[s] = i;
        }
    }
    const size_t mask = table.exact.size() - 1;
    size_t s = exactSlot(p, mask);
    for (; table.exact[s] != kFree; s = (s + 1) & mask)
        if (table.points[table.exact[s]] == p)
            return table.exact[s];
    table.exact[s] = uint32_t(table.points.size());
    table.points.push_back(p);
    return table.exact[s];
}

int64_t gridPhase(const std::vector<Paths64>& regions, bool vertical, int64_t period)
{
    std::vector<int64_t> coords;
    for (const Paths64& region : regions)
        for (const Path64& path : region)
            for (size_t i = 0; i < path.size(); ++i) {
                const Point64& a = path[i];
                const Point64& b = path[(i + 1) % path.size()];
                if (vertical && a.X == b.X)
                    coords.push_back(a.X);
                else if (!vertical && a.Y == b.Y)
                    coords.push_back(a.Y);
            }
    if (coords.empty())
        return floorMod(137, period);
    std::sort(coords.begin(), coords.end());
    coords.erase(std::unique(coords.begin(), coords.end()), coords.end());
    for (int64_t o = 137; o < 10737; o += 53) {
        const int64_t s = floorMod(o, period);
        bool clear = true;
        for (int64_t q : coords) {
            const int64_t d = floorMod(q - s, period);
            if (d < 10 || period - d < 10) {
                clear = false;
                break;
            }
        }
        if (clear)
            return s;
    }
    return 137;
}

Paths64 densifyAtGridLines(const Paths64& paths, int64_t ax, int64_t ay, int64_t step,
                           int64_t lattice, const EdgeTest& test)
{
    struct Crossing {
        double t;
        Point64 p;
    };
    Paths64 out;
    out.reserve(paths.size());
    std::vector<Crossing> crossings;
    for (const Path64& path : paths) {
        Path64 dense;
        dense.reserve(path.size());
        const size_t n = path.size();
        for (size_t i = 0; i < n; ++i) {
            const Point64 p = path[i];
            const Point64 q = path[(i + 1) % n];
            dense.push_back(p);
            if (test && !test(p, q))
                continue;
            crossings.clear();
            // Measured from the lower end, so that an edge that two regions
            // run in opposite directions gets the same points in both.
            const bool forward = p.X < q.X || (p.X == q.X && p.Y < q.Y);
            const Point64 u = forward ? p : q, w = forward ? q : p;
            auto along = [forward](double t) { return forward ? t : 1 - t; };
            if (p.X != q.X) {
                const int64_t lo = std::min(p.X, q.X), hi = std::max(p.X, q.X);
                for (int64_t v = ax + step * (floorDiv(lo - ax, step) + 1); v < hi; v += step) {
                    const double t = double(v - u.X) / double(w.X - u.X);
                    const int64_t y = snapToLattice(std::llrint(t * double(w.Y - u.Y)) + u.Y, ay, lattice);
                    crossings.push_back({along(t), Point64(v, y)});
                }
            }
            if (p.Y != q.Y) {
                const int64_t lo = std::min(p.Y, q.Y), hi = std::max(p.Y, q.Y);
                for (int64_t v = ay + step * (floorDiv(lo - ay, step) + 1); v < hi; v += step) {
                    const double t = double(v - u.Y) / double(w.Y - u.Y);
                    const int64_t x = snapToLattice(std::llrint(t * double(w.X - u.X)) + u.X, ax, lattice);
                    crossings.push_back({along(t), Point64(x, v)});
                }
            }
            std::stable_sort(crossings.begin(), crossings.end(),
                             [](const Crossing& a, const Crossing& b) { return a.t < b.t; });
            for (const Crossing& c : crossings)
                if (!(c.p == dense.back()) && !(c.p == q))
                    dense.push_back(c.p);
        }
        out.push_back(std::move(dense));
    }
    return out;
}

namespace {

// Rings triangulated together, the region bounded by their parity.
void triangulateRings(const Paths64& rings, WeldTable& table, std::vector<Triangle>& triangles,
                      std::vector<uint8_t>& kinds, uint8_t kind)
{
    std::vector<uint32_t> weld;
    std::vector<std::vector<Point2>> flatRings;
    std::vector<Point2> flat;
    for (const Path64& ring : rings) {
        flatRings.emplace_back();
        for (const Point64& p : ring) {
            weld.push_back(weldPoint(table, p));
            const Point2 q{double(p.X), double(p.Y)};
            flatRings.back().push_back(q);
            flat.push_back(q);
        }
    }
    for (auto [i0, i1, i2] : triangulatePolygon(flatRings)) {
        const Point2 &p0 = flat[i0], &p1 = flat[i1], &p2 = flat[i2];
        const double cross = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
        addTurned(cross, weld[i0], weld[i1], weld[i2], triangles, kinds, kind);
    }
}

// Whether the counter-clockwise pieces of different paths lie apart, as the
// outer rings of a region do, judged by their bounds. Snapping the paths to
// the grid moves points by a few micrometres and may make two of them
// overlap: only the polygon clipper's union mends that.
bool outersApart(const Paths64& pieces, const std::vector<size_t>& from)
{
    // The pieces come path after path: all from one path, nothing to compare.
    if (from.empty() || from.front() == from.back())
        return true;
    std::vector<std::pair<Bounds64, size_t>> outers;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pathArea(pieces[i]) > 0)
            outers.push_back({*bounds64({pieces[i]}), from[i]});
    for (size_t i = 0; i < outers.size(); ++i)
        for (size_t j = i + 1; j < outers.size(); ++j) {
            const Bounds64 &a = outers[i].first, &b = outers[j].first;
            if (outers[i].second != outers[j].second && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
                return false;
        }
    return true;
}

} // namespace

void triangulatePolyTree(const PolyNode& node, WeldTable& table, std::vector<Triangle>& triangles,
                         std::vector<uint8_t>& kinds, uint8_t kind)
{
    for (const PolyNode* outer : node.Childs) {
        Paths64 rings{outer->Contour};
        for (const PolyNode* hole : outer->Childs)
            rings.push_back(hole->Contour);
        if (outer->Contour.size() >= 3) {
            triangulateRings(rings, table, triangles, kinds, kind);
        } else {
            for (const Path64& ring : rings)
                for (const Point64& p : ring)
                    weldPoint(table, p);
        }
        for (const PolyNode* hole : outer->Childs)
            triangulatePolyTree(*hole, table, triangles, kinds, kind);
    }
}

void triangulateCell(const Paths64& paths, int64_t x, int64_t y, int64_t size, WeldTable& table,
                     std::vector<Triangle>& triangles, std::vector<uint8_t>& kinds, uint8_t kind)
{
    if (paths.empty())
        return;
    Paths64 pieces;
    std::vector<size_t> from;   // the path each piece comes from
    bool clipped = true;
    for (size_t k = 0; k < paths.size() && clipped; ++k) {
        clipped = clipAtOwnPoints(paths[k], x, y, x + size, y + size, pieces);
        from.resize(pieces.size(), k);
    }
    if (clipped && outersApart(pieces, from)) {
        // Pieces that all turn counter-clockwise are outer rings apart from
        // one another, without holes: each is triangulated on its own.
        // Pieces of holes lie within those of their outer rings, so all
        // together bound the region by their parity.
        bool outers = true;
        for (const Path64& piece : pieces)
            outers = outers && pathArea(piece) >= 0;
        if (outers) {
            for (const Path64& piece : pieces)
                if (pathArea(piece) > 0)
                    triangulateRings({piece}, table, triangles, kinds, kind);
        } else {
            triangulateRings(pieces, table, triangles, kinds, kind);
        }
        return;
    }
    const Path64 square{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    Clipper clipper(ioPreserveCollinear);
    clipper.AddPaths(paths, ptSubject, true);
    clipper.AddPath(square, ptClip, true);
    PolyTree tree;
    clipper.Execute(ctIntersection, tree, pftNonZero, pftNonZero);
    triangulatePolyTree(tree, table, triangles, kinds, kind);
}

namespace {

// The grid the layers are cut on: cells of c um, fine cells of f um (f = c
// without a fine mask), and which cells are cut into fine ones.
struct LayerGrid {
    GridFrame frame;
    int64_t f = 0, maxX = 0, maxY = 0;
    std::vector<uint8_t> mask;   // per cell, nonzero: fine cells; empty without a fine mask

    bool marked(int64_t k, int64_t j) const { return !mask.empty() && mask[size_t(j) * frame.nx + k] != 0; }
};

// The bounds of every layer's paths; nothing when they have no point.
std::optional<Box2> layersBounds(const std::vector<LayerRegion>& regions)
{
    Box2 box;
    bool anyPath = false;
    for (const LayerRegion& r : regions) {
        anyPath = anyPath || !r.paths.empty();
        const Box2 b = pathsBounds(r.paths);
        box.x0 = std::min(box.x0, b.x0);
        box.y0 = std::min(box.y0, b.y0);
        box.x1 = std::max(box.x1, b.x1);
        box.y1 = std::max(box.y1, b.y1);
    }
    // Paths without a single point have no bounds and nothing to cut.
    if (!anyPath || box.x0 > box.x1)
        return std::nullopt;
    return box;
}

// The grid phased to the cleaned regions, whose points are moved onto the
// fine lattice where they lie within 3 um of it.
LayerGrid layerGrid(const Box2& box, std::vector<Paths64>& cleaned, double cell, bool fine, int fineDiv)
{
    LayerGrid g;
    const int64_t c = std::llrint(cell * 1000.0);
    const int64_t f = fine ? c / fineDiv : c;
    g.f = f;
    g.maxX = std::llrint(1000.0 * box.x1);
    g.maxY = std::llrint(1000.0 * box.y1);

    const int64_t px = gridPhase(cleaned, true, f);
    const int64_t py = gridPhase(cleaned, false, f);
    const int64_t gx = px + c * floorDiv(std::llrint(1000.0 * box.x0) - px, c);
    const int64_t gy = py + c * floorDiv(std::llrint(1000.0 * box.y0) - py, c);

    for (Paths64& region : cleaned)
        for (Path64& path : region)
            for (Point64& p : path) {
                p.X = snapToLattice(p.X, gx, f);
                p.Y = snapToLattice(p.Y, gy, f);
            }

    const int32_t nx = int32_t((g.maxX - gx) / c + 2);
    const int32_t ny = int32_t((g.maxY - gy) / c + 2);
    g.frame = GridFrame{gx, gy, c, nx, ny};
    return g;
}

// Cells the fine mask touches are cut into fine cells. A cell far from
// every mask edge is decided by its centre, one that an edge crosses well
// inside is marked; only cells with an edge along or near the border are
// clipped.
std::vector<uint8_t> fineCellMask(const Paths64& fineMask, const LayerGrid& g)
{
    const int64_t gx = g.frame.gx, gy = g.frame.gy, c = g.frame.c, maxX = g.maxX;
    const int32_t nx = g.frame.nx, ny = g.frame.ny;
    constexpr int64_t kNear = 2;  // um; covers the rounding of the strip clip
    std::vector<uint8_t> mask(size_t(nx) * size_t(ny), 0);
    // The mask is a region: a cell inside one of its holes is not touched.
    const std::vector<Cover> cover = gridCover(fineMask, g.frame, kNear);
    std::vector<std::vector<std::pair<Point64, Point64>>> rowEdges(static_cast<size_t>(ny));
    for (const Path64& path : fineMask)
        for (size_t i = 0, n = path.size(); i < n; ++i) {
            const Point64& a = path[i];
            const Point64& b = path[(i + 1) % n];
            auto [j0, j1] = closedCellRange(std::min(a.Y, b.Y) - kNear, std::max(a.Y, b.Y) + kNear, gy, c);
            for (int64_t j = std::max<int64_t>(j0, 0); j <= std::min<int64_t>(j1, ny - 1); ++j)
                rowEdges[size_t(j)].push_back({a, b});
        }
    for (int32_t j = 0; j < ny; ++j) {
        const int64_t y = gy + j * c;
        std::optional<Paths64> strip;
        for (int32_t k = 0; k < nx; ++k) {
            const size_t at = size_t(j) * nx + k;
            if (cover[at] != Cover::Cut) {
                mask[at] = cover[at] == Cover::Inside;
                continue;
            }
            const int64_t x = gx + k * c;
            bool crossed = false;
            for (const auto& [a, b] : rowEdges[size_t(j)])
                if (entersOpenRect(a, b, x + kNear, y + kNear, x + c - kNear, y + c - kNear)) {
                    crossed = true;
                    break;
                }
            if (!crossed) {
                if (!strip)
                    strip = intersectPaths(fineMask, {squarePath(gx - c, y, maxX + 2 * c, y + c)});
                crossed = !intersectPaths(*strip, {squarePath(x, y, x + c, y + c)}).empty();
            }
            mask[at] = crossed;
        }
    }
    return mask;
}

// The strips of the rows with cut cells, cut from the region by halving
// the rows: each clip then handles only its part of the region, not the
// whole of it once per row.
std::vector<Paths64> rowStrips(const Paths64& dense, const std::vector<Cover>& cover, const LayerGrid& g,
                               int32_t rows)
{
    const int64_t gx = g.frame.gx, gy = g.frame.gy, c = g.frame.c, maxX = g.maxX;
    const int32_t nx = g.frame.nx;
    std::vector<int32_t> cutRowsBefore(size_t(rows) + 1, 0);
    for (int32_t j = 0; j < rows; ++j) {
        const Cover* row = cover.data() + size_t(j) * nx;
        cutRowsBefore[size_t(j) + 1] = cutRowsBefore[size_t(j)] + (std::find(row, row + nx, Cover::Cut) != row + nx);
    }
    std::vector<Paths64> strips(static_cast<size_t>(rows));
    std::function<void(const Paths64&, int32_t, int32_t, bool)> cutRows = [&](const Paths64& part, int32_t j0,
                                                                             int32_t j1, bool within) {
        if (part.empty() || cutRowsBefore[size_t(j1) + 1] == cutRowsBefore[size_t(j0)])
            return;
        if (j0 == j1 && within) {
            strips[size_t(j0)] = part;
            return;
        }
        const int32_t jm = j0 == j1 ? j1 + 1 : (j0 + j1 + 1) / 2;
        cutRows(clipToBox(part, gx - c, gy + j0 * c, maxX + c, gy + jm * c), j0, jm - 1, true);
        if (jm <= j1)
            cutRows(clipToBox(part, gx - c, gy + jm * c, maxX + c, gy + (j1 + 1) * c), jm, j1, true);
    };
    if (rows > 0)
        cutRows(dense, 0, rows - 1, false);
    return strips;
}

// One region's cells, triangulated into the plan through one weld table.
struct RegionCells {
    const LayerGrid& g;
    WeldTable& table;
    PlanarTriangulation& plan;
    uint8_t kind;

    void square(int64_t x, int64_t y, int64_t s) { emitSquare(x, y, s, table, plan.triangles, plan.kinds, kind); }
    void clipped(const Paths64& part, int64_t x, int64_t y, int64_t s)
    {
        triangulateCell(part, x, y, s, table, plan.triangles, plan.kinds, kind);
    }
    // A cell wholly inside: one square, or its fine squares.
    void inside(int64_t k, int64_t j)
    {
        const int64_t c = g.frame.c, f = g.f;
        const int64_t x = g.frame.gx + k * c, y = g.frame.gy + j * c;
        if (!g.marked(k, j)) {
            square(x, y, c);
            return;
        }
        for (int64_t fy = y; fy < y + c; fy += f)
            for (int64_t fx = x; fx < x + c; fx += f)
                square(fx, fy, f);
    }
};

// One row with cut cells. Halving the strip down to single cells keeps each
// clip small; the cuts run along grid lines, through points already there.
// Runs of cells without an edge on them need no clip at all: an inside cell
// lies wholly within one path of any clip around it, so such a run's clip is
// never empty when it has a cell to give.
struct RowCut {
    RegionCells& cells;
    const Cover* row;
    int32_t j;
    const std::vector<int32_t>& cutsBefore;   // cut cells left of each cell

    bool uncut(int64_t ka, int64_t kb) const { return cutsBefore[size_t(kb) + 1] == cutsBefore[size_t(ka)]; }
    void emitRun(int64_t ka, int64_t kb)
    {
        for (int64_t k = ka; k <= kb; ++k)
            if (row[k] == Cover::Inside)
                cells.inside(k, j);
    }
    void cut(const Paths64& part, int64_t ka, int64_t kb)
    {
        if (part.empty())
            return;
        if (uncut(ka, kb)) {
            emitRun(ka, kb);
            return;
        }
        const int64_t gx = cells.g.frame.gx, c = cells.g.frame.c;
        const int64_t y = cells.g.frame.gy + j * c;
        if (ka < kb) {
            const int64_t km = (ka + kb + 1) / 2;
            const int64_t xa = gx + ka * c, xm = gx + km * c, xb = gx + (kb + 1) * c;
            if (uncut(ka, km - 1))
                emitRun(ka, km - 1);
            else
                cut(clipToBox(part, xa, y, xm, y + c), ka, km - 1);
            if (uncut(km, kb))
                emitRun(km, kb);
            else
                cut(clipToBox(part, xm, y, xb, y + c), km, kb);
            return;
        }
        const int64_t x = gx + ka * c;
        if (!cells.g.marked(ka, j)) {
            cells.clipped(part, x, y, c);
            return;
        }
        fineCells(part, x, y);
    }
    // The fine cells of the cell at (x, y) that the part reaches.
    void fineCells(const Paths64& part, int64_t x, int64_t y)
    {
        const int64_t c = cells.g.frame.c, f = cells.g.f;
        const auto pb = bounds64(part);
        if (!pb)
            return;
        for (int64_t fy = y; fy < y + c; fy += f) {
            if (fy + f <= pb->y0 || fy >= pb->y1)
                continue;
            for (int64_t fx = x; fx < x + c; fx += f) {
                if (fx + f <= pb->x0 || fx >= pb->x1)
                    continue;
                switch (squareCover(part, fx, fy, f)) {
                case Cover::Outside:
                    break;
                case Cover::Inside:
                    cells.square(fx, fy, f);
                    break;
                case Cover::Cut:
                    cells.clipped(part, fx, fy, f);
                    break;
                }
            }
        }
    }
};

// One region's cells row by row: rows without a cut cell need no clip.
void planRegion(const Paths64& region, RegionCells& cells, const EdgeTest& fineEdge)
{
    const LayerGrid& g = cells.g;
    const int64_t gx = g.frame.gx, gy = g.frame.gy, c = g.frame.c, f = g.f, maxX = g.maxX;
    const int32_t nx = g.frame.nx, ny = g.frame.ny;
    Paths64 dense = densifyAtGridLines(region, gx, gy, c, f, nullptr);
    if (f < c)
        dense = densifyAtGridLines(dense, gx, gy, f, f, fineEdge);
    std::vector<Cover> cover = gridCover(dense, g.frame, 0);
    // Fine cells that do not tile the cell end in a partial one: clip those.
    if (f < c && c % f != 0)
        for (size_t at = 0; at < cover.size(); ++at)
            if (cover[at] == Cover::Inside && g.mask[at])
                cover[at] = Cover::Cut;
    int32_t rows = 0;
    while (rows < ny && gy + rows * c < g.maxY)
        ++rows;
    const std::vector<Paths64> strips = rowStrips(dense, cover, g, rows);
    std::vector<int32_t> cutsBefore(size_t(nx) + 1);
    for (int32_t j = 0; j < rows; ++j) {
        const Cover* row = cover.data() + size_t(j) * nx;
        cutsBefore[0] = 0;
        for (int32_t k = 0; k < nx; ++k)
            cutsBefore[size_t(k) + 1] = cutsBefore[size_t(k)] + (row[k] == Cover::Cut);
        const int64_t kLast = std::min<int64_t>(nx - 1, floorDiv(maxX - 1 - gx, c));
        RowCut rowCut{cells, row, j, cutsBefore};
        if (cutsBefore[size_t(nx)] == 0) {
            rowCut.emitRun(0, kLast);
            continue;
        }
        const Paths64& strip = strips[size_t(j)];
        const auto sb = bounds64(strip);
        if (!sb)
            continue;
        auto [k0, k1] = cellRange(sb->x0, sb->x1, gx, c, nx);
        k1 = std::min<int64_t>(k1, kLast);  // cells start left of maxX
        if (k0 <= k1)
            rowCut.cut(strip, k0, k1);
    }
}

} // namespace

PlanarTriangulation planLayers(const std::vector<LayerRegion>& regions, double cell,
                               const std::optional<Paths64>& fineMask, int fineDiv)
{
    PlanarTriangulation plan;
    const std::optional<Box2> box = layersBounds(regions);
    if (!box)
        return plan;
    std::vector<Paths64> cleaned = cleanRegions(regions);
    LayerGrid g = layerGrid(*box, cleaned, cell, fineMask.has_value() && fineDiv > 1, fineDiv);
    const int64_t gx = g.frame.gx, gy = g.frame.gy, c = g.frame.c;
    const int32_t nx = g.frame.nx, ny = g.frame.ny;
    if (g.f < c)
        g.mask = fineCellMask(*fineMask, g);
    EdgeTest fineEdge;
    if (g.f < c)
        fineEdge = [&](const Point64& p, const Point64& q) {
            const int64_t mx = (p.X + q.X) / 2, my = (p.Y + q.Y) / 2;
            const int64_t ci = floorDiv(mx - gx, c), cj = floorDiv(my - gy, c);
            return ci >= 0 && ci < nx && cj >= 0 && cj < ny && g.marked(ci, cj);
        };
    WeldTable table;
    for (size_t r = 0; r < regions.size(); ++r) {
        RegionCells cells{g, table, plan, regions[r].kind};
        planRegion(cleaned[r], cells, fineEdge);
    }
    plan.points = std::move(table.points);
    return plan;
}

Mesh extrudeLayers(const std::vector<LayerRegion>& regions, const HeightFn& bottom,
                   const HeightFn& top, double skin, double cell, double minGap,
                   const std::optional<Paths64>& fineMask, int fineDiv)
{
    PlanarTriangulation plan = planLayers(regions, cell, fineMask, fineDiv);
    if (plan.points.empty())
        return {};
    return liftTriangulation(plan.points, std::move(plan.triangles), std::move(plan.kinds), bottom,
                             top, skin, minGap, true);
}

Mesh extrudeRegion(const Paths64& paths, const HeightFn& bottom, const HeightFn& top,
                   double cell, double minGap, const std::optional<Paths64>& fineMask,
                   int fineDiv)
{
    return extrudeLayers({LayerRegion{paths, 0}}, bottom, top, 0.0, cell, minGap, fineMask, fineDiv);
}

} // namespace cvl
