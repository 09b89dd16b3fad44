// How the exported pieces of the real boards at the defaults meet the bed:
// every piece file is written and read back, then per piece its section at
// 0.1 mm above the bed (a slicer's first layer), the support it needs (the
// volume from the bed up to its lowest surface on a 1 mm grid), its closed
// shells and their volume. Per board the pieces with an empty first layer,
// the median section and the total support.
//   bench_first_layer [--pieces] [board ...]   (default: every real board)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_export.h"
#include "tests/support/stl_check.h"

using namespace cvl;
namespace fs = std::filesystem;

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Area (mm2) of the section of a closed mesh by the plane z = h: each cut
// edge oriented along z x normal, summed as a shoelace.
double sectionArea(const Mesh& m, double h)
{
    double twice = 0;
    for (const auto& t : m.triangles) {
        const Vec3 p[3] = {m.vertices[t[0]], m.vertices[t[1]], m.vertices[t[2]]};
        Vec3 cut[2];
        int n = 0;
        for (int i = 0; i < 3 && n < 2; ++i) {
            const Vec3 &a = p[i], &b = p[(i + 1) % 3];
            if ((a.z < h) == (b.z < h))
                continue;
            const double s = (h - a.z) / (b.z - a.z);
            cut[n++] = {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), h};
        }
        if (n < 2)
            continue;
        const Vec3 normal = cross(sub(p[1], p[0]), sub(p[2], p[0]));
        const double dx = cut[1].x - cut[0].x, dy = cut[1].y - cut[0].y;
        // z x normal = (-normal.y, normal.x, 0)
        if (-normal.y * dx + normal.x * dy < 0)
            std::swap(cut[0], cut[1]);
        twice += cut[0].x * cut[1].y - cut[1].x * cut[0].y;
    }
    return twice / 2;
}

// Volume (mm3) between the bed (the mesh's lowest z) and the lowest surface
// above each 1 mm cell centre that the mesh covers.
double supportVolume(const Mesh& m)
{
    if (m.vertices.empty())
        return 0;
    Vec3 lo, hi;
    meshBounds(m, lo, hi);
    const int nx = int(std::ceil(hi.x - lo.x)) + 1, ny = int(std::ceil(hi.y - lo.y)) + 1;
    const double none = std::numeric_limits<double>::infinity();
    std::vector<double> low(size_t(nx) * ny, none);
    for (const auto& t : m.triangles) {
        const Vec3 &a = m.vertices[t[0]], &b = m.vertices[t[1]], &c = m.vertices[t[2]];
        const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(det) < 1e-12)
            continue;
        const int i0 = std::max(0, int(std::ceil(std::min({a.x, b.x, c.x}) - lo.x - 0.5)));
        const int i1 = std::min(nx - 1, int(std::floor(std::max({a.x, b.x, c.x}) - lo.x - 0.5)));
        const int j0 = std::max(0, int(std::ceil(std::min({a.y, b.y, c.y}) - lo.y - 0.5)));
        const int j1 = std::min(ny - 1, int(std::floor(std::max({a.y, b.y, c.y}) - lo.y - 0.5)));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const double x = lo.x + i + 0.5, y = lo.y + j + 0.5;
                const double u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
                const double v = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
                if (u < 0 || v < 0 || u + v > 1)
                    continue;
                double& z = low[size_t(j) * nx + i];
                z = std::min(z, a.z + u * (b.z - a.z) + v * (c.z - a.z));
            }
    }
    double volume = 0;
    for (double z : low)
        if (z != none)
            volume += z - lo.z;
    return volume;
}

// Shells: triangles joined through shared (welded) corners.
std::vector<Mesh> shellsOf(const Mesh& m)
{
    std::vector<uint32_t> parent(m.vertices.size());
    for (uint32_t i = 0; i < parent.size(); ++i) parent[i] = i;
    auto find = [&](uint32_t v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (const auto& t : m.triangles) {
        parent[find(t[1])] = find(t[0]);
        parent[find(t[2])] = find(t[0]);
    }
    std::vector<int> shellOf(m.vertices.size(), -1);
    std::vector<Mesh> shells;
    for (const auto& t : m.triangles) {
        const uint32_t r = find(t[0]);
        if (shellOf[r] < 0) {
            shellOf[r] = int(shells.size());
            shells.emplace_back();
        }
        Mesh& s = shells[size_t(shellOf[r])];
        const uint32_t base = uint32_t(s.vertices.size());
        for (int k = 0; k < 3; ++k) s.vertices.push_back(m.vertices[t[k]]);
        s.triangles.push_back({base, base + 1, base + 2});
    }
    return shells;
}

struct BoardFigures {
    size_t pieces = 0, empty = 0, open = 0, thinShells = 0;
    double support = 0, volume = 0;
    std::vector<double> sections;
};

void measurePiece(const std::string& name, const Mesh& m, bool perPiece, BoardFigures& f)
{
    const test::StlCheck check = test::checkMesh(m);
    Vec3 lo, hi;
    meshBounds(m, lo, hi);
    const double section = sectionArea(m, lo.z + 0.1) / 100;   // cm2
    const double support = supportVolume(m) / 1000;              // cm3
    size_t shells = 0, thin = 0;
    for (const Mesh& s : shellsOf(m)) {
        ++shells;
        const double v = std::fabs(meshVolume(s));
        if (v >= 1.0)   // 1 mm3 and more is a part
            continue;
        ++thin;
        if (perPiece) {
            Vec3 a, b;
            meshBounds(s, a, b);
            std::printf("  %-4s thin shell: %.4f mm3, %zu triangles, %.3f x %.3f x %.3f mm at (%.1f, %.1f, %.1f)\n",
                        name.c_str(), v, s.triangles.size(), b.x - a.x, b.y - a.y, b.z - a.z, a.x, a.y, a.z);
        }
    }
    ++f.pieces;
    f.empty += section <= 0;
    f.open += check.badEdges != 0;
    f.thinShells += thin;
    f.support += support;
    f.volume += check.volume;
    f.sections.push_back(section);
    if (perPiece)
        std::printf("  %-4s vol %12.1f mm3  first layer %7.2f cm2  support %8.1f cm3  shells %zu (%zu thin)  bad "
                    "edges %llu\n",
                    name.c_str(), check.volume, section, support, shells, thin,
                    (unsigned long long)check.badEdges);
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool perPiece = false;
    const std::vector<std::string> boards = bench::boardsFromArgs(argc, argv, "--pieces", &perPiece);
    const fs::path dir = fs::temp_directory_path() / ("corvel-bench-first-layer-" + std::to_string(::getpid()));
    for (const std::string& board : boards) {
        JobConfig config;
        config.input = board;
        JobResult result;
        try {
            bench::exportBoard(config, result, dir);
        } catch (const std::exception& e) {
            std::printf("%s: %s\n", board.c_str(), e.what());
            continue;
        }
        std::printf("== %s\n", fs::path(board).filename().string().c_str());
        BoardFigures f;
        for (const Piece& p : result.split.pieces)
            measurePiece(p.name, weldTriangles(readStl((dir / (p.name + ".stl")).string())), perPiece, f);
        const size_t under1 = size_t(std::count_if(f.sections.begin(), f.sections.end(), [](double s) { return s < 1; }));
        std::printf("  pieces %zu, empty first layer %zu, under 1 cm2 %zu, median first layer %.2f cm2, support "
                    "%.1f cm3, volume %.1f cm3, files not closed %zu, thin shells %zu\n",
                    f.pieces, f.empty, under1, median(f.sections), f.support, f.volume / 1000, f.open, f.thinShells);
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return 0;
}
