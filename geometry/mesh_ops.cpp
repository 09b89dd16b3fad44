#include "geometry/mesh_ops.h"

#include <algorithm>
#include <vector>

namespace cvl {

void appendMesh(Mesh& dst, const Mesh& src)
{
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
    for (Vec3& v : mesh.vertices) v = {-v.y, v.x, v.z};
}

void meshBounds(const Mesh& mesh, Vec3& min, Vec3& max)
{
    min = {1e300, 1e300, 1e300};
    max = {-1e300, -1e300, -1e300};
    for (const Vec3& v : mesh.vertices) {
        min = {std::min(min.x, v.x), std::min(min.y, v.y), std::min(min.z, v.z)};
        max = {std::max(max.x, v.x), std::max(max.y, v.y), std::max(max.z, v.z)};
    }
}

double meshVolume(const Mesh& mesh)
{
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
        uint64_t reverse = (s.key << 32) | (s.key >> 32);
        if (s.count != 1 || find(reverse).count != 1) ++bad;
    }
    return bad;
}

} // namespace cvl
