#include "structure/split_plan.h"
#include "structure/split_plan_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

// Node k of the tree over the short spans: joins below n, the spans' own bounds from n on.
const RailBounds& treeNode(const ColumnRail& rail, size_t k)
{
    const size_t n = rail.shortSpans.size();
    return k < n ? rail.tree[k] : rail.shortSpans[k - n].inBand;
}

} // namespace

Paths64 seamBand(const Box2& rect, double seam, const Paths64& within)
{
    const Paths64 R = rectPath(rect.x0, rect.y0, rect.x1, rect.y1);
    return intersectPaths(subtractPaths(R, offsetPaths(R, -seam, false)), pathsMeeting(within, rect));
}

ColumnRail columnRail(const Mesh& rail, double y0, double y1)
{
    ColumnRail r;
    r.y0 = y0;
    r.y1 = y1;
    // The column's triangles are picked first and copied once: the rail has
    // hundreds of thousands, and growing the copies as they come costs more
    // than the scan.
    const size_t nv = rail.vertices.size();
    std::vector<uint32_t> picked;
    for (size_t i = 0; i < rail.triangles.size(); ++i) {
        const auto& t = rail.triangles[i];
        if (t[0] >= nv || t[1] >= nv || t[2] >= nv)
            continue;
        const double ya = rail.vertices[t[0]].y, yb = rail.vertices[t[1]].y, yc = rail.vertices[t[2]].y;
        if (std::max({ya, yb, yc}) >= y0 && std::min({ya, yb, yc}) <= y1)
            picked.push_back(uint32_t(i));
    }
    r.triangles.reserve(picked.size());
    for (uint32_t i : picked) {
        const auto& t = rail.triangles[i];
        r.triangles.push_back({rail.vertices[t[0]], rail.vertices[t[1]], rail.vertices[t[2]]});
    }
    // The band's own cut, once: cutting at x far outside the board changes nothing.
    const Box2 band{-1e300, y0, 1e300, y1};
    r.shortSpans.reserve(r.triangles.size());
    for (size_t i = 0; i < r.triangles.size(); ++i) {
        const auto& tri = r.triangles[i];
        RailSpan s;
        s.x0 = std::min({tri[0].x, tri[1].x, tri[2].x});
        s.x1 = std::max({tri[0].x, tri[1].x, tri[2].x});
        s.triangle = uint32_t(i);
        addClippedTriangle(tri, band, s.inBand.box, s.inBand.zlo, s.inBand.zhi);
        (s.x1 - s.x0 < ColumnRail::kShortSpan - 1e-6 ? r.shortSpans : r.longSpans).push_back(s);
    }
    std::sort(r.shortSpans.begin(), r.shortSpans.end(),
              [](const RailSpan& a, const RailSpan& b) { return a.x0 < b.x0; });
    // The leaves are the spans' own bounds; only the joins are stored.
    const size_t n = r.shortSpans.size();
    r.tree.resize(n);
    for (size_t k = n; k-- > 1;) {
        r.tree[k] = treeNode(r, 2 * k);
        joinBounds(r.tree[k], treeNode(r, 2 * k + 1));
    }
    return r;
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
            addClippedTriangle(rail.triangles[s.triangle], reach, sum.box, sum.zlo, sum.zhi);
    };
    for (const RailSpan& s : rail.longSpans)
        add(s);
    const auto& spans = rail.shortSpans;
    auto firstFrom = [&](double x) {
        return size_t(std::lower_bound(spans.begin(), spans.end(), x,
                                       [](const RailSpan& s, double v) { return s.x0 < v; }) -
                      spans.begin());
    };
    auto firstPast = [&](double x) {
        return size_t(std::upper_bound(spans.begin(), spans.end(), x,
                                       [](double v, const RailSpan& s) { return v < s.x0; }) -
                      spans.begin());
    };
    const size_t lo = firstFrom(x0 - ColumnRail::kShortSpan), a = firstFrom(x0);
    const size_t hi = firstPast(x1), b = std::max(a, firstPast(x1 - ColumnRail::kShortSpan));
    for (size_t i = lo; i < a; ++i)
        add(spans[i]);
    for (size_t i = b; i < hi; ++i)
        add(spans[i]);
    // Those starting in x0 .. x1 - kShortSpan end before x1.
    const size_t n = spans.size();
    for (size_t l = a + n, r = b + n; l < r; l /= 2, r /= 2) {
        if (l & 1)
            joinBounds(sum, treeNode(rail, l++));
        if (r & 1)
            joinBounds(sum, treeNode(rail, --r));
    }
    box = sum.box;
    zlo = sum.zlo;
    zhi = sum.zhi;
}

void internal::addColumnRailByCutting(const ColumnRail& rail, double x0, double x1, Box2& box, double& zlo,
                                      double& zhi)
{
    const Box2 reach{x0, rail.y0, x1, rail.y1};
    for (const auto& tri : rail.triangles)
        addClippedTriangle(tri, reach, box, zlo, zhi);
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

HeightRanges heightRanges(const Board& board, const StructureParams& params)
{
    HeightRanges h;
    if (!hasGrid(board))
        return h;
    h.board = &board;
    h.skinTop = params.skin_top;
    h.skinBottom = params.skin_bottom;
    h.minHeight = params.min_height;
    const int nx = board.gridNx, ny = board.gridNy, B = HeightRanges::kBlock;
    h.blocks = (nx + B - 1) / B;
    const size_t n = size_t(ny) * size_t(h.blocks);
    h.lo.emplace_back(n, 1e300);
    h.hi.emplace_back(n, -1e300);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const size_t k = size_t(j) * h.blocks + size_t(i / B);
            addCell(board, size_t(j) * nx + i, h.skinTop, h.skinBottom, h.minHeight, h.lo[0][k], h.hi[0][k]);
        }
    for (int w = 1; 2 * w <= h.blocks; w *= 2) {
        const std::vector<double>& lo = h.lo.back();
        const std::vector<double>& hi = h.hi.back();
        std::vector<double> lo2(n, 1e300), hi2(n, -1e300);
        for (int j = 0; j < ny; ++j)
            for (int b = 0; b + 2 * w <= h.blocks; ++b) {
                const size_t k = size_t(j) * h.blocks + b;
                lo2[k] = std::min(lo[k], lo[k + w]);
                hi2[k] = std::max(hi[k], hi[k + w]);
            }
        h.lo.push_back(std::move(lo2));
        h.hi.push_back(std::move(hi2));
    }
    h.levels = int(h.lo.size());
    return h;
}

std::pair<double, double> structureHeightRange(const HeightRanges& h, const Box2& rect)
{
    if (!h.board)
        return {0, 0};
    const Board& board = *h.board;
    const int nx = board.gridNx, B = HeightRanges::kBlock;
    auto [i0, i1] = cellRange(rect.x0, rect.x1, board.gridX0, board.gridCell, nx);
    auto [j0, j1] = cellRange(rect.y0, rect.y1, board.gridY0, board.gridCell, board.gridNy);
    // Whole blocks fb .. lb - 1 from the table, the cells before and after one by one.
    const int fb = (i0 + B - 1) / B, lb = (i1 + 1) / B;
    int level = 0, b2 = fb;
    if (fb < lb) {
        while (level + 1 < h.levels && (2 << level) <= lb - fb)
            ++level;
        b2 = lb - (1 << level);
    }
    auto cells = [&](size_t row, int from, int to, double& zlo, double& zhi) {
        for (int i = from; i <= to; ++i)
            addCell(board, row + size_t(i), h.skinTop, h.skinBottom, h.minHeight, zlo, zhi);
    };
    double zlo = 1e300, zhi = -1e300;
    for (int j = j0; j <= j1; ++j) {
        const size_t row = size_t(j) * nx;
        if (fb >= lb) {
            cells(row, i0, i1, zlo, zhi);
            continue;
        }
        cells(row, i0, fb * B - 1, zlo, zhi);
        cells(row, lb * B, i1, zlo, zhi);
        const size_t r = size_t(j) * h.blocks;
        const std::vector<double>& lo = h.lo[size_t(level)];
        const std::vector<double>& hi = h.hi[size_t(level)];
        zlo = std::min({zlo, lo[r + fb], lo[r + b2]});
        zhi = std::max({zhi, hi[r + fb], hi[r + b2]});
    }
    if (zlo > zhi)
        return {0, 0};
    return {zlo, zhi};
}

FitResult pieceFits(const HeightRanges& heights, const Paths64& areaBand, const SplitParams& split,
                    const Box2& rect, const ColumnRail& rail)
{
    const Paths64 clip = rectClip(areaBand, rect);
    FitResult r;
    if (clip.empty())
        return r;
    Box2 box = pathsBounds(clip);
    auto [zlo, zhi] = structureHeightRange(heights, box);
    if (!rail.triangles.empty()) {
        if (zlo >= zhi) {
            zlo = 1e300;
            zhi = -1e300;
        }
        addColumnRail(rail, rect.x0, rect.x1, box, zlo, zhi);
    }
    return bedFit(box.x1 - box.x0, box.y1 - box.y0, zhi - zlo, split);
}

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
    Box2 b = pathsBounds(plan.area);
    for (const Vec3& v : structure.railMesh.vertices) {
        b.y0 = std::min(b.y0, v.y);
        b.y1 = std::max(b.y1, v.y);
    }
    const double W = 2 * std::max(std::abs(b.y0), std::abs(b.y1));
    const double L = b.x1 - b.x0;
    const PrinterPreset& bed = split.printer;
    const double longSide = std::max(bed.bedX, bed.bedY) - 2 * split.margin;
    const double shortSide = std::min(bed.bedX, bed.bedY) - 2 * split.margin;

    const int nShort = columnCount(shortSide, W, split.center_split);
    const int nLong = columnCount(longSide, W, split.center_split);
    if (nShort == 0 || nLong == 0) {
        plan.warnings.push_back(formatNumbers(
            "La cama de la impresora no deja sitio para ninguna pieza: descontados los márgenes "
            "quedan %.1f x %.1f mm (hace falta más de 0.5 mm por lado).",
            bed.bedX - 2 * split.margin, bed.bedY - 2 * split.margin));
        return plan;
    }
    int cols = nShort;
    if (std::ceil(L / shortSide) * nLong < std::ceil(L / longSide) * nShort)
        cols = nLong;
    plan.columnCuts = columnCutsFor(W, cols, split.center_split, params.extra_stringers, longSide);

    // Columns are planned apart, then every candidate piece's region; both
    // on several threads, each writing only its own slot, so the plan is the
    // same on any number of threads.
    struct ColumnPlan {
        bool used = false;
        int steps = 0;
        std::vector<double> rows;
    };
    const auto& cuts = plan.columnCuts;
    const int lastColumn = int(cuts.size()) - 2;
    std::vector<ColumnPlan> columns(size_t(std::max(lastColumn + 1, 0)));
    const HeightRanges heights = heightRanges(board, params);
    parallelFor(columns.size(), threads, [&](size_t ci) {
        const int c = int(ci);
        const double y0c = cuts[c], y1c = cuts[c + 1];
        const Box2 bandBox{b.x0 - 1, y0c, b.x1 + 1, y1c};
        const Paths64 band = rectPath(bandBox.x0, bandBox.y0, bandBox.x1, bandBox.y1);
        // The structure's contours do not overlap, so the area they keep in
        // the band is the sum of their clipped areas: no union needed to
        // know the band holds some.
        const Paths64 finalClip = rectClip(structure.finalRegion, bandBox);
        double finalArea = 0;
        for (const Path64& path : finalClip)
            finalArea += pathArea(path);
        if (!(finalArea > 0))
            return;
        const Paths64 areaBand = intersectPaths(pathsMeeting(plan.area, bandBox), band);
        Box2 ext = pathsBounds(areaBand.empty() ? intersectPaths(finalClip, band) : areaBand);
        const ColumnRail rail = columnRail(structure.railMesh, c == 0 ? y0c - kOuterRailReach : y0c,
                                           c == lastColumn ? y1c + kOuterRailReach : y1c);
        // The rows start and end where the rail does when it reaches further.
        for (const auto* spans : {&rail.shortSpans, &rail.longSpans})
            for (const RailSpan& s : *spans) {
                ext.x0 = std::min(ext.x0, s.inBand.box.x0);
                ext.x1 = std::max(ext.x1, s.inBand.box.x1);
            }
        const RowFit fits = [&](double x0, double x1) {
            return pieceFits(heights, areaBand, split, Box2{x0, y0c, x1, y1c}, rail).fits;
        };
        ColumnPlan& col = columns[ci];
        col.used = true;
        col.rows = rowCuts(ext.x0, ext.x1, fits, col.steps);
        evenRows(col.rows, fits);
    });

    std::vector<Piece> candidates;
    for (int c = 0; c <= lastColumn; ++c) {
        const ColumnPlan& col = columns[size_t(c)];
        for (int k = 0; k < col.steps; ++k)
            plan.warnings.push_back("Una zona de la columna " + columnLetters(c) +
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
    parallelFor(candidates.size(), threads, [&](size_t i) {
        Piece& p = candidates[i];
        const Paths64 inRect = rectClip(structure.finalRegion, p.rect);
        p.planned = dropSmallPaths(
            intersectPaths(unitePaths(inRect, seamBand(p.rect, split.seam, structure.region)),
                           rectPath(p.rect.x0, p.rect.y0, p.rect.x1, p.rect.y1)),
            1.0);
    });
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
        plan.pieces.push_back(std::move(p));
    }
    return plan;
}

} // namespace cvl
