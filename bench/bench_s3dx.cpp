// Design import speed: loadBoard of every design file at hand, and the
// steps of the board mesh timed one by one (table, band, body, union).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "geometry/extrude.h"
#include "geometry/polygons.h"
#include "geometry/rail_band.h"
#include "geometry/solid.h"
#include "import/board_import.h"
#include "import/s3dx_surface.h"

using namespace cvl;
using Clock = std::chrono::steady_clock;

static double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

int main()
{
    std::filesystem::path dir = std::filesystem::path(CVL_TESTDATA) / "s3dx";
    if (!std::filesystem::exists(dir)) {
        std::printf("no design files at %s\n", dir.c_str());
        return 0;
    }
    std::printf("%-28s %8s %8s %8s %8s %8s %8s %9s %8s\n", "file", "read", "table", "band", "body",
                "solids", "union", "loadBoard", "volume");
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".s3dx")
            continue;
        std::string path = entry.path().string();
        S3dxInfo info;
        auto t = Clock::now();
        S3dxDesign design = readS3dxFile(path, info);
        double read = since(t);
        t = Clock::now();
        auto table = buildSurfaceTable(design);
        double tableTime = since(t);

        Path64 outline;
        for (const Vec3& p : design.outline)
            outline.push_back({llrint(p.x * 1e4), llrint(p.y * 1e4)});
        for (size_t k = design.outline.size(); k-- > 0;)
            if (std::abs(design.outline[k].y) > 1e-6)
                outline.push_back({llrint(design.outline[k].x * 1e4), llrint(-design.outline[k].y * 1e4)});
        Paths64 region = dropSmallPaths(uniteAll({outline}), 100);
        HeightFn bottom = [&](double x, double y) { return surfaceHeight(*table, x, y, false); };
        HeightFn top = [&](double x, double y) { return surfaceHeight(*table, x, y, true); };

        t = Clock::now();
        Mesh band = meshRailBand(region, 30, bottom, top);
        double bandTime = since(t);
        t = Clock::now();
        Mesh body = extrudeRegion(offsetPaths(region, -29.7, true), bottom, top, 6.0, 0.05, std::nullopt, 8);
        double bodyTime = since(t);
        t = Clock::now();
        Solid a = meshToSolid(band), b = meshToSolid(body);
        double solids = since(t);
        t = Clock::now();
        auto joined = uniteSolids(a, b);
        double unionTime = since(t);

        t = Clock::now();
        Board board = loadBoard(path, LoadOptions{});
        double load = since(t);
        std::printf("%-28s %7.3fs %7.3fs %7.3fs %7.3fs %7.3fs %7.3fs %8.3fs %7.3fL (stated %.3fL, %+.2f%%)%s\n",
                    entry.path().filename().c_str(), read, tableTime, bandTime, bodyTime, solids, unionTime,
                    load, board.volume, board.fileVolume, (board.volume / board.fileVolume - 1) * 100,
                    joined ? "" : " union failed");
        std::printf("%-28s band %zu tris, body %zu tris, board %zu tris\n", "", band.triangles.size(),
                    body.triangles.size(), board.triangles.size());
    }
    return 0;
}
