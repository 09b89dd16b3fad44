#include "geometry/seam_join.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "geometry/polygons.h"

namespace cvl {
namespace {

// A run of edges from one seam point to the next, both ends included; a
// single edge along a seam line is a run too.
using Run = Path64;

struct SeamEdge {
    int64_t y0, y1;   // from y0 to y1 along the line
};

struct Vec {
    int64_t x, y;
};

Vec operator-(const Point64& a, const Point64& b) { return {int64_t(a.X - b.X), int64_t(a.Y - b.Y)}; }

// Products of edge vectors in micrometres stay far inside 64 bits; the
// 128-bit product keeps that true for any coordinates.
__int128 cross(const Vec& a, const Vec& b) { return __int128(a.x) * b.y - __int128(a.y) * b.x; }
__int128 dot(const Vec& a, const Vec& b) { return __int128(a.x) * b.x + __int128(a.y) * b.y; }

// Counter-clockwise angle of v from r, compared exactly: the half turn it
// falls in, then the order within the half.
int halfFrom(const Vec& r, const Vec& v)
{
    const __int128 c = cross(r, v);
    return c > 0 || (c == 0 && dot(r, v) > 0) ? 0 : 1;
}

// At a point where several runs leave, the next run of a contour is the one
// turning furthest right, the first counter-clockwise from the way back: holes
// touching at a point then stay separate contours, as the polygon library
// leaves them. Going straight back comes last. back: the reversed incoming
// direction; true when a comes before b.
bool turnsBefore(const Vec& back, const Vec& a, const Vec& b)
{
    const bool aBack = halfFrom(back, a) == 0 && cross(back, a) == 0;
    const bool bBack = halfFrom(back, b) == 0 && cross(back, b) == 0;
    if (aBack != bBack) return bBack;
    const int ha = halfFrom(back, a), hb = halfFrom(back, b);
    if (ha != hb) return ha < hb;
    return cross(a, b) > 0;
}

bool pointLess(const Point64& a, const Point64& b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; }

// Runs by where they start, then by index.
using Start = std::pair<Point64, size_t>;
bool startLess(const Start& a, const Start& b)
{
    return pointLess(a.first, b.first) || (a.first == b.first && a.second < b.second);
}

// Runs of the contours that reach a seam, and the seam edges by line.
struct Split {
    Paths64 untouched, touched;
    std::vector<Run> runs;
    std::vector<std::vector<SeamEdge>> edges;   // per seam line
};

Split splitAtSeams(Paths64& paths, const std::vector<int64_t>& seams)
{
    auto line = [&](int64_t x) -> std::optional<size_t> {
        const auto it = std::lower_bound(seams.begin(), seams.end(), x);
        if (it == seams.end() || *it != x) return std::nullopt;
        return size_t(it - seams.begin());
    };
    Split out;
    out.edges.resize(seams.size());
    for (Path64& p : paths) {
        const size_t n = p.size();
        size_t first = n;
        for (size_t i = 0; i < n && first == n; ++i)
            if (line(p[i].X)) first = i;
        if (first == n) {
            out.untouched.push_back(std::move(p));
            continue;
        }
        Run run;
        for (size_t k = 0; k < n; ++k) {
            const Point64& a = p[(first + k) % n];
            const Point64& b = p[(first + k + 1) % n];
            if (a == b) continue;
            const std::optional<size_t> l = a.X == b.X ? line(a.X) : std::nullopt;
            if (l) {
                out.edges[*l].push_back({int64_t(a.Y), int64_t(b.Y)});
                continue;
            }
            if (run.empty()) run.push_back(a);
            run.push_back(b);
            if (line(b.X)) out.runs.push_back(std::move(run)), run.clear();
        }
        out.touched.push_back(std::move(p));
    }
    return out;
}

// What is left of one seam line: where one side only is filled, an edge
// along it in the direction that side's contour would take.
void addSeamRuns(int64_t x, const std::vector<SeamEdge>& edges, std::vector<Run>& runs)
{
    std::vector<std::pair<int64_t, int>> events;   // y, change of upward flow
    for (const SeamEdge& e : edges) {
        const int up = e.y1 > e.y0 ? 1 : -1;
        events.push_back({std::min(e.y0, e.y1), up});
        events.push_back({std::max(e.y0, e.y1), -up});
    }
    std::sort(events.begin(), events.end());
    int flow = 0;
    for (size_t i = 0; i < events.size();) {
        const int64_t y = events[i].first;
        for (; i < events.size() && events[i].first == y; ++i) flow += events[i].second;
        if (flow == 0 || i == events.size()) continue;
        const int64_t next = events[i].first;
        for (int k = 0; k < std::abs(flow); ++k)
            runs.push_back(flow > 0 ? Run{{x, y}, {x, next}} : Run{{x, next}, {x, y}});
    }
}

// A cut puts a point on every edge crossing a seam, rounded to the
// micrometre grid, and the strips on either side may round an edge they
// share a micrometre apart. Points on a seam line within this distance
// (micrometres) of the line through their neighbours are dropped, which
// gives the uncut edges back.
constexpr double kSeamSnapUm = 1.0;

Path64 withoutSeamPoints(const Path64& c, const std::vector<int64_t>& seams)
{
    std::vector<bool> keep(c.size());
    for (size_t i = 0; i < c.size(); ++i) keep[i] = !std::binary_search(seams.begin(), seams.end(), int64_t(c[i].X));
    return simplifyPath(c, kSeamSnapUm, true, keep);
}

// Links the runs into contours; nothing when a run ends where none leaves.
std::optional<Paths64> traceRuns(const std::vector<Run>& runs, const std::vector<int64_t>& seams)
{
    std::vector<Start> starts;
    starts.reserve(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) starts.push_back({runs[i].front(), i});
    std::sort(starts.begin(), starts.end(), startLess);

    Paths64 out;
    std::vector<bool> used(runs.size(), false);
    for (size_t i = 0; i < runs.size(); ++i) {
        if (used[i]) continue;
        Path64 contour;
        size_t cur = i;
        while (true) {
            used[cur] = true;
            const Run& r = runs[cur];
            contour.insert(contour.end(), r.begin(), r.end() - 1);
            const Point64 at = r.back();
            const Vec back = r[r.size() - 2] - at;
            // The contour's own start competes with the runs leaving here.
            std::optional<size_t> best;
            auto consider = [&](size_t k) {
                const Vec dir = runs[k][1] - at;
                if (!best || turnsBefore(back, dir, runs[*best][1] - at)) best = k;
            };
            if (runs[i].front() == at) consider(i);
            auto it = std::lower_bound(starts.begin(), starts.end(), Start{at, 0}, startLess);
            for (; it != starts.end() && it->first == at; ++it)
                if (!used[it->second]) consider(it->second);
            if (!best) return std::nullopt;
            if (*best == i) break;
            cur = *best;
        }
        contour = withoutSeamPoints(contour, seams);
        if (contour.size() >= 3 && pathArea(contour) != 0) out.push_back(std::move(contour));
    }
    return out;
}

} // namespace

Paths64 joinAtSeams(Paths64 paths, std::vector<int64_t> seams)
{
    std::sort(seams.begin(), seams.end());
    seams.erase(std::unique(seams.begin(), seams.end()), seams.end());
    Split split = splitAtSeams(paths, seams);
    for (size_t l = 0; l < seams.size(); ++l) addSeamRuns(seams[l], split.edges[l], split.runs);
    std::optional<Paths64> traced = traceRuns(split.runs, seams);
    Paths64 out = std::move(split.untouched);
    if (!traced) {
        out.insert(out.end(), split.touched.begin(), split.touched.end());
        return uniteAll(out);
    }
    out.insert(out.end(), traced->begin(), traced->end());
    return out;
}

} // namespace cvl
