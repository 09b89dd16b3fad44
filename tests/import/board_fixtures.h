// Boards made in code for the import tests and the load benchmark, and
// small writers for the copies the tests make of them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "geometry/mesh_ops.h"
#include "geometry/records.h"
#include "geometry/stl.h"

namespace cvl::fixtures {

inline std::vector<Tri> trianglesOf(const Mesh& m)
{
    std::vector<Tri> out;
    out.reserve(m.triangles.size());
    for (const auto& t : m.triangles)
        out.push_back({m.vertices[t[0]], m.vertices[t[1]], m.vertices[t[2]]});
    return out;
}

inline Mesh meshOf(const std::vector<Tri>& tris)
{
    Mesh m;
    for (const Tri& t : tris) {
        uint32_t k = uint32_t(m.vertices.size());
        m.vertices.insert(m.vertices.end(), {t.a, t.b, t.c});
        m.triangles.push_back({k, k + 1, k + 2});
    }
    return m;
}

inline void flipAll(Mesh& m)
{
    for (auto& t : m.triangles)
        std::swap(t[1], t[2]);
}

// Turns every triangle outward (positive signed volume) for a closed mesh.
inline void makeOutward(Mesh& m)
{
    if (meshVolume(m) < 0)
        flipAll(m);
}

// Closed box [0, L] x [-W/2, W/2] x [0, T], outward.
inline Mesh boxBoard(double L, double W, double T)
{
    Mesh m;
    for (int k = 0; k < 8; ++k)
        m.vertices.push_back({(k & 1) ? L : 0, (k & 2) ? W / 2 : -W / 2, (k & 4) ? T : 0});
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        m.triangles.push_back({q[0], q[1], q[2]});
        m.triangles.push_back({q[0], q[2], q[3]});
    }
    makeOutward(m);
    return m;
}

// A closed board: tail at x = 0, nose at x = length with more rocker, deck up.
// Elliptic sections around `ring` points at `stations` stations plus a point
// at each tip: 2 * ring * stations triangles. With `asymmetric` the left side
// (+y) is fuller at the tail and the right side at the nose.
inline Mesh parametricBoard(int stations, int ring, bool asymmetric,
                            double length = 1800, double width = 500, double thick = 60)
{
    const double pi = 3.14159265358979323846;
    auto rocker = [&](double u) {
        double n = std::max(0.0, u - 0.5), t = std::max(0.0, 0.5 - u);
        return 480 * n * n + 160 * t * t;   // 120 at the nose, 40 at the tail
    };
    Mesh m;
    m.vertices.push_back({0, 0, rocker(0) + 1});
    for (int s = 1; s <= stations; ++s) {
        double u = double(s) / (stations + 1);
        double hw = width / 2 * std::pow(std::sin(pi * u), 0.6);
        double t = thick * std::pow(std::sin(pi * u), 0.5);
        double left = hw * (asymmetric ? 1 + 0.15 * (1 - u) : 1);
        double right = hw * (asymmetric ? 1 + 0.15 * u : 1);
        for (int k = 0; k < ring; ++k) {
            double a = 2 * pi * k / ring;
            double c = std::cos(a), sn = std::sin(a);
            double y = c >= 0 ? left * c : right * c;
            m.vertices.push_back({u * length, y, rocker(u) + t / 2 * (1 + sn)});
        }
    }
    m.vertices.push_back({length, 0, rocker(1) + 1});
    const uint32_t tail = 0, nose = uint32_t(m.vertices.size() - 1);
    auto at = [&](int s, int k) { return uint32_t(1 + (s - 1) * ring + (k % ring)); };
    for (int k = 0; k < ring; ++k) {
        m.triangles.push_back({tail, at(1, k + 1), at(1, k)});
        m.triangles.push_back({nose, at(stations, k), at(stations, k + 1)});
    }
    for (int s = 1; s < stations; ++s)
        for (int k = 0; k < ring; ++k) {
            m.triangles.push_back({at(s, k), at(s, k + 1), at(s + 1, k + 1)});
            m.triangles.push_back({at(s, k), at(s + 1, k + 1), at(s + 1, k)});
        }
    makeOutward(m);
    return m;
}

// Closed slab over [0, L] x [-W/2, W/2], bottom at 0, deck at top(x, y)
// sampled every `step` mm.
inline Mesh heightfieldBoard(double L, double W, double step,
                             const std::function<double(double, double)>& top)
{
    int nx = int(std::lround(L / step)) + 1, ny = int(std::lround(W / step)) + 1;
    Mesh m;
    for (int layer = 0; layer < 2; ++layer)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                double x = i * L / (nx - 1), y = -W / 2 + j * W / (ny - 1);
                m.vertices.push_back({x, y, layer ? top(x, y) : 0});
            }
    auto id = [&](int layer, int i, int j) { return uint32_t(layer * nx * ny + j * nx + i); };
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            m.triangles.push_back({id(1, i, j), id(1, i + 1, j), id(1, i + 1, j + 1)});
            m.triangles.push_back({id(1, i, j), id(1, i + 1, j + 1), id(1, i, j + 1)});
            m.triangles.push_back({id(0, i, j), id(0, i + 1, j + 1), id(0, i + 1, j)});
            m.triangles.push_back({id(0, i, j), id(0, i, j + 1), id(0, i + 1, j + 1)});
        }
    // Walls: walk the border counter-clockwise seen from above.
    std::vector<std::pair<int, int>> ring;
    for (int i = 0; i < nx - 1; ++i) ring.push_back({i, 0});
    for (int j = 0; j < ny - 1; ++j) ring.push_back({nx - 1, j});
    for (int i = nx - 1; i > 0; --i) ring.push_back({i, ny - 1});
    for (int j = ny - 1; j > 0; --j) ring.push_back({0, j});
    for (size_t k = 0; k < ring.size(); ++k) {
        auto [i0, j0] = ring[k];
        auto [i1, j1] = ring[(k + 1) % ring.size()];
        m.triangles.push_back({id(0, i0, j0), id(0, i1, j1), id(1, i1, j1)});
        m.triangles.push_back({id(0, i0, j0), id(1, i1, j1), id(1, i0, j0)});
    }
    return m;
}

// Text STL with the triangles as given (the program itself never writes text).
inline void writeTextStl(const std::string& path, const std::vector<Tri>& tris)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fprintf(f, "solid fixture\n");
    for (const Tri& t : tris) {
        std::fprintf(f, "facet normal 0 0 0\n outer loop\n");
        for (const Vec3* v : {&t.a, &t.b, &t.c})
            std::fprintf(f, "  vertex %.17g %.17g %.17g\n", v->x, v->y, v->z);
        std::fprintf(f, " endloop\nendfacet\n");
    }
    std::fprintf(f, "endsolid fixture\n");
    std::fclose(f);
}

inline void writeBinaryStl(const std::string& path, const std::vector<Tri>& tris)
{
    writeStl(path, meshOf(tris), "fixture");
}

inline std::vector<Tri> mapped(const std::vector<Tri>& tris, const std::function<Vec3(const Vec3&)>& f)
{
    std::vector<Tri> out;
    out.reserve(tris.size());
    for (const Tri& t : tris)
        out.push_back({f(t.a), f(t.b), f(t.c)});
    return out;
}

} // namespace cvl::fixtures
