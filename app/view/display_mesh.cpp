/*
 * Turns a mesh into flat per-corner arrays for drawing. A hash table welds vertices that round to
 * the same micrometre. Each welded vertex gets the triangles touching it in a compact start/around
 * layout. Each corner's normal sums the area-weighted face normals of those neighbours whose
 * direction is within 35 degrees of its own face. Welding affects only normals; each position is
 * the corner's own vertex.
 */
#include "app/view/display_mesh.h"
#include "app/view/display_mesh_internal.h"

#include <bit>
#include <cmath>

#include "geometry/vec3_math.h"

namespace cvl {

namespace {

constexpr double kSmoothingAngleRad = 0.6108652381980153;   // 35 degrees
constexpr uint32_t kNoIndex = UINT32_MAX;

uint64_t fnv1a(int64_t value)
{
    // 64-bit FNV-1a over the eight bytes of the value, lowest byte first.
    uint64_t h = 0xcbf29ce484222325ull;
    auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        h ^= (bits >> (8 * i)) & 0xffu;
        h *= 0x100000001b3ull;
    }
    return h;
}

Vec3 unit(const Vec3& v)
{
    const double len = std::sqrt(dot(v, v));
    // A zero vector comes back unchanged. A degenerate face therefore has zero direction, and a
    // corner whose sum cancels gets a zero normal.
    return len > 0 ? Vec3{v.x / len, v.y / len, v.z / len} : v;
}

// Open addressing over a power-of-two table of at least twice the vertex
// count, so that a probe run stays short; numbers keys in order of first use.
class WeldTable {
public:
    explicit WeldTable(size_t vertexCount)
    {
        size_t capacity = 16;
        while (capacity < 2 * vertexCount) capacity *= 2;
        mask_ = capacity - 1;
        slots_.assign(capacity, Slot{});
    }

    uint32_t indexOf(const WeldKey& key)
    {
        // Linear probing from the hash, wrapping through the mask.
        for (size_t i = weldKeyHash(key) & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.index == kNoIndex) {
                // A new key takes the next index, so indices are dense from 0 to count() - 1 and
                // can index the start array directly.
                s = {key, count_};
                return count_++;
            }
            if (s.key == key) return s.index;
        }
    }

    uint32_t count() const { return count_; }

private:
    struct Slot {
        WeldKey key;
        uint32_t index = kNoIndex;
    };
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    uint32_t count_ = 0;
};

bool indicesValid(const std::array<uint32_t, 3>& t, size_t vertexCount)
{
    return t[0] < vertexCount && t[1] < vertexCount && t[2] < vertexCount;
}

void pushVec(std::vector<float>& out, const Vec3& v)
{
    out.push_back(static_cast<float>(v.x));
    out.push_back(static_cast<float>(v.y));
    out.push_back(static_cast<float>(v.z));
}

} // namespace

WeldKey weldKey(const Vec3& p)
{
    // Millimetres times 1000, rounded by llrint: 1.0004 mm gives 1000 and 1.0006 mm gives 1001.
    // Vertices with the same rounding weld together.
    return {std::llrint(p.x * 1000), std::llrint(p.y * 1000), std::llrint(p.z * 1000)};
}

uint64_t weldKeyHash(const WeldKey& key)
{
    // Multiplication binds tighter than ^, so this is H(x) ^ (31 H(y)) ^ (1031 H(z)), with
    // products wrapping mod 2^64.
    return fnv1a(key.x) ^ 31 * fnv1a(key.y) ^ 1031 * fnv1a(key.z);
}

DisplayMesh displayMesh(const Mesh& mesh)
{
    const auto& tris = mesh.triangles;
    const size_t nv = mesh.vertices.size();
    const size_t nt = tris.size();

    // Unnormalised face normals (length twice the area) and their directions.
    std::vector<Vec3> face(nt), dir(nt);
    for (size_t t = 0; t < nt; ++t) {
        // A triangle with a bad index keeps a zero face and direction.
        if (!indicesValid(tris[t], nv)) continue;
        const Vec3& a = mesh.vertices[tris[t][0]];
        face[t] = cross(mesh.vertices[tris[t][1]] - a, mesh.vertices[tris[t][2]] - a);
        dir[t] = unit(face[t]);
    }

    std::vector<uint32_t> welded(nv, kNoIndex);
    WeldTable table(nv);
    for (size_t v = 0; v < nv; ++v) welded[v] = table.indexOf(weldKey(mesh.vertices[v]));

    // Triangles around each welded vertex, once per corner, in mesh order.
    std::vector<uint32_t> start(size_t(table.count()) + 1, 0);
    // Counting pass: each welded vertex's corner count goes one slot to the right. The prefix sum
    // that follows turns counts 2, 3 into start 0, 2, 5, so vertex w owns around[start[w]] to
    // around[start[w + 1]].
    for (size_t t = 0; t < nt; ++t)
        if (indicesValid(tris[t], nv))
            for (uint32_t v : tris[t]) ++start[welded[v] + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<uint32_t> around(start.back());
    // One write cursor per welded vertex, starting at its range's beginning.
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t t = 0; t < nt; ++t)
        if (indicesValid(tris[t], nv))
            for (uint32_t v : tris[t]) around[fill[welded[v]]++] = static_cast<uint32_t>(t);

    // Bends up to 35 degrees share a normal.
    const double cosLimit = std::cos(kSmoothingAngleRad);
    DisplayMesh out;
    out.positions.reserve(nt * 9);
    out.normals.reserve(nt * 9);
    for (size_t t = 0; t < nt; ++t) {
        // Zero-area triangles still appear in neighbour lists, but add nothing: their face is zero
        // and their zero direction fails the angle test.
        if (!indicesValid(tris[t], nv) || dot(face[t], face[t]) == 0) continue;
        for (uint32_t v : tris[t]) {
            Vec3 sum;
            const uint32_t w = welded[v];
            for (uint32_t i = start[w]; i < start[w + 1]; ++i) {
                const uint32_t s = around[i];
                // cos 35 degrees is about 0.819. The triangle's own face always passes (dot 1),
                // and a neighbour appears once per corner it has at this welded vertex.
                if (dot(dir[s], dir[t]) < cosLimit) continue;
                // face[s] has length twice the area, so larger neighbours weigh more.
                sum = {sum.x + face[s].x, sum.y + face[s].y, sum.z + face[s].z};
            }
            pushVec(out.normals, unit(sum));
            pushVec(out.positions, mesh.vertices[v]);
        }
    }
    return out;
}

} // namespace cvl
