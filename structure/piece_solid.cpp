#include "structure/piece_solid.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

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
#include "structure/piece_material.h"
#include "structure/piece_pose.h"
#include "structure/resin_holes.h"
#include "structure/split_plan.h"

namespace cvl {
namespace {

// Rings of the rail band lifted as strips of their own, so that the rail's
// steep outer edge is sampled along them as in the band.
constexpr size_t kRailStrips = 2;
// Cavities are clipped this far past the piece's rectangle (mm). The piece
// ends on its rectangle rounded to the micrometre: a cavity clipped on the
// rectangle itself ends on the piece's end face or a hair inside it, which
// leaves a film across the cavity and makes the boolean settle coplanar
// faces in exact arithmetic.
constexpr double kCavityOverhang = 1;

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
        Solid s;
        // The band's area is only kept when the rail closes, but it is made
        // beside the closing rather than after it.
        RailBandArea band;
        sideBySide({
            [&] { s = meshToSolid(rail, &ok); },
            [&] {
                if (structure.railIsBand && structure.railWidth > 0)
                    band = railBandArea(structure.region, structure.railWidth, kRailStrips);
            },
        });
        if (ok) {
            sh.rail = std::move(s);
            sh.railBand = std::move(band);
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

namespace {

// The piece's share of the rail as solids; as a loose mesh in `out` when
// the rail cannot be clipped as a solid.
std::vector<Solid> railParts(const Piece& piece, const SharedSolids& shared, const PieceOptions& options,
                             PieceShells& out)
{
    const Box2& ext = piece.extRect;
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
    return parts;
}

// The piece's walls and flanges extruded; the meshes that never closed and
// the piece's part of the loose rail go to `out` as loose meshes.
PieceMaterial extrudedMaterial(const Piece& piece, const Structure& structure, const SharedSolids& shared,
                               const std::optional<Paths64>& fine, const PieceOptions& options,
                               const std::function<unsigned()>& spare, const std::vector<WallHole>& drill,
                               StageClock& clock, PieceShells& out)
{
    PieceMaterial material = extrudePieceMaterial(piece.solid, piece.flanges, structure.flangeHeight, shared.bottom,
                                                  shared.top, fine, options.oneExtrusion, nullptr,
                                                  spare, drill);
    if (clock.times && !material.single && !piece.flanges.empty() && options.oneExtrusion)
        ++clock.times->separate;
    for (Mesh& m : material.loose)
        out.loose.push_back(std::move(m));
    if (!shared.looseRail.triangles.empty()) {
        const Box2& ext = piece.extRect;
        Mesh m = clipMeshToBox(shared.looseRail, ext.x0, ext.y0, ext.x1, ext.y1);
        if (!m.triangles.empty())
            out.loose.push_back(std::move(m));
    }
    return material;
}

// The holes clear of the rail that the walls' extrusion may drill: all of
// them, when they are cut before the rail joins and drilling is on.
std::vector<WallHole> holesToDrill(const PieceHoles& holes, const PieceOptions& options)
{
    const bool drill = options.drillHoles && options.holesBeforeRail &&
                       holes.clearOfRailAt.size() == holes.clearOfRail.size();
    return drill ? holes.clearOfRailAt : std::vector<WallHole>{};
}

// The holes the extrusion drilled (`drilled`, per hole), taken out of `holes`.
std::vector<Solid> takeDrilled(std::vector<Solid>& holes, const std::vector<bool>& drilled)
{
    std::vector<Solid> taken, left;
    for (size_t i = 0; i < holes.size(); ++i)
        (i < drilled.size() && drilled[i] ? taken : left).push_back(std::move(holes[i]));
    holes = std::move(left);
    return taken;
}

// What comes out of a piece: `all` from the joined piece, `early` (the
// holes clear of the rail, when they are cut first) from the walls alone.
struct PieceCutters {
    std::vector<Solid> all;
    std::vector<Solid> early;
};

PieceCutters pieceCutters(const std::vector<Solid>& cavities, PieceHoles holes, const PieceOptions& options)
{
    PieceCutters c{cavities, {}};
    if (options.holesBeforeRail)
        c.early = std::move(holes.clearOfRail);
    else
        c.all.insert(c.all.end(), holes.clearOfRail.begin(), holes.clearOfRail.end());
    c.all.insert(c.all.end(), holes.nearRail.begin(), holes.nearRail.end());
    return c;
}

// The material's solids united into one body, with the early holes cut
// from it when they can be: the holes clear of the rail come out of the
// walls alone, a far smaller solid than walls and rail together. Those not
// cut join the others; returns whether they were cut.
bool uniteAndCutEarly(PieceMaterial& material, PieceCutters& cutters, StageClock& clock)
{
    std::optional<Solid> body = uniteAllSolids(material.solids);
    clock.lap(&PieceTimes::join);
    const std::vector<Solid>& early = cutters.early;
    const bool earlyCut = body && !isEmpty(*body) && !early.empty() && subtractCutters(*body, early, false);
    if (!earlyCut)
        cutters.all.insert(cutters.all.end(), early.begin(), early.end());
    if (body) {
        material.solids.clear();
        if (!isEmpty(*body))
            material.solids.push_back(std::move(*body));
    }
    return earlyCut;
}

// The single extrusion can stay closed and yet fold onto itself where a
// flange meets a wall within a micrometre or two, and so can flange slivers
// that thin on their own: the booleans then refuse them. Walls and flanges
// as separate solids, the flanges opened more each time, joined with the
// first `railCount` parts (the rail's) and cut; the first that works goes
// to `joined`. False when none does.
bool joinedApart(const Piece& piece, const Structure& structure, const SharedSolids& shared,
                 const std::optional<Paths64>& fine, const std::vector<Solid>& parts, size_t railCount,
                 const std::vector<Solid>& cutters, std::optional<Solid>& joined)
{
    // Only the flanges change from one try to the next.
    const PieceMaterial walls =
        extrudePieceMaterial(piece.solid, {}, structure.flangeHeight, shared.bottom, shared.top, fine, false);
    for (double sliver : {0.0, kSlivers[0], kSlivers[1], kSlivers[2]}) {
        if (!walls.loose.empty())
            break;
        const Paths64 flanges = sliver > 0 ? dropSmallPaths(openedPaths(piece.flanges, sliver), kCrumbMm2) : piece.flanges;
        const PieceMaterial apart =
            extrudePieceMaterial({}, flanges, structure.flangeHeight, shared.bottom, shared.top, fine, false);
        if (!apart.loose.empty())
            continue;
        std::vector<Solid> both = walls.solids;
        both.insert(both.end(), apart.solids.begin(), apart.solids.end());
        std::optional<Solid> body = uniteAllSolids(both);
        if (!body)
            continue;
        std::vector<Solid> tryParts(parts.begin(), parts.begin() + ptrdiff_t(railCount));
        if (!isEmpty(*body))
            tryParts.push_back(std::move(*body));
        if (auto j = uniteAllSolids(tryParts); cutWhole(j, cutters)) {
            joined = std::move(j);
            return true;
        }
    }
    return false;
}

// The rail's share, the walls and the flanges as separate solids united by
// booleans, then the cavities and holes cut: the way for every piece whose
// rail is not the band, and for any piece the single lift does not close.
PieceShells joinedByBooleans(const Piece& piece, const Structure& structure, const SharedSolids& shared,
                             const std::vector<Solid>& cavities, PieceHoles holes, const PieceOptions& options,
                             const std::function<unsigned()>& spare, StageClock& clock)
{
    // The perimeter only matters where the piece's cells lie.
    const Box2& rect = piece.rect;
    const std::optional<Paths64> fine =
        rectClip(structure.perimeter, Box2{rect.x0 - 20, rect.y0 - 20, rect.x1 + 20, rect.y1 + 20});
    PieceShells out;
    std::vector<Solid> parts = railParts(piece, shared, options, out);
    PieceMaterial material =
        extrudedMaterial(piece, structure, shared, fine, options, spare, holesToDrill(holes, options), clock, out);
    clock.lap(&PieceTimes::extrude);

    // Holes through plain walls are drilled into the walls' mesh: no boolean cuts them.
    const std::vector<Solid> drilled = takeDrilled(holes.clearOfRail, material.drilled);
    if (clock.times) {
        clock.times->holes += int(holes.clearOfRail.size() + holes.nearRail.size() + drilled.size());
        clock.times->drilled += int(drilled.size());
    }
    PieceCutters cutters = pieceCutters(cavities, std::move(holes), options);
    const size_t railCount = parts.size();
    clock.lap(&PieceTimes::cut);
    const bool earlyCut = uniteAndCutEarly(material, cutters, clock);
    for (Solid& s : material.solids)
        parts.push_back(std::move(s));
    clock.lap(&PieceTimes::cut);

    // One solid when the join and the cut work; otherwise every part is cut
    // on its own and kept as a separate shell, counted as not joined.
    std::optional<Solid> joined = uniteAllSolids(parts);
    clock.lap(&PieceTimes::join);
    bool whole = cutWhole(joined, cutters.all);
    if (!whole && material.single && options.oneExtrusion) {
        // The rebuilt walls have neither lost the early holes nor been drilled.
        std::vector<Solid> tryCutters = cutters.all;
        if (earlyCut)
            tryCutters.insert(tryCutters.end(), cutters.early.begin(), cutters.early.end());
        tryCutters.insert(tryCutters.end(), drilled.begin(), drilled.end());
        whole = joinedApart(piece, structure, shared, fine, parts, railCount, tryCutters, joined);
        clock.lap(&PieceTimes::join);
    }
    if (whole) {
        out.shells.push_back(std::move(*joined));
    } else {
        for (Solid part : parts) {
            if (!cutters.all.empty())
                out.cutOk = subtractCutters(part, cutters.all, true) && out.cutOk;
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
    const bool cut = cutters.empty() || isEmpty(body) || subtractCutters(body, cutters, false);
    clock.lap(&PieceTimes::cut);
    if (!cut)
        return std::nullopt;
    // A piece that falls back counts its holes where it is made.
    if (clock.times) {
        clock.times->holes += int(holeSolids.size());
        clock.times->drilled += drilled;
    }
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
    piece.solid = cleaned(dropSmallPaths(openedPaths(unitePaths(walls, seamBand(rect, split.seam, within)), 0.05), 1.0));
    piece.flanges.clear();
    if (!structure.flanges.empty())
        piece.flanges = cleaned(dropSmallPaths(
            openedPaths(subtractPaths(rectClip(structure.flanges, rect), offsetPaths(piece.solid, -0.3, true)), 0.05), 1.0));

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
