// The mesh as the file holds it, on three kinds of input: a million-triangle
// lattice of boxes, some touching (always); the pieces of a real board at the
// defaults, shifted off the float grid and with their vertices shuffled as a
// fresh solid has them; and the whole structure as the export writes it.
// Prints the median of three runs and a hash of every result, so that two
// builds can be compared for identical output. Generation does not give the
// same triangles twice: to compare builds, keep the pieces in a folder.
//   bench_written_mesh [board.stl or "" [pieces folder]]
#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "geometry/mesh_ops.h"
#include "geometry/stl.h"
#include "geometry/written_mesh.h"
#include "structure/build_structure.h"
#include "structure/split.h"
#include "structure/split_internal.h"

using namespace cvl;
using bench::Clock;
using bench::since;

namespace {

// A box whose faces are cut into n x n squares, two triangles each.
Mesh finelyCutBox(const Vec3& lo, const Vec3& hi, int n)
{
    Mesh m;
    auto at = [&](int a, int b, int c) {   // grid point, 0..n on each axis
        return Vec3{lo.x + (hi.x - lo.x) * a / n, lo.y + (hi.y - lo.y) * b / n, lo.z + (hi.z - lo.z) * c / n};
    };
    // Each face as (origin, u step, v step), u x v pointing outwards.
    struct FaceDef {
        int o[3], u[3], v[3];
    };
    const FaceDef faces[6] = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, n}, {1, 0, 0}, {0, 1, 0}},
                              {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, n, 0}, {0, 0, 1}, {1, 0, 0}},
                              {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{n, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (const FaceDef& f : faces) {
        const uint32_t base = uint32_t(m.vertices.size());
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                m.vertices.push_back(at(f.o[0] + i * f.u[0] + j * f.v[0], f.o[1] + i * f.u[1] + j * f.v[1],
                                        f.o[2] + i * f.u[2] + j * f.v[2]));
        auto id = [&](int i, int j) { return base + uint32_t(i * (n + 1) + j); };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                m.triangles.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
                m.triangles.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
            }
    }
    return m;   // corners of neighbouring faces are separate vertices: welding joins them
}

// About a million triangles: boxes on a grid off the float steps, every
// fourth one touching its neighbour along an edge.
Mesh boxLattice()
{
    Mesh m;
    const double origin = 1000.0000123, step = 10.0000007;
    for (int i = 0; i < 29; ++i)
        for (int j = 0; j < 29; ++j) {
            const Vec3 lo{origin + i * step, origin + j * step, 3.3333333};
            const double size = (i + j) % 4 == 0 ? step : step * 0.9;
            appendMesh(m, finelyCutBox(lo, {lo.x + size, lo.y + size, lo.z + 7.7777777}, 10));
        }
    return m;
}

// The vertices in a random order, the faces following them.
Mesh shuffled(const Mesh& in, std::mt19937& rng)
{
    std::vector<uint32_t> to(in.vertices.size());
    std::iota(to.begin(), to.end(), 0u);
    std::shuffle(to.begin(), to.end(), rng);
    Mesh m;
    m.vertices.resize(in.vertices.size());
    for (size_t i = 0; i < to.size(); ++i) m.vertices[to[i]] = in.vertices[i];
    m.triangles = in.triangles;
    for (auto& t : m.triangles)
        for (uint32_t& v : t) v = to[v];
    return m;
}

uint64_t mix(uint64_t h, uint64_t v)
{
    return (h ^ v) * 0x100000001b3ull;
}

uint64_t hashOf(const WrittenMesh& w)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const Vec3& v : w.mesh.vertices)
        for (double c : {v.x, v.y, v.z}) h = mix(h, std::bit_cast<uint64_t>(c));
    for (const auto& t : w.mesh.triangles)
        for (uint32_t v : t) h = mix(h, v);
    return mix(h, w.badEdges);
}

// Median of three runs over all meshes; the hash of all their results.
void timeSet(const char* name, const std::vector<Mesh>& meshes)
{
    size_t tris = 0;
    for (const Mesh& m : meshes) tris += m.triangles.size();
    std::vector<double> times;
    uint64_t h = 0xcbf29ce484222325ull;
    for (const Mesh& m : meshes) h = mix(h, hashOf({m, 0}));
    const uint64_t input = h;
    for (int run = 0; run < 3; ++run) {
        h = 0xcbf29ce484222325ull;
        const auto t0 = Clock::now();
        for (const Mesh& m : meshes) h = mix(h, hashOf(writtenMesh(m)));
        times.push_back(since(t0));
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: %zu meshes, %zu triangles: median %.3fs (%.3f .. %.3f), hash %016llx of input %016llx\n",
                name, meshes.size(), tris, times[1], times[0], times[2], (unsigned long long)h,
                (unsigned long long)input);
}

} // namespace

int main(int argc, char** argv)
{
    timeSet("box lattice", {boxLattice()});

    const std::string path = argc > 1 && *argv[1] ? argv[1] : bench::realBoardPath();
    if (!std::filesystem::exists(path)) {
        std::printf("no board at %s: real pieces skipped\n", path.c_str());
        return 0;
    }
    const std::string folder = argc > 2 ? argv[2] : "";
    std::vector<Mesh> written;   // every piece as its file holds it
    if (!folder.empty() && std::filesystem::exists(folder + "/0.stl")) {
        for (int i = 0; std::filesystem::exists(folder + "/" + std::to_string(i) + ".stl"); ++i)
            written.push_back(weldTriangles(readStl(folder + "/" + std::to_string(i) + ".stl")));
    } else {
        JobConfig cfg;
        const Board board = loadBoard(path, cfg.load);
        const Structure s = buildStructure(board, cfg.params);
        for (Piece& p : splitStructure(board, s, cfg.params, cfg.split, 2).pieces) {
            if (!folder.empty()) {
                std::filesystem::create_directories(folder);
                writeStl(folder + "/" + std::to_string(written.size()) + ".stl", p.meshInBoard, "piece");
            }
            written.push_back(std::move(p.meshInBoard));
        }
    }
    std::mt19937 rng(7);
    std::vector<Mesh> pieces;
    Mesh full;
    for (const Mesh& w : written) {
        Mesh m = shuffled(w, rng);
        translateMesh(m, {0.0123456789, -0.0234567891, 0.0345678912});
        pieces.push_back(std::move(m));
        appendMesh(full, w);
    }
    timeSet("pieces, shifted and shuffled", pieces);
    timeSet("whole structure", {full});
    return 0;
}
