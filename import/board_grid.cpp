// Vertical rays through the board, bilinear reading of the height grids and
// marching squares over a value grid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "import/board_import.h"

namespace cvl {

// Finds the bin under (x, y), then tests each triangle listed there in plan view and keeps the
// lowest and highest height where the vertical line meets them.
int rayCast(const Board& board, double x, double y, double& zmin, double& zmax)
{
    // Compare in double before converting: a point far away (or NaN) must not overflow an int.
    double fi = std::floor((x - board.binX0) / board.binCell);
    double fj = std::floor((y - board.binY0) / board.binCell);
    if (!(fi >= 0 && fj >= 0 && fi < board.binNx && fj < board.binNy))
        return 0;
    size_t bin = size_t(fj) * size_t(board.binNx) + size_t(fi);

    // The outputs are reset only after the bin test, so a point outside the bin range leaves the
    // caller's zmin and zmax as they were.
    zmin = 1e300;
    zmax = -1e300;
    if (bin >= board.bins.size())
        return 0;
    const std::vector<uint32_t>& list = board.bins[bin];
    int hits = 0;
    for (uint32_t k : list) {
        const Tri& t = board.triangles[k];
        const Vec3 &a = t.a, &b = t.b, &c = t.c;
        // d is twice the signed plan area of the triangle; a triangle seen edge-on from above (d
        // near 0) gives no single height and is skipped.
        double d = (c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(d) < 1e-12)
            continue;
        // u and v are the weights of b and c by Cramer's rule. For a=(0,0), b=(1,0), c=(0,1) and
        // the point (0.25, 0.25): d=1, u=0.25, v=0.25, w=0.5.
        double u = ((x - a.x) * (c.y - a.y) - (y - a.y) * (c.x - a.x)) / d;
        double v = ((y - a.y) * (b.x - a.x) - (x - a.x) * (b.y - a.y)) / d;
        double w = 1 - u - v;
        // The -1e-9 tolerance lets a point on a shared edge hit both triangles; this adds to hits
        // but leaves zmin and zmax unchanged.
        if (w >= -1e-9 && u >= -1e-9 && v >= -1e-9) {
            double z = w * a.z + u * b.z + v * c.z;
            zmin = std::min(zmin, z);
            zmax = std::max(zmax, z);
            ++hits;
        }
    }
    if (hits == 0)
        return 0;
    return zmax - zmin < 0.01 ? 1 : 2;
}

// Bilinear reading of the cell holding (x, y); NaN corners are left out and the remaining weights
// renormalised.
double sampleGrid(const Board& board, const std::vector<float>& grid, double x, double y)
{
    int nx = board.gridNx, ny = board.gridNy;
    if (nx < 2 || ny < 2 || grid.size() < size_t(nx) * size_t(ny))
        return 0;
    auto cellOf = [](double f, int n, int& i, double& t) {
        double fl = std::floor(f);
        if (!(fl >= 0)) fl = 0;          // also NaN
        // Capping at n-2 keeps i+1 inside the grid. A point past the end holds the edge value:
        // nx=5 and f=7.3 give i=3 and t clamped to 1, so column 4.
        if (fl > n - 2) fl = n - 2;
        i = int(fl);
        t = std::clamp(f - fl, 0.0, 1.0);
        if (std::isnan(t)) t = 0;
    };
    int i, j;
    double tx, ty;
    cellOf((x - board.gridX0) / board.gridCell, nx, i, tx);
    cellOf((y - board.gridY0) / board.gridCell, ny, j, ty);

    const size_t idx[4] = {size_t(j) * nx + i, size_t(j) * nx + i + 1,
                           size_t(j + 1) * nx + i, size_t(j + 1) * nx + i + 1};
    const double wt[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    double sum = 0, wsum = 0;
    for (int k = 0; k < 4; ++k) {
        float v = grid[idx[k]];
        if (!std::isnan(v)) {
            sum += wt[k] * v;
            wsum += wt[k];
        }
    }
    // When every valid corner has weight zero, the first valid corner in the order of idx is
    // returned instead; if all four are NaN the result is 0.
    if (wsum > 1e-9)
        return sum / wsum;
    for (int k = 0; k < 4; ++k)
        if (!std::isnan(grid[idx[k]]))
            return grid[idx[k]];
    return 0;
}

namespace {

// Ids of the two grid edges a contour piece joins: 2p is the edge from point p to its right
// neighbour, 2p+1 the edge from p to the point above.
struct Segment {
    int64_t e0, e1;
};

// Where the level-0 crossing of a grid edge lies, in micrometres.
Point64 edgePoint(const std::vector<float>& values, int nx, double x0, double y0,
                  double cell, int64_t id)
{
    int64_t p = id / 2;
    int64_t i = p % nx, j = p / nx;
    int di = (id % 2 == 0) ? 1 : 0, dj = 1 - di;
    double a = values[size_t(p)];
    double b = values[size_t((j + dj) * nx + (i + di))];
    // Linear crossing of zero along the edge: a=0.3, b=-0.1 gives t=0.75.
    double t = (a == b) ? 0.5 : a / (a - b);
    if (std::isnan(t))
        t = 0.5;
    t = std::clamp(t, 0.0, 1.0);
    double x = x0 + cell * (double(i) + t * di);
    double y = y0 + cell * (double(j) + t * dj);
    return Point64(std::llrint(x * 1000), std::llrint(y * 1000));
}

} // namespace

// Marching squares on the region where a value is above 0: each cell gives zero, one or two
// segments, which are then chained through shared edges into paths in micrometres.
Paths64 contourGrid(const std::vector<float>& values, int nx, int ny,
                    double x0, double y0, double cell)
{
    Paths64 out;
    if (nx < 2 || ny < 2 || values.size() < size_t(nx) * size_t(ny))
        return out;

    std::vector<Segment> segs;
    auto in = [](float v) { return v > 0; };   // NaN is outside
    for (int64_t j = 0; j + 1 < ny; ++j) {
        for (int64_t i = 0; i + 1 < nx; ++i) {
            float A = values[size_t(j * nx + i)], B = values[size_t(j * nx + i + 1)];
            float C = values[size_t((j + 1) * nx + i + 1)], D = values[size_t((j + 1) * nx + i)];
            // Bits: A bottom-left 1, B bottom-right 2, C top-right 4, D top-left 8.
            int kase = (in(A) ? 1 : 0) | (in(B) ? 2 : 0) | (in(C) ? 4 : 0) | (in(D) ? 8 : 0);
            if (kase == 0 || kase == 15)
                continue;
            int64_t bottom = 2 * (j * nx + i), right = 2 * (j * nx + i + 1) + 1;
            int64_t top = 2 * ((j + 1) * nx + i), left = 2 * (j * nx + i) + 1;
            // Saddle cells; the sum of the corners settles the join. A=1, B=-3, C=1, D=-3 sums to
            // -4 in case 5, so left–bottom and right–top isolate A and C.
            if (kase == 5 || kase == 10) {
                double s = double(A) + double(B) + double(C) + double(D);
                bool join = s > 0;
                // Joining the inside corners cuts off the outside ones.
                bool cutAC = (kase == 5) != join;
                if (cutAC) {
                    segs.push_back({left, bottom});
                    segs.push_back({right, top});
                } else {
                    segs.push_back({bottom, right});
                    segs.push_back({top, left});
                }
                continue;
            }
            const int64_t edges[4] = {bottom, right, top, left};
            const bool crossed[4] = {in(A) != in(B), in(B) != in(C), in(D) != in(C), in(A) != in(D)};
            int64_t found[2];
            int n = 0;
            for (int k = 0; k < 4 && n < 2; ++k)
                if (crossed[k])
                    found[n++] = edges[k];
            if (n == 2)
                segs.push_back({found[0], found[1]});
        }
    }
    if (segs.empty())
        return out;

    // Edge -> first and second segment using it, through a sorted list
    // (a table over every grid edge would cost more than the grid itself).
    std::vector<std::pair<int64_t, int>> uses;
    // An edge lies in at most two cells, so it has at most two uses and otherSegment looks at no
    // more than two entries.
    uses.reserve(segs.size() * 2);
    for (int s = 0; s < int(segs.size()); ++s) {
        uses.push_back({segs[s].e0, s});
        uses.push_back({segs[s].e1, s});
    }
    std::sort(uses.begin(), uses.end());
    auto otherSegment = [&](int64_t edge, int current) {
        auto it = std::lower_bound(uses.begin(), uses.end(), std::make_pair(edge, -1));
        for (int k = 0; k < 2 && it != uses.end() && it->first == edge; ++k, ++it)
            if (it->second != current)
                return it->second;
        return -1;
    };

    std::vector<uint8_t> used(segs.size(), 0);
    for (int s0 = 0; s0 < int(segs.size()); ++s0) {
        if (used[s0])
            continue;
        Path64 path;
        int s = s0;
        int64_t edge = segs[s].e0;
        // Each point is the edge by which the walk enters segment s. The walk stops at a used
        // segment, which closes a ring without repeating its start, or where no other segment
        // shares the edge.
        while (s >= 0 && !used[s]) {
            used[s] = 1;
            path.push_back(edgePoint(values, nx, x0, y0, cell, edge));
            edge = (segs[s].e0 == edge) ? segs[s].e1 : segs[s].e0;
            s = otherSegment(edge, s);
        }
        // Fewer than three points bound no area.
        if (path.size() >= 3)
            out.push_back(std::move(path));
    }
    return out;
}

} // namespace cvl
