// A planar triangulation with a layer kind per triangle, lifted into one
// closed solid between a bottom and a top height function.
#include "geometry/extrude.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_map>

#include "geometry/debug_output.h"
#include "geometry/extrude_plan.h"
#include "geometry/parallel_for.h"

namespace cvl {
namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// Slots of the undirected edges of a triangle list, numbered in order of
// first appearance. Each edge is filed under its smaller end, so a lookup
// scans the few edges of one vertex instead of hashing.
class EdgeSlots {
public:
    EdgeSlots(size_t pointCount, const std::vector<Triangle>& triangles) : start_(pointCount + 1, 0)
    {
        for (const Triangle& t : triangles)
            for (int e = 0; e < 3; ++e)
                ++start_[std::min(t[e], t[(e + 1) % 3]) + 1];
        for (size_t v = 1; v < start_.size(); ++v)
            start_[v] += start_[v - 1];
        used_.assign(pointCount, 0);
        other_.resize(start_.back());
        slot_.resize(start_.back());
    }

    // The slot of edge a-b, or `fresh` stored as its slot when it is new.
    std::pair<uint32_t, bool> insert(uint32_t a, uint32_t b, uint32_t fresh)
    {
        const uint32_t lo = std::min(a, b), hi = std::max(a, b);
        const uint32_t first = start_[lo], end = first + used_[lo];
        for (uint32_t i = first; i < end; ++i)
            if (other_[i] == hi)
                return {slot_[i], false};
        other_[end] = hi;
        slot_[end] = fresh;
        ++used_[lo];
        return {fresh, true};
    }

    // The slot of edge a-b, or kNone when it was never inserted.
    uint32_t find(uint32_t a, uint32_t b) const
    {
        const uint32_t lo = std::min(a, b), hi = std::max(a, b);
        for (uint32_t i = start_[lo], end = start_[lo] + used_[lo]; i < end; ++i)
            if (other_[i] == hi)
                return slot_[i];
        return kNone;
    }

private:
    std::vector<uint32_t> start_, used_, other_, slot_;
};

// Uses of every undirected edge while the crack repair splits triangles, and
// per point the number of edges through it that are used once (open).
class EdgeCounts {
public:
    EdgeCounts(size_t pointCount, const std::vector<Triangle>& triangles)
        : slots_(pointCount, triangles), openThrough_(pointCount, 0)
    {
        for (const Triangle& t : triangles)
            for (int e = 0; e < 3; ++e) {
                const auto [at, fresh] = slots_.insert(t[e], t[(e + 1) % 3], uint32_t(counts_.size()));
                if (fresh)
                    counts_.push_back(0);
                ++counts_[at];
            }
        for (const Triangle& t : triangles)
            for (int e = 0; e < 3; ++e)
                if (count(t[e], t[(e + 1) % 3]) == 1) {   // each open edge once, from its one use
                    ++openThrough_[t[e]];
                    ++openThrough_[t[(e + 1) % 3]];
                }
    }

    uint32_t count(uint32_t a, uint32_t b) const
    {
        const uint32_t at = slots_.find(a, b);
        if (at != kNone)
            return counts_[at];
        const auto it = added_.find(key(a, b));
        return it == added_.end() ? 0 : it->second;
    }

    bool open(uint32_t v) const { return openThrough_[v] > 0; }

    void add(uint32_t a, uint32_t b, int delta)
    {
        const uint32_t at = slots_.find(a, b);
        uint32_t& n = at != kNone ? counts_[at] : added_[key(a, b)];
        const bool was = n == 1;
        n = uint32_t(int64_t(n) + delta);
        if (was != (n == 1)) {
            const int step = was ? -1 : 1;
            openThrough_[a] += step;
            openThrough_[b] += step;
        }
    }

private:
    static uint64_t key(uint32_t a, uint32_t b) { return uint64_t(std::min(a, b)) << 32 | std::max(a, b); }

    EdgeSlots slots_;
    std::vector<uint32_t> counts_;
    std::unordered_map<uint64_t, uint32_t> added_;   // edges the splits made
    std::vector<uint32_t> openThrough_;
};

bool sameWinding(const Triangle& t, const Triangle& u)
{
    for (int r = 0; r < 3; ++r)
        if (t[r] == u[0] && t[(r + 1) % 3] == u[1] && t[(r + 2) % 3] == u[2])
            return true;
    return false;
}

// Same triangle twice with the same winding: keep one. With opposite
// windings they cancel, and both go. Only triangles with the same corners
// meet, so each group of equal corner sets is settled on its own, in order.
void removeDuplicates(std::vector<Triangle>& triangles, std::vector<uint8_t>& kinds)
{
    struct Keyed {
        Triangle key;
        uint32_t t;
    };
    std::vector<Keyed> keyed(triangles.size());
    for (uint32_t t = 0; t < triangles.size(); ++t) {
        keyed[t] = {triangles[t], t};
        std::sort(keyed[t].key.begin(), keyed[t].key.end());
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.t < b.t; });
    std::vector<uint8_t> dropped(triangles.size(), 0);
    bool any = false;
    std::vector<uint32_t> list;
    for (size_t g = 0; g < keyed.size();) {
        size_t e = g + 1;
        while (e < keyed.size() && keyed[e].key == keyed[g].key)
            ++e;
        if (e - g > 1) {
            list.clear();
            for (size_t i = g; i < e; ++i) {
                const uint32_t t = keyed[i].t;
                bool matched = false;
                for (uint32_t u : list) {
                    if (dropped[u])
                        continue;
                    matched = true;
                    dropped[t] = 1;
                    if (!sameWinding(triangles[t], triangles[u]))
                        dropped[u] = 1;
                    any = true;
                    break;
                }
                if (!matched)
                    list.push_back(t);
            }
        }
        g = e;
    }
    if (!any)
        return;
    size_t w = 0;
    for (size_t t = 0; t < triangles.size(); ++t) {
        if (dropped[t])
            continue;
        triangles[w] = triangles[t];
        kinds[w] = kinds[t];
        ++w;
    }
    triangles.resize(w);
    kinds.resize(w);
}

// A column is the stack of 3-D vertices over one planar vertex. A planar
// vertex has one column per sector (fan of triangles joined across shared
// edges): column v for its first sector, further ones numbered after the
// points, with `extra` naming their planar vertex.
struct Lift {
    const std::vector<Point64>& points;
    std::vector<std::array<double, 4>> levels;   // per planar vertex
    std::vector<std::array<uint32_t, 4>> ids;    // per column
    std::vector<uint8_t> slab;                   // per column
    std::vector<uint32_t> extra;                 // planar vertex of column points.size() + i
    Mesh mesh;
};

uint32_t vertexAt(Lift& L, uint32_t col, int k)
{
    uint32_t& id = L.ids[col][k];
    if (id == kNone) {
        const uint32_t v = col < L.points.size() ? col : L.extra[col - L.points.size()];
        id = uint32_t(L.mesh.vertices.size());
        const Point64& p = L.points[v];
        L.mesh.vertices.push_back({double(p.X) / 1000.0, double(p.Y) / 1000.0, L.levels[v][k]});
    }
    return id;
}

void addTriangle(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c)
{
    if (a == b || b == c || a == c)
        return;
    mesh.triangles.push_back({a, b, c});
}

struct ColumnEntry {
    int level;
    uint32_t id;
};
struct Column {
    ColumnEntry e[4];
    int n = 0;
};

// A slab vertex brings its inner levels into every wall through it, so the
// wall shares vertices with the slab faces there.
Column wallColumn(Lift& L, uint32_t v, int lo, int hi)
{
    Column col;
    for (int k = lo; k <= hi; ++k)
        if (k == lo || k == hi || L.slab[v])
            col.e[col.n++] = {k, vertexAt(L, v, k)};
    return col;
}

// Wall between levels lo and hi along a -> b, facing right of a -> b.
void stitchWall(Lift& L, uint32_t a, uint32_t b, int lo, int hi)
{
    const Column A = wallColumn(L, a, lo, hi);
    const Column B = wallColumn(L, b, lo, hi);
    int i = 0, j = 0;
    while (i + 1 < A.n || j + 1 < B.n) {
        if (j + 1 >= B.n || (i + 1 < A.n && A.e[i + 1].level < B.e[j + 1].level)) {
            addTriangle(L.mesh, A.e[i].id, B.e[j].id, A.e[i + 1].id);
            ++i;
        } else {
            addTriangle(L.mesh, A.e[i].id, B.e[j].id, B.e[j + 1].id);
            ++j;
        }
    }
}

struct EdgeUse {
    uint8_t kind;
    uint32_t a, b;     // planar vertices
    uint32_t corner;   // 3 t + e: edge e of triangle t, which starts at a
};

uint32_t nextCorner(uint32_t c)
{
    return c - c % 3 + (c % 3 + 1) % 3;
}

void reportEdge(const std::vector<Point64>& points, const std::vector<EdgeUse>& uses)
{
    std::string line;
    char buf[160];
    std::snprintf(buf, sizeof buf, "edge with %zu incidences:", uses.size());
    line += buf;
    for (const EdgeUse& u : uses) {
        std::snprintf(buf, sizeof buf, " [L%d %.4f,%.4f->%.4f,%.4f]", int(u.kind),
                      double(points[u.a].X) / 1000.0, double(points[u.a].Y) / 1000.0,
                      double(points[u.b].X) / 1000.0, double(points[u.b].Y) / 1000.0);
        line += buf;
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

void wallBoundary(Lift& L, const std::vector<uint32_t>& column, const EdgeUse& u)
{
    const uint32_t a = column[u.corner], b = column[nextCorner(u.corner)];
    if (u.kind == 0) {
        stitchWall(L, a, b, 0, 3);
    } else {
        stitchWall(L, a, b, 0, 1);
        stitchWall(L, a, b, 2, 3);
    }
}

double cross2(double ux, double uy, double vx, double vy)
{
    return ux * vy - uy * vx;
}

// Height of the triangle over its longest side, 0 when it has no length.
bool wellShaped(const Point64& p, const Point64& q, const Point64& r)
{
    const double ax = double(q.X - p.X), ay = double(q.Y - p.Y);
    const double bx = double(r.X - p.X), by = double(r.Y - p.Y);
    const double cx = double(r.X - q.X), cy = double(r.Y - q.Y);
    const double longest = std::sqrt(std::max({ax * ax + ay * ay, bx * bx + by * by, cx * cx + cy * cy}));
    if (!(longest > 0))
        return false;
    return std::abs(cross2(ax, ay, bx, by)) / longest >= 0.5;
}

// All points in square buckets of 1 mm, stored bucket by bucket in (bx, by)
// order. The points never move, so one index serves every repair pass.
class PointBuckets {
public:
    static constexpr int64_t kSize = 1000;

    explicit PointBuckets(const std::vector<Point64>& points)
    {
        entries_.reserve(points.size());
        for (uint32_t v = 0; v < points.size(); ++v)
            entries_.push_back({floorDiv(points[v].X, kSize), floorDiv(points[v].Y, kSize), v});
        std::sort(entries_.begin(), entries_.end(), [](const Entry& u, const Entry& w) {
            return u.bx != w.bx ? u.bx < w.bx : u.by != w.by ? u.by < w.by : u.point < w.point;
        });
    }

    // Calls visit(point, bucket number) for the points of the buckets
    // bx = floor(min x) .. floor(max x) (outer) and by = floor(min y) ..
    // floor(max y) (inner) of the edge a-b, bucket after bucket, leaving out
    // only points more than 3 um from the edge. Bucket numbers grow in that
    // order.
    template <class Visit>
    void visitNear(const Point64& a, const Point64& b, Visit&& visit) const
    {
        const int64_t x0 = std::min(a.X, b.X), x1 = std::max(a.X, b.X);
        const int64_t by0 = floorDiv(std::min(a.Y, b.Y), kSize), by1 = floorDiv(std::max(a.Y, b.Y), kSize);
        const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
        uint32_t bucket = 0;
        for (int64_t bx = floorDiv(x0, kSize); bx <= floorDiv(x1, kSize); ++bx) {
            // A point within 3 um of the edge has its foot on the edge within
            // 3 um of the bucket's columns, and lies within 3 um of that foot.
            int64_t ylo = std::min(a.Y, b.Y), yhi = std::max(a.Y, b.Y);
            if (dx != 0) {
                const double cx0 = double(std::max(x0, bx * kSize - kNear));
                const double cx1 = double(std::min(x1, bx * kSize + kSize - 1 + kNear));
                const double ya = double(a.Y) + (cx0 - double(a.X)) * dy / dx;
                const double yb = double(a.Y) + (cx1 - double(a.X)) * dy / dx;
                ylo = std::max(ylo, int64_t(std::floor(std::min(ya, yb))));
                yhi = std::min(yhi, int64_t(std::ceil(std::max(ya, yb))));
            }
            const int64_t lo = std::max(by0, floorDiv(ylo - kNear, kSize));
            const int64_t hi = std::min(by1, floorDiv(yhi + kNear, kSize));
            if (lo > hi)
                continue;
            auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair{bx, lo},
                                       [](const Entry& e, const std::pair<int64_t, int64_t>& k) {
                                           return e.bx != k.first ? e.bx < k.first : e.by < k.second;
                                       });
            for (auto first = it; it != entries_.end() && it->bx == bx && it->by <= hi; ++it) {
                if (it == first || it->by != (it - 1)->by)
                    ++bucket;
                visit(it->point, bucket);
            }
        }
    }

private:
    static constexpr int64_t kNear = 4;   // um, beyond the 1.5 um of a crack and any rounding
    struct Entry {
        int64_t bx, by;
        uint32_t point;
    };
    std::vector<Entry> entries_;
};

// A crack point to be put into an open edge a -> b of triangle tri, whose
// third corner is c.
struct Split {
    uint32_t tri, a, b, c, p;
};

// The order in which the open points are filed: along the edges used once,
// in order of their one use. Worked out on the first tie of a pass only.
struct FilingOrder {
    const std::vector<Triangle>& triangles;
    const EdgeCounts& counts;
    size_t pointCount;
    std::vector<uint32_t>& filed;   // empty until the first tie

    uint32_t of(uint32_t v)
    {
        if (filed.empty()) {
            filed.assign(pointCount, kNone);
            uint32_t next = 0;
            for (const Triangle& t : triangles)
                for (int e = 0; e < 3; ++e)
                    if (counts.count(t[e], t[(e + 1) % 3]) == 1)
                        for (uint32_t u : {t[e], t[(e + 1) % 3]})
                            if (filed[u] == kNone)
                                filed[u] = next++;
        }
        return filed[v];
    }
};

// One pass over the active triangles: the splits to make, at most one per
// triangle (at the open point nearest the start of an open edge), and the
// triangles that found a crack point (split or refused).
// `marked` and `filed` are the pass's scratch.
void findSplits(const std::vector<Point64>& points, const std::vector<Triangle>& triangles, const PointBuckets& buckets,
                const EdgeCounts& counts, const std::vector<uint32_t>& active, std::vector<uint8_t>& marked,
                std::vector<uint32_t>& filed, std::vector<Split>& splits, std::vector<uint32_t>& touched)
{
    marked.assign(triangles.size(), 0);
    filed.clear();
    FilingOrder filing{triangles, counts, points.size(), filed};
    for (const uint32_t t : active)
        for (int e = 0; e < 3; ++e) {
            if (marked[t])
                break;
            const uint32_t a = triangles[t][e], b = triangles[t][(e + 1) % 3], c = triangles[t][(e + 2) % 3];
            if (counts.count(a, b) != 1)
                continue;
            const Point64& pa = points[a];
            const Point64& pb = points[b];
            const double dx = double(pb.X - pa.X), dy = double(pb.Y - pa.Y);
            const double len2 = dx * dx + dy * dy;
            if (len2 <= 0)
                continue;
            // The smallest t; on equal t the first in bucket order, and
            // within a bucket the first filed.
            uint32_t best = kNone, bestBucket = 0;
            double bestT = 0;
            buckets.visitNear(pa, pb, [&](uint32_t p, uint32_t bucket) {
                if (!counts.open(p) || p == a || p == b || p == c)
                    return;
                const double px = double(points[p].X - pa.X), py = double(points[p].Y - pa.Y);
                const double t = (px * dx + py * dy) / len2;
                if (!(t > 1e-9 && t < 0.999999999))
                    return;
                const double cr = cross2(px, py, dx, dy);
                if (cr * cr > 2.25 * len2)
                    return;
                if (best == kNone || t < bestT ||
                    (t == bestT && bucket == bestBucket && filing.of(p) < filing.of(best))) {
                    best = p;
                    bestT = t;
                    bestBucket = bucket;
                }
            });
            if (best == kNone)
                continue;
            if (wellShaped(pa, points[best], points[c]) && wellShaped(points[best], pb, points[c]))
                splits.push_back({t, a, b, c, best});
            marked[t] = 1;
            touched.push_back(t);
        }
}

// Splits each triangle at its crack point; the new triangles join `active`.
void applySplits(const std::vector<Split>& splits, std::vector<Triangle>& triangles, std::vector<uint8_t>& kinds,
                 EdgeCounts& counts, std::vector<uint32_t>& active)
{
    for (const Split& s : splits) {
        triangles[s.tri] = {s.a, s.p, s.c};
        active.push_back(uint32_t(triangles.size()));
        triangles.push_back({s.p, s.b, s.c});
        const uint8_t kind = kinds[s.tri];
        kinds.push_back(kind);
        counts.add(s.a, s.b, -1);
        counts.add(s.a, s.p, 1);
        counts.add(s.p, s.c, 2);
        counts.add(s.p, s.b, 1);
    }
}

} // namespace

// The edges used once are taken in order of their one use (triangle, then
// edge), and the open points are filed in that order too. A pass looks for a
// crack point only along the open edges of triangles that the previous pass
// split, refused or added: every other open edge found nothing then and can
// find nothing now, since a split removes open edges and open points but
// never adds an open point. The edge counts are kept up to date split by
// split instead of being counted again for every pass.
void repairCracks(const std::vector<Point64>& points, std::vector<Triangle>& triangles,
                  std::vector<uint8_t>& kinds)
{
    const PointBuckets buckets(points);
    EdgeCounts counts(points.size(), triangles);
    std::vector<uint32_t> active(triangles.size());
    std::iota(active.begin(), active.end(), 0u);
    std::vector<uint8_t> marked;
    std::vector<uint32_t> filed;
    std::vector<Split> splits;
    for (int passes = 0; passes < 16; ++passes) {
        splits.clear();
        std::vector<uint32_t> touched;
        findSplits(points, triangles, buckets, counts, active, marked, filed, splits, touched);
        if (splits.empty())
            break;
        // The triangles change only now: the pass saw them as they were.
        active = std::move(touched);
        applySplits(splits, triangles, kinds, counts, active);
    }
}

namespace {

// Edge uses in order of first appearance: per edge its first use inline
// and any further ones chained, to keep allocations off the hot path.
struct EdgeUses {
    EdgeUse first;
    uint32_t count = 0, more = kNone, last = kNone;
};
struct ChainedUse {
    EdgeUse use;
    uint32_t next = kNone;
};
struct EdgeUseTable {
    std::vector<EdgeUses> uses;
    std::vector<ChainedUse> chained;
};

EdgeUseTable edgeUses(size_t pointCount, const std::vector<Triangle>& triangles, const std::vector<uint8_t>& kinds)
{
    EdgeSlots slot(pointCount, triangles);
    EdgeUseTable table;
    std::vector<EdgeUses>& uses = table.uses;
    std::vector<ChainedUse>& chained = table.chained;
    uses.reserve(triangles.size() * 2);
    for (uint32_t t = 0; t < triangles.size(); ++t)
        for (uint32_t e = 0; e < 3; ++e) {
            const uint32_t a = triangles[t][e], b = triangles[t][(e + 1) % 3];
            const auto [at, fresh] = slot.insert(a, b, uint32_t(uses.size()));
            const EdgeUse use{kinds[t], a, b, 3 * t + e};
            if (fresh) {
                uses.push_back({use, 1});
                continue;
            }
            EdgeUses& u = uses[at];
            const uint32_t link = uint32_t(chained.size());
            chained.push_back({use});
            if (u.more == kNone)
                u.more = link;
            else
                chained[u.last].next = link;
            u.last = link;
            ++u.count;
        }
    return table;
}

// Sectors: the corners of two triangles sharing an edge with exactly two
// uses belong to the same fan at each end of it. Where a two-slab part
// touches other material only at a point (regions meeting at a corner, or
// a crack repair that ran a boundary through a vertex of the other
// region without sharing its edges), its vertex carries several fans;
// each gets its own column, so that every vertical wall edge there is
// used once each way. Full-height-only vertices keep one column.
struct Sectors {
    std::vector<uint32_t> up;   // per corner; empty without slabs

    uint32_t root(uint32_t c)
    {
        while (up[c] != c) {
            up[c] = up[up[c]];
            c = up[c];
        }
        return c;
    }
    void join(uint32_t c, uint32_t d)
    {
        c = root(c);
        d = root(d);
        if (c != d)
            up[std::max(c, d)] = std::min(c, d);   // the root is a sector's first corner
    }
};

Sectors cornerSectors(const std::vector<Triangle>& triangles, const EdgeUseTable& edges, bool anySlab)
{
    Sectors s;
    s.up.resize(anySlab ? triangles.size() * 3 : 0);
    std::iota(s.up.begin(), s.up.end(), 0u);
    if (!anySlab)
        return s;
    // A triangle with a repeated corner keeps one column there.
    for (uint32_t t = 0; t < triangles.size(); ++t)
        for (uint32_t e = 0; e < 3; ++e)
            if (triangles[t][e] == triangles[t][(e + 1) % 3])
                s.join(3 * t + e, 3 * t + (e + 1) % 3);
    for (const EdgeUses& u : edges.uses) {
        if (u.count != 2)
            continue;
        const EdgeUse& p = u.first;
        const EdgeUse& q = edges.chained[u.more].use;
        const bool same = q.a == p.a;
        s.join(p.corner, same ? q.corner : nextCorner(q.corner));
        s.join(nextCorner(p.corner), same ? nextCorner(q.corner) : q.corner);
    }
    return s;
}

// The column each triangle corner is lifted in: a vertex's own, or for a
// slab vertex's further sectors a column of their own (in L.extra).
std::vector<uint32_t> cornerColumns(Lift& L, const std::vector<Triangle>& triangles,
                                    const std::vector<uint8_t>& slabVertex, Sectors& sectors)
{
    const std::vector<Point64>& points = L.points;
    std::vector<uint32_t> column(triangles.size() * 3);
    std::vector<uint8_t> taken(points.size(), 0);
    for (uint32_t c = 0; c < column.size(); ++c) {
        const uint32_t v = triangles[c / 3][c % 3];
        if (!slabVertex[v]) {
            column[c] = v;
            continue;
        }
        const uint32_t r = sectors.root(c);
        if (r != c) {
            column[c] = column[r];
        } else if (!taken[v]) {
            taken[v] = 1;
            column[c] = v;
        } else {
            column[c] = uint32_t(points.size() + L.extra.size());
            L.extra.push_back(v);
        }
    }
    return column;
}

// Points whose heights one task reads.
constexpr size_t kLevelsChunk = 4096;

// Heights once per point, each written to its own slot; a large
// triangulation reads them on several workers.
void liftLevels(Lift& L, const HeightFn& bottom, const HeightFn& top, double skin, double minGap)
{
    const std::vector<Point64>& points = L.points;
    L.levels.resize(points.size());
    parallelFor((points.size() + kLevelsChunk - 1) / kLevelsChunk, 0, [&](size_t chunk) {
        for (size_t v = chunk * kLevelsChunk; v < std::min(points.size(), (chunk + 1) * kLevelsChunk); ++v) {
            const double x = double(points[v].X) / 1000.0, y = double(points[v].Y) / 1000.0;
            const double zb = bottom(x, y);
            const double zt = std::max(top(x, y), zb + minGap);
            if (zb + skin > zt - skin - 0.1) {
                const double m = (zb + zt) * 0.5;
                L.levels[v] = {zb, m - 0.05, m + 0.05, zt};
            } else {
                L.levels[v] = {zb, zb + skin, zt - skin, zt};
            }
        }
    });
}

// Top and bottom of every triangle, and the slabs' inner faces.
void addCaps(Lift& L, const std::vector<Triangle>& triangles, const std::vector<uint8_t>& kinds,
             const std::vector<uint32_t>& column)
{
    for (size_t t = 0; t < triangles.size(); ++t) {
        const auto [t0, t1, t2] = triangles[t];
        if (t0 == t1 || t1 == t2 || t0 == t2)
            continue;
        const uint32_t c0 = column[3 * t], c1 = column[3 * t + 1], c2 = column[3 * t + 2];
        addTriangle(L.mesh, vertexAt(L, c0, 3), vertexAt(L, c1, 3), vertexAt(L, c2, 3));
        addTriangle(L.mesh, vertexAt(L, c0, 0), vertexAt(L, c2, 0), vertexAt(L, c1, 0));
        if (kinds[t] == 1) {
            addTriangle(L.mesh, vertexAt(L, c0, 2), vertexAt(L, c2, 2), vertexAt(L, c1, 2));
            addTriangle(L.mesh, vertexAt(L, c0, 1), vertexAt(L, c1, 1), vertexAt(L, c2, 1));
        }
    }
}

// The walls along the boundary edges, and the gaps between two slabs that
// meet full-height material.
void addWalls(Lift& L, const EdgeUseTable& edges, const std::vector<uint32_t>& column)
{
    const bool debug = debugOutput();
    std::vector<EdgeUse> list;
    for (const EdgeUses& u : edges.uses) {
        if (u.count == 1) {
            wallBoundary(L, column, u.first);
        } else if (u.count == 2) {
            const EdgeUse& second = edges.chained[u.more].use;
            if (u.first.kind == second.kind)
                continue;
            // Full height meets two slabs: close the gap between the slabs.
            const EdgeUse& full = u.first.kind == 0 ? u.first : second;
            stitchWall(L, column[full.corner], column[nextCorner(full.corner)], 1, 2);
        } else {
            list.assign(1, u.first);
            for (uint32_t c = u.more; c != kNone; c = edges.chained[c].next)
                list.push_back(edges.chained[c].use);
            if (debug)
                reportEdge(L.points, list);
            for (const EdgeUse& e : list)
                wallBoundary(L, column, e);
        }
    }
}

} // namespace

Mesh liftTriangulation(const std::vector<Point64>& points, std::vector<Triangle> triangles,
                       std::vector<uint8_t> kinds, const HeightFn& bottom, const HeightFn& top,
                       double skin, double minGap, bool repair)
{
    kinds.resize(triangles.size(), 0);
    if (repair)
        repairCracks(points, triangles, kinds);
    removeDuplicates(triangles, kinds);
    const EdgeUseTable edges = edgeUses(points.size(), triangles, kinds);

    std::vector<uint8_t> slabVertex(points.size(), 0);
    bool anySlab = false;
    for (size_t t = 0; t < triangles.size(); ++t)
        if (kinds[t] == 1) {
            anySlab = true;
            for (uint32_t v : triangles[t])
                slabVertex[v] = 1;
        }
    Sectors sectors = cornerSectors(triangles, edges, anySlab);
    Lift L{points, {}, {}, {}, {}, {}};
    const std::vector<uint32_t> column = cornerColumns(L, triangles, slabVertex, sectors);
    const size_t columns = points.size() + L.extra.size();

    L.slab.assign(columns, 0);
    for (size_t t = 0; t < triangles.size(); ++t)
        if (kinds[t] == 1)
            for (size_t c = 3 * t; c < 3 * t + 3; ++c)
                L.slab[column[c]] = 1;
    liftLevels(L, bottom, top, skin, minGap);
    L.ids.assign(columns, {kNone, kNone, kNone, kNone});
    // Room for the usual case at once: growing would write the mesh's
    // memory twice, and new memory is slow to come.
    L.mesh.vertices.reserve(2 * columns);
    L.mesh.triangles.reserve(2 * triangles.size() + 2 * edges.uses.size());
    addCaps(L, triangles, kinds, column);
    addWalls(L, edges, column);
    return std::move(L.mesh);
}

} // namespace cvl
