#include "geometry/wall_hole.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "geometry/angles.h"
#include "geometry/triangulate.h"

namespace cvl {
namespace {

// Faces nearer than this to the hole's bounds count as within its reach (mm).
constexpr double kReach = 0.01;
// A strip's faces lie within this of one plane across the axis (mm).
constexpr double kFlat = 0.005;
// The opening keeps at least this much of its strip around it (mm).
constexpr double kRim = 0.01;

// The hole's own coordinates: u along the axis, s along the ring's start
// direction, t up; all from the centre.
struct Frame {
    Vec3 c;
    double ax, ay, sx, sy;

    double u(const Vec3& p) const { return (p.x - c.x) * ax + (p.y - c.y) * ay; }
    double s(const Vec3& p) const { return (p.x - c.x) * sx + (p.y - c.y) * sy; }
    double t(const Vec3& p) const { return p.z - c.z; }
};

Frame frameOf(const WallHole& h)
{
    Frame f;
    f.c = {h.x, h.y, h.z};
    double sn, cs;
    sinCosDeg(h.axis, sn, cs);
    f.ax = cs;
    f.ay = sn;
    sinCosDeg(h.axis - 90, sn, cs);
    f.sx = cs;
    f.sy = sn;
    return f;
}

double cross2(const Point2& o, const Point2& a, const Point2& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double segmentDistance(const Point2& p, const Point2& a, const Point2& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double k = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + k * dx), p.y - (a.y + k * dy));
}

bool segmentsCross(const Point2& a, const Point2& b, const Point2& c, const Point2& d)
{
    const double d1 = cross2(c, d, a), d2 = cross2(c, d, b), d3 = cross2(a, b, c), d4 = cross2(a, b, d);
    return ((d1 > 0) != (d2 > 0) || d1 == 0 || d2 == 0) && ((d3 > 0) != (d4 > 0) || d3 == 0 || d4 == 0);
}

bool insidePolygon(const Point2& p, const std::vector<Point2>& ring)
{
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
            p.x < ring[j].x + (p.y - ring[j].y) * (ring[i].x - ring[j].x) / (ring[i].y - ring[j].y))
            in = !in;
    return in;
}

// One wall face's new surface: its triangles in mesh vertices, the ring's
// points tagged with kRingTag and numbered along the ring, and those points
// in space.
struct StripCut {
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<Vec3> ring;
    bool ringForward = false;   // the triangles hold ring edge i -> i + 1
};

constexpr uint32_t kRingTag = 0x80000000u;   // marks a ring point among the new triangles' indices

uint64_t edgeKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

// A strip's border edges (from -> to, keyed by from), the faces' area in
// (s, t) and the way they all face. False when the strip is not flat across
// the axis, has an edge used twice one way, or faces that turn over.
bool stripBorder(const Mesh& mesh, const std::vector<uint32_t>& faces, const Frame& fr,
                 std::unordered_map<uint64_t, uint32_t>& next, double& faceArea, int& sign)
{
    std::unordered_map<uint64_t, int> edges;
    for (uint32_t f : faces)
        for (int k = 0; k < 3; ++k)
            edges[edgeKey(mesh.triangles[f][k], mesh.triangles[f][(k + 1) % 3])]++;
    double uMin = 1e300, uMax = -1e300;
    faceArea = 0;
    sign = 0;
    for (uint32_t f : faces) {
        Point2 q[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = mesh.triangles[f][k], b = mesh.triangles[f][(k + 1) % 3];
            const Vec3& p = mesh.vertices[a];
            uMin = std::min(uMin, fr.u(p));
            uMax = std::max(uMax, fr.u(p));
            q[k] = {fr.s(p), fr.t(p)};
            if (edges[edgeKey(a, b)] != 1)
                return false;
            if (edges.count(edgeKey(b, a)))
                continue;
            if (!next.emplace(a, b).second)
                return false;
        }
        const double area = cross2(q[0], q[1], q[2]);
        const int s = area > 0 ? 1 : area < 0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign))
            return false;
        sign = s;
        faceArea += area;
    }
    return uMax - uMin <= kFlat && !next.empty();
}

// The border edges followed round as one loop; empty when they are not one.
std::vector<uint32_t> borderLoop(const std::unordered_map<uint64_t, uint32_t>& next)
{
    std::vector<uint32_t> loop;
    for (uint32_t at = uint32_t(next.begin()->first);;) {
        loop.push_back(at);
        const auto it = next.find(at);
        if (it == next.end())
            return {};
        at = it->second;
        if (at == loop[0])
            break;
        if (loop.size() > next.size())
            return {};
    }
    if (loop.size() != next.size())
        return {};
    return loop;
}

// The ring lies well inside the loop, apart from its border.
bool ringClearOfLoop(const std::vector<Point2>& ring2, const std::vector<Point2>& loop2)
{
    const double radius = std::hypot(ring2[0].x, ring2[0].y);
    for (const Point2& p : loop2)
        if (std::hypot(p.x, p.y) < radius + kRim)
            return false;
    for (size_t i = 0; i < ring2.size(); ++i) {
        if (!insidePolygon(ring2[i], loop2))
            return false;
        for (size_t j = 0; j < loop2.size(); ++j) {
            const Point2 &a = loop2[j], &b = loop2[(j + 1) % loop2.size()];
            if (segmentDistance(ring2[i], a, b) < kRim ||
                segmentsCross(ring2[i], ring2[(i + 1) % ring2.size()], a, b))
                return false;
        }
    }
    return true;
}

// The triangles between the loop (vertices `loop`, plan points `loop2`) and
// the ring, facing the strip's way (`sign`), into `cut`.
bool openingTriangles(const std::vector<uint32_t>& loop, const std::vector<Point2>& loop2,
                      const std::vector<Point2>& ring2, int sign, StripCut& cut)
{
    const auto tris = triangulatePolygon({loop2, ring2});
    if (tris.size() != loop2.size() + ring2.size())
        return false;
    const uint32_t n = uint32_t(loop2.size());
    auto pointAt = [&](uint32_t i) { return i < n ? loop2[i] : ring2[i - n]; };
    auto vertexAt = [&](uint32_t i) { return i < n ? loop[i] : kRingTag | (i - n); };
    for (auto [a, b, c] : tris) {
        const double area = cross2(pointAt(a), pointAt(b), pointAt(c));
        if (area == 0)
            return false;
        if ((area > 0) != (sign > 0))
            std::swap(b, c);
        cut.triangles.push_back({vertexAt(a), vertexAt(b), vertexAt(c)});
    }
    const uint32_t r0 = kRingTag, r1 = kRingTag | 1;
    for (const auto& t : cut.triangles)
        for (int k = 0; k < 3; ++k)
            if (t[k] == r0 && t[(k + 1) % 3] == r1)
                cut.ringForward = true;
    return true;
}

// The ring's points on the strip: its plan-view line through the strip's
// distinct plan points, in order along s.
bool ringOnStrip(const Mesh& mesh, const std::vector<uint32_t>& faces, const Frame& fr,
                 const std::vector<Point2>& ring2, std::vector<Vec3>& ring)
{
    std::vector<std::pair<double, Vec3>> line;
    for (uint32_t f : faces)
        for (uint32_t v : mesh.triangles[f])
            line.push_back({fr.s(mesh.vertices[v]), mesh.vertices[v]});
    std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<double, Vec3>> plan;
    for (const auto& p : line) {
        if (!plan.empty() && p.second.x == plan.back().second.x && p.second.y == plan.back().second.y)
            continue;
        if (!plan.empty() && !(p.first > plan.back().first))
            return false;
        plan.push_back(p);
    }
    for (const Point2& q : ring2) {
        const auto hi = std::lower_bound(plan.begin(), plan.end(), q.x,
                                         [](const auto& e, double s) { return e.first < s; });
        if (hi == plan.begin() || hi == plan.end())
            return false;
        const auto lo = hi - 1;
        const double k = (q.x - lo->first) / (hi->first - lo->first);
        ring.push_back({lo->second.x + k * (hi->second.x - lo->second.x),
                        lo->second.y + k * (hi->second.y - lo->second.y), fr.c.z + q.y});
    }
    return true;
}

// The opening of one strip (its faces `faces`), or nothing when the strip
// is not a plain flat disk around the ring.
std::optional<StripCut> cutStrip(const Mesh& mesh, const std::vector<uint32_t>& faces, const Frame& fr,
                                 const std::vector<Point2>& ring2)
{
    std::unordered_map<uint64_t, uint32_t> next;
    double faceArea = 0;
    int sign = 0;
    if (!stripBorder(mesh, faces, fr, next, faceArea, sign))
        return std::nullopt;
    const std::vector<uint32_t> loop = borderLoop(next);
    if (loop.empty())
        return std::nullopt;
    std::vector<Point2> loop2;
    loop2.reserve(loop.size());
    for (uint32_t v : loop)
        loop2.push_back({fr.s(mesh.vertices[v]), fr.t(mesh.vertices[v])});
    // The faces cover the loop once, without folds.
    double loopArea = 0;
    for (size_t i = 0; i < loop2.size(); ++i)
        loopArea += cross2({0, 0}, loop2[i], loop2[(i + 1) % loop2.size()]);
    if (std::abs(loopArea - faceArea) > 1e-9 * std::abs(faceArea) || !ringClearOfLoop(ring2, loop2))
        return std::nullopt;
    StripCut cut;
    if (!openingTriangles(loop, loop2, ring2, sign, cut) || !ringOnStrip(mesh, faces, fr, ring2, cut.ring))
        return std::nullopt;
    return cut;
}

// The hole's ring of `segments` points (at least three) in (s, t).
std::vector<Point2> holeRing(const WallHole& hole)
{
    const int n = std::max(hole.segments, 3);
    std::vector<Point2> ring2(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double sn, cs;
        sinCosDeg(360.0 * i / n, sn, cs);
        ring2[size_t(i)] = {hole.radius * cs, hole.radius * sn};
    }
    return ring2;
}

// The live faces within the hole's reach, by the side of the centre they
// stand on; false when one of them is not a vertical face of a wall the
// hole goes right through.
bool wallSides(const Mesh& mesh, const std::vector<bool>& dead, const WallHole& hole, const Frame& fr,
               std::vector<uint32_t> (&side)[2])
{
    const double halfL = hole.length / 2, r = hole.radius;
    // The hole's bounds in plan view and height.
    const double ex = std::abs(fr.ax) * halfL + std::abs(fr.sx) * r + kReach;
    const double ey = std::abs(fr.ay) * halfL + std::abs(fr.sy) * r + kReach;
    const double ez = r + kReach;
    for (uint32_t f = 0; f < mesh.triangles.size(); ++f) {
        if (dead[f])
            continue;
        const Vec3 &p = mesh.vertices[mesh.triangles[f][0]], &q = mesh.vertices[mesh.triangles[f][1]],
                   &w = mesh.vertices[mesh.triangles[f][2]];
        if (std::max({p.x, q.x, w.x}) < fr.c.x - ex || std::min({p.x, q.x, w.x}) > fr.c.x + ex ||
            std::max({p.y, q.y, w.y}) < fr.c.y - ey || std::min({p.y, q.y, w.y}) > fr.c.y + ey ||
            std::max({p.z, q.z, w.z}) < fr.c.z - ez || std::min({p.z, q.z, w.z}) > fr.c.z + ez)
            continue;
        const double u[3] = {fr.u(p), fr.u(q), fr.u(w)}, s[3] = {fr.s(p), fr.s(q), fr.s(w)};
        const double uLo = std::min({u[0], u[1], u[2]}), uHi = std::max({u[0], u[1], u[2]});
        const double sLo = std::min({s[0], s[1], s[2]}), sHi = std::max({s[0], s[1], s[2]});
        if (uHi < -halfL - kReach || uLo > halfL + kReach || sHi < -r - kReach || sLo > r + kReach)
            continue;
        // Within reach: a vertical face of a wall the hole goes right through.
        const double nx = (q.y - p.y) * (w.z - p.z) - (q.z - p.z) * (w.y - p.y);
        const double ny = (q.z - p.z) * (w.x - p.x) - (q.x - p.x) * (w.z - p.z);
        const double nz = (q.x - p.x) * (w.y - p.y) - (q.y - p.y) * (w.x - p.x);
        const double facing = nx * fr.ax + ny * fr.ay;
        if (nz != 0 || uLo <= -halfL + kReach || uHi >= halfL - kReach)
            return false;
        if (uHi < 0 && facing < 0)
            side[0].push_back(f);
        else if (uLo > 0 && facing > 0)
            side[1].push_back(f);
        else
            return false;
    }
    return !side[0].empty() && !side[1].empty();
}

// Replaces the two strips by their openings and joins the rings with a tube
// of `m` segments.
void openThrough(Mesh& mesh, std::vector<bool>& dead, const std::vector<uint32_t> (&side)[2],
                 const std::optional<StripCut> (&cut)[2], uint32_t m)
{
    for (int k = 0; k < 2; ++k)
        for (uint32_t f : side[k])
            dead[f] = true;
    uint32_t base[2];
    for (int k = 0; k < 2; ++k) {
        base[k] = uint32_t(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), cut[k]->ring.begin(), cut[k]->ring.end());
        for (auto t : cut[k]->triangles) {
            for (uint32_t& v : t)
                if (v & kRingTag)
                    v = base[k] + (v & ~kRingTag);
            mesh.triangles.push_back(t);
        }
    }
    for (uint32_t i = 0; i < m; ++i) {
        const uint32_t j = (i + 1) % m;
        const uint32_t a0 = base[0] + i, a1 = base[0] + j, b0 = base[1] + i, b1 = base[1] + j;
        if (cut[0]->ringForward) {
            mesh.triangles.push_back({a1, a0, b0});
            mesh.triangles.push_back({a1, b0, b1});
        } else {
            mesh.triangles.push_back({a0, a1, b1});
            mesh.triangles.push_back({a0, b1, b0});
        }
    }
    dead.resize(mesh.triangles.size(), false);
}

bool drillOne(Mesh& mesh, std::vector<bool>& dead, const WallHole& hole)
{
    const Frame fr = frameOf(hole);
    const std::vector<Point2> ring2 = holeRing(hole);
    std::vector<uint32_t> side[2];
    if (!wallSides(mesh, dead, hole, fr, side))
        return false;
    std::optional<StripCut> cut[2];
    for (int k = 0; k < 2; ++k) {
        cut[k] = cutStrip(mesh, side[k], fr, ring2);
        if (!cut[k])
            return false;
    }
    // Seen along the axis the two strips face opposite ways, so their rings
    // run opposite ways too; the tube takes each ring edge the other way.
    if (cut[0]->ringForward == cut[1]->ringForward)
        return false;
    openThrough(mesh, dead, side, cut, uint32_t(ring2.size()));
    return true;
}

} // namespace

std::vector<bool> drillWallHoles(Mesh& mesh, const std::vector<WallHole>& holes)
{
    std::vector<bool> drilled(holes.size(), false);
    std::vector<bool> dead(mesh.triangles.size(), false);
    bool any = false;
    for (size_t i = 0; i < holes.size(); ++i) {
        if (!(holes[i].radius > 0) || !(holes[i].length > 0))
            continue;
        drilled[i] = drillOne(mesh, dead, holes[i]);
        any = any || drilled[i];
    }
    if (any) {
        size_t kept = 0;
        for (size_t f = 0; f < mesh.triangles.size(); ++f)
            if (!dead[f])
                mesh.triangles[kept++] = mesh.triangles[f];
        mesh.triangles.resize(kept);
    }
    return drilled;
}

} // namespace cvl
