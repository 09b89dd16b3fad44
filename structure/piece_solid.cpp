#include "structure/piece_solid.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "geometry/debug_output.h"
#include "geometry/extrude.h"
#include "geometry/flat_shells.h"
#include "geometry/mesh_ops.h"
#include "geometry/parallel_for.h"
#include "geometry/polygons.h"
#include "geometry/rail_band.h"
#include "geometry/written_mesh.h"
#include "import/board_queries.h"
#include "structure/fin_boxes.h"
#include "structure/piece_pose.h"
#include "structure/split_plan.h"

namespace cvl {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCell = 8, kMinGap = 0.3;
constexpr int kFineDiv = 8;
struct ExtrusionGrid {
    double cell;
    int fineDiv;
};
// The usual grid first, then others whose lines lie elsewhere.
constexpr ExtrusionGrid kGrids[] = {{kCell, kFineDiv}, {kCell, 7}, {7, 7}, {9, 9}};
// Below any layer height (mm).
constexpr double kWallInset = 0.01, kFlangeInset = 0.02;
// Flange strips narrower than twice these beside the walls are dropped (mm),
// the narrowest first, and so are flange crumbs smaller than this (mm2).
constexpr double kSlivers[] = {0.005, 0.02, 0.05};
constexpr double kCrumbMm2 = 0.01;
// Slits and spikes of the walls narrower than twice this are mended (mm).
constexpr double kMendMm = 0.003;
// Points closer than this to the line through their neighbours go when a
// region is cleaned (um).
constexpr double kCleanUm = 5.0;
// Rings of the rail band lifted as strips of their own, so that the rail's
// steep outer edge is sampled along them as in the band.
constexpr size_t kRailStrips = 2;
constexpr int kHoleSegments = 32;
// Cavities are clipped this far past the piece's rectangle (mm). The piece
// ends on its rectangle rounded to the micrometre: a cavity clipped on the
// rectangle itself ends on the piece's end face or a hair inside it, which
// leaves a film across the cavity and makes the boolean settle coplanar
// faces in exact arithmetic.
constexpr double kCavityOverhang = 1;


Paths64 opened(const Paths64& paths, double d)
{
    return offsetPaths(offsetPaths(paths, -d, true), d, true);
}

// A region cleaned as the extrusion cleans its regions.
Paths64 cleaned(const Paths64& paths)
{
    return uniteAll(simplifyPaths(paths, kCleanUm, true));
}

// Where a flange edge meets a wall at a shallow angle, the flanges end in a
// wedge a micrometre or two thin, and its tip lies so close to the wall's
// edge that the extrusion makes it a point of the wall too: wall and wedge
// then overlap. The tips go (as the extrusion's own simplification would
// take them); points the flanges share with the walls stay.
Paths64 withoutWedgeTips(const Paths64& flanges, const Paths64& walls)
{
    std::set<std::pair<int64_t, int64_t>> wallPoints;
    for (const Path64& path : walls)
        for (const Point64& p : path)
            wallPoints.insert({p.X, p.Y});
    Paths64 out;
    out.reserve(flanges.size());
    for (const Path64& path : flanges) {
        std::vector<bool> keep(path.size());
        for (size_t i = 0; i < path.size(); ++i)
            keep[i] = wallPoints.count({path[i].X, path[i].Y}) != 0;
        out.push_back(simplifyPath(path, kCleanUm, true, keep));
    }
    return uniteAll(out);
}

Solid finBoxCavity(const FinBox& box, double clearance, const HeightFn& bottom)
{
    const double c = clearance;
    const double lz = box.depth + c + 10;
    Solid cavity = roundedBox(box.length + 2 * c, box.width + 2 * c, lz, box.radius + c, true);
    cavity = translateSolid(cavity, {0, 0, lz / 2 - 10});   // z from -10 to depth + c
    const bool centre = std::abs(box.y) < 1;
    const double s = box.y >= 0 ? 1 : -1;
    const double turn = centre ? 0 : -s * box.toe;
    const double tilt = s * cavityCant(box);
    return placeSolid(cavity, box.x, box.y, bottom(box.x, box.y), turn, tilt);
}

Solid plugCavity(const Plug& plug, const HeightFn& top)
{
    const double h = plug.depth + 10;
    Solid cavity = cutterCylinder(plug.diameter / 2, h, 64);
    cavity = translateSolid(cavity, {0, 0, 10 - h / 2});   // z from -depth to +10
    return translateSolid(cavity, {plug.x, plug.y, top(plug.x, plug.y)});
}

// Grid positions (k + 1/2) * s strictly between lo and hi, the same for every
// piece, so that the holes of two glued walls face each other.
std::vector<double> commonGrid(double lo, double hi, double s)
{
    std::vector<double> out;
    for (double k = std::floor(lo / s - 0.5); (k + 0.5) * s < hi; k += 1)
        if ((k + 0.5) * s > lo)
            out.push_back((k + 0.5) * s);
    return out;
}

void patternHoles(PieceHoles& cutters, const HoleSite& site, const Structure& structure,
                  const StructureParams& params)
{
    const double holeD = params.hole_d;
    const double wall = params.patternParams.wall;
    const Box2& r = site.rect;
    for (const Path64& line : structure.lines) {
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            const double ax = toMm(line[k].X), ay = toMm(line[k].Y);
            const double bx = toMm(line[k + 1].X), by = toMm(line[k + 1].Y);
            // A hole lies on its segment, so segments away from the piece have none.
            if (std::max(ax, bx) < r.x0 - 0.1 || std::min(ax, bx) > r.x1 + 0.1 ||
                std::max(ay, by) < r.y0 - 0.1 || std::min(ay, by) > r.y1 + 0.1)
                continue;
            const double dx = bx - ax, dy = by - ay;
            const double len2 = dx * dx + dy * dy, len = std::sqrt(len2);
            if (len < holeD + 6)
                continue;
            std::vector<double> ts{0, 1};
            for (const PatternNode& node : structure.nodes) {
                const double t = ((node.x - ax) * dx + (node.y - ay) * dy) / len2;
                if (!(t > 0 && t < 1))
                    continue;
                const double px = ax + t * dx - node.x, py = ay + t * dy - node.y;
                if (px * px + py * py < 0.25)
                    ts.push_back(t);
            }
            std::sort(ts.begin(), ts.end());
            const double axis = std::atan2(dy, dx) * 180 / kPi + 90;
            for (size_t i = 0; i + 1 < ts.size(); ++i) {
                const double a = ts[i], b = ts[i + 1];
                if ((b - a) * len > 2 * params.post_width + holeD) {
                    const double t = (a + b) / 2;
                    addWallHole(cutters, site, ax + t * dx, ay + t * dy, axis, wall + 2);
                }
            }
        }
    }
}

// Subtracts the cutters in one operation; when that fails, one by one.
// Returns false when some cutter could not be taken out.
bool subtractCutters(Solid& piece, const std::vector<Solid>& cutters, bool oneByOne)
{
    if (auto all = uniteAllSolids(cutters))
        if (auto d = subtractSolid(piece, *all)) {
            piece = std::move(*d);
            return true;
        }
    if (!oneByOne)
        return false;
    bool ok = true;
    for (const Solid& c : cutters) {
        if (auto d = subtractSolid(piece, c))
            piece = std::move(*d);
        else
            ok = false;
    }
    return ok;
}

// Whether a join worked and every cutter came out of it in one operation.
bool cutWhole(std::optional<Solid>& joined, const std::vector<Solid>& cutters)
{
    return joined && (cutters.empty() || isEmpty(*joined) || subtractCutters(*joined, cutters, false));
}

// Seconds per stage of one piece, added to the caller's totals.
struct StageClock {
    PieceTimes* times;
    std::chrono::steady_clock::time_point mark = std::chrono::steady_clock::now();

    void lap(double PieceTimes::*stage)
    {
        const auto now = std::chrono::steady_clock::now();
        if (times)
            times->*stage += std::chrono::duration<double>(now - mark).count();
        mark = now;
    }
};

// A piece's solids: one shell when every join and cut worked, else its
// parts apart; meshes that never closed are kept loose.
struct PieceShells {
    std::vector<Solid> shells;
    std::vector<Mesh> loose;
    bool cutOk = true;
};

std::string truncated(double v)
{
    return std::to_string(static_cast<long long>(v));
}

} // namespace

SharedSolids makeSharedSolids(const Board& board, const Structure& structure,
                              const StructureParams& params, std::vector<std::string>& warnings)
{
    SharedSolids sh;
    sh.bottom = innerBottomFn(board, params);
    sh.top = innerTopFn(board, params);

    double zmin = 1e300, zmax = -1e300;
    for (const Tri& t : board.triangles)
        for (const Vec3* v : {&t.a, &t.b, &t.c}) {
            zmin = std::min(zmin, v->z);
            zmax = std::max(zmax, v->z);
        }
    if (zmin > zmax)
        zmin = zmax = 0;
    sh.railZ0 = zmin - 20;
    sh.railZ1 = zmax + 20;

    const Mesh& rail = structure.railMesh;
    if (!rail.triangles.empty()) {
        bool ok = false;
        Solid s = meshToSolid(rail, &ok);
        if (ok) {
            sh.rail = std::move(s);
            if (structure.railIsBand && structure.railWidth > 0)
                sh.railBand = railBandArea(structure.region, structure.railWidth, kRailStrips);
        } else {
            warnings.push_back("El canto no forma una malla cerrada: se exporta sin unir.");
            sh.looseRail = rail;
        }
    }
    if (structure.railFailed)
        warnings.push_back("El canto liso no se pudo construir en esta tabla: se ha hecho por baldosas (menos suave).");
    if (debugOutput())
        std::fprintf(stderr, "railMesh: faces %zu badEdges %zu manifold-status %d\n",
                     rail.triangles.size(), size_t(countBadEdges(rail)), int(solidStatus(rail)));

    std::vector<Solid> cavities;
    for (const FinBox& box : structure.finBoxes)
        cavities.push_back(finBoxCavity(box, params.box_clearance, sh.bottom));
    for (const Plug& plug : structure.plugs)
        cavities.push_back(plugCavity(plug, sh.top));
    if (!cavities.empty()) {
        if (auto all = uniteAllSolids(cavities)) {
            if (!isEmpty(*all))
                sh.cutters.push_back(std::move(*all));
        } else {
            // Each piece unites its own share with its holes.
            for (Solid& c : cavities)
                if (!isEmpty(c))
                    sh.cutters.push_back(std::move(c));
        }
    }

    sh.holeArea = subtractPaths(offsetPaths(structure.inner, -(params.hole_d / 2 + 3), true),
                                offsetPaths(structure.footprints, params.hole_d / 2 + 2, true));
    return sh;
}

bool railLiftedWithWalls(const SharedSolids& shared)
{
    return !shared.railBand.rest.empty() && shared.looseRail.triangles.empty();
}

void cutRailShares(SharedSolids& shared, const std::vector<Piece>& pieces, unsigned threads)
{
    shared.railShares.clear();
    if (isEmpty(shared.rail) || pieces.empty())
        return;
    // Pieces of one column share their extended y range.
    std::map<std::pair<double, double>, std::vector<const Piece*>> columns;
    for (const Piece& p : pieces)
        columns[{p.extRect.y0, p.extRect.y1}].push_back(&p);

    // A cut: the part of `from` inside the hull of the pieces' rectangles.
    // The parts stay meshes; only a piece's own share becomes a solid.
    struct Cut {
        std::shared_ptr<const Mesh> from;
        std::vector<const Piece*> pieces;   // sorted by x
    };
    const auto rail = std::make_shared<const Mesh>(solidToMesh(shared.rail));
    std::vector<Cut> round;
    for (auto& [ys, list] : columns) {
        std::stable_sort(list.begin(), list.end(),
                         [](const Piece* a, const Piece* b) { return a->extRect.x0 < b->extRect.x0; });
        round.push_back({rail, list});
    }
    for (const Piece& p : pieces)
        shared.railShares[p.name];
    while (!round.empty()) {
        std::vector<std::shared_ptr<const Mesh>> parts(round.size());
        std::vector<RailShare> leaves(round.size());
        parallelFor(round.size(), threads, [&](size_t i) {
            const Cut& cut = round[i];
            Box2 hull = cut.pieces.front()->extRect;
            for (const Piece* p : cut.pieces) {
                hull.x0 = std::min(hull.x0, p->extRect.x0);
                hull.x1 = std::max(hull.x1, p->extRect.x1);
            }
            std::optional<Mesh> part =
                clipClosedMesh(*cut.from, hull.x0, hull.y0, shared.railZ0, hull.x1, hull.y1, shared.railZ1);
            if (!part)
                return;   // those pieces cut the whole rail themselves
            if (cut.pieces.size() > 1) {
                parts[i] = std::make_shared<const Mesh>(std::move(*part));
                return;
            }
            bool ok = false;
            Solid share = meshToSolid(*part, &ok);
            if (ok)
                leaves[i] = RailShare{true, std::move(share)};
        });
        std::vector<Cut> next;
        for (size_t i = 0; i < round.size(); ++i) {
            const std::vector<const Piece*>& list = round[i].pieces;
            if (list.size() == 1) {
                shared.railShares[list[0]->name] = std::move(leaves[i]);
            } else if (parts[i]) {
                const size_t m = list.size() / 2;
                next.push_back({parts[i], {list.begin(), list.begin() + m}});
                next.push_back({parts[i], {list.begin() + m, list.end()}});
            }
        }
        round = std::move(next);
    }
}

bool holeAreaContains(const Paths64& holeArea, double x, double y)
{
    const Point64 p(std::llrint(x * 1000), std::llrint(y * 1000));
    bool inside = false;
    for (const Path64& path : holeArea)
        if (path.size() >= 3 && pointInPolygon(p, path) == 1)
            inside = !inside;
    return inside;
}

void addWallHole(PieceHoles& holes, const HoleSite& site, double x, double y, double axis,
                 double length)
{
    const Box2& r = site.rect;
    if (x < r.x0 - 0.1 || x > r.x1 + 0.1 || y < r.y0 - 0.1 || y > r.y1 + 0.1)
        return;
    if (!site.holeArea || !holeAreaContains(*site.holeArea, x, y))
        return;
    const double zb = site.bottom(x, y), zt = site.top(x, y);
    const double d = std::min(zt - zb - 2 * site.clearance, site.holeD);
    if (!(d >= 5))
        return;
    // Axis z, tilted into plan view along y, then turned to `axis`.
    const WallHole at{x, y, (zt + zb) / 2, axis, d / 2, length, kHoleSegments};
    const Solid hole = placeSolid(cutterCylinder(at.radius, length, at.segments), x, y, at.z, axis - 90, 90);
    const bool clear = std::hypot(length / 2, d / 2) <= site.clearReach;
    (clear ? holes.clearOfRail : holes.nearRail).push_back(hole);
    (clear ? holes.clearOfRailAt : holes.nearRailAt).push_back(at);
}

void addWallHole(std::vector<Solid>& cutters, const HoleSite& site, double x, double y,
                 double axis, double length)
{
    PieceHoles holes;
    addWallHole(holes, site, x, y, axis, length);
    for (std::vector<Solid>* list : {&holes.clearOfRail, &holes.nearRail})
        cutters.insert(cutters.end(), list->begin(), list->end());
}

PieceHoles pieceHoleSets(const Box2& rect, const Structure& structure,
                         const StructureParams& params, const SplitParams& split,
                         const SharedSolids& shared)
{
    PieceHoles holes;
    if (!params.wall_holes || !(params.hole_d > 0))
        return holes;
    HoleSite site;
    site.rect = rect;
    site.holeArea = &shared.holeArea;
    site.bottom = shared.bottom;
    site.top = shared.top;
    site.holeD = params.hole_d;
    site.clearance = params.style == "ibeam" ? structure.flangeHeight + 1.5 : 3;
    // The hole area keeps centres hole_d / 2 + 3 inside the inner region; the
    // rail reaches 0.3 into it, and 0.2 more covers the chords of the offsets.
    site.clearReach = params.hole_d / 2 + 3 - 0.3 - 0.2;

    const double s = params.hole_spacing, seam = split.seam;
    if (s > 0) {
        for (double y : commonGrid(rect.y0, rect.y1, s)) {
            addWallHole(holes, site, rect.x0 + seam / 2, y, 0, seam + 2);
            addWallHole(holes, site, rect.x1 - seam / 2, y, 0, seam + 2);
        }
        for (double x : commonGrid(rect.x0, rect.x1, s)) {
            addWallHole(holes, site, x, rect.y0 + seam / 2, 90, seam + 2);
            addWallHole(holes, site, x, rect.y1 - seam / 2, 90, seam + 2);
        }
        std::vector<double> stringers;
        if (params.stringer > 0)
            stringers.push_back(0);
        for (double o : params.extra_stringers) {
            stringers.push_back(o);
            stringers.push_back(-o);
        }
        const double width = params.stringer > 0 ? params.stringer : params.patternParams.wall;
        for (double ys : stringers)
            if (ys > rect.y0 + seam && ys < rect.y1 - seam)
                for (double x = rect.x0 + s / 2; x < rect.x1; x += s)
                    addWallHole(holes, site, x, ys, 90, width + 2);
    }
    if (params.style != "ibeam")
        patternHoles(holes, site, structure, params);
    return holes;
}

std::vector<Solid> pieceHoles(const Box2& rect, const Structure& structure,
                              const StructureParams& params, const SplitParams& split,
                              const SharedSolids& shared)
{
    PieceHoles holes = pieceHoleSets(rect, structure, params, split, shared);
    std::vector<Solid> all = std::move(holes.clearOfRail);
    all.insert(all.end(), holes.nearRail.begin(), holes.nearRail.end());
    return all;
}

namespace {

// The solid of an extruded mesh with the holes through plain walls drilled
// into it (`drilled` says which), or the mesh as it stands when the drilled
// one would not close; nothing when neither closes.
std::optional<Solid> drilledSolid(const Mesh& mesh, const std::vector<WallHole>& holes, std::vector<bool>& drilled)
{
    drilled.assign(holes.size(), false);
    if (!holes.empty()) {
        Mesh withHoles = mesh;
        std::vector<bool> done = drillWallHoles(withHoles, holes);
        if (std::find(done.begin(), done.end(), true) != done.end()) {
            bool ok = false;
            Solid s = meshToSolid(withHoles, &ok);
            if (ok) {
                drilled = std::move(done);
                return s;
            }
        }
    }
    bool ok = false;
    Solid s = meshToSolid(mesh, &ok);
    if (!ok)
        return std::nullopt;
    return s;
}

} // namespace

PieceMaterial extrudePieceMaterial(const Paths64& walls, const Paths64& flanges, double flangeHeight,
                                   const HeightFn& bottom, const HeightFn& top,
                                   const std::optional<Paths64>& fine, bool together,
                                   const std::vector<Paths64>* railStrips, const std::function<unsigned()>& spare,
                                   const std::vector<WallHole>& holes)
{
    auto threads = [&] { return spare ? spare() : 1u; };
    const bool onSkins = railStrips != nullptr;
    auto withStrips = [&](std::vector<LayerRegion> layers) {
        if (railStrips)
            for (const Paths64& strip : *railStrips)
                layers.push_back(LayerRegion{strip, 0});
        return layers;
    };
    // Walls and flanges stay a hair inside the skins, each by its own amount
    // when they are separate solids: faces lying on one another (the rail's
    // deck and bottom, the walls' top and bottom) make the join slow and
    // often fail.
    auto below = [&](double inset) { return [&, inset](double x, double y) { return top(x, y) - inset; }; };
    auto above = [&](double inset) { return [&, inset](double x, double y) { return bottom(x, y) + inset; }; };
    PieceMaterial m;
    // A wall corner a few micrometres off a grid line makes a sliver cell
    // whose crack the lift may refuse to mend; another grid puts its lines
    // elsewhere. The first grid is the usual one.
    auto extrude = [&](const std::vector<LayerRegion>& layers, double skin, double inset, const ExtrusionGrid& g) {
        return extrudeLayers(layers, above(inset), below(inset), skin > 0 ? skin - inset : 0, g.cell, kMinGap, fine,
                             g.fineDiv);
    };
    if (together && !flanges.empty()) {
        // The walls cleaned as the extrusion cleans its regions, so that the
        // flanges beside them end on exactly the walls' edges; where the two
        // meet, the lift closes the gap between the slabs.
        const Paths64 cleanWalls = cleaned(walls);
        auto tryAll = [&](const Paths64& w) {
            const Paths64 beside = subtractPaths(flanges, w);
            // Flange slivers a few micrometres wide left along a wall lie on the
            // wall's side face and keep the extrusion open; the opening drops
            // them. Only as a later try: the opened flanges may stop a few
            // micrometres short of the walls. Each flange layer is made only
            // when a try needs it: 0 the flanges as they stand, 1 without
            // wedge tips, then per sliver width the opened ones with and
            // without tips.
            std::vector<std::optional<Paths64>> layers(2 + 2 * std::size(kSlivers));
            auto openedLayer = [&](size_t i) {
                if (!layers[i])
                    layers[i] = dropSmallPaths(subtractPaths(opened(beside, kSlivers[(i - 2) / 2]), w), kCrumbMm2);
            };
            auto need = [&](size_t i) {
                if (layers[i])
                    return;
                if (i == 0) {
                    layers[i] = beside;
                } else if (i == 1) {
                    layers[i] = withoutWedgeTips(beside, w);
                } else if (i % 2 == 0) {
                    openedLayer(i);
                } else {
                    openedLayer(i - 1);
                    layers[i] = withoutWedgeTips(*layers[i - 1], w);
                }
            };
            // The tries in order: every layer on the usual grid, then the
            // first two on the others.
            struct Try {
                size_t layer;
                const ExtrusionGrid* grid;
            };
            std::vector<Try> tries;
            for (const ExtrusionGrid& g : kGrids)
                for (size_t i = 0; i < (&g == &kGrids[0] ? layers.size() : 2); ++i)
                    tries.push_back({i, &g});
            // The first try alone, as most pieces close there; the later ones
            // in batches on the threads the split can spare. The first that
            // closes is taken, as if they ran one by one.
            for (size_t next = 0; next < tries.size();) {
                const size_t batch = next == 0 ? 1 : std::min<size_t>(tries.size() - next, std::max(1u, threads()));
                for (size_t k = next; k < next + batch; ++k)
                    need(tries[k].layer);
                std::vector<std::optional<Solid>> made(batch);
                std::vector<std::vector<bool>> drilled(batch);
                parallelFor(batch, unsigned(batch), [&](size_t k) {
                    const Try& t = tries[next + k];
                    made[k] = drilledSolid(extrude(withStrips({LayerRegion{w, 0}, LayerRegion{*layers[t.layer], 1}}),
                                                   flangeHeight, onSkins ? 0 : kWallInset, *t.grid),
                                           holes, drilled[k]);
                });
                for (size_t k = 0; k < batch; ++k)
                    if (made[k]) {
                        m.single = true;
                        m.drilled = std::move(drilled[k]);
                        if (!isEmpty(*made[k]))
                            m.solids.push_back(std::move(*made[k]));
                        return true;
                    }
                next += batch;
            }
            return false;
        };
        if (tryAll(cleanWalls))
            return m;
        // Walls that touch themselves along an edge a micrometre or two long
        // (a slit or a spike of no width) leave that edge on three faces:
        // closing and opening them by a few micrometres mends it.
        if (tryAll(opened(offsetPaths(offsetPaths(cleanWalls, kMendMm, true), -kMendMm, true), kMendMm)))
            return m;
        if (debugOutput())
            std::fprintf(stderr, "piece extrusion not closed: walls and flanges as separate solids\n");
        // Solids on the skins would meet face to face in a union.
        if (onSkins)
            return m;
    }
    auto add = [&](const std::vector<LayerRegion>& layers, double skin, double inset) {
        for (const ExtrusionGrid& g : kGrids) {
            const Mesh mesh = extrude(layers, skin, inset, g);
            bool ok = false;
            Solid s = meshToSolid(mesh, &ok);
            if (ok) {
                if (!isEmpty(s))
                    m.solids.push_back(std::move(s));
                return;
            }
            if (&g == &kGrids[std::size(kGrids) - 1])
                m.loose.push_back(mesh);
        }
    };
    if (!walls.empty())
        add(withStrips({LayerRegion{walls, 0}}), 0, onSkins ? 0 : kWallInset);
    if (!flanges.empty())
        add({LayerRegion{flanges, 1}}, flangeHeight, kFlangeInset);
    return m;
}

Mesh clipMeshToBox(const Mesh& mesh, double x0, double y0, double x1, double y1)
{
    struct Plane {
        int axis;
        double value, sign;   // keeps sign * (p[axis] - value) <= 0
    };
    const Plane planes[4] = {{0, x0, -1}, {0, x1, 1}, {1, y0, -1}, {1, y1, 1}};
    auto coord = [](const Vec3& v, int axis) { return axis == 0 ? v.x : v.y; };

    // Working vertices: the mesh's own, then points made on the planes, each
    // made once per edge and plane so that neighbours share them.
    std::vector<Vec3> points = mesh.vertices;
    std::map<std::tuple<uint32_t, uint32_t, int>, uint32_t> made;
    Mesh out;
    std::vector<int64_t> remap;
    auto emit = [&](uint32_t i) {
        if (remap.size() < points.size())
            remap.resize(points.size(), -1);
        if (remap[i] < 0) {
            remap[i] = int64_t(out.vertices.size());
            out.vertices.push_back(points[i]);
        }
        return uint32_t(remap[i]);
    };
    const size_t n = mesh.vertices.size();
    for (const auto& t : mesh.triangles) {
        if (t[0] >= n || t[1] >= n || t[2] >= n)
            continue;
        std::vector<uint32_t> poly{t[0], t[1], t[2]};
        for (int pi = 0; pi < 4 && !poly.empty(); ++pi) {
            const Plane& pl = planes[pi];
            auto side = [&](uint32_t i) { return pl.sign * (coord(points[i], pl.axis) - pl.value); };
            std::vector<uint32_t> next;
            for (size_t k = 0; k < poly.size(); ++k) {
                const uint32_t a = poly[k], b = poly[(k + 1) % poly.size()];
                const double sa = side(a), sb = side(b);
                if (sa <= 0)
                    next.push_back(a);
                if ((sa < 0 && sb > 0) || (sa > 0 && sb < 0)) {
                    const uint32_t lo = std::min(a, b), hi = std::max(a, b);
                    auto key = std::make_tuple(lo, hi, pi);
                    auto it = made.find(key);
                    if (it == made.end()) {
                        const Vec3 p = points[lo], q = points[hi];
                        const double f = (pl.value - coord(p, pl.axis)) / (coord(q, pl.axis) - coord(p, pl.axis));
                        Vec3 v{p.x + f * (q.x - p.x), p.y + f * (q.y - p.y), p.z + f * (q.z - p.z)};
                        (pl.axis == 0 ? v.x : v.y) = pl.value;
                        points.push_back(v);
                        it = made.emplace(key, uint32_t(points.size() - 1)).first;
                    }
                    next.push_back(it->second);
                }
            }
            poly = next.size() >= 3 ? std::move(next) : std::vector<uint32_t>{};
        }
        for (size_t k = 1; k + 1 < poly.size(); ++k)
            out.triangles.push_back({emit(poly[0]), emit(poly[k]), emit(poly[k + 1])});
    }
    return out;
}

namespace {

// The rail's share, the walls and the flanges as separate solids united by
// booleans, then the cavities and holes cut: the way for every piece whose
// rail is not the band, and for any piece the single lift does not close.
PieceShells joinedByBooleans(const Piece& piece, const Structure& structure, const SharedSolids& shared,
                             const std::vector<Solid>& cavities, PieceHoles holes, const PieceOptions& options,
                             const std::function<unsigned()>& spare, StageClock& clock)
{
    const Box2& ext = piece.extRect;
    // The perimeter only matters where the piece's cells lie.
    const Box2& rect = piece.rect;
    const std::optional<Paths64> fine =
        rectClip(structure.perimeter, Box2{rect.x0 - 20, rect.y0 - 20, rect.x1 + 20, rect.y1 + 20});
    PieceShells out;
    std::vector<Solid> parts;
    const auto share = options.railShares ? shared.railShares.find(piece.name) : shared.railShares.end();
    if (share != shared.railShares.end() && share->second.ok) {
        if (!isEmpty(share->second.solid))
            parts.push_back(share->second.solid);
    } else if (!isEmpty(shared.rail)) {
        if (auto r = clipSolid(shared.rail, ext.x0, ext.y0, shared.railZ0, ext.x1, ext.y1, shared.railZ1)) {
            if (!isEmpty(*r))
                parts.push_back(std::move(*r));
        } else {
            Mesh m = clipMeshToBox(solidToMesh(shared.rail), ext.x0, ext.y0, ext.x1, ext.y1);
            if (!m.triangles.empty())
                out.loose.push_back(std::move(m));
        }
    }
    PieceMaterial material = extrudePieceMaterial(piece.solid, piece.flanges, structure.flangeHeight, shared.bottom,
                                                  shared.top, fine, options.oneExtrusion, nullptr,
                                                  spare);
    if (clock.times && !material.single && !piece.flanges.empty() && options.oneExtrusion)
        ++clock.times->separate;
    for (Mesh& m : material.loose)
        out.loose.push_back(std::move(m));
    if (!shared.looseRail.triangles.empty()) {
        Mesh m = clipMeshToBox(shared.looseRail, ext.x0, ext.y0, ext.x1, ext.y1);
        if (!m.triangles.empty())
            out.loose.push_back(std::move(m));
    }
    clock.lap(&PieceTimes::extrude);

    std::vector<Solid> cutters = cavities;
    std::vector<Solid> early;
    if (options.holesBeforeRail)
        early = std::move(holes.clearOfRail);
    else
        cutters.insert(cutters.end(), holes.clearOfRail.begin(), holes.clearOfRail.end());
    cutters.insert(cutters.end(), holes.nearRail.begin(), holes.nearRail.end());
    const size_t railParts = parts.size();
    clock.lap(&PieceTimes::cut);

    // The holes clear of the rail come out of the walls alone, a far smaller
    // solid than walls and rail together.
    std::optional<Solid> body = uniteAllSolids(material.solids);
    clock.lap(&PieceTimes::join);
    const bool earlyCut = body && !isEmpty(*body) && !early.empty() && subtractCutters(*body, early, false);
    if (!earlyCut)
        cutters.insert(cutters.end(), early.begin(), early.end());
    if (body) {
        material.solids.clear();
        if (!isEmpty(*body))
            material.solids.push_back(std::move(*body));
    }
    for (Solid& s : material.solids)
        parts.push_back(std::move(s));
    clock.lap(&PieceTimes::cut);

    // One solid when the join and the cut work; otherwise every part is cut
    // on its own and kept as a separate shell, counted as not joined.
    std::optional<Solid> joined = uniteAllSolids(parts);
    clock.lap(&PieceTimes::join);
    bool whole = cutWhole(joined, cutters);
    if (!whole && material.single && options.oneExtrusion) {
        // The single extrusion can stay closed and yet fold onto itself
        // where a flange meets a wall within a micrometre or two, and so can
        // flange slivers that thin on their own: the booleans then refuse
        // them. Walls and flanges as separate solids, the flanges opened
        // more each time, are tried before the parts are kept apart.
        // The rebuilt walls have not lost the early holes.
        std::vector<Solid> tryCutters = cutters;
        if (earlyCut)
            tryCutters.insert(tryCutters.end(), early.begin(), early.end());
        // Only the flanges change from one try to the next.
        const PieceMaterial walls =
            extrudePieceMaterial(piece.solid, {}, structure.flangeHeight, shared.bottom, shared.top, fine, false);
        for (double sliver : {0.0, kSlivers[0], kSlivers[1], kSlivers[2]}) {
            if (!walls.loose.empty())
                break;
            const Paths64 flanges =
                sliver > 0 ? dropSmallPaths(opened(piece.flanges, sliver), kCrumbMm2) : piece.flanges;
            const PieceMaterial apart =
                extrudePieceMaterial({}, flanges, structure.flangeHeight, shared.bottom, shared.top, fine, false);
            if (!apart.loose.empty())
                continue;
            std::vector<Solid> both = walls.solids;
            both.insert(both.end(), apart.solids.begin(), apart.solids.end());
            std::optional<Solid> body2 = uniteAllSolids(both);
            if (!body2)
                continue;
            std::vector<Solid> tryParts(parts.begin(), parts.begin() + ptrdiff_t(railParts));
            if (!isEmpty(*body2))
                tryParts.push_back(std::move(*body2));
            if (auto j = uniteAllSolids(tryParts); cutWhole(j, tryCutters)) {
                joined = std::move(j);
                whole = true;
                break;
            }
        }
        clock.lap(&PieceTimes::join);
    }
    if (whole) {
        out.shells.push_back(std::move(*joined));
    } else {
        for (Solid part : parts) {
            if (!cutters.empty())
                out.cutOk = subtractCutters(part, cutters, true) && out.cutOk;
            out.shells.push_back(std::move(part));
        }
    }
    clock.lap(&PieceTimes::cut);
    return out;
}

// The rail band's share, the walls and the flanges lifted as one solid, so
// that the rail needs no join, and the cavities and holes cut in one
// difference. No value when that does not close or the cut fails.
std::optional<Solid> liftedWithRail(const Piece& piece, const Structure& structure, const SharedSolids& shared,
                                    const std::vector<Solid>& cavities, const PieceHoles& holes, bool drill,
                                    const std::function<unsigned()>& spare, StageClock& clock)
{
    const Box2& ext = piece.extRect;
    const RailBandArea& band = shared.railBand;
    std::vector<Paths64> strips;
    for (const Paths64& strip : band.strips)
        if (Paths64 mine = rectClip(strip, ext); !mine.empty())
            strips.push_back(std::move(mine));
    const Paths64 withRail =
        subtractPaths(unitePaths(piece.solid, rectClip(band.rest, ext)), rectClip(band.outer, ext));
    // The rail's share reaches past the walls at the board's ends.
    const Box2 reach{ext.x0 - 20, ext.y0 - 20, ext.x1 + 20, ext.y1 + 20};
    std::vector<const Solid*> holeSolids;
    std::vector<WallHole> holeAt;
    for (const std::vector<Solid>* list : {&holes.clearOfRail, &holes.nearRail})
        for (const Solid& h : *list)
            holeSolids.push_back(&h);
    if (drill)
        for (const std::vector<WallHole>* list : {&holes.clearOfRailAt, &holes.nearRailAt})
            holeAt.insert(holeAt.end(), list->begin(), list->end());
    if (holeAt.size() != holeSolids.size())
        holeAt.clear();
    PieceMaterial material = extrudePieceMaterial(withRail, piece.flanges, structure.flangeHeight, shared.bottom,
                                                  shared.top, rectClip(structure.perimeter, reach), true, &strips,
                                                  spare, holeAt);
    clock.lap(&PieceTimes::extrude);
    if (!material.loose.empty() || material.solids.size() > 1 || (!material.single && !piece.flanges.empty()))
        return std::nullopt;
    Solid body = material.solids.empty() ? Solid{} : std::move(material.solids[0]);
    std::vector<Solid> cutters = cavities;
    int drilled = 0;
    for (size_t i = 0; i < holeSolids.size(); ++i) {
        if (i < material.drilled.size() && material.drilled[i])
            ++drilled;
        else
            cutters.push_back(*holeSolids[i]);
    }
    if (clock.times) {
        clock.times->holes += int(holeSolids.size());
        clock.times->drilled += drilled;
    }
    const bool cut = cutters.empty() || isEmpty(body) || subtractCutters(body, cutters, false);
    clock.lap(&PieceTimes::cut);
    if (!cut)
        return std::nullopt;
    return body;
}

// Thinner on average than this (mm), a closed shell is a sliver.
constexpr double kFlatShell = 0.01;

// How a piece was moved from the board onto the bed: turned to rest on its
// chosen face (when it leans), turned by 90 degrees (when `rotated`), moved.
struct BedPlace {
    Turn turn;
    bool leans = false;
    Vec3 moved{};
};

// Rests the piece on the bed in the pose that needs the least support and
// centres it there; sets its fit, turn, lean and sizes.
BedPlace placeOnBed(Piece& piece, const SplitParams& split)
{
    const PrinterPreset& bed = split.printer;
    BedPlace place;
    piece.rotated = false;
    piece.fits = true;
    piece.tilt = 0;
    piece.sizeX = piece.sizeY = piece.sizeZ = 0;
    if (piece.meshOnBed.vertices.empty())
        return place;
    const RestPose pose = chooseRestPose(piece.meshOnBed, split);
    if (pose.tilt > 0) {
        place.turn = pose.turn;
        place.leans = true;
        piece.tilt = pose.tilt;
        for (Vec3& v : piece.meshOnBed.vertices)
            v = turned(pose.turn, v);
    }
    Vec3 lo, hi;
    meshBounds(piece.meshOnBed, lo, hi);
    const FitResult fit = bedFit(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, split);
    piece.fits = fit.fits;
    piece.rotated = fit.rotated;
    if (piece.rotated)
        rotateMesh90(piece.meshOnBed);
    meshBounds(piece.meshOnBed, lo, hi);
    piece.sizeX = hi.x - lo.x;
    piece.sizeY = hi.y - lo.y;
    piece.sizeZ = hi.z - lo.z;
    place.moved = {(bed.bedX - piece.sizeX) / 2 - lo.x, (bed.bedY - piece.sizeY) / 2 - lo.y, -lo.z};
    translateMesh(piece.meshOnBed, place.moved);
    return place;
}

// Undoes placeOnBed on a mesh on the bed.
void backIntoBoard(Mesh& mesh, const BedPlace& place, bool rotated)
{
    translateMesh(mesh, {-place.moved.x, -place.moved.y, -place.moved.z});
    if (rotated)
        for (Vec3& v : mesh.vertices)
            v = {v.y, -v.x, v.z};
    if (place.leans)
        for (Vec3& v : mesh.vertices)
            v = unturned(place.turn, v);
}

} // namespace

std::vector<std::string> meshPiece(Piece& piece, const Structure& structure,
                                   const StructureParams& params, const SplitParams& split,
                                   const SharedSolids& shared, PieceTimes* times, const PieceOptions& options,
                                   const std::function<unsigned()>& spareThreads)
{
    StageClock clock{times};
    std::vector<std::string> warnings;
    const Box2& rect = piece.rect;
    const Box2& ext = piece.extRect;

    // Plan-view regions.
    const Paths64& within = structure.railWidth > 0 ? structure.inner : structure.region;
    // Cleaned before and after the opening as the extrusion cleans its
    // regions: the points of the walls' arcs and of the opening's would only
    // slow every region step after it.
    const Paths64 walls = simplifyPaths(rectClip(structure.walls, rect), kCleanUm, true);
    piece.solid = cleaned(dropSmallPaths(opened(unitePaths(walls, seamBand(rect, split.seam, within)), 0.05), 1.0));
    piece.flanges.clear();
    if (!structure.flanges.empty())
        piece.flanges = cleaned(dropSmallPaths(
            opened(subtractPaths(rectClip(structure.flanges, rect), offsetPaths(piece.solid, -0.3, true)), 0.05), 1.0));

    clock.lap(&PieceTimes::regions);

    std::vector<Solid> cavities;
    const double o = kCavityOverhang;
    for (const Solid& c : shared.cutters) {
        if (auto k = clipSolid(c, ext.x0 - o, ext.y0 - o, shared.railZ0, ext.x1 + o, ext.y1 + o, shared.railZ1)) {
            if (!isEmpty(*k))
                cavities.push_back(std::move(*k));
        } else {
            cavities.push_back(c);
        }
    }
    PieceHoles holes = pieceHoleSets(rect, structure, params, split, shared);
    clock.lap(&PieceTimes::cut);

    PieceShells made;
    std::optional<Solid> lifted;
    if (options.railInExtrusion && options.oneExtrusion && railLiftedWithWalls(shared)) {
        lifted = liftedWithRail(piece, structure, shared, cavities, holes, options.drillHoles, spareThreads, clock);
        if (!lifted && times)
            ++times->railJoined;
    }
    if (lifted)
        made.shells.push_back(std::move(*lifted));
    else
        made = joinedByBooleans(piece, structure, shared, cavities, std::move(holes), options, spareThreads, clock);
    if (!made.cutOk)
        warnings.push_back("La pieza " + piece.name +
                           " se exporta sin algunos huecos de cajetines, tapones o agujeros (falló la resta de sólidos).");
    const std::vector<Solid>& shells = made.shells;
    const std::vector<Mesh>& loose = made.loose;

    piece.meshOnBed = solidToMesh(shells.empty() ? Solid{} : shells[0]);
    piece.openEdges = shells.size() > 1 ? shells.size() : 0;
    for (size_t i = 1; i < shells.size(); ++i)
        appendMesh(piece.meshOnBed, solidToMesh(shells[i]));
    for (const Mesh& m : loose) {
        piece.openEdges += std::max<uint64_t>(1, countBadEdges(m));
        appendMesh(piece.meshOnBed, m);
    }

    // Slivers of no volume are parts of their own to a slicer.
    piece.meshOnBed = withoutFlatShells(piece.meshOnBed, kFlatShell);
    const BedPlace place = placeOnBed(piece, split);
    // What the files will hold: the counts and the volume are read from that.
    // The piece in the board is the same mesh moved back, so that the view
    // shows what is written.
    // Rounding can part a sliver from its shell, so slivers go once more.
    WrittenMesh onBed = writtenMesh(piece.meshOnBed);
    piece.meshOnBed = withoutFlatShells(onBed.mesh, kFlatShell);
    piece.meshInBoard = piece.meshOnBed;
    backIntoBoard(piece.meshInBoard, place, piece.rotated);
    piece.openEdges = std::max(piece.openEdges, onBed.badEdges);
    piece.volume = meshVolume(piece.meshOnBed) / 1000;
    piece.weight = piece.volume * split.density;
    if (!piece.fits)
        warnings.push_back("La pieza " + piece.name + " no cabe en la impresora (" + truncated(piece.sizeX) +
                           " x " + truncated(piece.sizeY) + " x " + truncated(piece.sizeZ) + " mm).");
    clock.lap(&PieceTimes::place);
    return warnings;
}

} // namespace cvl
