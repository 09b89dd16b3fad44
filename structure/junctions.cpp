#include "structure/junctions.h"
#include "structure/junctions_internal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_set>

#include "geometry/polygons.h"

namespace cvl {

namespace {

constexpr double kBucket = 10.0;         // mm, segment buckets
constexpr double kPointCell = 0.1;       // mm, point grid
constexpr double kMergeDistance = 0.05;  // mm
constexpr double kMinArmGap = 0.08726646259971647;   // 5 degrees
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kLoose = 1e-7;          // parameter slack at segment ends
constexpr double kEndArm = 1e-6;         // parameter inside which no arm runs back
constexpr double kEndSlack = 0.01;       // mm: rounding of line ends, amplified at narrow angles

struct Segment {
    double ax, ay, bx, by;
};

uint64_t cellKey(int64_t cx, int64_t cy)
{
    return (uint64_t(uint32_t(int32_t(cx))) << 32) | uint32_t(int32_t(cy));
}

int64_t bucketIndex(double v) { return int64_t(std::floor(v / kBucket)); }

std::vector<Segment> collectSegments(const Paths64& lines)
{
    std::vector<Segment> segs;
    for (const Path64& line : lines)
        for (size_t k = 1; k < line.size(); ++k) {
            Segment s{toMm(line[k - 1].X), toMm(line[k - 1].Y), toMm(line[k].X), toMm(line[k].Y)};
            double dx = s.bx - s.ax, dy = s.by - s.ay;
            if (std::sqrt(dx * dx + dy * dy) <= 1e-6) continue;
            segs.push_back(s);
        }
    return segs;
}

// Buckets along the segment itself rather than over its bounding box: a
// long diagonal rib would otherwise sit in every bucket of the board and
// make the pair test quadratic. The walk is padded well beyond the
// parameter slack, so every crossing still shares a bucket with both
// segments.
template <class F>
void walkBuckets(const Segment& s, int64_t c0, int64_t c1, int64_t r0, int64_t r1, F&& add)
{
    const double dx = s.bx - s.ax, dy = s.by - s.ay;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double pad = 1e-3 + 1e-6 * len;
    const double minx = std::min(s.ax, s.bx), maxx = std::max(s.ax, s.bx);
    const double miny = std::min(s.ay, s.by), maxy = std::max(s.ay, s.by);
    const int64_t ca = std::max(c0, bucketIndex(minx - pad)), cb = std::min(c1, bucketIndex(maxx + pad));
    const bool steep = std::fabs(dx) <= 1e-9 * len;
    for (int64_t c = ca; c <= cb; ++c) {
        double ylo = miny, yhi = maxy;
        if (!steep) {
            const double xl = std::max(minx, double(c) * kBucket - pad);
            const double xh = std::min(maxx, double(c + 1) * kBucket + pad);
            const double ya = s.ay + (xl - s.ax) * (dy / dx), yb = s.ay + (xh - s.ax) * (dy / dx);
            ylo = std::max(miny, std::min(ya, yb));
            yhi = std::min(maxy, std::max(ya, yb));
        }
        const int64_t ra = std::max(r0, bucketIndex(ylo - pad)), rb = std::min(r1, bucketIndex(yhi + pad));
        for (int64_t r = ra; r <= rb; ++r) add(c, r);
    }
}

void testPair(const Segment& A, const Segment& B, JunctionPoints& points)
{
    const double ax = A.bx - A.ax, ay = A.by - A.ay;
    const double bx = B.bx - B.ax, by = B.by - B.ay;
    const double cross = ax * by - ay * bx;
    const double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
    if (std::fabs(cross) < 1e-12 * la * lb + 1e-15) return;
    const double wx = B.ax - A.ax, wy = B.ay - A.ay;
    const double t = (wx * by - wy * bx) / cross;
    const double u = (wx * ay - wy * ax) / cross;
    // Line ends are rounded to micrometres, so ribs that meet in one point
    // miss or overshoot each other by a micrometre or two; the slack and the
    // shortest arm are lengths, not fractions of the segment.
    const double sa = std::max(kLoose, kEndSlack / la), sb = std::max(kLoose, kEndSlack / lb);
    if (t < -sa || t > 1 + sa || u < -sb || u > 1 + sb) return;
    const double x = A.ax + t * ax, y = A.ay + t * ay;
    const double ta = std::atan2(ay, ax), tb = std::atan2(by, bx);
    const double ea = std::max(kEndArm, kEndSlack / la), eb = std::max(kEndArm, kEndSlack / lb);
    if (t > ea) addJunctionArm(points, x, y, ta + std::numbers::pi);
    if (t < 1 - ea) addJunctionArm(points, x, y, ta);
    if (u > eb) addJunctionArm(points, x, y, tb + std::numbers::pi);
    if (u < 1 - eb) addJunctionArm(points, x, y, tb);
}

// Distance to the nearest other node: a scan outwards along x from each
// node, stopped once the x gap alone exceeds the best distance so far.
// Exact, as the full pairwise pass would be.
void nearestSizes(std::vector<PatternNode>& nodes)
{
    const size_t n = nodes.size();
    if (n < 2) return;
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return nodes[a].x < nodes[b].x; });
    std::vector<double> x(n), y(n);
    for (size_t p = 0; p < n; ++p) {
        x[p] = nodes[order[p]].x;
        y[p] = nodes[order[p]].y;
    }
    for (size_t p = 0; p < n; ++p) {
        double best = std::numeric_limits<double>::infinity();
        auto visit = [&](size_t q) {
            const double dx = x[q] - x[p], dy = y[q] - y[p];
            if (dx * dx > best) return false;
            best = std::min(best, dx * dx + dy * dy);
            return true;
        };
        for (size_t q = p + 1; q < n && visit(q); ++q) {}
        for (size_t q = p; q-- > 0 && visit(q);) {}
        nodes[order[p]].size = std::sqrt(best);
    }
}

} // namespace

std::vector<PatternNode> findJunctions(const Paths64& lines, const Paths64& area)
{
    std::vector<PatternNode> nodes;
    const std::vector<Segment> segs = collectSegments(lines);
    const Box2 box = pathsBounds(area);
    if (segs.empty() || box.x1 < box.x0) return nodes;

    const int64_t c0 = bucketIndex(box.x0 - kBucket), c1 = bucketIndex(box.x1 + kBucket);
    const int64_t r0 = bucketIndex(box.y0 - kBucket), r1 = bucketIndex(box.y1 + kBucket);
    std::unordered_map<uint64_t, std::vector<uint32_t>> buckets;
    for (size_t i = 0; i < segs.size(); ++i)
        walkBuckets(segs[i], c0, c1, r0, r1,
                    [&](int64_t c, int64_t r) { buckets[cellKey(c, r)].push_back(uint32_t(i)); });

    // Cells in key order, so the result does not hang on the hash layout.
    std::vector<uint64_t> keys;
    keys.reserve(buckets.size());
    for (const auto& [key, list] : buckets) keys.push_back(key);
    std::sort(keys.begin(), keys.end());

    JunctionPoints points;
    std::unordered_set<uint64_t> tested;
    tested.reserve(segs.size() * 8);
    for (uint64_t key : keys) {
        const std::vector<uint32_t>& list = buckets[key];
        for (size_t j = 0; j < list.size(); ++j)
            for (size_t k = j + 1; k < list.size(); ++k) {
                uint32_t lo = std::min(list[j], list[k]), hi = std::max(list[j], list[k]);
                if (lo == hi || !tested.insert((uint64_t(lo) << 32) | hi).second) continue;
                testPair(segs[lo], segs[hi], points);
            }
    }

    for (const JunctionPoint& p : points.points) {
        std::vector<double> kept;
        for (double a : p.arms) {
            const double r = std::remainder(a, kTwoPi);
            bool apart = true;
            for (double k : kept)
                if (std::fabs(std::remainder(r - k, kTwoPi)) < kMinArmGap) {
                    apart = false;
                    break;
                }
            if (apart) kept.push_back(r);
        }
        if (kept.size() >= 3 && regionContains(area, p.x, p.y))
            nodes.push_back({p.x, p.y, std::move(kept), 1e9});
    }
    nearestSizes(nodes);
    return nodes;
}

void addJunctionArm(JunctionPoints& pts, double x, double y, double angle)
{
    const int64_t cx = int64_t(std::floor(x / kPointCell)), cy = int64_t(std::floor(y / kPointCell));
    for (int64_t ox = -1; ox <= 1; ++ox)
        for (int64_t oy = -1; oy <= 1; ++oy) {
            auto it = pts.grid.find(cellKey(cx + ox, cy + oy));
            if (it == pts.grid.end()) continue;
            for (uint32_t i : it->second) {
                JunctionPoint& p = pts.points[i];
                const double dx = p.x - x, dy = p.y - y;
                if (std::sqrt(dx * dx + dy * dy) < kMergeDistance) {
                    p.arms.push_back(angle);
                    return;
                }
            }
        }
    pts.grid[cellKey(cx, cy)].push_back(uint32_t(pts.points.size()));
    pts.points.push_back({x, y, {angle}});
}

bool regionContains(const Paths64& region, double x, double y)
{
    const Point64 p(toUnits(x), toUnits(y));
    bool inside = false;
    for (const Path64& path : region) {
        if (path.size() < 3) continue;
        if (pointInPolygon(p, path) == 1) inside = !inside;
    }
    return inside;
}

} // namespace cvl
