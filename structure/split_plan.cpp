#include "structure/split_plan.h"
#include "structure/split_plan_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "geometry/clip_bounds.h"
#include "geometry/parallel_for.h"
#include "geometry/polygons.h"

namespace cvl {
namespace {

std::string formatNumbers(const char* format, double a, double b)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// A piece at the side of the board also takes the rail this far beyond its rectangle.
constexpr double kOuterRailReach = 60;

// Grows `box` and the z range by the part of the triangle inside `clip`.
void addClippedTriangle(const std::array<Vec3, 3>& tri, const Box2& clip, Box2& box, double& zlo, double& zhi)
{
    // Four cuts leave at most seven corners of a triangle.
    Vec3 poly[8], next[8];
    size_t n = 3, m = 0;
    std::copy(tri.begin(), tri.end(), poly);
    auto inside = [&](const Vec3& v) { return v.x >= clip.x0 && v.x <= clip.x1 && v.y >= clip.y0 && v.y <= clip.y1; };
    if (!(inside(tri[0]) && inside(tri[1]) && inside(tri[2]))) {
        auto cut = [&](auto value, double limit, bool keepAbove) {
            // Nothing to cut when every corner is kept.
            size_t kept = 0;
            for (size_t i = 0; i < n; ++i)
                kept += keepAbove ? value(poly[i]) - limit >= 0 : value(poly[i]) - limit <= 0;
            if (kept == n)
                return;
            m = 0;
            for (size_t i = 0; i < n; ++i) {
                const Vec3& a = poly[i];
                const Vec3& b = poly[(i + 1) % n];
                const double da = value(a) - limit, db = value(b) - limit;
                const bool ina = keepAbove ? da >= 0 : da <= 0;
                const bool inb = keepAbove ? db >= 0 : db <= 0;
                if (ina)
                    next[m++] = a;
                if (ina != inb) {
                    const double t = da / (da - db);
                    next[m++] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
                }
            }
            std::copy(next, next + m, poly);
            n = m;
        };
        auto x = [](const Vec3& v) { return v.x; };
        auto y = [](const Vec3& v) { return v.y; };
        cut(x, clip.x0, true);
        cut(x, clip.x1, false);
        cut(y, clip.y0, true);
        cut(y, clip.y1, false);
    }
    for (size_t i = 0; i < n; ++i) {
        const Vec3& v = poly[i];
        box.x0 = std::min(box.x0, v.x);
        box.x1 = std::max(box.x1, v.x);
        box.y0 = std::min(box.y0, v.y);
        box.y1 = std::max(box.y1, v.y);
        zlo = std::min(zlo, v.z);
        zhi = std::max(zhi, v.z);
    }
}

void joinBounds(RailBounds& into, const RailBounds& b)
{
    into.box.x0 = std::min(into.box.x0, b.box.x0);
    into.box.x1 = std::max(into.box.x1, b.box.x1);
    into.box.y0 = std::min(into.box.y0, b.box.y0);
    into.box.y1 = std::max(into.box.y1, b.box.y1);
    into.zlo = std::min(into.zlo, b.zlo);
    into.zhi = std::max(into.zhi, b.zhi);
}

std::array<Vec3, 3> triangleOf(const ColumnRail& r, const RailSpan& s)
{
    const auto& t = r.rail->triangles[s.triangle];
    return {r.rail->vertices[t[0]], r.rail->vertices[t[1]], r.rail->vertices[t[2]]};
}

// Cell of a span starting at x: the same rounding for every x, so that a
// span in a later cell never starts before one in an earlier cell.
double cellOf(const RailTier& tier, double x)
{
    return std::floor((x - tier.cellX0) / tier.cell);
}

// The runs of 2^level cells of a tier, from its cells.
void buildRuns(RailTier& t, std::vector<RailBounds> cells)
{
    const size_t n = cells.size();
    t.runs.clear();
    t.runs.push_back(std::move(cells));
    for (size_t w = 1; 2 * w <= n; w *= 2) {
        const std::vector<RailBounds>& prev = t.runs.back();
        std::vector<RailBounds> next(n - 2 * w + 1);
        for (size_t k = 0; k < next.size(); ++k) {
            next[k] = prev[k];
            joinBounds(next[k], prev[k + w]);
        }
        t.runs.push_back(std::move(next));
    }
}

} // namespace

Paths64 seamBand(const Box2& rect, double seam, const Paths64& within)
{
    const Paths64 R = rectPath(rect.x0, rect.y0, rect.x1, rect.y1);
    return intersectPaths(subtractPaths(R, offsetPaths(R, -seam, false)), pathsMeeting(within, rect));
}

namespace {

constexpr size_t kTiers = std::size(ColumnRail::kTierWidth);
using Bands = std::vector<std::pair<double, double>>;
using TierCells = std::array<size_t, kTiers>;

// One column per band, every tier counting its cells from the rail's lowest x.
std::vector<ColumnRail> emptyColumns(const Mesh& rail, const Bands& bands, double xmin)
{
    std::vector<ColumnRail> columns(bands.size());
    for (size_t k = 0; k < bands.size(); ++k) {
        columns[k].rail = &rail;
        columns[k].y0 = bands[k].first;
        columns[k].y1 = bands[k].second;
        for (size_t t = 0; t < kTiers; ++t) {
            RailTier& tier = columns[k].tiers[t];
            tier.width = ColumnRail::kTierWidth[t];
            tier.cell = ColumnRail::kTierCell[t];
            tier.cellX0 = xmin;
        }
    }
    return columns;
}

// The spans of a slice of the rail's triangles, counted by band, tier and cell.
struct RailSlice {
    std::vector<std::vector<RailSpan>> spans;       // [band * kTiers + tier]
    std::vector<std::vector<uint32_t>> counts;      // [band * kTiers + tier][cell]
    std::vector<std::vector<RailSpan>> longSpans;   // [band]
};

// Triangles per slice of the rail.
constexpr size_t kRailSlice = 1 << 15;

// The span of triangle i with corners v, bounded whole.
RailSpan spanOf(const std::array<Vec3, 3>& v, size_t i)
{
    RailSpan own;
    own.x0 = std::min({v[0].x, v[1].x, v[2].x});
    own.x1 = std::max({v[0].x, v[1].x, v[2].x});
    own.triangle = uint32_t(i);
    own.inBand.box = {own.x0, std::min({v[0].y, v[1].y, v[2].y}), own.x1, std::max({v[0].y, v[1].y, v[2].y})};
    own.inBand.zlo = std::min({v[0].z, v[1].z, v[2].z});
    own.inBand.zhi = std::max({v[0].z, v[1].z, v[2].z});
    return own;
}

// The first tier whose width the span is narrower than; kTiers when none.
size_t tierOf(const RailSpan& s)
{
    size_t t = 0;
    while (t < kTiers && !(s.x1 - s.x0 < ColumnRail::kTierWidth[t] - 1e-6))
        ++t;
    return t;
}

// Adds triangle i of the rail, with corners v, to every band it meets.
void addTriangleSpans(RailSlice& part, const std::array<Vec3, 3>& v, size_t i, const Bands& bands,
                      const ColumnRail& first)
{
    const size_t nb = bands.size();
    const double lo = std::min({v[0].y, v[1].y, v[2].y}), hi = std::max({v[0].y, v[1].y, v[2].y});
    // The first band ending at or above the triangle, then those starting below its top.
    auto k = size_t(std::lower_bound(bands.begin(), bands.end(), lo,
                                     [](const auto& band, double y) { return band.second < y; }) -
                    bands.begin());
    if (k == nb || bands[k].first > hi)
        return;
    const RailSpan own = spanOf(v, i);
    const size_t t = tierOf(own);
    const size_t cell = t < kTiers ? size_t(cellOf(first.tiers[t], own.x0)) : 0;
    for (; k < nb && bands[k].first <= hi; ++k) {
        RailSpan s = own;
        if (lo < bands[k].first || hi > bands[k].second) {
            // Only the part inside the band counts.
            s.inBand = {};
            addClippedTriangle(v, Box2{-1e300, bands[k].first, 1e300, bands[k].second}, s.inBand.box, s.inBand.zlo,
                               s.inBand.zhi);
        }
        if (t < kTiers) {
            part.spans[k * kTiers + t].push_back(s);
            ++part.counts[k * kTiers + t][cell];
        } else {
            part.longSpans[k].push_back(s);
        }
    }
}

// The spans of the rail's triangles in slice `slice`.
RailSlice sliceSpans(const Mesh& rail, const Bands& bands, const ColumnRail& first, const TierCells& cells,
                     size_t slice)
{
    const size_t nb = bands.size(), nv = rail.vertices.size();
    RailSlice part;
    part.spans.resize(nb * kTiers);
    part.counts.resize(nb * kTiers);
    for (size_t k = 0; k < nb; ++k)
        for (size_t t = 0; t < kTiers; ++t)
            part.counts[k * kTiers + t].assign(cells[t], 0);
    part.longSpans.resize(nb);
    for (size_t i = slice * kRailSlice; i < std::min(rail.triangles.size(), (slice + 1) * kRailSlice); ++i) {
        const auto& tri = rail.triangles[i];
        if (tri[0] >= nv || tri[1] >= nv || tri[2] >= nv)
            continue;
        addTriangleSpans(part, {rail.vertices[tri[0]], rail.vertices[tri[1]], rail.vertices[tri[2]]}, i, bands,
                         first);
    }
    return part;
}

// Where each slice's spans of band k, tier t and each cell start, after
// those of the slices before it: the slices' counts become their first places.
void placeSlices(RailTier& tier, std::vector<RailSlice>& parts, size_t k, size_t t, size_t cells)
{
    tier.cellStart.assign(cells + 1, 0);
    uint32_t at = 0;
    for (size_t c = 0; c < cells; ++c) {
        tier.cellStart[c] = at;
        for (RailSlice& part : parts) {
            uint32_t& n = part.counts[k * kTiers + t][c];
            at += std::exchange(n, at);
        }
    }
    tier.cellStart[cells] = at;
    tier.spans.resize(at);
}

// Moves a slice's spans to the places placeSlices gave them.
void fillSlice(std::vector<ColumnRail>& columns, RailSlice& part)
{
    for (size_t k = 0; k < columns.size(); ++k)
        for (size_t t = 0; t < kTiers; ++t) {
            RailTier& tier = columns[k].tiers[t];
            std::vector<uint32_t>& at = part.counts[k * kTiers + t];
            for (const RailSpan& s : part.spans[k * kTiers + t])
                tier.spans[at[size_t(cellOf(tier, s.x0))]++] = s;
            part.spans[k * kTiers + t] = {};
        }
}

// Each cell's spans joined, then the runs of cells.
void boundTier(RailTier& tier, size_t cells)
{
    std::vector<RailBounds> joined(cells);
    for (size_t c = 0; c < joined.size(); ++c)
        for (uint32_t i = tier.cellStart[c]; i < tier.cellStart[c + 1]; ++i)
            joinBounds(joined[c], tier.spans[i].inBand);
    buildRuns(tier, std::move(joined));
}

} // namespace

std::vector<ColumnRail> railIndex(const Mesh& rail, const Bands& bands, unsigned threads)
{
    double xmin = 1e300, xmax = -1e300;
    for (const Vec3& v : rail.vertices) {
        xmin = std::min(xmin, v.x);
        xmax = std::max(xmax, v.x);
    }
    std::vector<ColumnRail> columns = emptyColumns(rail, bands, xmin);
    if (bands.empty() || !(xmin <= xmax))
        return columns;
    TierCells cells;
    for (size_t t = 0; t < kTiers; ++t)
        cells[t] = size_t(cellOf(columns[0].tiers[t], xmax)) + 1;
    // Each slice of the rail counts its spans on its own task, then places
    // them after those of the slices before it, so the index is the same on
    // any number of threads.
    std::vector<RailSlice> parts((rail.triangles.size() + kRailSlice - 1) / kRailSlice);
    parallelFor(parts.size(), threads,
                [&](size_t slice) { parts[slice] = sliceSpans(rail, bands, columns[0], cells, slice); });
    // Each band and tier on its own task: the room for their spans is most
    // of the index's time, first written memory being slow to come.
    parallelFor(bands.size() * kTiers, threads, [&](size_t kt) {
        placeSlices(columns[kt / kTiers].tiers[kt % kTiers], parts, kt / kTiers, kt % kTiers, cells[kt % kTiers]);
    });
    // The long spans in slice order.
    for (size_t k = 0; k < columns.size(); ++k)
        for (RailSlice& part : parts)
            columns[k].longSpans.insert(columns[k].longSpans.end(), part.longSpans[k].begin(),
                                        part.longSpans[k].end());
    parallelFor(parts.size(), threads, [&](size_t slice) { fillSlice(columns, parts[slice]); });
    parallelFor(bands.size() * kTiers, threads,
                [&](size_t kt) { boundTier(columns[kt / kTiers].tiers[kt % kTiers], cells[kt % kTiers]); });
    return columns;
}

void addColumnRail(const ColumnRail& rail, double x0, double x1, Box2& box, double& zlo, double& zhi)
{
    const Box2 reach{x0, rail.y0, x1, rail.y1};
    RailBounds sum{box, zlo, zhi};
    // A triangle wholly inside x0..x1 is cut by the band alone, which was
    // done once; one outside adds nothing; only those across x0 or x1
    // are cut here.
    auto add = [&](const RailSpan& s) {
        if (s.x1 < x0 || s.x0 > x1)
            return;
        if (s.x0 >= x0 && s.x1 <= x1)
            joinBounds(sum, s.inBand);
        else
            addClippedTriangle(triangleOf(rail, s), reach, sum.box, sum.zlo, sum.zhi);
    };
    for (const RailSpan& s : rail.longSpans)
        add(s);
    for (const RailTier& tier : rail.tiers) {
        const int64_t cells = int64_t(tier.cellStart.size()) - 1;
        if (cells <= 0)
            continue;
        // Spans in cells after x0's start past x0, and those in cells before
        // that of x1 - width end before x1: the whole cells between are taken
        // from the runs. Spans in cells before that of x0 - width end before
        // x0, and those in cells after x1's start after x1.
        auto cell = [&](double x) { return int64_t(std::clamp(cellOf(tier, x), -2.0, double(cells) + 1)); };
        const int64_t from = std::max<int64_t>(cell(x0 - tier.width) - 1, 0);
        const int64_t to = std::min<int64_t>(cell(x1) + 1, cells - 1);
        const int64_t a = std::max<int64_t>(cell(x0) + 1, 0);
        const int64_t b = std::min<int64_t>(cell(x1 - tier.width) - 1, cells - 1);
        auto each = [&](int64_t k0, int64_t k1) {
            for (int64_t k = k0; k <= k1; ++k)
                for (uint32_t i = tier.cellStart[size_t(k)]; i < tier.cellStart[size_t(k) + 1]; ++i)
                    add(tier.spans[i]);
        };
        if (a <= b) {
            each(from, a - 1);
            each(b + 1, to);
            const size_t n = size_t(b - a + 1);
            size_t level = 0;
            while ((size_t(2) << level) <= n)
                ++level;
            joinBounds(sum, tier.runs[level][size_t(a)]);
            joinBounds(sum, tier.runs[level][size_t(b) + 1 - (size_t(1) << level)]);
        } else {
            each(from, to);
        }
    }
    box = sum.box;
    zlo = sum.zlo;
    zhi = sum.zhi;
}

void internal::addColumnRailByCutting(const ColumnRail& rail, double x0, double x1, Box2& box, double& zlo,
                                      double& zhi)
{
    const Box2 reach{x0, rail.y0, x1, rail.y1};
    auto cut = [&](const std::vector<RailSpan>& spans) {
        for (const RailSpan& s : spans)
            addClippedTriangle(triangleOf(rail, s), reach, box, zlo, zhi);
    };
    for (const RailTier& tier : rail.tiers)
        cut(tier.spans);
    cut(rail.longSpans);
}

int columnCount(double side, double width, bool centerSplit)
{
    const double room = side - 0.5;
    if (!(room > 0) || !std::isfinite(width))
        return 0;
    const double q = std::max(width, 0.0) / room;
    if (!(q < 1e6))   // a bed that thin is no bed: no layout rather than millions of columns
        return 0;
    int n = std::max(1, int(std::ceil(q)));
    while (width / n > room)
        ++n;
    while (n > 1 && width / (n - 1) <= room)
        --n;
    if (centerSplit && n % 2 == 1)
        ++n;
    return n;
}

std::vector<double> columnCutsFor(double width, int columns, bool centerSplit,
                                  const std::vector<double>& stringerOffsets, double longSide)
{
    const double hw = width / 2 + 1;
    if (centerSplit && !stringerOffsets.empty()) {
        std::vector<double> cuts{-hw, 0, hw};
        for (double o : stringerOffsets)
            if (o > 1 && o < hw - 1) {
                cuts.push_back(-o);
                cuts.push_back(o);
            }
        std::sort(cuts.begin(), cuts.end());
        bool ok = true;
        for (size_t i = 0; i + 1 < cuts.size(); ++i)
            ok = ok && cuts[i + 1] - cuts[i] <= longSide - 0.5;
        if (ok)
            return cuts;
    }
    std::vector<double> cuts;
    for (int i = 0; i <= columns; ++i)
        cuts.push_back(i * 2 * hw / columns - hw);
    return cuts;
}

std::string columnLetters(int column)
{
    // Bijective base 26: 0 -> A, 25 -> Z, 26 -> AA, 27 -> AB, ...
    std::string s;
    for (long n = long(std::max(column, 0)) + 1; n > 0; n = (n - 1) / 26)
        s.insert(s.begin(), char('A' + (n - 1) % 26));
    return s;
}

std::string pieceName(int column, int row)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", row);
    return columnLetters(column) + digits;
}

namespace {

bool hasGrid(const Board& board)
{
    const int nx = board.gridNx, ny = board.gridNy;
    const size_t n = size_t(std::max(nx, 0)) * size_t(std::max(ny, 0));
    return nx > 0 && ny > 0 && board.gridCell > 0 && board.mask.size() >= n && board.top.size() >= n &&
           board.bottom.size() >= n;
}

// Grows zlo .. zhi by grid cell k when the structure has room there.
void addCell(const Board& board, size_t k, double skinTop, double skinBottom, double minHeight, double& zlo,
             double& zhi)
{
    if (!board.mask[k])
        return;
    const double top = double(board.top[k]) - skinTop;
    const double bottom = double(board.bottom[k]) + skinBottom;
    if (top - bottom >= minHeight) {
        zlo = std::min(zlo, bottom);
        zhi = std::max(zhi, top);
    }
}

std::pair<int, int> cellRange(double lo, double hi, double origin, double cell, int count)
{
    double a = std::clamp(std::floor((lo - origin) / cell), 0.0, double(count - 1));
    double b = std::clamp(std::ceil((hi - origin) / cell), 0.0, double(count - 1));
    return {int(a), int(b)};
}

} // namespace

std::pair<double, double> internal::structureHeightRange(const Board& board, const Box2& rect,
                                                         const StructureParams& params)
{
    if (!hasGrid(board))
        return {0, 0};
    const int nx = board.gridNx;
    auto [i0, i1] = cellRange(rect.x0, rect.x1, board.gridX0, board.gridCell, nx);
    auto [j0, j1] = cellRange(rect.y0, rect.y1, board.gridY0, board.gridCell, board.gridNy);
    double zlo = 1e300, zhi = -1e300;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
            addCell(board, size_t(j) * nx + i, params.skin_top, params.skin_bottom, params.min_height, zlo, zhi);
    if (zlo > zhi)
        return {0, 0};
    return {zlo, zhi};
}

namespace {

using Extremes = HeightRanges::Extremes;
constexpr Extremes kNoRoom{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};

void join(Extremes& into, const Extremes& e)
{
    into.lo = std::min(into.lo, e.lo);
    into.hi = std::max(into.hi, e.hi);
}

// The board's heights at grid point k when the structure has room there;
// the same test as addCell.
inline Extremes pointExtremes(const HeightRanges& h, size_t k)
{
    const Board& board = *h.board;
    if (!board.mask[k])
        return kNoRoom;
    const float t = board.top[k], b = board.bottom[k];
    if (double(t) - h.skinTop - (double(b) + h.skinBottom) >= h.minHeight)
        return {b, t};
    return kNoRoom;
}
// The runs of 2^level blocks of one row of `table`, from its blocks.
void buildRuns(std::vector<std::vector<Extremes>>& table, int blocks, size_t row)
{
    const size_t base = row * size_t(blocks);
    for (size_t level = 1, w = 1; level < table.size(); ++level, w *= 2) {
        const std::vector<Extremes>& prev = table[level - 1];
        std::vector<Extremes>& next = table[level];
        for (size_t b = 0; b + 2 * w <= size_t(blocks); ++b) {
            next[base + b] = prev[base + b];
            join(next[base + b], prev[base + b + w]);
        }
    }
}

} // namespace

HeightRanges heightRanges(const Board& board, const StructureParams& params, unsigned threads)
{
    HeightRanges h;
    if (!hasGrid(board))
        return h;
    h.board = &board;
    h.skinTop = params.skin_top;
    h.skinBottom = params.skin_bottom;
    h.minHeight = params.min_height;
    const int nx = board.gridNx, ny = board.gridNy, B = HeightRanges::kBlock, G = HeightRanges::kGroup;
    h.blocks = (nx + B - 1) / B;
    h.levels = 1;
    while ((2 << (h.levels - 1)) <= h.blocks)
        ++h.levels;
    const size_t groups = size_t(ny / G);
    h.rows.assign(size_t(h.levels), std::vector<Extremes>(size_t(ny) * size_t(h.blocks), kNoRoom));
    h.groups.assign(size_t(h.levels), std::vector<Extremes>(groups * size_t(h.blocks), kNoRoom));
    h.groupPoints.assign(groups * size_t(nx), kNoRoom);
    // One task per group of rows, the last one possibly short and then no group.
    parallelFor(size_t((ny + G - 1) / G), threads, [&](size_t g) {
        const bool whole = g < groups;
        Extremes* points = whole ? &h.groupPoints[g * size_t(nx)] : nullptr;
        for (int j = int(g) * G; j < std::min(ny, int(g + 1) * G); ++j) {
            Extremes* blocks = &h.rows[0][size_t(j) * size_t(h.blocks)];
            const size_t row = size_t(j) * size_t(nx);
            for (int b = 0; b < h.blocks; ++b) {
                Extremes e = kNoRoom;
                for (int i = b * B; i < std::min(nx, (b + 1) * B); ++i) {
                    const Extremes p = pointExtremes(h, row + size_t(i));
                    join(e, p);
                    if (points)
                        join(points[i], p);
                }
                blocks[b] = e;
            }
            buildRuns(h.rows, h.blocks, size_t(j));
        }
        if (!whole)
            return;
        Extremes* blocks = &h.groups[0][g * size_t(h.blocks)];
        for (int i = 0; i < nx; ++i)
            join(blocks[i / B], points[i]);
        buildRuns(h.groups, h.blocks, g);
    });
    return h;
}

std::pair<double, double> structureHeightRange(const HeightRanges& h, const Box2& rect)
{
    if (!h.board)
        return {0, 0};
    const Board& board = *h.board;
    const int nx = board.gridNx, B = HeightRanges::kBlock, G = HeightRanges::kGroup;
    auto [i0, i1] = cellRange(rect.x0, rect.x1, board.gridX0, board.gridCell, nx);
    auto [j0, j1] = cellRange(rect.y0, rect.y1, board.gridY0, board.gridCell, board.gridNy);
    // Whole blocks fb .. lb - 1 from the runs, the points before and after one by one.
    const int fb = (i0 + B - 1) / B, lb = (i1 + 1) / B;
    int level = 0, b2 = fb;
    if (fb < lb) {
        while (level + 1 < h.levels && (2 << level) <= lb - fb)
            ++level;
        b2 = lb - (1 << level);
    }
    Extremes e = kNoRoom;
    // One row of blocks: its runs and its points (given by `at`) outside whole blocks.
    auto span = [&](const std::vector<std::vector<Extremes>>& runs, size_t r, auto&& at) {
        if (fb >= lb) {
            for (int i = i0; i <= i1; ++i)
                join(e, at(i));
            return;
        }
        for (int i = i0; i < fb * B; ++i)
            join(e, at(i));
        for (int i = lb * B; i <= i1; ++i)
            join(e, at(i));
        const std::vector<Extremes>& run = runs[size_t(level)];
        join(e, run[r * size_t(h.blocks) + size_t(fb)]);
        join(e, run[r * size_t(h.blocks) + size_t(b2)]);
    };
    for (int j = j0; j <= j1;) {
        if (j % G == 0 && j + G - 1 <= j1) {
            const size_t g = size_t(j / G);
            const Extremes* points = &h.groupPoints[g * size_t(nx)];
            span(h.groups, g, [&](int i) { return points[i]; });
            j += G;
        } else {
            const size_t row = size_t(j) * size_t(nx);
            span(h.rows, size_t(j), [&](int i) { return pointExtremes(h, row + size_t(i)); });
            ++j;
        }
    }
    const double zlo = double(e.lo) + h.skinBottom, zhi = double(e.hi) - h.skinTop;
    if (zlo > zhi)
        return {0, 0};
    return {zlo, zhi};
}

namespace {

// Everything a piece cut at `rect` holds, the rail included, against the bed;
// `areaBand` indexes the column's share of the split area.
FitResult pieceFits(const HeightRanges& heights, const ClipBoundsIndex& areaBand, const SplitParams& split,
                    const Box2& rect, const ColumnRail& rail)
{
    FitResult r;
    Box2 box;
    if (!clippedBounds(areaBand, rect, box))
        return r;
    auto [zlo, zhi] = structureHeightRange(heights, box);
    if (!rail.tiers[0].spans.empty() || !rail.tiers[1].spans.empty() || !rail.longSpans.empty()) {
        if (zlo >= zhi) {
            zlo = 1e300;
            zhi = -1e300;
        }
        addColumnRail(rail, rect.x0, rect.x1, box, zlo, zhi);
    }
    return bedFit(box.x1 - box.x0, box.y1 - box.y0, zhi - zlo, split);
}

} // namespace

FitResult bedFit(double dx, double dy, double height, const SplitParams& split)
{
    const PrinterPreset& bed = split.printer;
    const double m = split.margin;
    FitResult r;
    r.dx = dx;
    r.dy = dy;
    r.height = height;
    r.fits = false;
    if (height > bed.bedZ - m)
        return r;
    if (dx <= bed.bedX - 2 * m && dy <= bed.bedY - 2 * m) {
        r.fits = true;
    } else if (dx <= bed.bedY - 2 * m && dy <= bed.bedX - 2 * m) {
        r.fits = true;
        r.rotated = true;
    }
    return r;
}

std::vector<double> rowCuts(double x0, double x1, const RowFit& fits, int& steps)
{
    steps = 0;
    double start = x0 - 0.5;
    const double end = x1, endP = x1 + 0.5;
    std::vector<double> cuts{start};
    if (!std::isfinite(start) || !std::isfinite(endP))
        return cuts;
    while (end > start) {
        if (fits(start, endP)) {
            cuts.push_back(endP);
            break;
        }
        if (fits(start, start + 5)) {
            double lo = start + 1, hi = endP;
            for (int k = 0; k < 14; ++k) {
                const double mid = (lo + hi) / 2;
                (fits(start, mid) ? lo : hi) = mid;
            }
            cuts.push_back(lo);
            start = lo;
        } else {
            ++steps;
            start += 20;
            cuts.push_back(start);
        }
    }
    return cuts;
}

void evenRows(std::vector<double>& cuts, const RowFit& fits)
{
    for (int pass = 0; pass < 4; ++pass)
        for (size_t j = 1; j + 1 < cuts.size(); ++j) {
            const double a = cuts[j - 1], b = cuts[j + 1];
            const double mid = (a + b) / 2;
            auto both = [&](double m) { return fits(a, m) && fits(m, b); };
            if (both(mid)) {
                cuts[j] = mid;
                continue;
            }
            const bool up = mid > cuts[j];
            double lo = std::min(mid, cuts[j]), hi = std::max(mid, cuts[j]);
            for (int k = 0; k < 10; ++k) {
                const double m = (lo + hi) / 2;
                if (both(m))
                    (up ? lo : hi) = m;
                else
                    (up ? hi : lo) = m;
            }
            cuts[j] = up ? lo : hi;
        }
}

Paths64 splitArea(const Board& board, const Structure& structure)
{
    if (structure.railCutFromBoard)
        return unitePaths(structure.region, board.outline);
    return structure.region;
}

namespace {

// The split area's bounds, widened across the board to where the rail reaches.
Box2 boundsWithRail(const Paths64& area, const Mesh& railMesh)
{
    Box2 b = pathsBounds(area);
    for (const Vec3& v : railMesh.vertices) {
        b.y0 = std::min(b.y0, v.y);
        b.y1 = std::max(b.y1, v.y);
    }
    return b;
}

// The cuts between columns across a board `width` wide and `length` long,
// as many as the bed's short or long side needs, whichever takes fewer
// beds; empty, with the warning, when the bed leaves no room.
std::vector<double> planColumnCuts(double width, double length, const StructureParams& params,
                                   const SplitParams& split, std::vector<std::string>& warnings)
{
    const PrinterPreset& bed = split.printer;
    const double longSide = std::max(bed.bedX, bed.bedY) - 2 * split.margin;
    const double shortSide = std::min(bed.bedX, bed.bedY) - 2 * split.margin;
    const int nShort = columnCount(shortSide, width, split.center_split);
    const int nLong = columnCount(longSide, width, split.center_split);
    if (nShort == 0 || nLong == 0) {
        warnings.push_back(formatNumbers(
            "La cama de la impresora no deja sitio para ninguna pieza: descontados los márgenes "
            "quedan %.1f x %.1f mm (hace falta más de 0.5 mm por lado).",
            bed.bedX - 2 * split.margin, bed.bedY - 2 * split.margin));
        return {};
    }
    int cols = nShort;
    if (std::ceil(length / shortSide) * nLong < std::ceil(length / longSide) * nShort)
        cols = nLong;
    return columnCutsFor(width, cols, split.center_split, params.extra_stringers, longSide);
}

// The rail's band of each column: the outer columns also take the rail beyond the cuts.
Bands railBands(const std::vector<double>& cuts)
{
    const int lastColumn = int(cuts.size()) - 2;
    Bands bands;
    for (int c = 0; c <= lastColumn; ++c)
        bands.push_back({c == 0 ? cuts[c] - kOuterRailReach : cuts[c],
                         c == lastColumn ? cuts[c + 1] + kOuterRailReach : cuts[c + 1]});
    return bands;
}

// One column's rows, and how many forced steps they took; unused when the
// structure keeps nothing in the column.
struct ColumnPlan {
    bool used = false;
    int steps = 0;
    std::vector<double> rows;
};

// What every column's planning reads.
struct ColumnInputs {
    const Structure& structure;
    const SplitPlan& plan;
    const SplitParams& split;
    const HeightRanges& heights;
    const Box2& bounds;   // of the split area and the rail
};

// The rows of the column between y0c and y1c, whose rail is `rail`.
ColumnPlan planColumn(const ColumnInputs& in, double y0c, double y1c, const ColumnRail& rail)
{
    ColumnPlan col;
    const Box2 bandBox{in.bounds.x0 - 1, y0c, in.bounds.x1 + 1, y1c};
    const Paths64 band = rectPath(bandBox.x0, bandBox.y0, bandBox.x1, bandBox.y1);
    // The structure's contours do not overlap, so the area they keep in
    // the band is the sum of their clipped areas: no union needed to
    // know the band holds some.
    const Paths64 finalClip = rectClip(in.structure.finalRegion, bandBox);
    double finalArea = 0;
    for (const Path64& path : finalClip)
        finalArea += pathArea(path);
    if (!(finalArea > 0))
        return col;
    const Paths64 areaBand = intersectPaths(pathsMeeting(in.plan.area, bandBox), band);
    Box2 ext = pathsBounds(areaBand.empty() ? intersectPaths(finalClip, band) : areaBand);
    // The rows start and end where the rail does when it reaches further.
    for (const auto* spans : {&rail.tiers[0].spans, &rail.tiers[1].spans, &rail.longSpans})
        for (const RailSpan& s : *spans) {
            ext.x0 = std::min(ext.x0, s.inBand.box.x0);
            ext.x1 = std::max(ext.x1, s.inBand.box.x1);
        }
    const ClipBoundsIndex areaIndex = clipBoundsIndex(areaBand);
    const RowFit fits = [&](double x0, double x1) {
        return pieceFits(in.heights, areaIndex, in.split, Box2{x0, y0c, x1, y1c}, rail).fits;
    };
    col.used = true;
    col.rows = rowCuts(ext.x0, ext.x1, fits, col.steps);
    evenRows(col.rows, fits);
    return col;
}

// A piece for every row of every used column, its rectangle widened where
// the rail reaches past the board's ends and sides; a warning for every
// forced step.
std::vector<Piece> candidatePieces(const std::vector<ColumnPlan>& columns, const std::vector<double>& cuts,
                                   std::vector<std::string>& warnings)
{
    const int lastColumn = int(cuts.size()) - 2;
    std::vector<Piece> candidates;
    for (int c = 0; c <= lastColumn; ++c) {
        const ColumnPlan& col = columns[size_t(c)];
        for (int k = 0; k < col.steps; ++k)
            warnings.push_back("Una zona de la columna " + columnLetters(c) +
                               " no cabe en la impresora ni con piezas mínimas (revisa altura de cama).");
        const std::vector<double>& rows = col.rows;
        for (size_t j = 0; col.used && j + 1 < rows.size(); ++j) {
            Piece p;
            p.column = c;
            p.rect = Box2{rows[j], cuts[c], rows[j + 1], cuts[c + 1]};
            p.extRect = p.rect;
            if (j == 0) p.extRect.x0 -= kOuterRailReach;
            if (j + 2 == rows.size()) p.extRect.x1 += kOuterRailReach;
            if (c == 0) p.extRect.y0 -= kOuterRailReach;
            if (c == lastColumn) p.extRect.y1 += kOuterRailReach;
            candidates.push_back(std::move(p));
        }
    }
    return candidates;
}

// Keeps the candidates with a planned region, numbering the rows of each column from 1.
void namePieces(std::vector<Piece>& candidates, std::vector<Piece>& pieces)
{
    int row = 0, column = -1;
    for (Piece& p : candidates) {
        if (p.column != column) {
            column = p.column;
            row = 0;
        }
        if (p.planned.empty())
            continue;
        p.row = ++row;
        p.name = pieceName(p.column, p.row);
        p.fits = true;
        pieces.push_back(std::move(p));
    }
}

} // namespace

SplitPlan planPieces(const Board& board, const Structure& structure,
                     const StructureParams& params, const SplitParams& split, unsigned threads)
{
    SplitPlan plan;
    if (structure.finalRegion.empty()) {
        plan.warnings.push_back("La estructura está vacía.");
        return plan;
    }
    plan.area = splitArea(board, structure);
    // The rail may reach a little past the split area; the pieces take it.
    const Box2 b = boundsWithRail(plan.area, structure.railMesh);
    plan.columnCuts = planColumnCuts(2 * std::max(std::abs(b.y0), std::abs(b.y1)), b.x1 - b.x0, params, split,
                                     plan.warnings);
    if (plan.columnCuts.empty())
        return plan;

    // Columns are planned apart, then every candidate piece's region; both
    // on several threads, each writing only its own slot, so the plan is the
    // same on any number of threads.
    const auto& cuts = plan.columnCuts;
    std::vector<ColumnPlan> columns(size_t(std::max(int(cuts.size()) - 1, 0)));
    const HeightRanges heights = heightRanges(board, params, threads);
    const std::vector<ColumnRail> rails = railIndex(structure.railMesh, railBands(cuts), threads);
    const ColumnInputs in{structure, plan, split, heights, b};
    parallelFor(columns.size(), threads,
                [&](size_t c) { columns[c] = planColumn(in, cuts[c], cuts[c + 1], rails[c]); });

    std::vector<Piece> candidates = candidatePieces(columns, cuts, plan.warnings);
    parallelFor(candidates.size(), threads, [&](size_t i) {
        Piece& p = candidates[i];
        const Paths64 inRect = rectClip(structure.finalRegion, p.rect);
        p.planned = dropSmallPaths(
            intersectPaths(unitePaths(inRect, seamBand(p.rect, split.seam, structure.region)),
                           rectPath(p.rect.x0, p.rect.y0, p.rect.x1, p.rect.y1)),
            1.0);
    });
    namePieces(candidates, plan.pieces);
    return plan;
}

} // namespace cvl
