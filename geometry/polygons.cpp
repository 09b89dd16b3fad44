#include "geometry/polygons.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <queue>

namespace cvl {

using namespace ClipperLib;

namespace {

constexpr double kMiterLimit = 2.0;
constexpr double kArcTolerance = 10.0;   // micrometres

// Collinear points survive the clips: the extrusion inserts points on edges
// and needs them back.
Paths64 boolean(ClipType op, const Paths64& a, const Paths64& b, PolyFillType fill)
{
    Clipper c(ioPreserveCollinear);
    c.AddPaths(a, ptSubject, true);
    c.AddPaths(b, ptClip, true);
    Paths64 out;
    c.Execute(op, out, fill, fill);
    return out;
}

Paths64 inflate(const Paths64& paths, double delta, JoinType join, EndType end)
{
    ClipperOffset off(kMiterLimit, kArcTolerance);
    off.AddPaths(paths, join, end);
    Paths64 out;
    off.Execute(out, delta);
    return out;
}

// Squared distance of p from the line through a and b; from a itself when
// a and b coincide, so a long spike is not taken for a flat vertex.
double lineDistanceSq(const Point64& p, const Point64& a, const Point64& b)
{
    double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
    double px = double(p.X - a.X), py = double(p.Y - a.Y);
    double len2 = dx * dx + dy * dy;
    if (len2 == 0) return px * px + py * py;
    double cross = dx * py - dy * px;
    return cross * cross / len2;
}

// Bounds of a path that has at least one point.
struct Extent {
    cInt minX, maxX, minY, maxY;
};

Extent extentOf(const Path64& p)
{
    Extent e{p[0].X, p[0].X, p[0].Y, p[0].Y};
    for (const Point64& q : p) {
        e.minX = std::min(e.minX, q.X);
        e.maxX = std::max(e.maxX, q.X);
        e.minY = std::min(e.minY, q.Y);
        e.maxY = std::max(e.maxY, q.Y);
    }
    return e;
}

// Paths at least this long are cut down around the box before they are
// clipped to it; shorter ones cost little as they are.
constexpr size_t kTrimPoints = 256;
// How far around the clip box a long path keeps its own points (micrometres).
constexpr cInt kTrimMargin = 1000;

bool boundsMiss(const Point64& a, const Point64& b, const Extent& box)
{
    return std::max(a.X, b.X) < box.minX || std::min(a.X, b.X) > box.maxX || std::max(a.Y, b.Y) < box.minY ||
           std::min(a.Y, b.Y) > box.maxY;
}

// Whether p's two edges both lie wholly outside `box`.
bool awayFrom(const Path64& path, size_t i, const Extent& box)
{
    const size_t n = path.size();
    return boundsMiss(path[(i + n - 1) % n], path[i], box) && boundsMiss(path[i], path[(i + 1) % n], box);
}

// `path` with every point above or below `box` whose two edges both lie
// wholly outside it moved onto the box's bottom or top side: the edges that
// meet the box are kept as they are, the moved ones never enter it, and the
// winding around every point inside the box stays the same. The polygon
// clipper sweeps at every height of a point and rounds its crossings by the
// heights it sweeps at, so points level with the box stay: the part inside
// comes out of a clip the same. Moved points in a row along a side are kept
// only at the row's ends.
Path64 trimmedAround(const Path64& path, const Extent& box)
{
    const size_t n = path.size();
    Path64 out;
    out.reserve(n);
    std::vector<bool> moved;
    moved.reserve(n);
    // The last two points were moved onto q's side.
    auto rowEnd = [&](const Point64& q) {
        const size_t k = out.size();
        return k >= 2 && moved[k - 1] && moved[k - 2] && out[k - 1].Y == q.Y && out[k - 2].Y == q.Y;
    };
    for (size_t i = 0; i < n; ++i) {
        const Point64& p = path[i];
        // Points level with the box keep its sweep heights.
        if ((p.Y >= box.minY && p.Y <= box.maxY) || !awayFrom(path, i, box)) {
            out.push_back(p);
            moved.push_back(false);
            continue;
        }
        const Point64 q(std::clamp(p.X, box.minX, box.maxX), std::clamp(p.Y, box.minY, box.maxY));
        if (!out.empty() && moved.back() && out.back() == q)
            continue;
        if (rowEnd(q)) {
            out.back() = q;
        } else {
            out.push_back(q);
            moved.push_back(true);
        }
    }
    return out;
}

} // namespace

int64_t toUnits(double mm) { return std::llrint(mm * kUnitsPerMm); }
double toMm(int64_t units) { return double(units) / kUnitsPerMm; }

Paths64 intersectPaths(const Paths64& a, const Paths64& b)
{
    if (a.empty() || b.empty()) return {};
    return boolean(ctIntersection, a, b, pftNonZero);
}

Paths64 subtractPaths(const Paths64& a, const Paths64& b)
{
    if (a.empty()) return {};
    if (b.empty()) return a;
    return boolean(ctDifference, a, b, pftNonZero);
}

Paths64 unitePaths(const Paths64& a, const Paths64& b)
{
    return boolean(ctUnion, a, b, pftNonZero);
}

Paths64 uniteAll(const Paths64& a)
{
    if (a.empty()) return {};
    return boolean(ctUnion, a, {}, pftNonZero);
}

Paths64 uniteEvenOdd(const Paths64& a)
{
    if (a.empty()) return {};
    return boolean(ctUnion, a, {}, pftEvenOdd);
}

Paths64 offsetPaths(const Paths64& paths, double distance, bool round)
{
    if (paths.empty()) return {};
    if (distance == 0) return paths;
    return inflate(paths, distance * kUnitsPerMm, round ? jtRound : jtMiter, etClosedPolygon);
}

Paths64 openedPaths(const Paths64& paths, double distance)
{
    return offsetPaths(offsetPaths(paths, -distance, true), distance, true);
}

Paths64 thickenLines(const Paths64& lines, double width, bool roundEnds)
{
    if (lines.empty() || !(width > 0)) return {};
    return inflate(lines, width * 0.5 * kUnitsPerMm, jtRound, roundEnds ? etOpenRound : etOpenButt);
}

Paths64 dropSmallPaths(const Paths64& paths, double minimumMm2)
{
    Paths64 out;
    for (const Path64& p : paths)
        if (std::fabs(Area(p)) / 1e6 >= minimumMm2) out.push_back(p);
    return out;
}

Path64 circlePath(double cx, double cy, double r, int n)
{
    Path64 out;
    if (n < 1) return out;
    out.reserve(size_t(n));
    const double full = 2.0 * std::numbers::pi;
    for (int i = 0; i < n; ++i) {
        double t = i * full / n;
        out.emplace_back(std::llrint((r * std::cos(t) + cx) * kUnitsPerMm),
                         std::llrint((r * std::sin(t) + cy) * kUnitsPerMm));
    }
    return out;
}

Paths64 rectPath(double x0, double y0, double x1, double y1)
{
    int64_t ax = toUnits(x0), ay = toUnits(y0), bx = toUnits(x1), by = toUnits(y1);
    return {Path64{{cInt(ax), cInt(ay)}, {cInt(bx), cInt(ay)}, {cInt(bx), cInt(by)}, {cInt(ax), cInt(by)}}};
}

double pathsAreaMm2(const Paths64& paths)
{
    double sum = 0;
    for (const Path64& p : paths) sum += Area(p);
    return std::fabs(sum) / 1e6;
}

Box2 pathsBounds(const Paths64& paths)
{
    Box2 b;
    for (const Path64& p : paths)
        for (const Point64& q : p) {
            double x = toMm(q.X), y = toMm(q.Y);
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
    return b;
}

double pathArea(const Path64& path) { return Area(path); }

int pointInPolygon(const Point64& p, const Path64& path) { return PointInPolygon(p, path); }

Paths64 pathsMeeting(const Paths64& paths, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    Paths64 out;
    for (const Path64& p : paths) {
        if (p.empty()) continue;
        const Extent e = extentOf(p);
        if (e.maxX >= x0 && e.minX <= x1 && e.maxY >= y0 && e.minY <= y1) out.push_back(p);
    }
    return out;
}

// Each path is cut on its own, as a rectangle clip does: overlapping paths
// are not merged, and a hole keeps its winding so it still subtracts.
Paths64 rectClip(const Paths64& paths, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    Paths64 out;
    if (x0 >= x1 || y0 >= y1) return out;
    const Path64 rect{{cInt(x0), cInt(y0)}, {cInt(x1), cInt(y0)}, {cInt(x1), cInt(y1)}, {cInt(x0), cInt(y1)}};
    for (const Path64& p : paths) {
        if (p.size() < 3) continue;
        const Extent e = extentOf(p);
        if (e.minX >= x0 && e.maxX <= x1 && e.minY >= y0 && e.maxY <= y1) {
            out.push_back(p);
            continue;
        }
        if (e.maxX <= x0 || e.minX >= x1 || e.maxY <= y0 || e.minY >= y1) continue;
        Clipper c(ioPreserveCollinear);
        if (p.size() >= kTrimPoints)
            c.AddPath(trimmedAround(p, {x0 - kTrimMargin, x1 + kTrimMargin, y0 - kTrimMargin, y1 + kTrimMargin}),
                      ptSubject, true);
        else
            c.AddPath(p, ptSubject, true);
        c.AddPath(rect, ptClip, true);
        Paths64 part;
        c.Execute(ctIntersection, part, pftNonZero, pftNonZero);
        bool hole = Area(p) < 0;
        for (Path64& q : part) {
            if (hole == (Area(q) > 0)) ReversePath(q);
            out.push_back(std::move(q));
        }
    }
    return out;
}

Paths64 rectClip(const Paths64& paths, const Box2& b)
{
    return rectClip(paths, toUnits(b.x0), toUnits(b.y0), toUnits(b.x1), toUnits(b.y1));
}

Paths64 pathsMeeting(const Paths64& paths, const Box2& b)
{
    return pathsMeeting(paths, toUnits(b.x0), toUnits(b.y0), toUnits(b.x1), toUnits(b.y1));
}

Paths64 clipLines(const Paths64& lines, const Paths64& region)
{
    if (lines.empty() || region.empty()) return {};
    Clipper c(ioPreserveCollinear);
    c.AddPaths(lines, ptSubject, false);
    c.AddPaths(region, ptClip, true);
    PolyTree tree;
    c.Execute(ctIntersection, tree, pftNonZero, pftNonZero);
    Paths64 out;
    OpenPathsFromPolyTree(tree, out);
    return out;
}

// Greedy: always the flattest remaining vertex first, neighbours re-measured
// after each removal. Open paths keep their end points.
Path64 simplifyPath(const Path64& path, double epsilon, bool closed)
{
    return simplifyPath(path, epsilon, closed, {});
}

Path64 simplifyPath(const Path64& path, double epsilon, bool closed, const std::vector<bool>& keep)
{
    const size_t n = path.size();
    if (n < 4) return path;
    const double eps2 = epsilon * epsilon;
    constexpr double kFixed = std::numeric_limits<double>::infinity();

    std::vector<size_t> prev(n), next(n);
    std::vector<double> dist(n);
    std::vector<uint32_t> stamp(n, 0);
    std::vector<bool> gone(n, false);
    for (size_t i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    auto measure = [&](size_t i) {
        if (!closed && (i == 0 || i == n - 1)) return kFixed;
        if (i < keep.size() && keep[i]) return kFixed;
        return lineDistanceSq(path[i], path[prev[i]], path[next[i]]);
    };

    struct Entry {
        double d;
        size_t i;
        uint32_t stamp;
        bool operator>(const Entry& o) const { return d != o.d ? d > o.d : i > o.i; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (size_t i = 0; i < n; ++i) {
        dist[i] = measure(i);
        if (dist[i] < eps2) queue.push({dist[i], i, 0});
    }

    size_t left = n;
    while (left > 2 && !queue.empty()) {
        Entry e = queue.top();
        queue.pop();
        if (gone[e.i] || e.stamp != stamp[e.i]) continue;
        gone[e.i] = true;
        --left;
        size_t a = prev[e.i], b = next[e.i];
        next[a] = b;
        prev[b] = a;
        for (size_t k : {a, b}) {
            dist[k] = measure(k);
            ++stamp[k];
            if (dist[k] < eps2) queue.push({dist[k], k, stamp[k]});
        }
    }

    Path64 out;
    out.reserve(left);
    for (size_t i = 0; i < n; ++i)
        if (!gone[i]) out.push_back(path[i]);
    return out;
}

Paths64 simplifyPaths(const Paths64& paths, double epsilon, bool closed)
{
    Paths64 out;
    out.reserve(paths.size());
    for (const Path64& p : paths) out.push_back(simplifyPath(p, epsilon, closed));
    return out;
}

} // namespace cvl
