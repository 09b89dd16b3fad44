#include "structure/piece_material.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "geometry/debug_output.h"
#include "geometry/extrude.h"
#include "geometry/parallel_for.h"
#include "geometry/polygons.h"

namespace cvl {
namespace {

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
// Slits and spikes of the walls narrower than twice this are mended (mm).
constexpr double kMendMm = 0.003;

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

Paths64 cleaned(const Paths64& paths)
{
    return uniteAll(simplifyPaths(paths, kCleanUm, true));
}

namespace {

// What every extrusion of one piece reads.
struct ExtrusionInputs {
    double flangeHeight;
    const HeightFn& bottom;
    const HeightFn& top;
    const std::optional<Paths64>& fine;
    const std::vector<Paths64>* railStrips;   // the piece stands on the skins when given
    const std::function<unsigned()>& spare;
    const std::vector<WallHole>& holes;
};

// `layers` with the rail's strips added, lifted like the walls.
std::vector<LayerRegion> withStrips(const ExtrusionInputs& in, std::vector<LayerRegion> layers)
{
    if (in.railStrips)
        for (const Paths64& strip : *in.railStrips)
            layers.push_back(LayerRegion{strip, 0});
    return layers;
}

// Walls and flanges stay a hair inside the skins, each by its own amount
// when they are separate solids: faces lying on one another (the rail's
// deck and bottom, the walls' top and bottom) make the join slow and often
// fail. A wall corner a few micrometres off a grid line makes a sliver cell
// whose crack the lift may refuse to mend; another grid puts its lines
// elsewhere.
Mesh extrudeInset(const ExtrusionInputs& in, const std::vector<LayerRegion>& layers, double skin, double inset,
                  const ExtrusionGrid& g)
{
    const HeightFn above = [&, inset](double x, double y) { return in.bottom(x, y) + inset; };
    const HeightFn below = [&, inset](double x, double y) { return in.top(x, y) - inset; };
    return extrudeLayers(layers, above, below, skin > 0 ? skin - inset : 0, g.cell, kMinGap, in.fine, g.fineDiv);
}

// The flange layers the joined tries extrude beside the walls `walls`, each
// made when a try first needs it: 0 the flanges as they stand, 1 without
// wedge tips, then per sliver width the opened ones with and without tips.
// Flange slivers a few micrometres wide left along a wall lie on the wall's
// side face and keep the extrusion open; the opening drops them. Only as a
// later try: the opened flanges may stop a few micrometres short of the walls.
struct FlangeLayers {
    const Paths64& walls;
    Paths64 beside;
    std::vector<std::optional<Paths64>> layers = std::vector<std::optional<Paths64>>(2 + 2 * std::size(kSlivers));
};

void makeOpenedLayer(FlangeLayers& f, size_t i)
{
    if (!f.layers[i])
        f.layers[i] = dropSmallPaths(subtractPaths(openedPaths(f.beside, kSlivers[(i - 2) / 2]), f.walls), kCrumbMm2);
}

void makeLayer(FlangeLayers& f, size_t i)
{
    if (f.layers[i])
        return;
    if (i == 0) {
        f.layers[i] = f.beside;
    } else if (i == 1) {
        f.layers[i] = withoutWedgeTips(f.beside, f.walls);
    } else if (i % 2 == 0) {
        makeOpenedLayer(f, i);
    } else {
        makeOpenedLayer(f, i - 1);
        f.layers[i] = withoutWedgeTips(*f.layers[i - 1], f.walls);
    }
}

// One joined extrusion to try: a flange layer on a grid.
struct Try {
    size_t layer;
    const ExtrusionGrid* grid;
};

// The tries in order: every layer on the usual grid, then the first two on the others.
std::vector<Try> joinedTries(size_t layers)
{
    std::vector<Try> tries;
    for (const ExtrusionGrid& g : kGrids)
        for (size_t i = 0; i < (&g == &kGrids[0] ? layers : 2); ++i)
            tries.push_back({i, &g});
    return tries;
}

// Runs tries[next .. next + batch) side by side and keeps the first that
// closes in `m`, as if they ran one by one; false when none closes.
bool firstClosing(const ExtrusionInputs& in, FlangeLayers& f, const std::vector<Try>& tries, size_t next,
                  size_t batch, PieceMaterial& m)
{
    for (size_t k = next; k < next + batch; ++k)
        makeLayer(f, tries[k].layer);
    std::vector<std::optional<Solid>> made(batch);
    std::vector<std::vector<bool>> drilled(batch);
    parallelFor(batch, unsigned(batch), [&](size_t k) {
        const Try& t = tries[next + k];
        const auto layers = withStrips(in, {LayerRegion{f.walls, 0}, LayerRegion{*f.layers[t.layer], 1}});
        made[k] = drilledSolid(extrudeInset(in, layers, in.flangeHeight, in.railStrips ? 0 : kWallInset, *t.grid),
                               in.holes, drilled[k]);
    });
    for (size_t k = 0; k < batch; ++k)
        if (made[k]) {
            m.single = true;
            m.drilled = std::move(drilled[k]);
            if (!isEmpty(*made[k]))
                m.solids.push_back(std::move(*made[k]));
            return true;
        }
    return false;
}

// Walls `walls` and the flanges beside them as one solid, into `m`; false,
// leaving `m` as it was, when no try closes. The first try runs alone, as
// most pieces close there; the later ones in batches on the threads the
// split can spare.
bool joinedMaterial(const ExtrusionInputs& in, const Paths64& flanges, const Paths64& walls, PieceMaterial& m)
{
    FlangeLayers f{walls, subtractPaths(flanges, walls)};
    const std::vector<Try> tries = joinedTries(f.layers.size());
    for (size_t next = 0; next < tries.size();) {
        const unsigned threads = in.spare ? in.spare() : 1u;
        const size_t batch = next == 0 ? 1 : std::min<size_t>(tries.size() - next, std::max(1u, threads));
        if (firstClosing(in, f, tries, next, batch, m))
            return true;
        next += batch;
    }
    return false;
}

// Adds `layers` as a solid of its own on the first grid where it closes,
// as a loose mesh when it closes on none.
void addSeparate(const ExtrusionInputs& in, const std::vector<LayerRegion>& layers, double skin, double inset,
                 PieceMaterial& m)
{
    for (const ExtrusionGrid& g : kGrids) {
        const Mesh mesh = extrudeInset(in, layers, skin, inset, g);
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
}

// Walls that touch themselves along an edge a micrometre or two long (a
// slit or a spike of no width) leave that edge on three faces: closing and
// opening them by a few micrometres mends it.
Paths64 mended(const Paths64& walls)
{
    return openedPaths(offsetPaths(offsetPaths(walls, kMendMm, true), -kMendMm, true), kMendMm);
}

} // namespace

PieceMaterial extrudePieceMaterial(const Paths64& walls, const Paths64& flanges, double flangeHeight,
                                   const HeightFn& bottom, const HeightFn& top,
                                   const std::optional<Paths64>& fine, bool together,
                                   const std::vector<Paths64>* railStrips, const std::function<unsigned()>& spare,
                                   const std::vector<WallHole>& holes)
{
    const ExtrusionInputs in{flangeHeight, bottom, top, fine, railStrips, spare, holes};
    const bool onSkins = railStrips != nullptr;
    PieceMaterial m;
    if (together && !flanges.empty()) {
        // The walls cleaned as the extrusion cleans its regions, so that the
        // flanges beside them end on exactly the walls' edges; where the two
        // meet, the lift closes the gap between the slabs.
        const Paths64 cleanWalls = cleaned(walls);
        if (joinedMaterial(in, flanges, cleanWalls, m) || joinedMaterial(in, flanges, mended(cleanWalls), m))
            return m;
        if (debugOutput())
            std::fprintf(stderr, "piece extrusion not closed: walls and flanges as separate solids\n");
        // Solids on the skins would meet face to face in a union.
        if (onSkins)
            return m;
    }
    if (!walls.empty())
        addSeparate(in, withStrips(in, {LayerRegion{walls, 0}}), 0, onSkins ? 0 : kWallInset, m);
    if (!flanges.empty())
        addSeparate(in, {LayerRegion{flanges, 1}}, flangeHeight, kFlangeInset, m);
    return m;
}

} // namespace cvl
