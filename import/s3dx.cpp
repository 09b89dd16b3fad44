// Design file in, closed board mesh out: a band along the outline and the
// inner body, both between the design's bottom and deck, as one solid. They
// are triangulated in the plane together and lifted once; only when that
// does not close are they made apart and united as solids.
#include "import/s3dx.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "geometry/debug_output.h"
#include "geometry/extrude.h"
#include "geometry/filled_band.h"
#include "geometry/mesh_ops.h"
#include "geometry/polygons.h"
#include "geometry/rail_band.h"
#include "geometry/solid.h"
#include "geometry/stl.h"
#include "import/s3dx_read.h"
#include "import/s3dx_surface.h"

namespace cvl {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRailBand = 30.0;     // mm
constexpr double kBodyCell = 6.0;      // mm
constexpr double kMinGap = 0.05;       // mm
constexpr double kBodyInset = 29.7;    // mm, overlaps the band by 0.3 mm

void debugTimer(Clock::time_point start, const char* label)
{
    if (!debugOutput())
        return;
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    std::fprintf(stderr, "  s3dx %s: %.2fs\n", label, s);
}

// Half outline and its mirror image, without repeating centre-line points.
Path64 outlinePath(const std::vector<Vec3>& outline)
{
    Path64 path;
    path.reserve(outline.size() * 2);
    for (const Vec3& p : outline)
        path.push_back({llrint(p.x * 10 * 1000), llrint(p.y * 10 * 1000)});
    for (size_t k = outline.size(); k-- > 0;)
        if (std::abs(outline[k].y) > 1e-6)
            path.push_back({llrint(outline[k].x * 10 * 1000), llrint(-outline[k].y * 10 * 1000)});
    return path;
}

// Band and body made apart (the body overlapping the band) and united as
// solids; when either is no solid, the two side by side, unfused.
Mesh unitedParts(Mesh band, const Mesh& body)
{
    bool bandOk = false, bodyOk = false;
    Solid bandSolid = meshToSolid(band, &bandOk);
    Solid bodySolid = meshToSolid(body, &bodyOk);
    if (bandOk && bodyOk)
        if (std::optional<Solid> joined = uniteSolids(bandSolid, bodySolid))
            return solidToMesh(*joined);
    appendMesh(band, body);
    return band;
}

} // namespace

std::vector<Tri> importS3dx(const std::string& path, S3dxInfo& info)
{
    S3dxDesign design = readS3dxFile(path, info);

    auto start = Clock::now();
    std::shared_ptr<const SurfaceTable> table = buildSurfaceTable(design);
    debugTimer(start, "tabla de cortes");
    info.surface = surfaceFunction(table);

    Paths64 region = dropSmallPaths(uniteAll(Paths64{outlinePath(design.outline)}), 100);
    if (region.empty())
        throw std::runtime_error("El contorno del .s3dx no forma una superficie cerrada.");

    const SurfaceTable& t = *table;
    HeightFn bottom = [&t](double x, double y) { return surfaceHeight(t, x, y, false); };
    HeightFn top = [&t](double x, double y) { return surfaceHeight(t, x, y, true); };

    Mesh board = meshFilledBand(region, kRailBand, kBodyCell, bottom, top, kMinGap);
    const bool closed = !board.triangles.empty() && countBadEdges(board) == 0;

    Mesh band, body;
    const char* railFile = debugRailPath();
    if (railFile || !closed) {
        band = meshRailBand(region, kRailBand, bottom, top);
        body = extrudeRegion(offsetPaths(region, -kBodyInset, true), bottom, top, kBodyCell, kMinGap,
                             std::nullopt, 8);
    }
    if (railFile) {
        writeStl(railFile, band, "rail");
        std::fprintf(stderr, "rail bad edges %zu inner bad %zu\n", size_t(countBadEdges(band)),
                     size_t(countBadEdges(body)));
    }
    if (!closed)
        board = unitedParts(std::move(band), body);
    debugTimer(start, "malla");

    std::vector<Tri> tris;
    tris.reserve(board.triangles.size());
    for (const auto& tri : board.triangles)
        tris.push_back({board.vertices[tri[0]], board.vertices[tri[1]], board.vertices[tri[2]]});
    return tris;
}

} // namespace cvl
