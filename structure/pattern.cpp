#include "structure/pattern.h"
#include "structure/pattern_internal.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "geometry/polygons.h"
#include "structure/junctions.h"
#include "structure/voronoi.h"
#include "structure/x_range.h"

namespace cvl {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr int kMaxRings = 199;
constexpr int kRibPoints = 41;
constexpr double kRingJog = 5.0;   // micrometres

// Plain square root rather than hypot: the same bits on every C library.
double diagonal(const Box2& b)
{
    double dx = b.x1 - b.x0, dy = b.y1 - b.y0;
    return std::sqrt(dx * dx + dy * dy);
}

Point64 units(double x, double y) { return Point64(toUnits(x), toUnits(y)); }

// 10 micrometre grid, so the shared side of two cells matches even when
// their vertices differ by a few micrometres.
int64_t edgeKey(int64_t v) { return std::llround(double(v) / 10.0); }
constexpr int64_t kSameEnd = 10;   // micrometres

constexpr int64_t kStripWidth = 150000;   // micrometres

// Appends the line cut into pieces no wider than maxWidth along x; a long
// segment is first divided evenly. Consecutive pieces share their end
// point, so thickening the pieces covers what thickening the line covers.
void appendPieces(Paths64& out, const Path64& line, int64_t maxWidth)
{
    if (line.size() < 2) {
        out.push_back(line);
        return;
    }
    Path64 pts{line[0]};
    for (size_t k = 1; k < line.size(); ++k) {
        const Point64 a = line[k - 1], b = line[k];
        const int64_t dx = std::llabs(int64_t(b.X) - int64_t(a.X));
        const int64_t n = dx > maxWidth ? (dx + maxWidth - 1) / maxWidth : 1;
        for (int64_t i = 1; i < n; ++i) {
            const double t = double(i) / double(n);
            pts.emplace_back(std::llrint(double(a.X) + double(b.X - a.X) * t),
                             std::llrint(double(a.Y) + double(b.Y - a.Y) * t));
        }
        pts.push_back(b);
    }
    Path64 piece{pts[0]};
    int64_t lo = pts[0].X, hi = pts[0].X;
    for (size_t k = 1; k < pts.size(); ++k) {
        const int64_t x = pts[k].X;
        if (piece.size() >= 2 && std::max(hi, x) - std::min(lo, x) > maxWidth) {
            out.push_back(piece);
            piece = {pts[k - 1]};
            lo = hi = pts[k - 1].X;
        }
        piece.push_back(pts[k]);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    out.push_back(std::move(piece));
}

} // namespace

PatternResult interiorPattern(const Paths64& area, const PatternParams& params)
{
    PatternResult out;
    if (area.empty() || params.pattern == "none") return out;
    const Box2 box = pathsBounds(area);
    if (box.x1 < box.x0) return out;
    const double cx = (box.x0 + box.x1) / 2;
    const std::string& name = params.pattern;

    if (name == "hex") {
        out.lines = uniqueEdges(hexPattern(box, params.cell, params.angle));
    } else if (name == "voronoi") {
        out.lines = uniqueEdges(voronoiPattern(area, box, params));
    } else if (name == "isogrid") {
        const double s = std::sqrt(3.0) / 2 * params.cell;
        for (double turn : {0.0, 60.0, 120.0}) parallelRibs(out.lines, box, cx, 0, params.angle + turn, s);
    } else if (name == "diamond") {
        parallelRibs(out.lines, box, cx, 0, params.angle + params.diamond_angle, params.cell);
        parallelRibs(out.lines, box, cx, 0, params.angle - params.diamond_angle, params.cell);
    } else if (name == "flow") {
        out.lines = flowPattern(area, box, params);
    }
    out.nodes = findJunctions(out.lines, area);
    return out;
}

Paths64 hexPattern(const Box2& box, double a, double angle)
{
    Paths64 cells;
    if (!(a > 0) || box.x1 < box.x0) return cells;
    const double d = std::sqrt(3.0) * a / 2;
    const double e = a / std::sqrt(3.0);
    const double h = a + diagonal(box) / 2;
    const double theta = angle * kDeg;
    const double c = std::cos(theta), s = std::sin(theta);
    const double cx = (box.x0 + box.x1) / 2;
    const int64_t rows = int64_t(std::trunc(h / d)) + 1;
    const int64_t cols = int64_t(std::trunc(h / a)) + 2;

    std::array<double, 6> vx, vy;
    for (int j = 0; j < 6; ++j) {
        double phi = theta + (30.0 + 60.0 * j) * kDeg;
        vx[j] = e * std::cos(phi);
        vy[j] = e * std::sin(phi);
    }
    for (int64_t i = -rows; i <= rows; ++i) {
        const double shift = (i % 2 != 0) ? a / 2 : 0.0;
        const double v = d * double(i);
        for (int64_t k = -cols; k <= cols; ++k) {
            const double u = a * double(k) + shift;
            const double X = cx + u * c - v * s;
            const double Y = u * s + v * c;
            if (X < box.x0 - a || X > box.x1 + a || Y < box.y0 - a || Y > box.y1 + a) continue;
            Path64 cell;
            cell.reserve(6);
            for (int j = 0; j < 6; ++j) cell.push_back(units(X + vx[j], Y + vy[j]));
            cells.push_back(std::move(cell));
        }
    }
    return cells;
}

void parallelRibs(Paths64& lines, const Box2& box, double cx, double cy, double angle, double spacing)
{
    if (!(spacing > 0) || box.x1 < box.x0) return;
    const double theta = angle * kDeg;
    const double tx = std::cos(theta), ty = std::sin(theta);
    const double nx = -ty, ny = tx;
    const double E = diagonal(box) + spacing;
    const double mx = (box.x0 + box.x1) / 2, my = (box.y0 + box.y1) / 2;
    const double l = (mx - cx) * nx + (my - cy) * ny;
    const int64_t first = int64_t(std::floor((l - E) / spacing));
    const int64_t last = int64_t(std::ceil((l + E) / spacing));
    for (int64_t i = first; i <= last; ++i) {
        const double bx = cx + double(i) * spacing * nx, by = cy + double(i) * spacing * ny;
        const double along = (mx - bx) * tx + (my - by) * ty;
        const double fx = bx + along * tx, fy = by + along * ty;
        lines.push_back({units(fx - E * tx, fy - E * ty), units(fx + E * tx, fy + E * ty)});
    }
}

Paths64 flowPattern(const Paths64& area, const Box2& box, const PatternParams& params)
{
    Paths64 lines;
    if (params.flow_rings > 0) {
        // Each ring is the previous one shrunk by one more step: the same
        // region as shrinking the area by n steps at once (inward offsets
        // compose), without the self-crossings of one deep offset.
        Paths64 ring = area;
        for (int n = 1; n <= kMaxRings; ++n) {
            ring = offsetPaths(ring, -params.flow_rings, true);
            if (ring.empty()) break;
            for (const Path64& p : ring) {
                if (p.size() < 3) continue;
                // Rounding leaves micrometre jogs in the offset outline; each
                // one would read as a third rib and make a false junction.
                Path64 q = simplifyPath(p, kRingJog, true);
                if (q.size() < 3) continue;
                q.push_back(q.front());
                lines.push_back(std::move(q));
            }
        }
    }
    if (params.flow_ribs > 0 && box.x1 >= box.x0) {
        const double o = std::max(std::fabs(box.y0), std::fabs(box.y1)) + 5;
        const double sweep = params.flow_sweep;
        for (double l = box.x0 - sweep; l <= box.x1 + params.flow_ribs; l += params.flow_ribs) {
            for (double w : {-1.0, 1.0}) {
                Path64 rib;
                rib.reserve(kRibPoints);
                for (int j = 0; j < kRibPoints; ++j) {
                    const double t = double(j) / (kRibPoints - 1);
                    rib.push_back(units(l + t * t * sweep, w * t * o));
                }
                lines.push_back(std::move(rib));
            }
        }
    }
    return lines;
}

Paths64 uniqueEdges(const Paths64& cells)
{
    // Kept edges by the 10 um grid cell of each end. A shared side whose two
    // copies differ by a few micrometres can round to neighbouring grid
    // cells, so the neighbours are searched as well: a surviving copy would
    // be thickened twice and read as extra ribs at both its ends.
    Paths64 lines;
    std::unordered_map<uint64_t, std::vector<uint32_t>> byEnd;
    auto cellOf = [](const Point64& p) {
        return std::pair<int64_t, int64_t>{edgeKey(p.X), edgeKey(p.Y)};
    };
    auto key = [](int64_t cx, int64_t cy) { return (uint64_t(cx) << 32) ^ uint64_t(uint32_t(cy)); };
    auto close = [](const Point64& p, const Point64& q) {
        return std::llabs(int64_t(p.X) - int64_t(q.X)) < kSameEnd && std::llabs(int64_t(p.Y) - int64_t(q.Y)) < kSameEnd;
    };
    auto seen = [&](const Point64& a, const Point64& b) {
        auto [cx, cy] = cellOf(a);
        for (int64_t ox = -1; ox <= 1; ++ox)
            for (int64_t oy = -1; oy <= 1; ++oy) {
                auto it = byEnd.find(key(cx + ox, cy + oy));
                if (it == byEnd.end()) continue;
                for (uint32_t i : it->second) {
                    const Path64& l = lines[i];
                    if ((close(l[0], a) && close(l[1], b)) || (close(l[0], b) && close(l[1], a))) return true;
                }
            }
        return false;
    };
    for (const Path64& cell : cells) {
        const size_t n = cell.size();
        for (size_t k = 0; k < n; ++k) {
            const Point64& a = cell[k];
            const Point64& b = cell[(k + 1) % n];
            if (a == b || seen(a, b)) continue;
            const uint32_t index = uint32_t(lines.size());
            lines.push_back({a, b});
            auto [ax, ay] = cellOf(a);
            auto [bx, by] = cellOf(b);
            byEnd[key(ax, ay)].push_back(index);
            if (key(bx, by) != key(ax, ay)) byEnd[key(bx, by)].push_back(index);
        }
    }
    return lines;
}

Paths64 ribWalls(const Paths64& area, const Paths64& lines, const PatternParams& params)
{
    if (lines.empty() || area.empty() || !(params.wall > 0)) return {};
    const Box2 box = pathsBounds(area);
    const double fillet = params.fillet > 0 ? params.fillet : 0.0;
    // Walls at a point depend only on lines within half a wall plus twice the
    // fillet (the closing looks that far); one more millimetre covers the arcs.
    const int64_t margin = toUnits(params.wall / 2 + 2 * fillet + 1);
    const int64_t ax0 = toUnits(box.x0), ay0 = toUnits(box.y0), ax1 = toUnits(box.x1), ay1 = toUnits(box.y1);

    // Lines that run far beyond the area (isogrid, diamond, flow) are cut to
    // its reach; the others keep their exact ends.
    Paths64 near, far;
    for (const Path64& line : lines) {
        const XRange r = xRangeOf(line);
        int64_t y0 = INT64_MAX, y1 = INT64_MIN;
        for (const Point64& q : line) {
            y0 = std::min(y0, int64_t(q.Y));
            y1 = std::max(y1, int64_t(q.Y));
        }
        const bool inside = r.x0 >= ax0 - margin && r.x1 <= ax1 + margin && y0 >= ay0 - margin && y1 <= ay1 + margin;
        (inside ? near : far).push_back(line);
    }
    if (!far.empty()) {
        Paths64 cut = clipLines(far, rectPath(box.x0 - toMm(margin), box.y0 - toMm(margin),
                                              box.x1 + toMm(margin), box.y1 + toMm(margin)));
        near.insert(near.end(), cut.begin(), cut.end());
    }

    // Strips along the board: the union and the closing grow much faster than
    // the number of edges they see at once.
    const int64_t width = ax1 - ax0;
    const int64_t count = std::max<int64_t>(1, (width + kStripWidth - 1) / kStripWidth);
    Paths64 pieces;
    std::vector<XRange> ranges;
    for (const Path64& line : near) appendPieces(pieces, line, width / count + 1);
    ranges.reserve(pieces.size());
    for (const Path64& piece : pieces) ranges.push_back(xRangeOf(piece));

    Paths64 walls;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t s0 = ax0 + width * i / count;
        const int64_t s1 = (i + 1 == count) ? ax1 : ax0 + width * (i + 1) / count;
        Paths64 sel;
        for (size_t k = 0; k < pieces.size(); ++k)
            if (ranges[k].x1 >= s0 - margin && ranges[k].x0 <= s1 + margin) sel.push_back(pieces[k]);
        if (sel.empty()) continue;
        Paths64 w = uniteAll(thickenLines(sel, params.wall, true));
        if (fillet > 0) w = offsetPaths(offsetPaths(w, fillet, true), -fillet, true);
        const Paths64 strip = count == 1 ? area : rectClip(area, s0, ay0 - 1000, s1, ay1 + 1000);
        w = intersectPaths(w, strip);
        walls.insert(walls.end(), w.begin(), w.end());
    }
    return count == 1 ? walls : uniteAll(walls);
}

} // namespace cvl
