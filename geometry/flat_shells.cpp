#include "geometry/flat_shells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "geometry/disjoint_sets.h"
#include "geometry/mesh_ops.h"
#include "geometry/vec3_math.h"

namespace cvl {

namespace {

double triangleArea(const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 n = cross(b - a, c - a);
    return std::sqrt(dot(n, n)) / 2;
}

// The triangles (indices into mesh) as a mesh of their own vertices;
// `slot` maps the mesh's vertices and is left all unset again.
Mesh subMesh(const Mesh& mesh, const std::vector<size_t>& faces, std::vector<uint32_t>& slot)
{
    constexpr uint32_t unset = ~0u;
    Mesh sub;
    for (size_t f : faces) {
        std::array<uint32_t, 3> t{};
        for (int k = 0; k < 3; ++k) {
            uint32_t& s = slot[mesh.triangles[f][size_t(k)]];
            if (s == unset) {
                s = uint32_t(sub.vertices.size());
                sub.vertices.push_back(mesh.vertices[mesh.triangles[f][size_t(k)]]);
            }
            t[size_t(k)] = s;
        }
        sub.triangles.push_back(t);
    }
    for (size_t f : faces)
        for (uint32_t v : mesh.triangles[f])
            slot[v] = unset;
    return sub;
}

// Whether the shell is closed and no thicker than `thinnest` on average.
bool flatShell(const Mesh& shell, double thinnest)
{
    if (countBadEdges(shell) != 0)
        return false;
    double area = 0;
    for (const auto& t : shell.triangles)
        area += triangleArea(shell.vertices[t[0]], shell.vertices[t[1]], shell.vertices[t[2]]);
    return 2 * std::fabs(meshVolume(shell)) < thinnest * area;
}

} // namespace

Mesh withoutFlatShells(const Mesh& mesh, double thinnest)
{
    const size_t n = mesh.vertices.size();
    DisjointSets joined(n);
    for (const auto& t : mesh.triangles) {
        if (t[0] >= n || t[1] >= n || t[2] >= n)
            continue;
        joined.join(t[0], t[1]);
        joined.join(t[1], t[2]);
    }
    std::vector<std::vector<size_t>> faces(n);   // by the shell's root vertex
    for (size_t f = 0; f < mesh.triangles.size(); ++f)
        if (mesh.triangles[f][0] < n)
            faces[joined.find(mesh.triangles[f][0])].push_back(f);
    size_t shells = 0;
    for (const auto& list : faces)
        shells += !list.empty();
    if (shells < 2)
        return mesh;   // one shell is the piece itself, however thin
    std::vector<uint32_t> slot(n, ~0u);
    std::vector<char> drop(mesh.triangles.size(), 0);
    for (const auto& list : faces)
        if (!list.empty() && flatShell(subMesh(mesh, list, slot), thinnest))
            for (size_t f : list)
                drop[f] = 1;
    if (std::find(drop.begin(), drop.end(), 1) == drop.end())
        return mesh;
    // What stays keeps its order; vertices of the dropped shells go with them.
    std::vector<uint32_t> used(n, 0);
    for (size_t f = 0; f < mesh.triangles.size(); ++f)
        if (!drop[f])
            for (uint32_t v : mesh.triangles[f])
                if (v < n)
                    used[v] = 1;
    Mesh out;
    for (size_t v = 0; v < n; ++v) {
        slot[v] = used[v] ? uint32_t(out.vertices.size()) : ~0u;
        if (used[v])
            out.vertices.push_back(mesh.vertices[v]);
    }
    for (size_t f = 0; f < mesh.triangles.size(); ++f)
        if (!drop[f]) {
            const auto& t = mesh.triangles[f];
            if (t[0] < n && t[1] < n && t[2] < n)
                out.triangles.push_back({slot[t[0]], slot[t[1]], slot[t[2]]});
        }
    return out;
}

} // namespace cvl
