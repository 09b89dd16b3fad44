// The rail band: the outline shrunk into concentric rings, the strips between
// consecutive rings triangulated in the plane on one shared vertex table, and
// the triangulation lifted into a closed solid between two height functions.
#include "geometry/rail_band.h"
#include "geometry/rail_band_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unordered_map>

#include "geometry/debug_output.h"
#include "geometry/extrude_plan.h"
#include "geometry/parallel_for.h"
#include "geometry/polygons.h"
#include "geometry/triangulate.h"

namespace cvl {
namespace {

constexpr double kFirstStep = 0.12;      // mm between the outline and the first ring
constexpr double kStepGrowth = 1.45;
constexpr double kMaxStep = 1.25;
constexpr double kRingSpacing = 0.75;    // mm between resampled ring points
constexpr double kSimplifyEps = 3;       // micrometres
constexpr double kOffsetSourceEps = 1;   // micrometres
constexpr double kMinPointGap2 = 900;    // (30 micrometres)^2
constexpr double kMinLoopArea = 2e7;     // 20 mm2 in square micrometres
constexpr double kCos15 = 0.9659258262890683;
constexpr double kBadTurnSine = 0.005;
constexpr size_t kMatchLookAhead = 400;
constexpr long kPatchReach = 4;          // steps replaced on either side of a bad one

double dist2(const Point64& a, const Point64& b)
{
    double dx = double(a.X - b.X), dy = double(a.Y - b.Y);
    return dx * dx + dy * dy;
}

double cross3(const Point64& a, const Point64& b, const Point64& c)
{
    return double(b.X - a.X) * double(c.Y - a.Y) - double(b.Y - a.Y) * double(c.X - a.X);
}

struct Bounds {
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
};

Bounds boundsOf(const Path64& path)
{
    Bounds b;
    for (const Point64& p : path) {
        b.x0 = std::min<int64_t>(b.x0, p.X);
        b.y0 = std::min<int64_t>(b.y0, p.Y);
        b.x1 = std::max<int64_t>(b.x1, p.X);
        b.y1 = std::max<int64_t>(b.y1, p.Y);
    }
    return b;
}

bool boundsWithin(const Bounds& in, const Bounds& out)
{
    return in.x0 >= out.x0 && in.y0 >= out.y0 && in.x1 <= out.x1 && in.y1 <= out.y1;
}

// The loops here never cross, so one point of `inner` off the boundary of
// `outer` decides; the first such point is taken.
bool loopInside(const Path64& inner, const Path64& outer)
{
    if (outer.size() < 3)
        return false;
    for (const Point64& p : inner) {
        int r = pointInPolygon(p, outer);
        if (r != -1)
            return r == 1;
    }
    return false;
}

// Index of the smallest loop holding each loop, -1 for a loop on the outside.
std::vector<int> loopParents(const std::vector<const Path64*>& loops)
{
    size_t n = loops.size();
    std::vector<Bounds> box(n);
    std::vector<double> area(n);
    for (size_t i = 0; i < n; ++i) {
        box[i] = boundsOf(*loops[i]);
        area[i] = std::fabs(pathArea(*loops[i]));
    }
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i) {
        if (loops[i]->empty())
            continue;
        for (size_t j = 0; j < n; ++j) {
            if (i == j || area[j] <= area[i] || !boundsWithin(box[i], box[j]))
                continue;
            if (parent[i] >= 0 && area[j] >= area[size_t(parent[i])])
                continue;
            if (loopInside(*loops[i], *loops[j]))
                parent[i] = int(j);
        }
    }
    return parent;
}

std::vector<int> loopDepths(const std::vector<int>& parent)
{
    std::vector<int> depth(parent.size(), 0);
    for (size_t i = 0; i < parent.size(); ++i)
        for (int p = parent[i]; p >= 0; p = parent[size_t(p)])
            ++depth[i];
    return depth;
}

Path64 counterClockwise(const Path64& loop)
{
    Path64 out = loop;
    if (pathArea(out) < 0)
        std::reverse(out.begin(), out.end());
    return out;
}

// Triangles of one strip in the order they are added, as positions: strips
// are built apart (on several threads) and welded into the shared vertex
// table afterwards, in strip order, so the numbering is that of building
// them one after another.
struct TriangleList {
    struct Entry {
        Point64 a, b, c;
        bool flip;  // add as (a, c, b); the lookups still go a, b, c
    };
    std::vector<Entry> entries;

    void add(const Point64& a, const Point64& b, const Point64& c, bool flip = false)
    {
        entries.push_back({a, b, c, flip});
    }
};

template <class VertexIndex, class AddTriangle>
void weldTriangles(const TriangleList& list, VertexIndex&& vertexIndex, AddTriangle&& addTriangle)
{
    for (const TriangleList::Entry& e : list.entries) {
        const uint32_t a = vertexIndex(e.a), b = vertexIndex(e.b), c = vertexIndex(e.c);
        if (e.flip)
            addTriangle(a, c, b);
        else
            addTriangle(a, b, c);
    }
}

void addToBand(BandTriangulation& tri, const TriangleList& list)
{
    weldTriangles(
        list, [&](const Point64& p) { return tri.vertexIndex(p); },
        [&](uint32_t a, uint32_t b, uint32_t c) { tri.addTriangle(a, b, c); });
}

// Triangulates one polygon with holes and adds its triangles counter-clockwise.
void addPolygon(TriangleList& tri, const Paths64& rings)
{
    std::vector<std::vector<Point2>> input;
    std::vector<Point64> flat;
    for (const Path64& ring : rings) {
        std::vector<Point2> r;
        r.reserve(ring.size());
        for (const Point64& p : ring) {
            r.push_back({double(p.X), double(p.Y)});
            flat.push_back(p);
        }
        input.push_back(std::move(r));
    }
    std::vector<std::array<uint32_t, 3>> tris = triangulatePolygon(input);
    double s = 0;
    for (const auto& t : tris)
        s += cross3(flat[t[0]], flat[t[1]], flat[t[2]]);
    for (const auto& t : tris)
        tri.add(flat[t[0]], flat[t[1]], flat[t[2]], s < 0);
}

std::vector<double> bandOffsets(double width)
{
    std::vector<double> offsets{0.0};
    double step = kFirstStep;
    double limit = width - 0.05;
    while (offsets.back() + step < limit) {
        offsets.push_back(offsets.back() + step);
        step = std::min(kMaxStep, step * kStepGrowth);
    }
    offsets.push_back(width);
    return offsets;
}

void writeRingFile(const char* path, const std::vector<Paths64>& rings)
{
    FILE* f = std::fopen(path, "w");
    if (!f)
        return;
    for (size_t r = 0; r < rings.size() && r < 6; ++r) {
        for (const Path64& loop : rings[r]) {
            std::fprintf(f, "# ring %zu\n", r);
            for (const Point64& p : loop)
                std::fprintf(f, "%.4f %.4f\n", double(p.X) / 1000.0, double(p.Y) / 1000.0);
        }
    }
    std::fclose(f);
}

struct PairHash {
    size_t operator()(const std::pair<uint32_t, uint32_t>& e) const
    {
        return std::hash<uint64_t>()((uint64_t(e.first) << 32) | e.second);
    }
};

void printPlanarDiagnostics(const std::vector<Point64>& points, const std::vector<Triangle>& triangles,
                            const std::vector<Paths64>& rings)
{
    std::unordered_map<std::pair<uint32_t, uint32_t>, int, PairHash> uses;
    uses.reserve(triangles.size() * 3);
    for (const auto& t : triangles)
        for (int k = 0; k < 3; ++k) {
            uint32_t a = t[size_t(k)], b = t[size_t((k + 1) % 3)];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    std::map<std::pair<int64_t, int64_t>, size_t> ringOf;
    size_t loopsTotal = 0, ringPoints = 0;
    for (size_t r = 0; r < rings.size(); ++r)
        for (const Path64& loop : rings[r]) {
            ++loopsTotal;
            ringPoints += loop.size();
            for (const Point64& p : loop)
                ringOf[{p.X, p.Y}] = r;   // rings ascend, so the highest wins
        }
    std::vector<int> onRing(rings.size(), 0), crossing(rings.size(), 0);
    size_t once = 0, many = 0;
    for (const auto& [edge, count] : uses) {
        if (count > 2)
            ++many;
        if (count != 1)
            continue;
        ++once;
        const Point64& a = points[edge.first];
        const Point64& b = points[edge.second];
        auto ra = ringOf.find({a.X, a.Y}), rb = ringOf.find({b.X, b.Y});
        if (ra == ringOf.end() || rb == ringOf.end())
            continue;
        if (ra->second == rb->second)
            ++onRing[ra->second];
        else
            ++crossing[std::min(ra->second, rb->second)];
    }
    for (size_t r = 0; r < rings.size(); ++r)
        std::fprintf(stderr, "   ring %zu: pts %zu, once-edges on ring %d, crossing %d\n", r,
                     rings[r].empty() ? size_t(0) : rings[r][0].size(), onRing[r], crossing[r]);
    std::set<int64_t> unique;
    for (const Point64& p : points)
        unique.insert(int64_t(uint64_t(p.X) * 1000003u + uint64_t(p.Y)));
    std::fprintf(stderr, "rail unique positions %zu, loops total %zu\n", unique.size(), loopsTotal);
    std::fprintf(stderr, "rail 2D: pts %zu (ring points %zu) tris %zu edges once %zu more-than-2 %zu rings %zu\n",
                 points.size(), ringPoints, triangles.size(), once, many, rings.size());
}

void printEdgeCheck(const Mesh& mesh)
{
    std::map<std::pair<uint32_t, uint32_t>, int> count;
    for (const auto& t : mesh.triangles)
        for (int k = 0; k < 3; ++k)
            ++count[{t[size_t(k)], t[size_t((k + 1) % 3)]}];
    int printed = 0;
    for (const auto& [edge, n] : count) {
        auto rev = count.find({edge.second, edge.first});
        int r = rev == count.end() ? 0 : rev->second;
        if (n == 1 && r == n)
            continue;
        const Vec3& a = mesh.vertices[edge.first];
        const Vec3& b = mesh.vertices[edge.second];
        std::fprintf(stderr, "   bad3d n=%d rev=%d (%.4f,%.4f,%.3f)->(%.4f,%.4f,%.3f)\n", n, r,
                     a.x, a.y, a.z, b.x, b.y, b.z);
        if (++printed == 6)
            break;
    }
}

} // namespace

uint32_t BandTriangulation::vertexIndex(const Point64& p)
{
    auto [it, added] = pointIndex.try_emplace({p.X, p.Y}, uint32_t(points.size()));
    if (added)
        points.push_back(p);
    return it->second;
}

void BandTriangulation::addTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    if (a == b || b == c || a == c)
        return;
    triangles.push_back({a, b, c});
}

bool isBadTurn(const Point64& p, const Point64& q, const Point64& r)
{
    double ux = double(q.X - p.X), uy = double(q.Y - p.Y);
    double vx = double(r.X - p.X), vy = double(r.Y - p.Y);
    double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lu == 0 || lv == 0)
        return false;
    return ux * vy - uy * vx < -kBadTurnSine * lu * lv;
}

Path64 resampleRing(const Path64& loop, double spacing)
{
    size_t n = loop.size();
    if (n < 3)
        return loop;
    std::vector<size_t> corners;
    for (size_t j = 0; j < n; ++j) {
        const Point64& prev = loop[(j + n - 1) % n];
        const Point64& cur = loop[j];
        const Point64& next = loop[(j + 1) % n];
        double ax = double(cur.X - prev.X), ay = double(cur.Y - prev.Y);
        double bx = double(next.X - cur.X), by = double(next.Y - cur.Y);
        double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        if (la > 0 && lb > 0 && (ax * bx + ay * by) / (la * lb) < kCos15)
            corners.push_back(j);
    }
    if (corners.empty())
        corners.push_back(0);

    Path64 out;
    std::vector<double> cum;
    for (size_t c = 0; c < corners.size(); ++c) {
        size_t start = corners[c];
        size_t segs = corners.size() == 1 ? n : (corners[(c + 1) % corners.size()] + n - start) % n;
        cum.assign(1, 0.0);
        for (size_t s = 0; s < segs; ++s)
            cum.push_back(cum.back() + std::sqrt(dist2(loop[(start + s) % n], loop[(start + s + 1) % n])));
        double total = cum.back();
        long count = std::max(1L, std::lround(total / (1000.0 * spacing)));
        size_t j = 0;
        for (long t = 0; t < count; ++t) {
            double at = total * double(t) / double(count);
            while (at > cum[j + 1] && j + 1 < segs)
                ++j;
            const Point64& a = loop[(start + j) % n];
            const Point64& b = loop[(start + j + 1) % n];
            double len = cum[j + 1] - cum[j];
            double f = len > 0 ? (at - cum[j]) / len : 0.0;
            out.push_back(Point64(a.X + std::llrint(f * double(b.X - a.X)),
                                  a.Y + std::llrint(f * double(b.Y - a.Y))));
        }
    }
    return out;
}

Paths64 cleanRing(const Paths64& paths)
{
    // Holes are told by nesting rather than by winding, so a hole stays a hole
    // whatever way the caller wound it.
    std::vector<const Path64*> refs;
    for (const Path64& p : paths)
        refs.push_back(&p);
    std::vector<int> depth = loopDepths(loopParents(refs));

    Paths64 out;
    for (size_t k = 0; k < paths.size(); ++k) {
        Path64 simple = simplifyPath(paths[k], kSimplifyEps, true);
        Path64 kept;
        for (const Point64& p : simple)
            if (kept.empty() || dist2(p, kept.back()) >= kMinPointGap2)
                kept.push_back(p);
        while (kept.size() > 3 && dist2(kept.back(), kept.front()) < kMinPointGap2)
            kept.pop_back();
        if (kept.size() < 3)
            continue;
        double area = pathArea(kept);
        if (std::fabs(area) < kMinLoopArea)
            continue;
        bool hole = depth[k] % 2 == 1;
        if ((area < 0) != hole)
            std::reverse(kept.begin(), kept.end());
        out.push_back(resampleRing(kept, kRingSpacing));
    }
    return out;
}

namespace {

// One triangle of the zip: from outer point b to the next one over inner
// position i, or from inner position i to the next one under b.
struct ZipStep {
    size_t b, i;
    bool outer;
    bool bad;
};

// The outer loop A and the inner loop B of a strip, B walked from its point
// nearest A's first.
struct ZipLoops {
    const Path64& A;
    const Path64& B;
    size_t n, m, start;

    const Point64& inner(size_t pos) const { return B[(start + pos) % m]; }

    std::array<Point64, 3> corners(const ZipStep& s) const
    {
        if (s.outer)
            return {A[s.b % n], A[(s.b + 1) % n], inner(s.i)};
        return {A[s.b % n], inner(s.i + 1), inner(s.i)};
    }
};

size_t nearestTo(const Point64& a, const Path64& B)
{
    size_t start = 0;
    if (B.size() >= 2) {
        double best = dist2(a, B[0]);
        for (size_t k = 1; k < B.size(); ++k) {
            double d = dist2(a, B[k]);
            if (d < best) {
                best = d;
                start = k;
            }
        }
    }
    return start;
}

// Each outer point matched to the nearest inner position, never going back.
std::vector<size_t> matchOuter(const ZipLoops& z)
{
    std::vector<size_t> match(z.n + 1);
    match[0] = 0;
    for (size_t j = 1; j < z.n; ++j) {
        size_t lo = match[j - 1], hi = std::min(lo + kMatchLookAhead, z.m);
        size_t best = lo;
        double bestD = dist2(z.A[j], z.inner(lo));
        for (size_t p = lo + 1; p <= hi; ++p) {
            double d = dist2(z.A[j], z.inner(p));
            if (d < bestD) {
                bestD = d;
                best = p;
            }
        }
        match[j] = best;
    }
    match[z.n] = z.m;
    return match;
}

void addStep(TriangleList& tri, const ZipLoops& z, const ZipStep& s)
{
    auto c = z.corners(s);
    tri.add(c[0], c[1], c[2]);
}

// The steps round the strip, each marked bad where it turns over; returns
// whether any does.
bool zipSteps(const ZipLoops& z, const std::vector<size_t>& match, std::vector<ZipStep>& steps)
{
    steps.reserve(z.n + z.m);
    bool anyBad = false;
    for (size_t b = 0, i = 0; b < z.n || i < z.m;) {
        ZipStep s{b, i, i >= z.m || (b < z.n && i + 1 >= match[b + 1]), false};
        auto c = z.corners(s);
        s.bad = isBadTurn(c[0], c[1], c[2]);
        anyBad = anyBad || s.bad;
        steps.push_back(s);
        if (s.outer)
            ++b;
        else
            ++i;
    }
    return anyBad;
}

// The steps within reach of a bad one, to be patched.
std::vector<bool> nearBadSteps(const std::vector<ZipStep>& steps)
{
    const long count = long(steps.size());
    std::vector<bool> marked(steps.size(), false);
    for (long s = 0; s < count; ++s)
        if (steps[size_t(s)].bad)
            for (long d = -kPatchReach; d <= kPatchReach; ++d)
                marked[size_t(((s + d) % count + count) % count)] = true;
    return marked;
}

// A run of marked steps, as (first step, last step).
struct PatchRun {
    size_t p, q;
};

// The runs of marked steps, starting after the unmarked step `first`, and
// the order of steps and runs round the strip: a step by its index, a run
// by the number of steps plus its own.
void patchRuns(const std::vector<bool>& marked, long first, std::vector<PatchRun>& runs, std::vector<size_t>& order)
{
    const long count = long(marked.size());
    for (long k = 0; k < count;) {
        size_t s = size_t((first + k) % count);
        if (!marked[s]) {
            order.push_back(s);
            ++k;
            continue;
        }
        size_t p = s;
        while (k + 1 < count && marked[size_t((first + k + 1) % count)])
            ++k;
        size_t q = size_t((first + k) % count);
        ++k;
        order.push_back(marked.size() + runs.size());
        runs.push_back({p, q});
    }
}

// The polygon between the loops over each run. A patch spanning a whole loop
// would repeat its points: false, to leave the strip to the fallback.
bool patchPolygons(const ZipLoops& z, const std::vector<ZipStep>& steps, const std::vector<PatchRun>& runs,
                   std::vector<Paths64>& patches)
{
    for (const PatchRun& r : runs) {
        const ZipStep& sp = steps[r.p];
        const ZipStep& sq = steps[r.q];
        size_t bEnd = sq.b + (sq.outer ? 1 : 0);
        size_t iEnd = sq.i + (sq.outer ? 0 : 1);
        if (r.q < r.p) {
            bEnd += z.n;
            iEnd += z.m;
        }
        if (bEnd - sp.b >= z.n || iEnd - sp.i >= z.m)
            return false;
        Path64 poly;
        for (size_t b = sp.b; b <= bEnd; ++b)
            poly.push_back(z.A[b % z.n]);
        for (size_t i = iEnd + 1; i-- > sp.i;)
            poly.push_back(z.inner(i % z.m));
        patches.push_back({poly});
    }
    return true;
}

// Triangulates the strip between outer loop A and inner loop B into `tri`,
// one triangle a step, with the steps near a turned-over one replaced by a
// triangulated patch. Returns false, adding nothing, when it cannot.
bool zipInto(TriangleList& tri, const Path64& A, const Path64& B)
{
    if (A.empty() || B.empty())
        return false;
    const ZipLoops z{A, B, A.size(), B.size(), nearestTo(A[0], B)};
    const std::vector<size_t> match = matchOuter(z);
    std::vector<ZipStep> steps;
    if (!zipSteps(z, match, steps)) {
        for (const ZipStep& s : steps)
            addStep(tri, z, s);
        return true;
    }

    const std::vector<bool> marked = nearBadSteps(steps);
    const long count = long(steps.size());
    long first = 0;
    while (first < count && marked[size_t(first)])
        ++first;
    if (first == count)
        return false;
    std::vector<PatchRun> runs;
    std::vector<size_t> order;
    patchRuns(marked, first, runs, order);
    std::vector<Paths64> patches;
    if (!patchPolygons(z, steps, runs, patches))
        return false;
    for (size_t o : order) {
        if (o < steps.size())
            addStep(tri, z, steps[o]);
        else
            addPolygon(tri, patches[o - steps.size()]);
    }
    return true;
}

void triangulateInto(TriangleList& tri, const Paths64& outers, const Paths64& holes)
{
    for (const Path64& outer : outers) {
        Paths64 rings{outer};
        for (const Path64& hole : holes)
            if (!hole.empty() && loopInside(hole, outer))
                rings.push_back(hole);
        addPolygon(tri, rings);
    }
}

// The strip between rings k and k + 1 is the even-odd fill of the loops of
// both: every loop crossed enters or leaves it. Each face at even depth is an
// outer loop with its direct children as holes; one child from the other
// ring makes an annulus that can be zipped.
TriangleList meshStrip(const std::vector<Paths64>& rings, const std::vector<double>& offsets, size_t k,
                       std::string& log)
{
    TriangleList tri;
    std::vector<const Path64*> loops;
    std::vector<size_t> ringOf;
    for (size_t r = k; r <= k + 1; ++r)
        for (const Path64& loop : rings[r])
            if (!loop.empty()) {
                loops.push_back(&loop);
                ringOf.push_back(r);
            }
    std::vector<int> parent = loopParents(loops);
    std::vector<int> depth = loopDepths(parent);
    for (size_t f = 0; f < loops.size(); ++f) {
        if (depth[f] % 2 != 0)
            continue;
        Paths64 children;
        size_t otherRing = 0;
        for (size_t c = 0; c < loops.size(); ++c)
            if (parent[c] == int(f)) {
                children.push_back(*loops[c]);
                otherRing += ringOf[c] != ringOf[f] ? 1 : 0;
            }
        if (children.size() == 1 && otherRing == 1 &&
            zipInto(tri, counterClockwise(*loops[f]), counterClockwise(children[0])))
            continue;
        char line[160];
        std::snprintf(line, sizeof line,
                      "rail annulus %zu (d=%.3f..%.3f): triangulated as one loop (%zu inner loops)\n", k,
                      offsets[k], offsets[k + 1], children.size());
        log += line;
        triangulateInto(tri, {*loops[f]}, children);
    }
    return tri;
}

// The rings and strips are few and heavy: more workers than this only wait.
unsigned railWorkers()
{
    return std::min(8u, machineThreads());
}

} // namespace

bool zipRings(BandTriangulation& tri, const Path64& A, const Path64& B)
{
    TriangleList list;
    if (!zipInto(list, A, B))
        return false;
    addToBand(tri, list);
    return true;
}

void triangulateAnnulus(BandTriangulation& tri, const Paths64& outers, const Paths64& holes)
{
    TriangleList list;
    triangulateInto(list, outers, holes);
    addToBand(tri, list);
}

std::vector<double> railBandOffsets(double width)
{
    return bandOffsets(width);
}

std::vector<Paths64> railBandRings(const Paths64& outline, const std::vector<double>& offsets)
{
    // An opening drops slivers narrower than about 2 mm, a closing fills
    // notches; both keep the rings free of features the band cannot follow.
    Paths64 base = offsetPaths(outline, -1.0, true);
    base = offsetPaths(base, 1.0, true);
    base = offsetPaths(base, 0.25, true);
    base = offsetPaths(base, -0.25, true);
    base = cleanRing(dropSmallPaths(base, 50.0));

    // Every ring is an offset of ring 0, so they are made side by side; the
    // list still ends at the first ring without a loop. The offsets start from
    // ring 0 without its resampled points on straight runs (1 um): an inward
    // offset sends a spike back from every vertex, and the polygon clipper
    // spends most of the band's time crossing those spikes.
    const Paths64 source = simplifyPaths(base, kOffsetSourceEps, true);
    std::vector<Paths64> rings(offsets.size());
    parallelFor(offsets.size(), railWorkers(), [&](size_t i) {
        rings[i] = offsets[i] == 0 ? base : cleanRing(offsetPaths(source, -offsets[i], true));
    });
    for (size_t i = 0; i < rings.size(); ++i)
        if (rings[i].empty()) {
            rings.resize(i + 1);
            break;
        }
    if (const char* path = debugRingsPath())
        writeRingFile(path, rings);
    return rings;
}

RailBandArea railBandArea(const Paths64& outline, double width, size_t strips)
{
    RailBandArea area;
    if (outline.empty() || !(width > 0))
        return area;
    // Every ring is made from ring 0 alone, so these are the band's own: the
    // first ones, then the one at the full width.
    const std::vector<double> all = railBandOffsets(width);
    const size_t s = std::min(strips, all.size() - 2);   // all ends with the width
    std::vector<double> offsets(all.begin(), all.begin() + ptrdiff_t(s) + 1);
    offsets.push_back(width);
    const std::vector<Paths64> rings = railBandRings(outline, offsets);
    size_t empty = rings.size();   // the first ring without a loop, if any
    for (size_t k = 0; k < rings.size(); ++k)
        if (rings[k].empty()) {
            empty = k;
            break;
        }
    if (empty == 0)
        return area;
    const size_t top = std::min(empty - 1, s);
    for (size_t k = 0; k < top; ++k)
        area.strips.push_back(subtractPaths(rings[k], rings[k + 1]));
    area.outer = subtractPaths(rings[0], rings[top]);
    // Where the ring at the full width has loops, the band leaves its inside open.
    area.rest = empty == s + 2 ? subtractPaths(rings[s], rings[s + 1]) : rings[top];
    return area;
}

PlanarTriangulation planRailBand(const std::vector<Paths64>& rings, const std::vector<double>& offsets)
{
    PlanarTriangulation plan;
    if (rings.size() < 2)
        return plan;
    const bool debug = debugOutput();
    const size_t strips = rings.size() - 1;
    std::vector<TriangleList> lists(strips);
    std::vector<std::string> logs(strips);
    parallelFor(strips, railWorkers(), [&](size_t k) { lists[k] = meshStrip(rings, offsets, k, logs[k]); });

    // Positions welded in strip order, numbered by first use.
    std::unordered_map<WeldBucket, uint32_t, WeldBucketHash> index;
    size_t total = 0;
    for (const TriangleList& list : lists)
        total += list.entries.size();
    index.reserve(total);
    plan.triangles.reserve(total);
    auto vertexIndex = [&](const Point64& p) {
        auto [it, added] = index.try_emplace({p.X, p.Y}, uint32_t(plan.points.size()));
        if (added)
            plan.points.push_back(p);
        return it->second;
    };
    auto addTriangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        if (a != b && b != c && a != c)
            plan.triangles.push_back({a, b, c});
    };
    for (size_t k = 0; k < strips; ++k) {
        if (debug)
            std::fputs(logs[k].c_str(), stderr);
        weldTriangles(lists[k], vertexIndex, addTriangle);
        lists[k] = {};
    }
    plan.kinds.assign(plan.triangles.size(), 0);
    return plan;
}

Mesh meshRailBand(const Paths64& outline, double width, const HeightFn& bottom, const HeightFn& top)
{
    if (outline.empty() || !(width > 0))
        return {};
    const std::vector<double> offsets = railBandOffsets(width);
    const std::vector<Paths64> rings = railBandRings(outline, offsets);
    const bool debug = debugOutput();

    PlanarTriangulation plan = planRailBand(rings, offsets);
    if (debug)
        printPlanarDiagnostics(plan.points, plan.triangles, rings);

    Mesh mesh = liftTriangulation(plan.points, std::move(plan.triangles), std::move(plan.kinds), bottom, top, 0.0,
                                  0.05, false);
    if (debug)
        printEdgeCheck(mesh);
    return mesh;
}

} // namespace cvl
