#include "structure/build_structure.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <tuple>

#include "geometry/polygons.h"
#include "geometry/rail_band.h"
#include "geometry/solid.h"
#include "import/board_queries.h"
#include "structure/fin_boxes.h"
#include "structure/pattern.h"
#include "structure/rail_layout.h"

namespace cvl {
namespace {

double effectiveRailWidth(const StructureParams& params)
{
    if (params.rail_width <= 0) return 0;
    if (params.rail_mode == "solid") return params.rail_width;
    // A hollow or truss rail meshes only its outer wall.
    return std::min(params.rail_width, std::max(params.rail_wall, 1.2));
}

Paths64 stringerRects(const Box2& box, const StructureParams& params)
{
    Paths64 out;
    auto add = [&](double yc, double w) {
        if (!(w > 0)) return;
        Paths64 r = rectPath(box.x0 - 1, yc - w / 2, box.x1 + 1, yc + w / 2);
        out.insert(out.end(), r.begin(), r.end());
    };
    if (params.stringer > 0) add(0, params.stringer);
    const double w = params.stringer > 0 ? params.stringer : params.patternParams.wall;
    for (double o : params.extra_stringers) {
        add(-o, w);
        add(o, w);
    }
    return out;
}

struct RailMesh {
    Mesh mesh;
    bool cutFromBoard = false;
    bool failed = false;
};

// Same answer as building the solid, without building it when the mesh is
// already closed as it stands.
bool closesAsSolid(const Mesh& mesh)
{
    if (solidStatus(mesh) == SolidStatus::Ok) return true;
    bool ok = false;
    meshToSolid(mesh, &ok);
    return ok;
}

} // namespace

Mesh railFromBoard(const Board& board, const Paths64& insetRegion)
{
    // Weld corners with identical coordinates, in order of first appearance.
    Mesh mesh;
    std::map<std::array<double, 3>, uint32_t> index;
    double zmin = 1e300, zmax = -1e300;
    auto vertex = [&](const Vec3& p) {
        zmin = std::min(zmin, p.z);
        zmax = std::max(zmax, p.z);
        auto [it, added] = index.try_emplace({p.x, p.y, p.z}, uint32_t(mesh.vertices.size()));
        if (added) mesh.vertices.push_back(p);
        return it->second;
    };
    for (const Tri& t : board.triangles) {
        const uint32_t a = vertex(t.a), b = vertex(t.b), c = vertex(t.c);
        if (a != b && b != c && a != c) mesh.triangles.push_back({a, b, c});
    }

    bool ok = false;
    const Solid body = meshToSolid(mesh, &ok);
    if (!ok || isEmpty(body)) return {};

    Paths64 polygons;
    for (const Path64& p : insetRegion)
        if (p.size() >= 3) polygons.push_back(p);
    if (polygons.empty()) return {};

    // The prism passes 20 mm beyond the board at both ends.
    const Solid prism = translateSolid(extrudePolygons(polygons, (zmax - zmin) + 40),
                                       {0, 0, zmin - 20});
    const std::optional<Solid> shell = subtractSolid(body, prism);
    if (!shell || isEmpty(*shell)) return {};
    return solidToMesh(*shell);
}

Structure buildStructure(const Board& board, const StructureParams& params)
{
    return buildStructure(board, params, WallTiling{});
}

Structure buildStructure(const Board& board, const StructureParams& params, const WallTiling& tiling)
{
    Structure s;
    const double skinTop = params.skin_top, skinBottom = params.skin_bottom;

    // The two other thickness regions only read the board: they run beside
    // the outline, the rail and the pattern work, each computing exactly what
    // it would alone.
    auto tallJob = std::async(std::launch::async, [&] {
        return thickRegion(board, skinTop, skinBottom, params.min_height, 0);
    });
    const bool ibeam = params.style == "ibeam";
    const bool posts = ibeam && params.flange_height > 0;
    std::future<Paths64> flangeJob;
    if (posts)
        flangeJob = std::async(std::launch::async, [&] {
            // Where two flanges and 3 mm between them fit; elsewhere the ribs are full walls.
            return thickRegion(board, skinTop, skinBottom, 2 * params.flange_height + 3, 0);
        });

    s.region = thickRegion(board, skinTop, skinBottom, params.rail_edge, std::max(skinTop, skinBottom));
    if (s.region.empty()) return Structure{};
    const Box2 box = pathsBounds(s.region);

    // Rail: the board's own shell when there are no skins, else the ring mesher.
    const double v = effectiveRailWidth(params);
    s.railWidth = v;
    auto railJob = std::async(std::launch::async, [&] {
        RailMesh r;
        if (!(v > 0)) return r;
        if (skinTop <= 0 && skinBottom <= 0 && !board.triangles.empty()) {
            r.mesh = railFromBoard(board, offsetPaths(s.region, -v, true));
            r.cutFromBoard = !r.mesh.triangles.empty();
        }
        if (!r.cutFromBoard) {
            r.mesh = meshRailBand(s.region, v, innerBottomFn(board, params), innerTopFn(board, params));
            // A rail mesh without triangles would leave the board without a rail:
            // it fails like an open one, so the band is printed instead.
            r.failed = r.mesh.triangles.empty() || !closesAsSolid(r.mesh);
            if (r.failed) r.mesh = Mesh{};
        }
        return r;
    });
    const Paths64 tall = tallJob.get();
    s.patternArea = intersectPaths(
        params.rail_width > 0 ? offsetPaths(s.region, -(params.rail_width - 0.3), true) : s.region, tall);
    s.perimeter = subtractPaths(offsetPaths(s.region, 0.5, true),
                                offsetPaths(s.region, -(std::max(params.rail_width, 4.0) + 20), true));

    PatternResult pattern = interiorPattern(s.patternArea, params.patternParams);
    const Paths64 stringers = stringerRects(box, params);

    placeFittings(s, board, params);

    // Ribs, posts, flanges and the printed plan, worked out strip by strip,
    // for a given rail width. They are built while the rail is meshed, for
    // the width it will have unless it fails.
    const Paths64 flangeZone = posts ? flangeJob.get() : Paths64{};
    auto wallsFor = [&](double railWidth) {
        // The 0.3 mm overlap joins the walls to the rail.
        Paths64 inner = railWidth > 0 ? offsetPaths(s.region, -(railWidth - 0.3), true) : s.region;
        const Paths64 band = params.rail_mode == "solid" && railWidth > 0 ? Paths64{} : railBand(s.region, params);
        WallInputs in;
        in.patternArea = s.patternArea;
        in.solidBase = unitePaths(unitePaths(band, intersectPaths(stringers, s.region)), s.footprints);
        in.flangeZone = flangeZone;
        in.inner = inner;
        in.clipToInner = railWidth > 0;
        if (railWidth > 0) in.railTerm = subtractPaths(s.region, offsetPaths(s.region, -railWidth, true));
        in.lines = pattern.lines;
        in.nodes = pattern.nodes;
        return std::pair{std::move(inner), buildWalls(in, params, tiling)};
    };
    auto [inner, made] = wallsFor(s.railWidth);

    RailMesh rail = railJob.get();
    s.railMesh = std::move(rail.mesh);
    s.railCutFromBoard = rail.cutFromBoard;
    s.railIsBand = !rail.cutFromBoard && !rail.failed && !s.railMesh.triangles.empty();
    if (rail.failed) {
        s.railWidth = 0;
        s.railFailed = true;
        std::tie(inner, made) = wallsFor(0);
    }
    s.inner = std::move(inner);

    s.walls = std::move(made.walls);
    s.flanges = std::move(made.flanges);
    s.finalRegion = std::move(made.finalRegion);
    s.lines = std::move(pattern.lines);
    s.nodes = std::move(pattern.nodes);
    if (posts) {
        s.postCount = s.nodes.size();
        s.flangeHeight = params.flange_height;
    }
    return s;
}

} // namespace cvl
