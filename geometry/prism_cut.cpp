#include "geometry/prism_cut.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

#include "geometry/mesh_ops.h"
#include "geometry/point2.h"
#include "geometry/polygons.h"
#include "geometry/triangulate.h"
#include "geometry/vec3_math.h"

namespace cvl {
namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// Outline cells in mm: a face looks up only the outline edges near it.
constexpr double kCell = 4.0;
// A face across the outline leaning less than this from vertical (|n.z| of
// its unit normal) would lift the outline onto a wall of the board.
constexpr double kLeastSlope = 0.01;

// Corners with identical coordinates made one vertex, in order of first
// appearance; faces left with two equal corners dropped.
Mesh weldCorners(const std::vector<Tri>& tris)
{
    Mesh mesh;
    // About one vertex for two faces: a table twice that keeps probes short.
    int bitsUsed = 4;
    while ((size_t(1) << bitsUsed) < tris.size()) ++bitsUsed;
    struct Slot {
        uint32_t vertex = kNone;
        uint32_t tag = 0;
    };
    std::vector<Slot> table(size_t(1) << bitsUsed);
    size_t mask = table.size() - 1;
    auto bits = [](double v) {
        v += 0.0;   // -0 and +0 are one coordinate
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    // Coordinates read from single precision leave the low bits zero: the
    // slot comes from the high bits of the mixed key.
    auto mix = [](uint64_t h) {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return h;
    };
    auto hash = [&](const Vec3& p) {
        return mix(mix(mix(bits(p.x)) ^ bits(p.y)) ^ bits(p.z)) * 0x9E3779B97F4A7C15ull;
    };
    // A soup of separate faces has more corners than expected: the table doubles.
    auto grow = [&] {
        ++bitsUsed;
        table.assign(size_t(1) << bitsUsed, Slot{});
        mask = table.size() - 1;
        for (uint32_t v = 0; v < mesh.vertices.size(); ++v) {
            const uint64_t h = hash(mesh.vertices[v]);
            size_t s = h >> (64 - bitsUsed);
            while (table[s].vertex != kNone) s = (s + 1) & mask;
            table[s] = {v, uint32_t(h)};
        }
    };
    auto vertex = [&](const Vec3& p) {
        if (2 * mesh.vertices.size() >= table.size()) grow();
        const uint64_t h = hash(p);
        const uint32_t tag = uint32_t(h);
        for (size_t s = h >> (64 - bitsUsed);; s = (s + 1) & mask) {
            Slot& slot = table[s];
            if (slot.vertex == kNone) {
                slot = {uint32_t(mesh.vertices.size()), tag};
                mesh.vertices.push_back(p);
                return slot.vertex;
            }
            if (slot.tag != tag) continue;
            const Vec3& q = mesh.vertices[slot.vertex];
            if (q.x == p.x && q.y == p.y && q.z == p.z) return slot.vertex;
        }
    };
    mesh.triangles.reserve(tris.size());
    for (const Tri& t : tris) {
        const uint32_t a = vertex(t.a), b = vertex(t.b), c = vertex(t.c);
        if (a != b && b != c && a != c) mesh.triangles.push_back({a, b, c});
    }
    return mesh;
}

Point2 plan(const Vec3& p) { return {p.x, p.y}; }
double cross2(const Point2& a, const Point2& b, const Point2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}
int orientation(const Point2& a, const Point2& b, const Point2& c)
{
    return int(CGAL::orientation(K::Point_2(a.x, a.y), K::Point_2(b.x, b.y), K::Point_2(c.x, c.y)));
}
// The outline is taken as shifted by (e, e^2) for an infinitely small e, so
// no outline point lies on a board edge and no board point on the outline;
// every test below is exact for that shifted outline, hence consistent.
// Side of board point p from outline edge a -> b (+1 left, -1 right).
int sideOfOutline(const Point2& a, const Point2& b, const Point2& p)
{
    if (const int s = orientation(a, b, p)) return s;
    if (b.y != a.y) return b.y > a.y ? 1 : -1;
    return a.x > b.x ? 1 : -1;
}
// Side of outline point q from board segment u -> v; 0 when u and v meet in plan.
int sideOfBoard(const Point2& u, const Point2& v, const Point2& q)
{
    if (const int s = orientation(u, v, q)) return s;
    if (u.y != v.y) return u.y > v.y ? 1 : -1;
    if (v.x != u.x) return v.x > u.x ? 1 : -1;
    return 0;
}

// The prism's outline: loops of points, edge k running from point k to point next[k].
struct Outline {
    std::vector<Point2> points;
    std::vector<uint32_t> next, prev;
};

Outline outlineOf(const Paths64& regions)
{
    Outline o;
    for (const Path64& path : regions) {
        const uint32_t first = uint32_t(o.points.size());
        for (const Point64& p : path) {
            const Point2 q{toMm(p.X), toMm(p.Y)};
            if (o.points.size() > first && o.points.back().x == q.x && o.points.back().y == q.y) continue;
            o.points.push_back(q);
        }
        while (o.points.size() > first + 1 && o.points.back().x == o.points[first].x &&
               o.points.back().y == o.points[first].y)
            o.points.pop_back();
        const uint32_t n = uint32_t(o.points.size()) - first;
        if (n < 3) {
            o.points.resize(first);
            continue;
        }
        for (uint32_t i = 0; i < n; ++i) {
            o.next.push_back(first + (i + 1) % n);
            o.prev.push_back(first + (i + n - 1) % n);
        }
    }
    return o;
}

// Outline edges listed by the cells their bounds meet, and by the rows.
struct EdgeGrid {
    double x0 = 0, y0 = 0;
    int nx = 0, ny = 0;
    std::vector<uint32_t> cellStart, cellEdges, rowStart, rowEdges, columnStart, columnEdges;
    std::vector<int8_t> cellInside;   // -1 not yet known; only for cells without edges

    int column(double x) const { return std::clamp(int(std::floor((x - x0) / kCell)), 0, nx - 1); }
    int row(double y) const { return std::clamp(int(std::floor((y - y0) / kCell)), 0, ny - 1); }
    bool cellEmpty(int i, int j) const
    {
        const size_t c = size_t(j) * nx + i;
        return cellStart[c] == cellStart[c + 1];
    }
};

// Counting sort of (bucket, edge) pairs into start offsets and items.
void bucketize(size_t buckets, const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
               std::vector<uint32_t>& start, std::vector<uint32_t>& items)
{
    start.assign(buckets + 1, 0);
    for (const auto& [b, e] : pairs) ++start[b + 1];
    for (size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
    items.resize(pairs.size());
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (const auto& [b, e] : pairs) items[fill[b]++] = e;
}

EdgeGrid gridOf(const Outline& o)
{
    EdgeGrid g;
    double x1 = -1e300, y1 = -1e300;
    g.x0 = g.y0 = 1e300;
    for (const Point2& p : o.points) {
        g.x0 = std::min(g.x0, p.x);
        g.y0 = std::min(g.y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // One empty cell all round: a point beyond the grid takes a border cell's answer.
    g.x0 -= kCell;
    g.y0 -= kCell;
    g.nx = int((x1 - g.x0) / kCell) + 2;
    g.ny = int((y1 - g.y0) / kCell) + 2;
    std::vector<std::pair<uint32_t, uint32_t>> cells, rows, columns;
    for (uint32_t k = 0; k < o.points.size(); ++k) {
        const Point2 &a = o.points[k], &b = o.points[o.next[k]];
        const int i0 = g.column(std::min(a.x, b.x)), i1 = g.column(std::max(a.x, b.x));
        const int j0 = g.row(std::min(a.y, b.y)), j1 = g.row(std::max(a.y, b.y));
        for (int i = i0; i <= i1; ++i) columns.push_back({uint32_t(i), k});
        for (int j = j0; j <= j1; ++j) {
            rows.push_back({uint32_t(j), k});
            for (int i = i0; i <= i1; ++i) cells.push_back({uint32_t(j * g.nx + i), k});
        }
    }
    bucketize(size_t(g.nx) * g.ny, cells, g.cellStart, g.cellEdges);
    bucketize(size_t(g.ny), rows, g.rowStart, g.rowEdges);
    bucketize(size_t(g.nx), columns, g.columnStart, g.columnEdges);
    g.cellInside.assign(size_t(g.nx) * g.ny, -1);
    return g;
}

// Inside the (shifted) outline by the even-odd rule: a ray to +x counted
// against the edges of the point's row, or to +y against its column when that
// has fewer (along a long straight side a row holds all of it).
bool insideOutline(const Outline& o, const EdgeGrid& g, const Point2& p)
{
    const int i = g.column(p.x), j = g.row(p.y);
    const bool alongX = g.rowStart[j + 1] - g.rowStart[j] <= g.columnStart[i + 1] - g.columnStart[i];
    const uint32_t* first = alongX ? &g.rowEdges[0] + g.rowStart[j] : &g.columnEdges[0] + g.columnStart[i];
    const uint32_t* last = alongX ? &g.rowEdges[0] + g.rowStart[j + 1] : &g.columnEdges[0] + g.columnStart[i + 1];
    bool inside = false;
    for (const uint32_t* e = first; e != last; ++e) {
        const Point2 &a = o.points[*e], &b = o.points[o.next[*e]];
        if (alongX) {
            if ((a.y >= p.y) == (b.y >= p.y)) continue;
            const int s = sideOfOutline(a, b, p);
            if (b.y > a.y ? s > 0 : s < 0) inside = !inside;
        } else {
            if ((a.x >= p.x) == (b.x >= p.x)) continue;
            const int s = sideOfOutline(a, b, p);
            if (b.x > a.x ? s < 0 : s > 0) inside = !inside;
        }
    }
    return inside;
}

struct WallPoint {
    uint32_t edge;
    bool upper;
    double s;   // along the outline edge, 0 at its start
    uint32_t vertex;
};

// A point on a face's boundary walk: a corner, or where a board edge crosses an outline edge.
struct Node {
    uint32_t vertex;
    uint32_t edge = kNone;   // outline edge; kNone for a corner
    double t = 0;            // along the face edge
    int cornerBefore = 0;    // face corner that starts the face edge
    bool enters = false;     // the face boundary goes into the prism here
    bool visited = false;
};

struct Crossing {
    uint32_t vertex;
    double t;   // from the lower to the higher vertex index
    bool upper;
};

class PrismCutter {
public:
    PrismCutter(Mesh board, const Paths64& regions)
        : in_(std::move(board)), outline_(outlineOf(regions)), out_{in_.vertices, {}},
          inside_(in_.vertices.size(), -1), upperAt_(outline_.points.size(), kNone),
          lowerAt_(outline_.points.size(), kNone), outsideLeft_(outline_.points.size(), -1)
    {
        if (!outline_.points.empty()) grid_ = gridOf(outline_);
    }

    std::optional<Mesh> run()
    {
        for (size_t f = 0; f < in_.triangles.size() && ok_; ++f) face(in_.triangles[f]);
        if (ok_) wall();
        if (!ok_) return std::nullopt;
        dropUnused();
        // A surface wound inward gives a closed result too, inside out.
        if (countBadEdges(out_) != 0 || (!out_.triangles.empty() && !(meshVolume(out_) > 0))) return std::nullopt;
        return std::move(out_);
    }

private:
    Mesh in_;
    Outline outline_;
    EdgeGrid grid_;
    Mesh out_;
    std::vector<int8_t> inside_;
    std::vector<uint32_t> upperAt_, lowerAt_;
    std::vector<int8_t> outsideLeft_;   // per outline edge: the prism lies to its right
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, Crossing> crossings_;
    std::vector<WallPoint> wallPoints_;
    std::vector<uint32_t> near_;
    bool ok_ = true;

    Point2 at(uint32_t v) const { return plan(in_.vertices[v]); }

    bool inside(uint32_t v)
    {
        if (inside_[v] < 0) inside_[v] = outline_.points.empty() ? 0 : insideOutline(outline_, grid_, at(v));
        return inside_[v] != 0;
    }

    void face(const std::array<uint32_t, 3>& tri);
    bool nearOutline(const std::array<uint32_t, 3>& tri);
    void cutFace(const std::array<uint32_t, 3>& tri);
    std::vector<Node> nodesOf(const std::array<uint32_t, 3>& c, bool upper);
    uint32_t crossingVertex(uint32_t u, uint32_t v, uint32_t k, bool upper, double& tFromU);
    uint32_t liftedPoint(uint32_t q, const std::array<uint32_t, 3>& c, bool upper);
    bool walkLoop(std::vector<Node>& nodes, size_t start, const std::array<uint32_t, 3>& c, bool upper,
                  std::vector<uint32_t>& loop);
    void emitLoop(const std::vector<uint32_t>& loop, bool reversed);
    void wallOfEdge(uint32_t k, std::vector<WallPoint>::const_iterator upper,
                    std::vector<WallPoint>::const_iterator lower, std::vector<WallPoint>::const_iterator end);
    void wall();
    void dropUnused();
    bool fail()
    {
        ok_ = false;
        return false;
    }
};

// Kept whole, dropped whole, or cut.
void PrismCutter::face(const std::array<uint32_t, 3>& tri)
{
    if (outline_.points.empty()) {
        out_.triangles.push_back(tri);
        return;
    }
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (uint32_t v : tri) {
        x0 = std::min(x0, in_.vertices[v].x);
        x1 = std::max(x1, in_.vertices[v].x);
        y0 = std::min(y0, in_.vertices[v].y);
        y1 = std::max(y1, in_.vertices[v].y);
    }
    const int i0 = grid_.column(x0), i1 = grid_.column(x1), j0 = grid_.row(y0), j1 = grid_.row(y1);
    bool clear = true;
    for (int j = j0; j <= j1 && clear; ++j)
        for (int i = i0; i <= i1 && clear; ++i) clear = grid_.cellEmpty(i, j);
    if (clear) {
        // No outline edge meets the face's bounds: one answer for all of it.
        int8_t& known = grid_.cellInside[size_t(j0) * grid_.nx + i0];
        if (known < 0) known = insideOutline(outline_, grid_, at(tri[0]));
        if (!known) out_.triangles.push_back(tri);
        return;
    }
    near_.clear();
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const size_t c = size_t(j) * grid_.nx + i;
            near_.insert(near_.end(), grid_.cellEdges.begin() + grid_.cellStart[c],
                         grid_.cellEdges.begin() + grid_.cellStart[c + 1]);
        }
    std::sort(near_.begin(), near_.end());
    near_.erase(std::unique(near_.begin(), near_.end()), near_.end());
    if (nearOutline(tri))
        cutFace(tri);
    else if (!inside(tri[0]))
        out_.triangles.push_back(tri);
}

// Whether an outline edge among near_ crosses the face or an outline point lies in it.
bool PrismCutter::nearOutline(const std::array<uint32_t, 3>& tri)
{
    const Point2 p[3] = {at(tri[0]), at(tri[1]), at(tri[2])};
    const int turn = orientation(p[0], p[1], p[2]);
    for (uint32_t k : near_) {
        const Point2 &a = outline_.points[k], &b = outline_.points[outline_.next[k]];
        int sides[3];
        for (int i = 0; i < 3; ++i) sides[i] = sideOfOutline(a, b, p[i]);
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            if (sides[i] != sides[j] && sideOfBoard(p[i], p[j], a) != sideOfBoard(p[i], p[j], b)) return true;
        }
        if (turn != 0) {
            bool in = true;
            for (int i = 0; i < 3 && in; ++i) in = sideOfBoard(p[i], p[(i + 1) % 3], a) == turn;
            if (in) return true;
        }
    }
    return false;
}

uint32_t PrismCutter::crossingVertex(uint32_t u, uint32_t v, uint32_t k, bool upper, double& tFromU)
{
    const bool flip = u > v;
    if (flip) std::swap(u, v);
    auto [it, added] = crossings_.try_emplace({u, v, k});
    Crossing& c = it->second;
    if (added) {
        const Point2 &a = outline_.points[k], &b = outline_.points[outline_.next[k]];
        const Point2 pu = at(u), pv = at(v);
        const double ou = cross2(a, b, pu), ov = cross2(a, b, pv);
        const double oa = cross2(pu, pv, a), ob = cross2(pu, pv, b);
        c.t = ou == ov ? 0.5 : std::clamp(ou / (ou - ov), 0.0, 1.0);
        c.upper = upper;
        c.vertex = uint32_t(out_.vertices.size());
        const Vec3 &U = in_.vertices[u], &V = in_.vertices[v];
        out_.vertices.push_back(U + c.t * (V - U));
        wallPoints_.push_back({k, upper, oa == ob ? 0.5 : std::clamp(oa / (oa - ob), 0.0, 1.0), c.vertex});
    } else if (c.upper != upper) {
        // The surface folds over here: an upper and a lower face share the edge.
        fail();
    }
    tFromU = flip ? 1 - c.t : c.t;
    return c.vertex;
}

// The outline point q on the face's plane, one per point for the upper and the lower surface.
uint32_t PrismCutter::liftedPoint(uint32_t q, const std::array<uint32_t, 3>& c, bool upper)
{
    uint32_t& slot = upper ? upperAt_[q] : lowerAt_[q];
    if (slot != kNone) {
        fail();
        return slot;
    }
    const Vec3 &p0 = in_.vertices[c[0]], &p1 = in_.vertices[c[1]], &p2 = in_.vertices[c[2]];
    const Vec3 n = cross(p1 - p0, p2 - p0);
    const Point2 p = outline_.points[q];
    slot = uint32_t(out_.vertices.size());
    out_.vertices.push_back({p.x, p.y, p0.z - (n.x * (p.x - p0.x) + n.y * (p.y - p0.y)) / n.z});
    return slot;
}

// The face's boundary counter-clockwise in plan, with its crossings in order.
std::vector<Node> PrismCutter::nodesOf(const std::array<uint32_t, 3>& c, bool upper)
{
    std::vector<Node> nodes;
    bool in = inside(c[0]);
    for (int i = 0; i < 3 && ok_; ++i) {
        const uint32_t u = c[i], v = c[(i + 1) % 3];
        if (inside(u) != in) fail();
        nodes.push_back({u, kNone, 0, i});
        const size_t first = nodes.size();
        const Point2 pu = at(u), pv = at(v);
        for (uint32_t k : near_) {
            const Point2 &a = outline_.points[k], &b = outline_.points[outline_.next[k]];
            if (sideOfOutline(a, b, pu) == sideOfOutline(a, b, pv) ||
                sideOfBoard(pu, pv, a) == sideOfBoard(pu, pv, b))
                continue;
            Node n{0, k, 0, i};
            n.vertex = crossingVertex(u, v, k, upper, n.t);
            nodes.push_back(n);
        }
        std::sort(nodes.begin() + first, nodes.end(), [](const Node& a, const Node& b) { return a.t < b.t; });
        for (size_t j = first; j < nodes.size(); ++j) {
            nodes[j].enters = !in;
            in = !in;
        }
    }
    if (in != inside(c[0])) fail();
    return nodes;
}

// One loop of the face's part outside the prism, from the entering crossing
// nodes[start]: along the outline through the face, then along the face's
// boundary to the next entering crossing, until back at the start.
bool PrismCutter::walkLoop(std::vector<Node>& nodes, size_t start, const std::array<uint32_t, 3>& c,
                           bool upper, std::vector<uint32_t>& loop)
{
    const size_t limit = outline_.points.size() + nodes.size();
    size_t cur = start;
    do {
        Node& n = nodes[cur];
        n.visited = true;
        loop.push_back(n.vertex);
        uint32_t k = n.edge;
        // Outside the prism on the left of the walk, as on the face's boundary.
        const Point2 &a = outline_.points[k], &b = outline_.points[outline_.next[k]];
        const bool forward = sideOfOutline(a, b, at(c[n.cornerBefore])) > 0;
        size_t exit = nodes.size();
        for (size_t steps = 0;; ++steps) {
            int8_t& dir = outsideLeft_[k];
            if (dir >= 0 && dir != int8_t(forward)) return fail();
            dir = int8_t(forward);
            for (size_t j = 0; j < nodes.size(); ++j)
                if (nodes[j].edge == k && j != cur) {
                    if (exit != nodes.size()) return fail();
                    exit = j;
                }
            if (exit != nodes.size()) break;
            if (steps > limit) return fail();
            const uint32_t q = forward ? outline_.next[k] : k;
            loop.push_back(liftedPoint(q, c, upper));
            k = forward ? outline_.next[k] : outline_.prev[k];
            cur = nodes.size();   // no node to skip on the following edges
        }
        if (nodes[exit].enters || nodes[exit].visited) return fail();
        nodes[exit].visited = true;
        loop.push_back(nodes[exit].vertex);
        cur = (exit + 1) % nodes.size();
        for (size_t steps = 0; nodes[cur].edge == kNone; cur = (cur + 1) % nodes.size(), ++steps) {
            if (steps > 3) return fail();
            loop.push_back(nodes[cur].vertex);
        }
        if (!nodes[cur].enters) return fail();
    } while (cur != start && ok_);
    return ok_;
}

void PrismCutter::cutFace(const std::array<uint32_t, 3>& tri)
{
    const Vec3 n = cross(in_.vertices[tri[1]] - in_.vertices[tri[0]], in_.vertices[tri[2]] - in_.vertices[tri[0]]);
    if (!(std::fabs(n.z) >= kLeastSlope * std::sqrt(dot(n, n)))) {
        fail();
        return;
    }
    const bool upper = n.z > 0;
    const int turn = orientation(at(tri[0]), at(tri[1]), at(tri[2]));
    if (turn == 0 || (turn > 0) != upper) {
        fail();
        return;
    }
    // Walked counter-clockwise in plan; a lower face is wound the other way.
    const std::array<uint32_t, 3> c = upper ? tri : std::array<uint32_t, 3>{tri[0], tri[2], tri[1]};
    std::vector<Node> nodes = nodesOf(c, upper);
    std::vector<uint32_t> loop;
    for (size_t i = 0; i < nodes.size() && ok_; ++i) {
        if (nodes[i].edge == kNone || !nodes[i].enters || nodes[i].visited) continue;
        loop.clear();
        if (walkLoop(nodes, i, c, upper, loop)) emitLoop(loop, !upper);
    }
    for (const Node& n : nodes)
        if (n.edge != kNone && !n.visited) fail();
    // Crossings only on the face's edges, none through it: an outline loop lies inside the face.
    bool crossed = false;
    for (const Node& n : nodes) crossed = crossed || n.edge != kNone;
    if (!crossed) fail();
}

// A loop counter-clockwise in plan, as triangles wound like the face it came from.
void PrismCutter::emitLoop(const std::vector<uint32_t>& loop, bool reversed)
{
    auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        if (reversed) std::swap(b, c);
        out_.triangles.push_back({a, b, c});
    };
    if (loop.size() == 3) {
        add(loop[0], loop[1], loop[2]);
        return;
    }
    std::vector<std::vector<Point2>> rings(1);
    for (uint32_t v : loop) rings[0].push_back(plan(out_.vertices[v]));
    const auto tris = triangulatePolygon(rings);
    if (tris.empty()) {
        fail();
        return;
    }
    for (const auto& t : tris) {
        if (cross2(rings[0][t[0]], rings[0][t[1]], rings[0][t[2]]) >= 0)
            add(loop[t[0]], loop[t[1]], loop[t[2]]);
        else
            add(loop[t[0]], loop[t[2]], loop[t[1]]);
    }
}

// The prism's side along one outline edge: the upper cut line above the
// lower, zipped in order along the edge, facing into the prism.
void PrismCutter::wallOfEdge(uint32_t k, std::vector<WallPoint>::const_iterator upper,
                             std::vector<WallPoint>::const_iterator lower,
                             std::vector<WallPoint>::const_iterator end)
{
    const uint32_t a = k, b = outline_.next[k];
    if (upperAt_[a] == kNone || upperAt_[b] == kNone || lowerAt_[a] == kNone || lowerAt_[b] == kNone ||
        outsideLeft_[k] < 0) {
        fail();
        return;
    }
    auto chain = [&](uint32_t first, uint32_t last, std::vector<WallPoint>::const_iterator from,
                     std::vector<WallPoint>::const_iterator to) {
        std::vector<std::pair<double, uint32_t>> c{{0.0, first}};
        for (auto it = from; it != to; ++it) c.push_back({it->s, it->vertex});
        c.push_back({1.0, last});
        if (!outsideLeft_[k]) {
            std::reverse(c.begin(), c.end());
            for (auto& p : c) p.first = 1 - p.first;
        }
        return c;
    };
    const auto top = chain(upperAt_[a], upperAt_[b], upper, lower);
    const auto bottom = chain(lowerAt_[a], lowerAt_[b], lower, end);
    size_t i = 0, j = 0;
    while (i + 1 < bottom.size() || j + 1 < top.size()) {
        if (j + 1 == top.size() || (i + 1 < bottom.size() && bottom[i + 1].first <= top[j + 1].first)) {
            out_.triangles.push_back({bottom[i].second, bottom[i + 1].second, top[j].second});
            ++i;
        } else {
            out_.triangles.push_back({bottom[i].second, top[j + 1].second, top[j].second});
            ++j;
        }
    }
}

void PrismCutter::wall()
{
    std::sort(wallPoints_.begin(), wallPoints_.end(), [](const WallPoint& a, const WallPoint& b) {
        // Per edge, the upper points first, each line in order along the edge.
        return std::make_tuple(a.edge, !a.upper, a.s) < std::make_tuple(b.edge, !b.upper, b.s);
    });
    auto it = wallPoints_.cbegin();
    for (uint32_t k = 0; k < outline_.points.size() && ok_; ++k) {
        const auto upper = it;
        while (it != wallPoints_.cend() && it->edge == k && it->upper) ++it;
        const auto lower = it;
        while (it != wallPoints_.cend() && it->edge == k) ++it;
        wallOfEdge(k, upper, lower, it);
    }
}

void PrismCutter::dropUnused()
{
    std::vector<uint32_t> index(out_.vertices.size(), kNone);
    for (const auto& t : out_.triangles)
        for (uint32_t v : t) index[v] = 0;
    uint32_t n = 0;
    for (size_t v = 0; v < index.size(); ++v)
        if (index[v] == 0) {
            out_.vertices[n] = out_.vertices[v];
            index[v] = n++;
        }
    out_.vertices.resize(n);
    for (auto& t : out_.triangles)
        for (uint32_t& v : t) v = index[v];
}

} // namespace

std::optional<Mesh> cutOutsidePrism(const std::vector<Tri>& surface, const Paths64& regions)
{
    return PrismCutter(weldCorners(surface), regions).run();
}

} // namespace cvl
