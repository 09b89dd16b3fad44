// The layer extrusion as it was before it was made faster, kept unchanged
// so that tests can check that the fast code gives the same mesh bit for bit.
// Everything lives in cvl::reference; only the polygon helpers and the
// polygon triangulation are shared with the program.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>

#include "geometry/extrude.h"
#include "geometry/polygons.h"
#include "geometry/records.h"
#include "geometry/triangulate.h"

namespace cvl::reference {

// Declared here so that no call below reaches the program's own versions.
Mesh extrudeLayers(const std::vector<LayerRegion>& regions, const HeightFn& bottom,
                   const HeightFn& top, double skin, double cell, double minGap,
                   const std::optional<Paths64>& fineMask, int fineDiv);
Mesh extrudeRegion(const Paths64& paths, const HeightFn& bottom, const HeightFn& top,
                   double cell, double minGap, const std::optional<Paths64>& fineMask,
                   int fineDiv);
Mesh liftTriangulation(const std::vector<Point64>& points, std::vector<Triangle> triangles,
                       std::vector<uint8_t> kinds, const HeightFn& bottom, const HeightFn& top,
                       double skin, double minGap, bool repair);
void repairCracks(const std::vector<Point64>& points, std::vector<Triangle>& triangles,
                  std::vector<uint8_t>& kinds);


// Division and remainder rounded toward minus infinity, so that cells left of
// a grid's origin number like those right of it.
inline int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

inline int64_t floorMod(int64_t a, int64_t b)
{
    return a - b * floorDiv(a, b);
}

struct WeldBucket {
    int64_t x = 0, y = 0;
    bool operator==(const WeldBucket&) const = default;
};

struct WeldBucketHash {
    size_t operator()(const WeldBucket& b) const
    {
        return std::hash<uint64_t>()(uint64_t(b.x) * 0x9E3779B97F4A7C15ull ^ uint64_t(b.y));
    }
};

struct WeldTable {
    int64_t tolerance = 0;      // micrometres, in x and in y
    int64_t bucketSize = 1;     // micrometres
    std::vector<Point64> points;
    std::unordered_map<WeldBucket, std::vector<uint32_t>, WeldBucketHash> buckets;
};

struct PlanarTriangulation {
    std::vector<Point64> points;
    std::vector<Triangle> triangles;    // counter-clockwise
    std::vector<uint8_t> kinds;         // one per triangle
};

using EdgeTest = std::function<bool(const Point64& p, const Point64& q)>;

// Grid of square cells of size c: lines gx + k*c and gy + j*c, cells k < nx,
// j < ny from (gx, gy).
struct GridFrame {
    int64_t gx = 0, gy = 0, c = 1;
    int32_t nx = 0, ny = 0;
};

enum class Cover : uint8_t { Outside, Inside, Cut };

// Per cell of the frame: Cut where some edge's bounding box, grown by margin,
// meets the closed cell; otherwise Inside or Outside by the nonzero winding at
// the cell's centre, of all paths together. A cell no edge comes near is
// wholly inside or outside, so it needs no clip.
std::vector<Cover> gridCover(const Paths64& paths, const GridFrame& frame, int64_t margin);

// Index of p in the table, stored as a new point when none lies within the
// tolerance.
uint32_t weldPoint(WeldTable& table, const Point64& p);

// Offset of the lines of the given period that keeps every axis-parallel
// edge (vertical: equal x, else equal y) at least 10 um off a line.
int64_t gridPhase(const std::vector<Paths64>& regions, bool vertical, int64_t period);

// Every edge gets a point where it crosses a line ax + k*step or ay + k*step;
// the free coordinate of a new point snaps to the lattice of spacing
// `lattice` when within 3 um. Edges the test rejects stay as they are.
Paths64 densifyAtGridLines(const Paths64& paths, int64_t ax, int64_t ay, int64_t step,
                           int64_t lattice, const EdgeTest& test);

void triangulatePolyTree(const ClipperLib::PolyNode& node, WeldTable& table,
                         std::vector<Triangle>& triangles, std::vector<uint8_t>& kinds, uint8_t kind);
void triangulateCell(const Paths64& paths, int64_t x, int64_t y, int64_t size, WeldTable& table,
                     std::vector<Triangle>& triangles, std::vector<uint8_t>& kinds, uint8_t kind);

// Everything extrudeLayers does before lifting.
PlanarTriangulation planLayers(const std::vector<LayerRegion>& regions, double cell,
                               const std::optional<Paths64>& fineMask, int fineDiv);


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

Paths64 cleanRegion(const Paths64& paths)
{
    const Paths64 simple = simplifyPaths(paths, 5.0, true);
    Paths64 out;
    Clipper clipper(ioPreserveCollinear);
    clipper.AddPaths(simple, ptSubject, true);
    clipper.Execute(ctUnion, out, pftNonZero, pftNonZero);
    return out;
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
    constexpr int64_t kBucket = 1000;
    struct Owned {
        Point64 p;
        uint32_t region;
    };
    std::unordered_map<WeldBucket, std::vector<Owned>, WeldBucketHash> buckets;
    for (uint32_t r = 0; r < regions.size(); ++r)
        for (const Path64& path : regions[r].paths)
            for (const Point64& p : path)
                buckets[{floorDiv(p.X, kBucket), floorDiv(p.Y, kBucket)}].push_back({p, r});

    struct Inserted {
        double t;
        Point64 p;
    };
    std::vector<Inserted> found;
    std::vector<Paths64> joined(regions.size());
    for (uint32_t r = 0; r < regions.size(); ++r)
        for (const Path64& path : regions[r].paths) {
            Path64 dense;
            dense.reserve(path.size());
            for (size_t i = 0, n = path.size(); i < n; ++i) {
                const Point64 a = path[i], b = path[(i + 1) % n];
                dense.push_back(a);
                const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
                const double len2 = dx * dx + dy * dy;
                if (len2 <= 0)
                    continue;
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
                    for (int64_t by = floorDiv(ylo - 2, kBucket); by <= floorDiv(yhi + 2, kBucket); ++by) {
                        auto it = buckets.find({bx, by});
                        if (it == buckets.end())
                            continue;
                        for (const Owned& o : it->second) {
                            if (o.region == r || o.p == a || o.p == b)
                                continue;
                            const double px = double(o.p.X - a.X), py = double(o.p.Y - a.Y);
                            const double t = (px * dx + py * dy) / len2;
                            const double cross = px * dy - py * dx;
                            if (t > 1e-9 && t < 0.999999999 && cross * cross <= 9 * len2)
                                found.push_back({t, o.p});
                        }
                    }
                }
                std::sort(found.begin(), found.end(), [](const Inserted& u, const Inserted& v) { return u.t < v.t; });
                for (const Inserted& f : found)
                    if (!(f.p == dense.back()) && !(f.p == b))
                        dense.push_back(f.p);
            }
            joined[r].push_back(std::move(dense));
        }

    // Points held by more than one region.
    std::unordered_map<WeldBucket, uint32_t, WeldBucketHash> owners;   // bit per region, up to 32
    for (uint32_t r = 0; r < joined.size(); ++r)
        for (const Path64& path : joined[r])
            for (const Point64& p : path)
                owners[{p.X, p.Y}] |= 1u << std::min<uint32_t>(r, 31);
    for (uint32_t r = 0; r < joined.size(); ++r) {
        Paths64 simple;
        simple.reserve(joined[r].size());
        for (const Path64& path : joined[r]) {
            std::vector<bool> keep(path.size());
            for (size_t i = 0; i < path.size(); ++i) {
                const uint32_t bits = owners[{path[i].X, path[i].Y}];
                keep[i] = (bits & (bits - 1)) != 0;
            }
            simple.push_back(simplifyPath(path, 5.0, true, keep));
        }
        Paths64 united;
        Clipper clipper(ioPreserveCollinear);
        clipper.AddPaths(simple, ptSubject, true);
        clipper.Execute(ctUnion, united, pftNonZero, pftNonZero);
        out.push_back(std::move(united));
    }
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

// The segment p-q meets the open rectangle (x0, x1) x (y0, y1).
bool entersOpenRect(const Point64& p, const Point64& q, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    if (std::max(p.X, q.X) <= x0 || std::min(p.X, q.X) >= x1 || std::max(p.Y, q.Y) <= y0 ||
        std::min(p.Y, q.Y) >= y1)
        return false;
    if (p == q)
        return true;
    const int64_t dx = q.X - p.X, dy = q.Y - p.Y;
    int pos = 0, neg = 0;
    for (const auto& [cx, cy] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
        const __int128 s = cross128(dx, dy, cx - p.X, cy - p.Y);
        pos += s > 0;
        neg += s < 0;
    }
    return pos > 0 && neg > 0;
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

uint32_t weldPoint(WeldTable& table, const Point64& p)
{
    const int64_t bx = floorDiv(p.X, table.bucketSize), by = floorDiv(p.Y, table.bucketSize);
    for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx) {
            auto it = table.buckets.find({bx + dx, by + dy});
            if (it == table.buckets.end())
                continue;
            for (uint32_t i : it->second) {
                const Point64& q = table.points[i];
                if (std::llabs(q.X - p.X) <= table.tolerance && std::llabs(q.Y - p.Y) <= table.tolerance)
                    return i;
            }
        }
    const uint32_t index = uint32_t(table.points.size());
    table.points.push_back(p);
    table.buckets[{bx, by}].push_back(index);
    return index;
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

void triangulatePolyTree(const PolyNode& node, WeldTable& table, std::vector<Triangle>& triangles,
                         std::vector<uint8_t>& kinds, uint8_t kind)
{
    std::vector<std::vector<Point2>> rings;
    std::vector<uint32_t> weld;
    std::vector<Point2> flat;
    for (const PolyNode* outer : node.Childs) {
        rings.clear();
        weld.clear();
        flat.clear();
        auto addRing = [&](const Path64& contour) {
            rings.emplace_back();
            for (const Point64& p : contour) {
                weld.push_back(weldPoint(table, p));
                const Point2 q{double(p.X), double(p.Y)};
                rings.back().push_back(q);
                flat.push_back(q);
            }
        };
        addRing(outer->Contour);
        for (const PolyNode* hole : outer->Childs)
            addRing(hole->Contour);
        if (rings[0].size() >= 3) {
            for (auto [i0, i1, i2] : triangulatePolygon(rings)) {
                const Point2 &p0 = flat[i0], &p1 = flat[i1], &p2 = flat[i2];
                const double cross = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
                addTurned(cross, weld[i0], weld[i1], weld[i2], triangles, kinds, kind);
            }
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
    const Path64 square{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    Clipper clipper(ioPreserveCollinear);
    clipper.AddPaths(paths, ptSubject, true);
    clipper.AddPath(square, ptClip, true);
    PolyTree tree;
    clipper.Execute(ctIntersection, tree, pftNonZero, pftNonZero);
    triangulatePolyTree(tree, table, triangles, kinds, kind);
}

PlanarTriangulation planLayers(const std::vector<LayerRegion>& regions, double cell,
                               const std::optional<Paths64>& fineMask, int fineDiv)
{
    PlanarTriangulation plan;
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
        return plan;

    const int64_t c = std::llrint(cell * 1000.0);
    const bool fine = fineMask.has_value() && fineDiv > 1;
    const int64_t f = fine ? c / fineDiv : c;
    const int64_t maxX = std::llrint(1000.0 * box.x1), maxY = std::llrint(1000.0 * box.y1);

    std::vector<Paths64> cleaned = cleanRegions(regions);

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

    const int32_t nx = int32_t((maxX - gx) / c + 2);
    const int32_t ny = int32_t((maxY - gy) / c + 2);

    const GridFrame frame{gx, gy, c, nx, ny};

    // Cells the fine mask touches are cut into fine cells. A cell far from
    // every mask edge is decided by its centre, one that an edge crosses well
    // inside is marked; only cells with an edge along or near the border are
    // clipped.
    std::vector<uint8_t> mask;
    if (f < c) {
        constexpr int64_t kNear = 2;  // um; covers the rounding of the strip clip
        mask.assign(size_t(nx) * size_t(ny), 0);
        // The mask is a region: a cell inside one of its holes is not touched.
        const std::vector<Cover> cover = gridCover(*fineMask, frame, kNear);
        std::vector<std::vector<std::pair<Point64, Point64>>> rowEdges(static_cast<size_t>(ny));
        for (const Path64& path : *fineMask)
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
                        strip = intersectPaths(*fineMask, {squarePath(gx - c, y, maxX + 2 * c, y + c)});
                    crossed = !intersectPaths(*strip, {squarePath(x, y, x + c, y + c)}).empty();
                }
                mask[at] = crossed;
            }
        }
    }
    auto marked = [&](int64_t k, int64_t j) {
        return !mask.empty() && mask[size_t(j) * nx + k] != 0;
    };
    EdgeTest fineEdge;
    if (f < c)
        fineEdge = [&](const Point64& p, const Point64& q) {
            const int64_t mx = (p.X + q.X) / 2, my = (p.Y + q.Y) / 2;
            const int64_t ci = floorDiv(mx - gx, c), cj = floorDiv(my - gy, c);
            return ci >= 0 && ci < nx && cj >= 0 && cj < ny && marked(ci, cj);
        };

    WeldTable table;
    table.tolerance = 0;
    table.bucketSize = 1;
    for (size_t r = 0; r < regions.size(); ++r) {
        const uint8_t kind = regions[r].kind;
        Paths64 dense = densifyAtGridLines(cleaned[r], gx, gy, c, f, nullptr);
        if (f < c)
            dense = densifyAtGridLines(dense, gx, gy, f, f, fineEdge);
        std::vector<Cover> cover = gridCover(dense, frame, 0);
        // Fine cells that do not tile the cell end in a partial one: clip those.
        if (f < c && c % f != 0)
            for (size_t at = 0; at < cover.size(); ++at)
                if (cover[at] == Cover::Inside && mask[at])
                    cover[at] = Cover::Cut;
        auto emitInside = [&](int64_t k, int64_t j) {
            const int64_t x = gx + k * c, y = gy + j * c;
            if (!marked(k, j)) {
                emitSquare(x, y, c, table, plan.triangles, plan.kinds, kind);
                return;
            }
            for (int64_t fy = y; fy < y + c; fy += f)
                for (int64_t fx = x; fx < x + c; fx += f)
                    emitSquare(fx, fy, f, table, plan.triangles, plan.kinds, kind);
        };
        std::vector<int32_t> cutsBefore(size_t(nx) + 1);
        for (int32_t j = 0; j < ny && gy + j * c < maxY; ++j) {
            const int64_t y = gy + j * c;
            const Cover* row = cover.data() + size_t(j) * nx;
            cutsBefore[0] = 0;
            for (int32_t k = 0; k < nx; ++k)
                cutsBefore[size_t(k) + 1] = cutsBefore[size_t(k)] + (row[k] == Cover::Cut);
            const int64_t kLast = std::min<int64_t>(nx - 1, floorDiv(maxX - 1 - gx, c));
            if (cutsBefore[size_t(nx)] == 0) {
                for (int64_t k = 0; k <= kLast; ++k)
                    if (row[k] == Cover::Inside)
                        emitInside(k, j);
                continue;
            }
            const Paths64 strip = rectClip(dense, gx - c, y, maxX + c, y + c);
            const auto sb = bounds64(strip);
            if (!sb)
                continue;
            auto [k0, k1] = cellRange(sb->x0, sb->x1, gx, c, nx);
            k1 = std::min<int64_t>(k1, kLast);  // cells start left of maxX
            // Halving the strip down to single cells keeps each clip small;
            // the cuts run along grid lines, through points already there.
            // Runs of cells without an edge on them need no clip at all.
            std::function<void(const Paths64&, int64_t, int64_t)> cut = [&](const Paths64& part, int64_t ka,
                                                                             int64_t kb) {
                if (part.empty())
                    return;
                if (cutsBefore[size_t(kb) + 1] == cutsBefore[size_t(ka)]) {
                    for (int64_t k = ka; k <= kb; ++k)
                        if (row[k] == Cover::Inside)
                            emitInside(k, j);
                    return;
                }
                if (ka < kb) {
                    const int64_t km = (ka + kb + 1) / 2;
                    const int64_t xa = gx + ka * c, xm = gx + km * c, xb = gx + (kb + 1) * c;
                    cut(rectClip(part, xa, y, xm, y + c), ka, km - 1);
                    cut(rectClip(part, xm, y, xb, y + c), km, kb);
                    return;
                }
                const int64_t x = gx + ka * c;
                if (!marked(ka, j)) {
                    triangulateCell(part, x, y, c, table, plan.triangles, plan.kinds, kind);
                    return;
                }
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
                            emitSquare(fx, fy, f, table, plan.triangles, plan.kinds, kind);
                            break;
                        case Cover::Cut:
                            triangulateCell(part, fx, fy, f, table, plan.triangles, plan.kinds, kind);
                            break;
                        }
                    }
                }
            };
            if (k0 <= k1)
                cut(strip, k0, k1);
        }
    }
    plan.points = std::move(table.points);
    return plan;
}

Mesh extrudeLayers(const std::vector<LayerRegion>& regions, const HeightFn& bottom,
                   const HeightFn& top, double skin, double cell, double minGap,
                   const std::optional<Paths64>& fineMask, int fineDiv)
{
    PlanarTriangulation plan = reference::planLayers(regions, cell, fineMask, fineDiv);
    if (plan.points.empty())
        return {};
    return liftTriangulation(plan.points, std::move(plan.triangles), std::move(plan.kinds), bottom,
                             top, skin, minGap, true);
}

Mesh extrudeRegion(const Paths64& paths, const HeightFn& bottom, const HeightFn& top,
                   double cell, double minGap, const std::optional<Paths64>& fineMask,
                   int fineDiv)
{
    return reference::extrudeLayers({LayerRegion{paths, 0}}, bottom, top, 0.0, cell, minGap, fineMask, fineDiv);
}


namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// Slots of the undirected edges of a triangle list, numbered in order of
// first appearance. Each edge is filed under its smaller end, so a lookup
// scans the few edges of one vertex instead of hashing.
class EdgeSlots {
public:
    EdgeSlots(size_t pointCount, const std::vector<Triangle>& triangles) : start_(pointCount + 1, 0)
    {
        for (const Triangle& t : triangles)
            for (int e = 0; e < 3; ++e)
                ++start_[std::min(t[e], t[(e + 1) % 3]) + 1];
        for (size_t v = 1; v < start_.size(); ++v)
            start_[v] += start_[v - 1];
        used_.assign(pointCount, 0);
        other_.resize(start_.back());
        slot_.resize(start_.back());
    }

    // The slot of edge a-b, or `fresh` stored as its slot when it is new.
    std::pair<uint32_t, bool> insert(uint32_t a, uint32_t b, uint32_t fresh)
    {
        const uint32_t lo = std::min(a, b), hi = std::max(a, b);
        const uint32_t first = start_[lo], end = first + used_[lo];
        for (uint32_t i = first; i < end; ++i)
            if (other_[i] == hi)
                return {slot_[i], false};
        other_[end] = hi;
        slot_[end] = fresh;
        ++used_[lo];
        return {fresh, true};
    }

private:
    std::vector<uint32_t> start_, used_, other_, slot_;
};

bool sameWinding(const Triangle& t, const Triangle& u)
{
    for (int r = 0; r < 3; ++r)
        if (t[r] == u[0] && t[(r + 1) % 3] == u[1] && t[(r + 2) % 3] == u[2])
            return true;
    return false;
}

// Same triangle twice with the same winding: keep one. With opposite
// windings they cancel, and both go. Only triangles with the same corners
// meet, so each group of equal corner sets is settled on its own, in order.
void removeDuplicates(std::vector<Triangle>& triangles, std::vector<uint8_t>& kinds)
{
    struct Keyed {
        Triangle key;
        uint32_t t;
    };
    std::vector<Keyed> keyed(triangles.size());
    for (uint32_t t = 0; t < triangles.size(); ++t) {
        keyed[t] = {triangles[t], t};
        std::sort(keyed[t].key.begin(), keyed[t].key.end());
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.t < b.t; });
    std::vector<uint8_t> dropped(triangles.size(), 0);
    bool any = false;
    std::vector<uint32_t> list;
    for (size_t g = 0; g < keyed.size();) {
        size_t e = g + 1;
        while (e < keyed.size() && keyed[e].key == keyed[g].key)
            ++e;
        if (e - g > 1) {
            list.clear();
            for (size_t i = g; i < e; ++i) {
                const uint32_t t = keyed[i].t;
                bool matched = false;
                for (uint32_t u : list) {
                    if (dropped[u])
                        continue;
                    matched = true;
                    dropped[t] = 1;
                    if (!sameWinding(triangles[t], triangles[u]))
                        dropped[u] = 1;
                    any = true;
                    break;
                }
                if (!matched)
                    list.push_back(t);
            }
        }
        g = e;
    }
    if (!any)
        return;
    size_t w = 0;
    for (size_t t = 0; t < triangles.size(); ++t) {
        if (dropped[t])
            continue;
        triangles[w] = triangles[t];
        kinds[w] = kinds[t];
        ++w;
    }
    triangles.resize(w);
    kinds.resize(w);
}

// A column is the stack of 3-D vertices over one planar vertex. A planar
// vertex has one column per sector (fan of triangles joined across shared
// edges): column v for its first sector, further ones numbered after the
// points, with `extra` naming their planar vertex.
struct Lift {
    const std::vector<Point64>& points;
    std::vector<std::array<double, 4>> levels;   // per planar vertex
    std::vector<std::array<uint32_t, 4>> ids;    // per column
    std::vector<uint8_t> slab;                   // per column
    std::vector<uint32_t> extra;                 // planar vertex of column points.size() + i
    Mesh mesh;
};

uint32_t vertexAt(Lift& L, uint32_t col, int k)
{
    uint32_t& id = L.ids[col][k];
    if (id == kNone) {
        const uint32_t v = col < L.points.size() ? col : L.extra[col - L.points.size()];
        id = uint32_t(L.mesh.vertices.size());
        const Point64& p = L.points[v];
        L.mesh.vertices.push_back({double(p.X) / 1000.0, double(p.Y) / 1000.0, L.levels[v][k]});
    }
    return id;
}

void addTriangle(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c)
{
    if (a == b || b == c || a == c)
        return;
    mesh.triangles.push_back({a, b, c});
}

struct ColumnEntry {
    int level;
    uint32_t id;
};
struct Column {
    ColumnEntry e[4];
    int n = 0;
};

// A slab vertex brings its inner levels into every wall through it, so the
// wall shares vertices with the slab faces there.
Column wallColumn(Lift& L, uint32_t v, int lo, int hi)
{
    Column col;
    for (int k = lo; k <= hi; ++k)
        if (k == lo || k == hi || L.slab[v])
            col.e[col.n++] = {k, vertexAt(L, v, k)};
    return col;
}

// Wall between levels lo and hi along a -> b, facing right of a -> b.
void stitchWall(Lift& L, uint32_t a, uint32_t b, int lo, int hi)
{
    const Column A = wallColumn(L, a, lo, hi);
    const Column B = wallColumn(L, b, lo, hi);
    int i = 0, j = 0;
    while (i + 1 < A.n || j + 1 < B.n) {
        if (j + 1 >= B.n || (i + 1 < A.n && A.e[i + 1].level < B.e[j + 1].level)) {
            addTriangle(L.mesh, A.e[i].id, B.e[j].id, A.e[i + 1].id);
            ++i;
        } else {
            addTriangle(L.mesh, A.e[i].id, B.e[j].id, B.e[j + 1].id);
            ++j;
        }
    }
}

struct EdgeUse {
    uint8_t kind;
    uint32_t a, b;     // planar vertices
    uint32_t corner;   // 3 t + e: edge e of triangle t, which starts at a
};

uint32_t nextCorner(uint32_t c)
{
    return c - c % 3 + (c % 3 + 1) % 3;
}

void reportEdge(const std::vector<Point64>& points, const std::vector<EdgeUse>& uses)
{
    std::string line;
    char buf[160];
    std::snprintf(buf, sizeof buf, "edge with %zu incidences:", uses.size());
    line += buf;
    for (const EdgeUse& u : uses) {
        std::snprintf(buf, sizeof buf, " [L%d %.4f,%.4f->%.4f,%.4f]", int(u.kind),
                      double(points[u.a].X) / 1000.0, double(points[u.a].Y) / 1000.0,
                      double(points[u.b].X) / 1000.0, double(points[u.b].Y) / 1000.0);
        line += buf;
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

void wallBoundary(Lift& L, const std::vector<uint32_t>& column, const EdgeUse& u)
{
    const uint32_t a = column[u.corner], b = column[nextCorner(u.corner)];
    if (u.kind == 0) {
        stitchWall(L, a, b, 0, 3);
    } else {
        stitchWall(L, a, b, 0, 1);
        stitchWall(L, a, b, 2, 3);
    }
}

double cross2(double ux, double uy, double vx, double vy)
{
    return ux * vy - uy * vx;
}

// Height of the triangle over its longest side, 0 when it has no length.
bool wellShaped(const Point64& p, const Point64& q, const Point64& r)
{
    const double ax = double(q.X - p.X), ay = double(q.Y - p.Y);
    const double bx = double(r.X - p.X), by = double(r.Y - p.Y);
    const double cx = double(r.X - q.X), cy = double(r.Y - q.Y);
    const double longest = std::sqrt(std::max({ax * ax + ay * ay, bx * bx + by * by, cx * cx + cy * cy}));
    if (!(longest > 0))
        return false;
    return std::abs(cross2(ax, ay, bx, by)) / longest >= 0.5;
}

} // namespace

void repairCracks(const std::vector<Point64>& points, std::vector<Triangle>& triangles,
                  std::vector<uint8_t>& kinds)
{
    struct EdgeInfo {
        uint32_t count, a, b, tri;
    };
    for (int passes = 0; passes < 16;) {
        // Edges in order of first appearance, so that a pass is reproducible.
        EdgeSlots slot(points.size(), triangles);
        std::vector<EdgeInfo> edges;
        edges.reserve(triangles.size() * 2);
        for (uint32_t t = 0; t < triangles.size(); ++t)
            for (int e = 0; e < 3; ++e) {
                const uint32_t a = triangles[t][e], b = triangles[t][(e + 1) % 3];
                const auto [at, fresh] = slot.insert(a, b, uint32_t(edges.size()));
                if (fresh)
                    edges.push_back({0, a, b, t});
                EdgeInfo& info = edges[at];
                ++info.count;
                info.a = a;
                info.b = b;
                info.tri = t;
            }

        std::unordered_map<WeldBucket, std::vector<uint32_t>, WeldBucketHash> buckets;
        std::vector<uint8_t> onBoundary(points.size(), 0);
        for (const EdgeInfo& e : edges) {
            if (e.count != 1)
                continue;
            for (uint32_t v : {e.a, e.b}) {
                if (onBoundary[v])
                    continue;
                onBoundary[v] = 1;
                buckets[{floorDiv(points[v].X, 1000), floorDiv(points[v].Y, 1000)}].push_back(v);
            }
        }

        std::vector<uint8_t> marked(triangles.size(), 0);
        std::vector<Triangle> queued;
        std::vector<uint8_t> queuedKinds;
        for (const EdgeInfo& e : edges) {
            if (e.count != 1 || marked[e.tri])
                continue;
            Triangle tri = triangles[e.tri];
            while (!(tri[0] == e.a && tri[1] == e.b))
                std::rotate(tri.begin(), tri.begin() + 1, tri.end());
            const uint32_t a = tri[0], b = tri[1], c = tri[2];
            const Point64& pa = points[a];
            const Point64& pb = points[b];
            const double dx = double(pb.X - pa.X), dy = double(pb.Y - pa.Y);
            const double len2 = dx * dx + dy * dy;
            if (len2 <= 0)
                continue;
            uint32_t best = kNone;
            double bestT = 0;
            const int64_t bx0 = floorDiv(std::min(pa.X, pb.X), 1000), bx1 = floorDiv(std::max(pa.X, pb.X), 1000);
            const int64_t by0 = floorDiv(std::min(pa.Y, pb.Y), 1000), by1 = floorDiv(std::max(pa.Y, pb.Y), 1000);
            for (int64_t bx = bx0; bx <= bx1; ++bx)
                for (int64_t by = by0; by <= by1; ++by) {
                    auto it = buckets.find({bx, by});
                    if (it == buckets.end())
                        continue;
                    for (uint32_t p : it->second) {
                        if (p == a || p == b || p == c)
                            continue;
                        const double px = double(points[p].X - pa.X), py = double(points[p].Y - pa.Y);
                        const double t = (px * dx + py * dy) / len2;
                        if (!(t > 1e-9 && t < 0.999999999))
                            continue;
                        const double cr = cross2(px, py, dx, dy);
                        if (cr * cr > 2.25 * len2)
                            continue;
                        if (best == kNone || t < bestT) {
                            best = p;
                            bestT = t;
                        }
                    }
                }
            if (best == kNone)
                continue;
            if (wellShaped(pa, points[best], points[c]) && wellShaped(points[best], pb, points[c])) {
                triangles[e.tri] = {a, best, c};
                queued.push_back({best, b, c});
                queuedKinds.push_back(kinds[e.tri]);
            }
            marked[e.tri] = 1;
        }
        if (queued.empty())
            break;
        triangles.insert(triangles.end(), queued.begin(), queued.end());
        kinds.insert(kinds.end(), queuedKinds.begin(), queuedKinds.end());
        ++passes;
    }
}

Mesh liftTriangulation(const std::vector<Point64>& points, std::vector<Triangle> triangles,
                       std::vector<uint8_t> kinds, const HeightFn& bottom, const HeightFn& top,
                       double skin, double minGap, bool repair)
{
    kinds.resize(triangles.size(), 0);
    if (repair)
        repairCracks(points, triangles, kinds);
    removeDuplicates(triangles, kinds);

    // Edge uses in order of first appearance: per edge its first use inline
    // and any further ones chained, to keep allocations off the hot path.
    struct EdgeUses {
        EdgeUse first;
        uint32_t count = 0, more = kNone, last = kNone;
    };
    struct ChainedUse {
        EdgeUse use;
        uint32_t next = kNone;
    };
    EdgeSlots slot(points.size(), triangles);
    std::vector<EdgeUses> uses;
    std::vector<ChainedUse> chained;
    uses.reserve(triangles.size() * 2);
    for (uint32_t t = 0; t < triangles.size(); ++t)
        for (uint32_t e = 0; e < 3; ++e) {
            const uint32_t a = triangles[t][e], b = triangles[t][(e + 1) % 3];
            const auto [at, fresh] = slot.insert(a, b, uint32_t(uses.size()));
            const EdgeUse use{kinds[t], a, b, 3 * t + e};
            if (fresh) {
                uses.push_back({use, 1});
                continue;
            }
            EdgeUses& u = uses[at];
            const uint32_t link = uint32_t(chained.size());
            chained.push_back({use});
            if (u.more == kNone)
                u.more = link;
            else
                chained[u.last].next = link;
            u.last = link;
            ++u.count;
        }

    std::vector<uint8_t> slabVertex(points.size(), 0);
    bool anySlab = false;
    for (size_t t = 0; t < triangles.size(); ++t)
        if (kinds[t] == 1) {
            anySlab = true;
            for (uint32_t v : triangles[t])
                slabVertex[v] = 1;
        }

    // Sectors: the corners of two triangles sharing an edge with exactly two
    // uses belong to the same fan at each end of it. Where a two-slab part
    // touches other material only at a point (regions meeting at a corner, or
    // a crack repair that ran a boundary through a vertex of the other
    // region without sharing its edges), its vertex carries several fans;
    // each gets its own column, so that every vertical wall edge there is
    // used once each way. Full-height-only vertices keep one column.
    std::vector<uint32_t> up(anySlab ? triangles.size() * 3 : 0);
    std::iota(up.begin(), up.end(), 0u);
    auto root = [&](uint32_t c) {
        while (up[c] != c) {
            up[c] = up[up[c]];
            c = up[c];
        }
        return c;
    };
    auto join = [&](uint32_t c, uint32_t d) {
        c = root(c);
        d = root(d);
        if (c != d)
            up[std::max(c, d)] = std::min(c, d);   // the root is a sector's first corner
    };
    if (anySlab) {
        // A triangle with a repeated corner keeps one column there.
        for (uint32_t t = 0; t < triangles.size(); ++t)
            for (uint32_t e = 0; e < 3; ++e)
                if (triangles[t][e] == triangles[t][(e + 1) % 3])
                    join(3 * t + e, 3 * t + (e + 1) % 3);
        for (const EdgeUses& u : uses) {
            if (u.count != 2)
                continue;
            const EdgeUse& p = u.first;
            const EdgeUse& q = chained[u.more].use;
            const bool same = q.a == p.a;
            join(p.corner, same ? q.corner : nextCorner(q.corner));
            join(nextCorner(p.corner), same ? nextCorner(q.corner) : q.corner);
        }
    }
    Lift L{points, {}, {}, {}, {}, {}};
    std::vector<uint32_t> column(triangles.size() * 3);
    std::vector<uint8_t> taken(points.size(), 0);
    for (uint32_t c = 0; c < column.size(); ++c) {
        const uint32_t v = triangles[c / 3][c % 3];
        if (!slabVertex[v]) {
            column[c] = v;
            continue;
        }
        const uint32_t r = root(c);
        if (r != c) {
            column[c] = column[r];
        } else if (!taken[v]) {
            taken[v] = 1;
            column[c] = v;
        } else {
            column[c] = uint32_t(points.size() + L.extra.size());
            L.extra.push_back(v);
        }
    }
    const size_t columns = points.size() + L.extra.size();

    L.slab.assign(columns, 0);
    for (size_t t = 0; t < triangles.size(); ++t)
        if (kinds[t] == 1)
            for (size_t c = 3 * t; c < 3 * t + 3; ++c)
                L.slab[column[c]] = 1;

    // Heights once per point, in point order.
    L.levels.resize(points.size());
    for (size_t v = 0; v < points.size(); ++v) {
        const double x = double(points[v].X) / 1000.0, y = double(points[v].Y) / 1000.0;
        const double zb = bottom(x, y);
        const double zt = std::max(top(x, y), zb + minGap);
        if (zb + skin > zt - skin - 0.1) {
            const double m = (zb + zt) * 0.5;
            L.levels[v] = {zb, m - 0.05, m + 0.05, zt};
        } else {
            L.levels[v] = {zb, zb + skin, zt - skin, zt};
        }
    }
    L.ids.assign(columns, {kNone, kNone, kNone, kNone});

    for (size_t t = 0; t < triangles.size(); ++t) {
        const auto [t0, t1, t2] = triangles[t];
        if (t0 == t1 || t1 == t2 || t0 == t2)
            continue;
        const uint32_t c0 = column[3 * t], c1 = column[3 * t + 1], c2 = column[3 * t + 2];
        addTriangle(L.mesh, vertexAt(L, c0, 3), vertexAt(L, c1, 3), vertexAt(L, c2, 3));
        addTriangle(L.mesh, vertexAt(L, c0, 0), vertexAt(L, c2, 0), vertexAt(L, c1, 0));
        if (kinds[t] == 1) {
            addTriangle(L.mesh, vertexAt(L, c0, 2), vertexAt(L, c2, 2), vertexAt(L, c1, 2));
            addTriangle(L.mesh, vertexAt(L, c0, 1), vertexAt(L, c1, 1), vertexAt(L, c2, 1));
        }
    }

    const bool debug = std::getenv("CVL_DBG") != nullptr;
    std::vector<EdgeUse> list;
    for (const EdgeUses& u : uses) {
        if (u.count == 1) {
            wallBoundary(L, column, u.first);
        } else if (u.count == 2) {
            const EdgeUse& second = chained[u.more].use;
            if (u.first.kind == second.kind)
                continue;
            // Full height meets two slabs: close the gap between the slabs.
            const EdgeUse& full = u.first.kind == 0 ? u.first : second;
            stitchWall(L, column[full.corner], column[nextCorner(full.corner)], 1, 2);
        } else {
            list.assign(1, u.first);
            for (uint32_t c = u.more; c != kNone; c = chained[c].next)
                list.push_back(chained[c].use);
            if (debug)
                reportEdge(points, list);
            for (const EdgeUse& e : list)
                wallBoundary(L, column, e);
        }
    }
    return std::move(L.mesh);
}


} // namespace cvl::reference
