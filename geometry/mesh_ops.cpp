/*
 * Whole-mesh helpers for indexed triangle meshes: appending one mesh to another, moving and
 * quarter-turning vertices, bounds and signed volume, turning a board's triangle list into a mesh,
 * counting edges not matched exactly once each way, and clipping to a box in x and y. Each
 * function works only on its arguments, and none keeps state between calls.
 */
#include "geometry/mesh_ops.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace cvl {

void appendMesh(Mesh& dst, const Mesh& src)
{
    // The appended triangles point at src's vertices, which now sit after dst's own, so every
    // index is shifted by the old vertex count.
    const uint32_t base = uint32_t(dst.vertices.size());
    // Grown by doubling, never to the exact new size: appending many pieces
    // one by one must stay linear.
    auto makeRoom = [](auto& v, size_t more) {
        if (v.size() + more > v.capacity())
            v.reserve(std::max(v.size() + more, 2 * v.capacity()));
    };
    makeRoom(dst.vertices, src.vertices.size());
    makeRoom(dst.triangles, src.triangles.size());
    dst.vertices.insert(dst.vertices.end(), src.vertices.begin(), src.vertices.end());
    for (const auto& t : src.triangles)
        dst.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
}

void translateMesh(Mesh& mesh, const Vec3& offset)
{
    for (Vec3& v : mesh.vertices) {
        v.x += offset.x;
        v.y += offset.y;
        v.z += offset.z;
    }
}

void rotateMesh90(Mesh& mesh)
{
    // A quarter turn counterclockwise about the z axis: (x, y) becomes (-y, x), so (1, 0) goes to
    // (0, 1).
    for (Vec3& v : mesh.vertices) v = {-v.y, v.x, v.z};
}

void meshBounds(const Mesh& mesh, Vec3& min, Vec3& max)
{
    // An empty mesh leaves min at 1e300 and max at -1e300, so min is above max.
    min = {1e300, 1e300, 1e300};
    max = {-1e300, -1e300, -1e300};
    for (const Vec3& v : mesh.vertices) {
        min = {std::min(min.x, v.x), std::min(min.y, v.y), std::min(min.z, v.z)};
        max = {std::max(max.x, v.x), std::max(max.y, v.y), std::max(max.z, v.z)};
    }
}

double meshVolume(const Mesh& mesh)
{
    // Each a · (b × c) is six times the signed volume of the tetrahedron from the origin to the
    // triangle; on a closed mesh the origin's share cancels and the sum is the enclosed volume,
    // positive when the triangles wind outward by the right-hand rule.
    double sum = 0;
    for (const auto& t : mesh.triangles) {
        const Vec3& a = mesh.vertices[t[0]];
        const Vec3& b = mesh.vertices[t[1]];
        const Vec3& c = mesh.vertices[t[2]];
        double cx = b.y * c.z - b.z * c.y;
        double cy = b.z * c.x - b.x * c.z;
        double cz = b.x * c.y - b.y * c.x;
        sum += a.x * cx + a.y * cy + a.z * cz;
    }
    return sum / 6.0;
}

Mesh boardMesh(const Board& board)
{
    Mesh m;
    m.vertices.reserve(board.triangles.size() * 3);
    m.triangles.reserve(board.triangles.size());
    // Every board triangle gets three vertices of its own, so the result shares no vertices
    // between triangles.
    uint32_t i = 0;
    for (const Tri& t : board.triangles) {
        m.vertices.push_back(t.a);
        m.vertices.push_back(t.b);
        m.vertices.push_back(t.c);
        m.triangles.push_back({i, i + 1, i + 2});
        i += 3;
    }
    return m;
}

// Open addressing over a flat table: the split workers run this on every
// piece, and a node-based map spends most of its time allocating.
uint64_t countBadEdges(const Mesh& mesh)
{
    struct Slot {
        uint64_t key = 0;
        uint32_t count = 0;   // 0 marks a free slot
    };
    // Twice the number of directed edge uses keeps the table at most half full; capacity is a
    // power of two so the mask can stand in for a modulo, e.g. 10 triangles give 60 and a capacity
    // of 64.
    const size_t wanted = mesh.triangles.size() * 3 * 2;
    size_t capacity = 16;
    while (capacity < wanted) capacity <<= 1;
    const size_t mask = capacity - 1;
    std::vector<Slot> table(capacity);

    auto home = [&](uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & mask; };
    auto find = [&](uint64_t key) -> Slot& {
        size_t i = home(key);
        while (table[i].count != 0 && table[i].key != key) i = (i + 1) & mask;
        return table[i];
    };
    auto add = [&](uint32_t from, uint32_t to) {
        // The key is directed: from in the high 32 bits, to in the low.
        uint64_t key = (uint64_t(from) << 32) | to;
        Slot& s = find(key);
        s.key = key;
        ++s.count;
    };
    for (const auto& t : mesh.triangles) {
        add(t[0], t[1]);
        add(t[1], t[2]);
        add(t[2], t[0]);
    }

    uint64_t bad = 0;
    for (const Slot& s : table) {
        if (s.count == 0) continue;
        // Swapping the halves gives the opposite direction; a missing reverse lands on a free slot
        // with count 0, so an edge used once with no partner is counted bad.
        uint64_t reverse = (s.key << 32) | (s.key >> 32);
        if (s.count != 1 || find(reverse).count != 1) ++bad;
    }
    return bad;
}

Mesh clipMeshToBox(const Mesh& mesh, double x0, double y0, double x1, double y1)
{
    struct Plane {
        int axis;
        double value, sign;   // keeps sign * (p[axis] - value) <= 0
    };
    const Plane planes[4] = {{0, x0, -1}, {0, x1, 1}, {1, y0, -1}, {1, y1, 1}};
    auto coord = [](const Vec3& v, int axis) { return axis == 0 ? v.x : v.y; };

    // Working vertices: the mesh's own, then points made on the planes, each
    // made once per edge and plane so that neighbours share them.
    std::vector<Vec3> points = mesh.vertices;
    // Keyed by smaller index, larger index and plane, so both triangles sharing an edge get the
    // same new point whichever way they run along it.
    std::map<std::tuple<uint32_t, uint32_t, int>, uint32_t> made;
    Mesh out;
    std::vector<int64_t> remap;
    auto emit = [&](uint32_t i) {
        // remap grows as clipping adds points; -1 marks a point not yet copied to the output.
        if (remap.size() < points.size())
            remap.resize(points.size(), -1);
        if (remap[i] < 0) {
            remap[i] = int64_t(out.vertices.size());
            out.vertices.push_back(points[i]);
        }
        return uint32_t(remap[i]);
    };
    const size_t n = mesh.vertices.size();
    for (const auto& t : mesh.triangles) {
        // Triangles with an index past the vertex list are dropped.
        if (t[0] >= n || t[1] >= n || t[2] >= n)
            continue;
        std::vector<uint32_t> poly{t[0], t[1], t[2]};
        for (int pi = 0; pi < 4 && !poly.empty(); ++pi) {
            const Plane& pl = planes[pi];
            auto side = [&](uint32_t i) { return pl.sign * (coord(points[i], pl.axis) - pl.value); };
            std::vector<uint32_t> next;
            for (size_t k = 0; k < poly.size(); ++k) {
                const uint32_t a = poly[k], b = poly[(k + 1) % poly.size()];
                const double sa = side(a), sb = side(b);
                // A vertex exactly on the plane is kept and makes no new point.
                if (sa <= 0)
                    next.push_back(a);
                if ((sa < 0 && sb > 0) || (sa > 0 && sb < 0)) {
                    const uint32_t lo = std::min(a, b), hi = std::max(a, b);
                    auto key = std::make_tuple(lo, hi, pi);
                    auto it = made.find(key);
                    if (it == made.end()) {
                        const Vec3 p = points[lo], q = points[hi];
                        // Always interpolated from lo to hi, so the point is the same from either
                        // side; f lies strictly between 0 and 1 since the two ends lie strictly on
                        // opposite sides.
                        const double f = (pl.value - coord(p, pl.axis)) / (coord(q, pl.axis) - coord(p, pl.axis));
                        Vec3 v{p.x + f * (q.x - p.x), p.y + f * (q.y - p.y), p.z + f * (q.z - p.z)};
                        (pl.axis == 0 ? v.x : v.y) = pl.value;
                        points.push_back(v);
                        it = made.emplace(key, uint32_t(points.size() - 1)).first;
                    }
                    next.push_back(it->second);
                }
            }
            // Fewer than three vertices means the triangle was clipped away, which ends the plane
            // loop early.
            poly = next.size() >= 3 ? std::move(next) : std::vector<uint32_t>{};
        }
        // The clipped polygon is convex, so a fan from its first vertex covers it; only vertices
        // used here are copied out.
        for (size_t k = 1; k + 1 < poly.size(); ++k)
            out.triangles.push_back({emit(poly[0]), emit(poly[k]), emit(poly[k + 1])});
    }
    return out;
}

} // namespace cvl
