#include "structure/split_plan.h"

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
    std::vector<Vec3> poly(tri.begin(), tri.end()), next;
    auto cut = [&](auto value, double limit, bool keepAbove) {
        next.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const Vec3& a = poly[i];
            const Vec3& b = poly[(i + 1) % poly.size()];
            const double da = value(a) - limit, db = value(b) - limit;
            const bool ina = keepAbove ? da >= 0 : da <= 0;
            const bool inb = keepAbove ? db >= 0 : db <= 0;
            if (ina)
                next.push_back(a);
            if (ina != inb) {
                const double t = da / (da - db);
                next.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
            }
        }
        poly.swap(next);
    };
    auto x = [](const Vec3& v) { return v.x; };
    auto y = [](const Vec3& v) { return v.y; };
    cut(x, clip.x0, true);
    cut(x, clip.x1, false);
    cut(y, clip.y0, true);
    cut(y, clip.y1, false);
    for (const Vec3& v : poly) {
        box.x0 = std::min(box.x0, v.x);
        box.x1 = std::max(box.x1, v.x);
        box.y0 = std::min(box.y0, v.y);
        box.y1 = std::max(box.y1, v.y);
        zlo = std::min(zlo, v.z);
        zhi = std::max(zhi, v.z);
    }
}

} // namespace

ColumnRail columnRail(const Mesh& rail, double y0, double y1)
{
    ColumnRail r;
    r.y0 = y0;
    r.y1 = y1;
    for (const auto& t : rail.triangles) {
        if (t[0] >= rail.vertices.size() || t[1] >= rail.vertices.size() || t[2] >= rail.vertices.size())
            continue;
        const std::array<Vec3, 3> tri{rail.vertices[t[0]], rail.vertices[t[1]], rail.vertices[t[2]]};
        const double lo = std::min({tri[0].y, tri[1].y, tri[2].y});
        const double hi = std::max({tri[0].y, tri[1].y, tri[2].y});
        if (hi >= y0 && lo <= y1)
            r.triangles.push_back(tri);
    }
    return r;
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

std::pair<double, double> structureHeightRange(const Board& board, const Box2& rect,
                                               const StructureParams& params)
{
    const int nx = board.gridNx, ny = board.gridNy;
    const double c = board.gridCell;
    const size_t n = size_t(std::max(nx, 0)) * size_t(std::max(ny, 0));
    if (nx <= 0 || ny <= 0 || !(c > 0) || board.mask.size() < n || board.top.size() < n ||
        board.bottom.size() < n)
        return {0, 0};
    auto range = [](double lo, double hi, double origin, double cell, int count) {
        double a = std::clamp(std::floor((lo - origin) / cell), 0.0, double(count - 1));
        double b = std::clamp(std::ceil((hi - origin) / cell), 0.0, double(count - 1));
        return std::pair<int, int>(int(a), int(b));
    };
    auto [i0, i1] = range(rect.x0, rect.x1, board.gridX0, c, nx);
    auto [j0, j1] = range(rect.y0, rect.y1, board.gridY0, c, ny);
    double zlo = 1e300, zhi = -1e300;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const size_t k = size_t(j) * nx + i;
            if (!board.mask[k])
                continue;
            const double top = double(board.top[k]) - params.skin_top;
            const double bottom = double(board.bottom[k]) + params.skin_bottom;
            if (top - bottom >= params.min_height) {
                zlo = std::min(zlo, bottom);
                zhi = std::max(zhi, top);
            }
        }
    if (zlo > zhi)
        return {0, 0};
    return {zlo, zhi};
}

FitResult pieceFits(const Board& board, const Paths64& areaBand, const StructureParams& params,
                    const SplitParams& split, const Box2& rect, const ColumnRail& rail)
{
    const Paths64 clip = rectClip(areaBand, toUnits(rect.x0), toUnits(rect.y0), toUnits(rect.x1),
                                  toUnits(rect.y1));
    FitResult r;
    if (clip.empty())
        return r;
    Box2 box = pathsBounds(clip);
    auto [zlo, zhi] = structureHeightRange(board, box, params);
    if (!rail.triangles.empty()) {
        if (zlo >= zhi) {
            zlo = 1e300;
            zhi = -1e300;
        }
        const Box2 reach{rect.x0, rail.y0, rect.x1, rail.y1};
        for (const auto& tri : rail.triangles)
            addClippedTriangle(tri, reach, box, zlo, zhi);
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
    parallelFor(columns.size(), threads, [&](size_t ci) {
        const int c = int(ci);
        const double y0c = cuts[c], y1c = cuts[c + 1];
        const Paths64 band = rectPath(b.x0 - 1, y0c, b.x1 + 1, y1c);
        const Paths64 finalBand = intersectPaths(structure.finalRegion, band);
        if (finalBand.empty())
            return;
        const Paths64 areaBand = intersectPaths(plan.area, band);
        Box2 ext = pathsBounds(areaBand.empty() ? finalBand : areaBand);
        const ColumnRail rail = columnRail(structure.railMesh, c == 0 ? y0c - kOuterRailReach : y0c,
                                           c == lastColumn ? y1c + kOuterRailReach : y1c);
        // The rows start and end where the rail does when it reaches further.
        for (const auto& tri : rail.triangles) {
            Box2 along;
            double zlo = 1e300, zhi = -1e300;
            addClippedTriangle(tri, Box2{-1e300, rail.y0, 1e300, rail.y1}, along, zlo, zhi);
            ext.x0 = std::min(ext.x0, along.x0);
            ext.x1 = std::max(ext.x1, along.x1);
        }
        const RowFit fits = [&](double x0, double x1) {
            return pieceFits(board, areaBand, params, split, Box2{x0, y0c, x1, y1c}, rail).fits;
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
        const Paths64 R = rectPath(p.rect.x0, p.rect.y0, p.rect.x1, p.rect.y1);
        const Paths64 seamBand = subtractPaths(R, offsetPaths(R, -split.seam, false));
        const Paths64 inRect = rectClip(structure.finalRegion, toUnits(p.rect.x0), toUnits(p.rect.y0),
                                        toUnits(p.rect.x1), toUnits(p.rect.y1));
        p.planned = dropSmallPaths(
            intersectPaths(unitePaths(inRect, intersectPaths(seamBand, structure.region)), R), 1.0);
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
