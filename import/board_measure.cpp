// The measuring half of the import: triangle bins, height grid and mask,
// thickness, volume, filling of grid holes and the outline.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

#include "geometry/parallel_for.h"
#include "geometry/polygons.h"
#include "import/board_import.h"
#include "import/board_limits.h"

namespace cvl {

namespace {

// Bins a triangle's plan-view bounding box overlaps, inclusive.
struct BinRange {
    int i0, i1, j0, j1;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kFillPasses = 6;

int clampIndex(double v, int n)
{
    if (!(v >= 0)) return 0;
    if (v > n - 1) return n - 1;
    return int(v);
}

// Grid points grouped by the bin rayCast would pick for them: [start, end) per bin.
std::vector<int> pointsPerBin(double origin, double cell, int points, double binOrigin,
                              double binCell, int bins)
{
    std::vector<int> start(size_t(bins) + 1, points);
    int next = 0;
    for (int i = 0; i < points; ++i) {
        double f = std::floor((origin + i * cell - binOrigin) / binCell);
        if (f >= bins) {
            while (next <= bins)
                start[size_t(next++)] = i;
            break;
        }
        if (!(f >= 0))
            continue;
        int k = int(f);
        while (next <= k)
            start[size_t(next++)] = i;
    }
    return start;
}

[[noreturn]] void refuseWork(double entries, double tests)
{
    char msg[400];
    std::snprintf(msg, sizeof msg,
                  "La rejilla de alturas de esta tabla costaría demasiado (%.0f millones de pruebas de "
                  "triángulos y %.0f millones de entradas; como mucho %.0f y %.0f): el archivo tiene muchos "
                  "triángulos grandes unos sobre otros. Revisa el archivo o usa una celda (res) mayor.",
                  tests / 1e6, entries / 1e6, kMaxRayTests / 1e6, kMaxBinEntries / 1e6);
    throw std::runtime_error(msg);
}

// Each triangle is tested against the grid points of the bins it covers:
// summed over the triangles, that is the work of the height grid. Large
// triangles stacked on each other make it grow without bound, so it is
// counted (cheaply, from the bin ranges) before anything is allocated.
void checkWork(const Board& b, const std::vector<BinRange>& ranges)
{
    const std::vector<int> cols = pointsPerBin(b.gridX0, b.gridCell, b.gridNx, b.binX0, b.binCell, b.binNx);
    const std::vector<int> rows = pointsPerBin(b.gridY0, b.gridCell, b.gridNy, b.binY0, b.binCell, b.binNy);
    double entries = 0, tests = 0;
    for (const BinRange& r : ranges) {
        entries += double(r.i1 - r.i0 + 1) * (r.j1 - r.j0 + 1);
        tests += double(std::max(0, cols[size_t(r.i1) + 1] - cols[size_t(r.i0)])) *
                 std::max(0, rows[size_t(r.j1) + 1] - rows[size_t(r.j0)]);
    }
    if (entries > kMaxBinEntries || tests > kMaxRayTests)
        refuseWork(entries, tests);
}

void buildBins(Board& b, double cell)
{
    double L = b.length, W = b.width;
    b.binCell = binCellFor(L, W, b.triangles.size());
    double spanX = L + 6 * cell, spanY = W + 6 * cell;
    // A board of absurd size with a coarse height grid: grow the bins rather
    // than allocate billions of them.
    if ((spanX / b.binCell + 2) * (spanY / b.binCell + 2) > kMaxBins)
        b.binCell = std::sqrt(spanX * spanY / kMaxBins) * 1.01 + 1;
    b.binX0 = b.gridX0;
    b.binY0 = b.gridY0;
    b.binNx = int(std::ceil(spanX / b.binCell)) + 1;
    b.binNy = int(std::ceil(spanY / b.binCell)) + 1;

    std::vector<BinRange> ranges(b.triangles.size());
    for (size_t k = 0; k < b.triangles.size(); ++k) {
        const Tri& t = b.triangles[k];
        double x0 = std::min({t.a.x, t.b.x, t.c.x}), x1 = std::max({t.a.x, t.b.x, t.c.x});
        double y0 = std::min({t.a.y, t.b.y, t.c.y}), y1 = std::max({t.a.y, t.b.y, t.c.y});
        ranges[k] = {clampIndex(std::trunc((x0 - b.binX0) / b.binCell), b.binNx),
                     clampIndex(std::trunc((x1 - b.binX0) / b.binCell), b.binNx),
                     clampIndex(std::trunc((y0 - b.binY0) / b.binCell), b.binNy),
                     clampIndex(std::trunc((y1 - b.binY0) / b.binCell), b.binNy)};
    }
    checkWork(b, ranges);

    std::vector<uint32_t> counts(size_t(b.binNx) * b.binNy, 0);
    for (const BinRange& r : ranges) {
        for (int j = r.j0; j <= r.j1; ++j)
            for (int i = r.i0; i <= r.i1; ++i)
                ++counts[size_t(j) * b.binNx + i];
    }
    b.bins.assign(counts.size(), {});
    for (size_t n = 0; n < counts.size(); ++n)
        b.bins[n].reserve(counts[n]);
    for (size_t k = 0; k < ranges.size(); ++k) {
        const BinRange& r = ranges[k];
        for (int j = r.j0; j <= r.j1; ++j)
            for (int i = r.i0; i <= r.i1; ++i)
                b.bins[size_t(j) * b.binNx + i].push_back(uint32_t(k));
    }
}

// The grid points of one bin, [i0, i1) x [j0, j1), with the lowest and
// highest heights the casts found at each and how many triangles they hit.
struct BinCasts {
    int i0, i1, j0, j1;
    std::vector<double> zmin, zmax;
    std::vector<int> hits;
};

void startBin(BinCasts& c, int i0, int i1, int j0, int j1)
{
    c.i0 = i0;
    c.i1 = i1;
    c.j0 = j0;
    c.j1 = j1;
    const size_t count = size_t(i1 - i0) * size_t(j1 - j0);
    c.zmin.assign(count, 1e300);
    c.zmax.assign(count, -1e300);
    c.hits.assign(count, 0);
}

// Casts the bin's grid points near triangle t onto it, with rayCast's arithmetic.
inline void castTriangle(const Board& b, const Tri& t, BinCasts& c)
{
    const Vec3 &a = t.a, &p = t.b, &e = t.c;
    const double ey = e.y - a.y, ex = e.x - a.x, fx = p.x - a.x, fy = p.y - a.y;
    const double d = ey * fx - ex * fy;
    if (std::fabs(d) < 1e-12)
        return;
    // A weight whose numerator lies clearly on the other side of 0
    // than d is below -1e-9 after the division too: skip the division.
    const double clear = 2e-9 * std::fabs(d);
    // Only the points near the triangle's bounds can pass: the
    // weights' tolerance reaches a billionth of its size past them.
    const double x0 = std::min({a.x, p.x, e.x}), x1 = std::max({a.x, p.x, e.x});
    const double y0 = std::min({a.y, p.y, e.y}), y1 = std::max({a.y, p.y, e.y});
    const double margin = 1e-6 + 1e-8 * std::max(x1 - x0, y1 - y0);
    const int ia = std::max(c.i0, int(std::floor((x0 - margin - b.gridX0) / b.gridCell)));
    const int ib = std::min(c.i1, int(std::floor((x1 + margin - b.gridX0) / b.gridCell)) + 1);
    const int ja = std::max(c.j0, int(std::floor((y0 - margin - b.gridY0) / b.gridCell)));
    const int jb = std::min(c.j1, int(std::floor((y1 + margin - b.gridY0) / b.gridCell)) + 1);
    const int ni = c.i1 - c.i0;
    for (int j = ja; j < jb; ++j) {
        const double y = b.gridY0 + j * b.gridCell;
        const double ry = (y - a.y) * ex, sy = (y - a.y) * fx;
        for (int i = ia, q = (j - c.j0) * ni + (ia - c.i0); i < ib; ++i, ++q) {
            const double x = b.gridX0 + i * b.gridCell;
            const double nu = (x - a.x) * ey - ry;
            const double nv = sy - (x - a.x) * fy;
            if ((nu * d < 0 && std::fabs(nu) > clear) || (nv * d < 0 && std::fabs(nv) > clear))
                continue;
            const double u = nu / d;
            const double v = nv / d;
            const double w = 1 - u - v;
            if (w >= -1e-9 && u >= -1e-9 && v >= -1e-9) {
                const double z = w * a.z + u * p.z + v * e.z;
                c.zmin[size_t(q)] = std::min(c.zmin[size_t(q)], z);
                c.zmax[size_t(q)] = std::max(c.zmax[size_t(q)], z);
                ++c.hits[size_t(q)];
            }
        }
    }
}

// Writes the heights of the bin's points that the casts hit, the design's
// own surface where it has one; true when a point hit the mesh without
// thickness (a hole in it).
bool storeBin(Board& b, const BinCasts& c)
{
    bool holes = false;
    for (int j = c.j0, q = 0; j < c.j1; ++j)
        for (int i = c.i0; i < c.i1; ++i, ++q) {
            if (c.hits[size_t(q)] == 0)
                continue;
            if (c.zmax[size_t(q)] - c.zmin[size_t(q)] < 0.01) {
                holes = true;
                continue;
            }
            const size_t at = size_t(j) * b.gridNx + i;
            if (b.surface) {
                const double x = b.gridX0 + i * b.gridCell, y = b.gridY0 + j * b.gridCell;
                b.bottom[at] = float(b.surface(x, y, false));
                b.top[at] = float(b.surface(x, y, true));
            } else {
                b.bottom[at] = float(c.zmin[size_t(q)]);
                b.top[at] = float(c.zmax[size_t(q)]);
            }
            b.mask[at] = 1;
        }
    return holes;
}

// The heights of the grid points of bin row J; true when one hit a hole.
bool castBinRow(Board& b, const std::vector<int>& cols, const std::vector<int>& rows, int J)
{
    const int j0 = rows[size_t(J)], j1 = std::max(j0, rows[size_t(J) + 1]);
    if (j0 >= j1)
        return false;
    BinCasts casts;
    bool holes = false;
    for (int I = 0; I < b.binNx; ++I) {
        const int i0 = cols[size_t(I)], i1 = std::max(i0, cols[size_t(I) + 1]);
        if (i0 >= i1)
            continue;
        const std::vector<uint32_t>& list = b.bins[size_t(J) * b.binNx + I];
        if (list.empty())
            continue;
        startBin(casts, i0, i1, j0, j1);
        for (uint32_t k : list)
            castTriangle(b, b.triangles[k], casts);
        holes = storeBin(b, casts) || holes;
    }
    return holes;
}

// The same ray casts as rayCast at every grid point, bin by bin: each
// triangle is loaded once for all the points of its bin, and the arithmetic
// is rayCast's own, so the heights are identical.
void castHeights(Board& b, int threads)
{
    const size_t n = size_t(b.gridNx) * b.gridNy;
    b.top.assign(n, kNaN);
    b.bottom.assign(n, kNaN);
    b.mask.assign(n, 0);
    const std::vector<int> cols =
        pointsPerBin(b.gridX0, b.gridCell, b.gridNx, b.binX0, b.binCell, b.binNx);
    const std::vector<int> rows =
        pointsPerBin(b.gridY0, b.gridCell, b.gridNy, b.binY0, b.binCell, b.binNy);
    std::atomic<bool> holes{false};
    parallelFor(size_t(b.binNy), unsigned(std::max(threads, 0)), [&](size_t row) {
        if (castBinRow(b, cols, rows, int(row)))
            holes = true;
    });
    b.meshHasHoles = holes;
}

void measure(Board& b)
{
    float thickest = 0;
    double volume = 0;
    double cellArea = b.gridCell * b.gridCell;
    for (size_t p = 0; p < b.mask.size(); ++p) {
        if (!b.mask[p])
            continue;
        float t = b.top[p] - b.bottom[p];
        if (t > thickest)
            thickest = t;
        volume += cellArea * (double(b.top[p]) - double(b.bottom[p])) * 1e-6;
    }
    b.maxThickness = thickest;
    b.volume = volume;
}

// Each pass gives every empty point next to a filled one the mean of those
// neighbours, read as they were at the start of the pass. Only points on the
// front can change, so each pass visits the front alone.
void fillHoles(Board& b)
{
    const int nx = b.gridNx, ny = b.gridNy;
    struct Fill { size_t at; float top, bottom; };
    std::vector<size_t> front;
    std::vector<uint8_t> queued(b.top.size(), 0);
    auto neighbours = [&](size_t p, auto fn) {
        int i = int(p % size_t(nx)), j = int(p / size_t(nx));
        for (int jj = std::max(0, j - 1); jj <= std::min(ny - 1, j + 1); ++jj)
            for (int ii = std::max(0, i - 1); ii <= std::min(nx - 1, i + 1); ++ii) {
                size_t q = size_t(jj) * nx + ii;
                if (q != p)
                    fn(q);
            }
    };
    for (size_t p = 0; p < b.top.size(); ++p) {
        if (!std::isnan(b.top[p]))
            continue;
        bool touches = false;
        neighbours(p, [&](size_t q) { touches |= !std::isnan(b.top[q]); });
        if (touches) {
            queued[p] = 1;
            front.push_back(p);
        }
    }

    std::vector<Fill> fills;
    for (int pass = 0; pass < kFillPasses && !front.empty(); ++pass) {
        std::sort(front.begin(), front.end());
        fills.clear();
        for (size_t p : front) {
            double st = 0, sb = 0;
            int count = 0;
            neighbours(p, [&](size_t q) {
                if (!std::isnan(b.top[q])) {
                    st += b.top[q];
                    sb += b.bottom[q];
                    ++count;
                }
            });
            if (count > 0)
                fills.push_back({p, float(st / count), float(sb / count)});
        }
        for (const Fill& f : fills) {
            b.top[f.at] = f.top;
            b.bottom[f.at] = f.bottom;
        }
        front.clear();
        for (const Fill& f : fills)
            neighbours(f.at, [&](size_t q) {
                if (std::isnan(b.top[q]) && !queued[q]) {
                    queued[q] = 1;
                    front.push_back(q);
                }
            });
    }
}

void traceOutline(Board& b)
{
    int nx = b.gridNx, ny = b.gridNy;
    std::vector<float> field(b.mask.size(), -1.0f);
    for (size_t p = 0; p < field.size(); ++p)
        if (b.mask[p])
            field[p] = float(double(b.top[p] - b.bottom[p]) - 0.01);
    for (int i = 0; i < nx; ++i)
        field[i] = field[size_t(ny - 1) * nx + i] = -1.0f;
    for (int j = 0; j < ny; ++j)
        field[size_t(j) * nx] = field[size_t(j) * nx + nx - 1] = -1.0f;

    Paths64 united = uniteEvenOdd(contourGrid(field, nx, ny, b.gridX0, b.gridY0, b.gridCell));
    double best = 0;
    b.outline.clear();
    for (const Path64& path : united) {
        double a = std::fabs(pathArea(path));
        if (a > best) {
            best = a;
            b.outline = Paths64{path};
        }
    }
}

} // namespace

double binCellFor(double length, double width, size_t triangleCount)
{
    double area = std::max(length * width, 1.0);
    double cell = std::sqrt(6 * area / double(std::max<size_t>(triangleCount, 1)));
    if (std::isnan(cell))
        return 10;
    return std::clamp(cell, 1.0, 10.0);
}

void measureBoard(Board& b, double cell, int threads)
{
    if (!(cell > 0) || !std::isfinite(cell)) {
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "La celda de la rejilla de alturas (res) debe ser mayor que 0 mm: %g", cell);
        throw std::runtime_error(msg);
    }
    double L = b.length, W = b.width;
    double nx = std::ceil((L + 6 * cell) / cell) + 1;
    double ny = std::ceil((W + 6 * cell) / cell) + 1;
    if (!(nx * ny <= kMaxGridPoints)) {
        char msg[400];
        std::snprintf(msg, sizeof msg,
                      "La rejilla de alturas tendría %.0f x %.0f puntos (más de 100 millones): "
                      "la tabla mide %.0f x %.0f mm con una celda de %g mm. "
                      "Revisa las unidades o usa una celda (res) mayor.",
                      nx, ny, L, W, cell);
        throw std::runtime_error(msg);
    }
    b.gridCell = cell;
    b.gridX0 = -3 * cell;
    b.gridY0 = -W / 2 - 3 * cell;
    b.gridNx = int(nx);
    b.gridNy = int(ny);

    buildBins(b, cell);
    castHeights(b, threads);
    measure(b);
    fillHoles(b);
    traceOutline(b);
}

} // namespace cvl
