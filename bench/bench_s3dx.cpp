// Design import speed: loadBoard of every design file at hand, and the steps
// of the board mesh timed one by one: the band and its filled inside lifted
// at once, against the band and body made apart and united as solids.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_common.h"
#include "geometry/extrude.h"
#include "geometry/filled_band.h"
#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "geometry/rail_band.h"
#include "geometry/solid.h"
#include "import/board_import.h"
#include "import/s3dx_surface.h"

using namespace cvl;
using bench::Clock;
using bench::since;

// Gives the size of the mesh's bounding box along x, y and z.
static Vec3 extent(const Mesh& m)
{
    Vec3 lo, hi;
    meshBounds(m, lo, hi);
    return {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
}

int main(int argc, char** argv)
{
    // "--fast" leaves out the solids and their union (several seconds a file).
    const bool withUnion = !(argc > 1 && std::string(argv[1]) == "--fast");
    std::filesystem::path dir = std::filesystem::path(CVL_TESTDATA) / "s3dx";
    if (!std::filesystem::exists(dir)) {
        std::printf("no design files at %s\n", dir.c_str());
        return 0;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".s3dx")
            continue;
        std::string path = entry.path().string();
        std::printf("%s\n", entry.path().filename().c_str());
        S3dxInfo info;
        auto t = Clock::now();
        S3dxDesign design = readS3dxFile(path, info);
        double read = since(t);
        t = Clock::now();
        auto table = buildSurfaceTable(design);
        double tableTime = since(t);

        Path64 outline;
        // The design outline holds one half of the board. Its points are scaled by 1e4 and rounded
        // to integer coordinates.
        for (const Vec3& p : design.outline)
            outline.push_back({llrint(p.x * 1e4), llrint(p.y * 1e4)});
        // This walks the half back with y negated to close the loop. The k-- > 0 form counts down
        // to 0 without unsigned wrap. Points within 1e-6 of the centre line are already on the
        // loop and are skipped. For example, (0,0), (100,50), (200,0) becomes (0,0), (100,50),
        // (200,0), (100,−50).
        for (size_t k = design.outline.size(); k-- > 0;)
            if (std::abs(design.outline[k].y) > 1e-6)
                outline.push_back({llrint(design.outline[k].x * 1e4), llrint(-design.outline[k].y * 1e4)});
        // Uniting the loop turns any self-overlap of the mirrored halves into clean regions, then
        // paths under the 100 threshold are dropped.
        Paths64 region = dropSmallPaths(uniteAll({outline}), 100);
        // Both height functions read the same surface table by reference: false gives the bottom
        // skin and true the top.
        HeightFn bottom = [&](double x, double y) { return surfaceHeight(*table, x, y, false); };
        HeightFn top = [&](double x, double y) { return surfaceHeight(*table, x, y, true); };

        t = Clock::now();
        // Timing the plan alone shows how much of the plan+lift time below is the lifting.
        PlanarTriangulation plan = planFilledBand(region, 30, 6.0);
        double planTime = since(t);
        t = Clock::now();
        Mesh filled = meshFilledBand(region, 30, 6.0, bottom, top, 0.05);
        double filledTime = since(t);
        t = Clock::now();
        uint64_t bad = countBadEdges(filled);
        double badTime = since(t);
        std::printf("  read %.3fs  table %.3fs  filled plan %.3fs, plan+lift %.3fs, edge check %.3fs\n", read,
                    tableTime, planTime, filledTime, badTime);
        Vec3 e = extent(filled);
        std::printf("  filled: %zu tris, bad edges %llu, volume %.4f L, %.2f x %.2f x %.2f mm\n",
                    filled.triangles.size(), (unsigned long long)bad, meshVolume(filled) * 1e-6, e.x, e.y, e.z);

        if (withUnion) {
            t = Clock::now();
            Mesh band = meshRailBand(region, 30, bottom, top);
            double bandTime = since(t);
            t = Clock::now();
            // The body is inset 29.7 mm, 0.3 mm less than the 30 mm band. The two solids therefore
            // overlap, and the union joins them rather than leaving faces that only touch.
            Mesh body = extrudeRegion(offsetPaths(region, -29.7, true), bottom, top, 6.0, 0.05, std::nullopt, 8);
            double bodyTime = since(t);
            t = Clock::now();
            Solid a = meshToSolid(band), b = meshToSolid(body);
            double solids = since(t);
            t = Clock::now();
            auto joined = uniteSolids(a, b);
            double unionTime = since(t);
            std::printf("  apart: band %.3fs  body %.3fs  solids %.3fs  union %.3fs%s\n", bandTime, bodyTime,
                        solids, unionTime, joined ? "" : "  union failed");
            if (joined) {
                Mesh u = solidToMesh(*joined);
                Vec3 ue = extent(u);
                double uv = meshVolume(u) * 1e-6;
                // This is the filled mesh's volume against the union's. For example, 10.05 L
                // against 10.00 L prints +0.5000%.
                std::printf("  union: %zu tris, volume %.4f L (filled %+.4f%%), %.2f x %.2f x %.2f mm\n",
                            u.triangles.size(), uv, (meshVolume(filled) * 1e-6 / uv - 1) * 100, ue.x, ue.y, ue.z);
            }
        }

        t = Clock::now();
        // The full import is timed last. Its volume is compared with the volume the file states.
        Board board = loadBoard(path, LoadOptions{});
        double load = since(t);
        std::printf("  loadBoard %.3fs: %.4f L (stated %.4f L, %+.3f%%), %.2f x %.2f x %.2f mm\n", load,
                    board.volume, board.fileVolume, (board.volume / board.fileVolume - 1) * 100, board.length,
                    board.width, board.maxThickness);
    }
    return 0;
}
