// Heights, half widths and thick regions of an imported board.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/parallel_for.h"
#include "geometry/polygons.h"
#include "import/board_import.h"
#include "import/board_queries.h"
#include "import/board_queries_internal.h"

namespace cvl {

namespace {

// Negative, so a missed ray counts as thinner than needed and lets a probe pair straddle the
// board's edge.
constexpr double kMissProbe = -50;   // thickness reported for a ray that misses
constexpr double kProbeStep = 0.6;   // mm either side of a contour vertex
// Each bisection halves the 1.2 mm span between the two probes, so after 22 halvings the span is
// about 1.2 / 4194304 mm, well under a nanometre.
constexpr int kBisections = 22;
// How many vertices fillUnplaced looks back and forward for a placed neighbour.
constexpr int kFillReach = 9;

// A surface function, when the board has one, wins. Otherwise a ray cast that returns 2 gives zmax
// or zmin, and any other result falls back to sampling the top or bottom grid at (x, y).
double heightAt(const Board& board, double x, double y, bool top)
{
    if (board.surface)
        return board.surface(x, y, top);
    double zmin, zmax;
    if (rayCast(board, x, y, zmin, zmax) == 2)
        return top ? zmax : zmin;
    return sampleGrid(board, top ? board.top : board.bottom, x, y);
}

// An unrounded point: it holds integer path units during smoothing and millimetres during probing.
struct Pt {
    double x, y;
};

} // namespace

double bottomAt(const Board& board, double x, double y) { return heightAt(board, x, y, false); }
double topAt(const Board& board, double x, double y) { return heightAt(board, x, y, true); }

double innerBottomAt(const Board& board, const StructureParams& params, double x, double y)
{
    return bottomAt(board, x, y) + params.skin_bottom;
}

double innerTopAt(const Board& board, const StructureParams& params, double x, double y)
{
    return topAt(board, x, y) - params.skin_top;
}

HeightFn innerBottomFn(const Board& board, const StructureParams& params)
{
    // The lambda holds board and params by reference, so the returned function must not be called
    // after either is gone.
    return [&board, &params](double x, double y) { return innerBottomAt(board, params, x, y); };
}

HeightFn innerTopFn(const Board& board, const StructureParams& params)
{
    return [&board, &params](double x, double y) { return innerTopAt(board, params, x, y); };
}

// Crosses the vertical line at x (mm; outline units are a thousand per mm) with every outline edge
// and returns half the span between the lowest and highest crossing. The result is 0 when the line
// meets no edge. Example: crossings at y = -250 and 260 mm give 255.
double halfWidthAt(const Board& board, double x)
{
    double X = x * 1000;
    double lo = 1e300, hi = -1e300;
    for (const Path64& path : board.outline) {
        size_t n = path.size();
        for (size_t k = 0; k < n; ++k) {
            const Point64& p = path[k];
            const Point64& q = path[(k + 1) % n];
            double x0 = double(p.X), x1 = double(q.X);
            // The half-open test never passes a vertical edge (x0 == x1), so the division below
            // never divides by zero.
            if (!(std::min(x0, x1) <= X && X < std::max(x0, x1)))
                continue;
            double t = (X - x0) / (x1 - x0);
            double y = (double(p.Y) + t * (double(q.Y) - double(p.Y))) / 1000;
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
    }
    return hi > lo ? (hi - lo) / 2 : 0;
}

Paths64 smoothPaths(const Paths64& paths, int passes)
{
    Paths64 out;
    out.reserve(paths.size());
    for (const Path64& path : paths) {
        size_t n = path.size();
        if (n < 8) {
            out.push_back(path);
            continue;
        }
        std::vector<Pt> cur(n), next(n);
        for (size_t k = 0; k < n; ++k)
            cur[k] = {double(path[k].X), double(path[k].Y)};
        for (int r = 0; r < passes; ++r) {
            double f = (r % 2 == 0) ? 0.5 : -0.53;
            for (size_t k = 0; k < n; ++k) {
                const Pt& a = cur[(k + n - 1) % n];
                const Pt& b = cur[(k + 1) % n];
                const Pt& p = cur[k];
                next[k] = {p.x + f * ((a.x + b.x) / 2 - p.x), p.y + f * ((a.y + b.y) / 2 - p.y)};
            }
            std::swap(cur, next);
        }
        Path64 result(n);
        for (size_t k = 0; k < n; ++k)
            result[k] = Point64(std::llrint(cur[k].x), std::llrint(cur[k].y));
        out.push_back(std::move(result));
    }
    return out;
}

namespace {

// Thickness to spare over `need` at every grid point, kMissProbe off the
// board and along the grid's border, so that every contour closes.
std::vector<float> spareThickness(const Board& board, double skinTop, double skinBottom, double extra)
{
    const int nx = board.gridNx, ny = board.gridNy;
    // Row-major: point (i, j) is at j * nx + i. Only masked points get top minus bottom minus
    // skins and extra, so a positive value means spare thickness.
    std::vector<float> field(size_t(nx) * ny, float(kMissProbe));
    for (size_t p = 0; p < field.size(); ++p)
        if (board.mask[p])
            field[p] = float(double(board.top[p] - board.bottom[p]) - skinTop - skinBottom - extra);
    // First and last rows.
    for (int i = 0; i < nx; ++i)
        field[i] = field[size_t(ny - 1) * nx + i] = float(kMissProbe);
    // First and last columns.
    for (int j = 0; j < ny; ++j)
        field[size_t(j) * nx] = field[size_t(j) * nx + nx - 1] = float(kMissProbe);
    return field;
}

// The board's thickness over `need` at (x, y), from its surface or a ray.
double probeThickness(const Board& board, double need, double x, double y)
{
    // Same source order as heightAt, but without the grid fallback.
    if (board.surface)
        return board.surface(x, y, true) - board.surface(x, y, false) - need;
    double zmin, zmax;
    if (rayCast(board, x, y, zmin, zmax) == 2)
        return zmax - zmin - need;
    return kMissProbe;
}

// Vertex k of `path` moved across the path onto the thickness `need`,
// bisected between probes either side; false when both sides agree.
bool placeOnThickness(const Board& board, double need, const Path64& path, size_t k, Point64& at)
{
    const size_t n = path.size();
    const Point64& prev = path[(k + n - 1) % n];
    const Point64& next = path[(k + 1) % n];
    // Chord from the previous to the next vertex in mm; its left normal (-dy, dx) points across
    // the path at vertex k.
    double dx = double(next.X - prev.X) / 1000, dy = double(next.Y - prev.Y) / 1000;
    double len = std::hypot(dx, dy);
    if (len == 0)
        return false;
    Pt nrm{-dy / len, dx / len};
    Pt p{double(path[k].X) / 1000, double(path[k].Y) / 1000};
    Pt plus{p.x + kProbeStep * nrm.x, p.y + kProbeStep * nrm.y};
    Pt minus{p.x - kProbeStep * nrm.x, p.y - kProbeStep * nrm.y};
    double g = probeThickness(board, need, plus.x, plus.y), h = probeThickness(board, need, minus.x, minus.y);
    // Needs one probe strictly above and one strictly below zero. Equal signs, an exact zero or
    // NaN leave the vertex unplaced.
    if (!(std::max(g, h) > 0 && std::min(g, h) < 0))
        return false;
    // Example: g = 1.2 and h = -0.4 make plus the thick end; each midpoint then replaces the end
    // whose sign it shares.
    Pt pos = g > h ? plus : minus;
    Pt neg = g > h ? minus : plus;
    for (int it = 0; it < kBisections; ++it) {
        Pt mid{(pos.x + neg.x) / 2, (pos.y + neg.y) / 2};
        if (probeThickness(board, need, mid.x, mid.y) > 0)
            pos = mid;
        else
            neg = mid;
    }
    at = Point64(std::llrint((pos.x + neg.x) / 2 * 1000), std::llrint((pos.y + neg.y) / 2 * 1000));
    return true;
}

// Vertices the probes could not place sit between placed ones: take their midpoint.
void fillUnplaced(Path64& path, const std::vector<uint8_t>& placed)
{
    const size_t n = path.size();
    // Positions are read from this copy, and only at placed vertices.
    const Path64 refined = path;
    for (size_t k = 0; k < n; ++k) {
        if (placed[k])
            continue;
        long back = -1, fwd = -1;
        for (int s = 1; s <= kFillReach && back < 0; ++s) {
            // Adding n * kFillReach keeps the unsigned index from wrapping below zero: with n =
            // 10, k = 1 and s = 3 it gives (1 + 90 - 3) % 10 = 8.
            size_t q = (k + n * kFillReach - s) % n;
            if (placed[q]) back = long(q);
        }
        for (int s = 1; s <= kFillReach && fwd < 0; ++s) {
            size_t q = (k + s) % n;
            if (placed[q]) fwd = long(q);
        }
        // Without a placed vertex within kFillReach on both sides, the vertex keeps its
        // grid-contour position. The integer halving truncates.
        if (back >= 0 && fwd >= 0)
            path[k] = Point64((refined[back].X + refined[fwd].X) / 2, (refined[back].Y + refined[fwd].Y) / 2);
    }
}

// The grid's contour moved onto the thickness the rays measure.
void refineContour(const Board& board, double need, Path64& path)
{
    const size_t n = path.size();
    if (n < 3)
        return;
    // Workers read neighbours from this unchanging copy while others overwrite path[k], so no
    // probe sees a half-refined neighbour.
    const Path64 smoothed = path;
    // uint8_t rather than bool: vector<bool> packs bits, and parallel writes to neighbouring flags
    // would share storage.
    std::vector<uint8_t> placed(n, 0);
    // Every vertex is placed on its own: the probes run on all cores.
    parallelFor(n, 0, [&](size_t k) { placed[k] = placeOnThickness(board, need, smoothed, k, path[k]); });
    fillUnplaced(path, placed);
}

} // namespace

Paths64 thickRegion(const Board& board, double skinTop, double skinBottom,
                    double extra, double inset)
{
    const double need = skinTop + skinBottom + extra;
    const int nx = board.gridNx, ny = board.gridNy;
    // A grid under 2x2, or a mask shorter than the grid, yields no region.
    if (nx < 2 || ny < 2 || board.mask.size() < size_t(nx) * size_t(ny))
        return {};
    // The grid contour of the spare field is smoothed by 10 passes (five pulls, five pushes)
    // before each vertex is moved onto ray-measured thickness.
    Paths64 paths = smoothPaths(contourGrid(spareThickness(board, skinTop, skinBottom, extra), nx, ny,
                                            board.gridX0, board.gridY0, board.gridCell),
                                10);
    for (Path64& path : paths)
        refineContour(board, need, path);
    // A lighter 4-pass smoothing after refining, then an even-odd union.
    Paths64 region = uniteEvenOdd(smoothPaths(paths, 4));
    // With a positive inset, the region is clipped to the outline shrunk inward by inset.
    if (inset > 0)
        region = intersectPaths(region, offsetPaths(board.outline, -inset, true));
    return dropSmallPaths(simplifyPaths(region, 2, true), 200);
}

} // namespace cvl
