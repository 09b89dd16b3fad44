#include "structure/build_structure.h"
#include "structure/build_structure_internal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include "geometry/parallel_for.h"
#include "geometry/polygons.h"
#include "geometry/prism_cut.h"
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

Mesh railFromBoardByBoolean(const Board& board, const Paths64& polygons)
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

    // The prism passes 20 mm beyond the board at both ends.
    const Solid prism = translateSolid(extrudePolygons(polygons, (zmax - zmin) + 40),
                                       {0, 0, zmin - 20});
    const std::optional<Solid> shell = subtractSolid(body, prism);
    if (!shell || isEmpty(*shell)) return {};
    return solidToMesh(*shell);
}

} // namespace

Mesh railFromBoard(const Board& board, const Paths64& insetRegion)
{
    Paths64 polygons;
    for (const Path64& p : insetRegion)
        if (p.size() >= 3) polygons.push_back(p);
    if (polygons.empty() || board.triangles.empty()) return {};
    // Cut face by face where the board allows it; the boolean takes the rest.
    if (std::optional<Mesh> cut = cutOutsidePrism(board.triangles, polygons)) return std::move(*cut);
    return railFromBoardByBoolean(board, polygons);
}

namespace {

RailMesh railOf(const Board& board, const StructureParams& params, const Paths64& region, double width)
{
    RailMesh r;
    if (!(width > 0)) return r;
    if (params.skin_top <= 0 && params.skin_bottom <= 0 && !board.triangles.empty()) {
        r.mesh = railFromBoard(board, offsetPaths(region, -width, true));
        r.cutFromBoard = !r.mesh.triangles.empty();
    }
    if (!r.cutFromBoard) {
        r.mesh = meshRailBand(region, width, innerBottomFn(board, params), innerTopFn(board, params));
        // A rail mesh without triangles would leave the board without a rail:
        // it fails like an open one, so the band is printed instead.
        r.failed = r.mesh.triangles.empty() || !closesAsSolid(r.mesh);
        if (r.failed) r.mesh = Mesh{};
    }
    return r;
}

Structure structureOf(const Board& board, const StructureParams& params, const WallTiling& tiling)
{
    Structure s;
    const double skinTop = params.skin_top, skinBottom = params.skin_bottom;
    const bool posts = params.style == "ibeam" && params.flange_height > 0;

    // The region comes first, alone on all the workers: the rail needs only
    // it, and starts while the other thickness regions are made for the
    // walls. Each region is exactly what it would be made alone.
    s.region = thickRegion(board, skinTop, skinBottom, params.rail_edge, std::max(skinTop, skinBottom));
    if (s.region.empty()) return Structure{};
    const Box2 box = pathsBounds(s.region);

    // The rail is made beside the pattern and walls, which are built for the
    // width it will have unless it fails.
    s.railWidth = effectiveRailWidth(params);
    RailMesh rail;
    PatternResult pattern;
    Paths64 tall, flangeZone, stringers, inner;
    Walls made;
    // Ribs, posts, flanges and the printed plan, worked out strip by strip,
    // for a given rail width.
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
    sideBySide({
        [&] { rail = railOf(board, params, s.region, s.railWidth); },
        [&] {
            sideBySide({
                [&] { tall = thickRegion(board, skinTop, skinBottom, params.min_height, 0); },
                [&] {
                    // Where two flanges and 3 mm between them fit; elsewhere the ribs are full walls.
                    if (posts)
                        flangeZone = thickRegion(board, skinTop, skinBottom, 2 * params.flange_height + 3, 0);
                },
            });
            s.patternArea = intersectPaths(
                params.rail_width > 0 ? offsetPaths(s.region, -(params.rail_width - 0.3), true) : s.region, tall);
            s.perimeter = subtractPaths(offsetPaths(s.region, 0.5, true),
                                        offsetPaths(s.region, -(std::max(params.rail_width, 4.0) + 20), true));
            pattern = interiorPattern(s.patternArea, params.patternParams);
            stringers = stringerRects(box, params);
            placeFittings(s, board, params);
            std::tie(inner, made) = wallsFor(s.railWidth);
        },
    });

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

} // namespace

Structure buildStructure(const Board& board, const StructureParams& params, unsigned workers)
{
    return buildStructure(board, params, WallTiling{}, workers);
}

Structure buildStructure(const Board& board, const StructureParams& params, const WallTiling& tiling,
                         unsigned workers)
{
    Structure s;
    withWorkers(workers, [&] { s = structureOf(board, params, tiling); });
    return s;
}

} // namespace cvl
