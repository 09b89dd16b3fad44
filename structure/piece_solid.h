// The printed solid of one planned piece: walls, flanges and glue band
// extruded between the skins, joined to its part of the rail, with the fin-box
// and plug cavities and the resin holes cut out, placed on the bed.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "geometry/rail_band.h"
#include "geometry/records.h"
#include "geometry/solid.h"
#include "geometry/wall_hole.h"

namespace cvl {

// A piece's part of the rail: the rail inside its extended rectangle.
struct RailShare {
    bool ok = false;   // false: the cut failed, the piece cuts the whole rail itself
    Solid solid;
};

// Made once per split and read by every piece worker.
struct SharedSolids {
    Solid rail;                   // closed rail; empty when there is none
    std::map<std::string, RailShare> railShares;   // by piece name, made by cutRailShares
    Mesh looseRail;               // a rail that could not be closed: shared out unjoined
    std::vector<Solid> cutters;   // fin-box and plug cavities, united when that worked
    double railZ0 = 0, railZ1 = 0;
    Paths64 holeArea;             // where resin holes may be drilled
    // The rail's plan-view area when the rail is the band between the inner
    // skins: a piece then extrudes its share with its walls, without a join.
    RailBandArea railBand;
    HeightFn bottom, top;         // inner bottom and inner top
};

// Where one piece may drill resin holes.
struct HoleSite {
    Box2 rect;
    const Paths64* holeArea = nullptr;
    HeightFn bottom, top;
    double holeD = 0;
    double clearance = 0;
    double clearReach = 0;   // holes reaching no farther (mm) never touch the rail
};

// The resin holes of a piece. A hole centre lies at least holeD / 2 + 3 mm
// inside the inner region, which the rail enters by only 0.3 mm: a hole
// whose plan-view reach (half its diagonal) stays within that margin never
// touches the rail and may be cut from the walls before the rail is joined.
struct PieceHoles {
    std::vector<Solid> clearOfRail;
    std::vector<Solid> nearRail;
    // The same holes, in the same order, as the drill sees them.
    std::vector<WallHole> clearOfRailAt;
    std::vector<WallHole> nearRailAt;
};

// Appends the shared-solid warnings (rail) to `warnings`.
SharedSolids makeSharedSolids(const Board& board, const Structure& structure,
                              const StructureParams& params, std::vector<std::string>& warnings);

// Whether pieces lift their share of the rail with their walls: then no
// piece needs a rail share cut, but for the rare one that falls back.
bool railLiftedWithWalls(const SharedSolids& shared);

// Cuts the rail once into every piece's share: the pieces of a column are
// split off in halves, so each cut works on an ever smaller part of the rail
// instead of every piece cutting the whole rail. Cuts of one round run on up
// to `threads` threads (0: all cores).
void cutRailShares(SharedSolids& shared, const std::vector<Piece>& pieces, unsigned threads = 0);

bool holeAreaContains(const Paths64& holeArea, double x, double y);
// One hole cylinder through a wall at (x, y), its axis `axis` degrees from +x
// in plan view; nothing when the point does not qualify.
void addWallHole(PieceHoles& holes, const HoleSite& site, double x, double y, double axis,
                 double length);
void addWallHole(std::vector<Solid>& cutters, const HoleSite& site, double x, double y,
                 double axis, double length);
// Every resin hole of a piece whose cut rectangle is `rect`, sorted by reach.
PieceHoles pieceHoleSets(const Box2& rect, const Structure& structure,
                         const StructureParams& params, const SplitParams& split,
                         const SharedSolids& shared);
// The same holes in one list.
std::vector<Solid> pieceHoles(const Box2& rect, const Structure& structure,
                              const StructureParams& params, const SplitParams& split,
                              const SharedSolids& shared);

// Walls (and flanges) of a piece as solids, before the rail joins them.
struct PieceMaterial {
    std::vector<Solid> solids;   // one when walls and flanges came out as one extrusion
    std::vector<Mesh> loose;     // meshes that did not close, wall mesh first
    bool single = false;         // walls and flanges came from one extrusion
    std::vector<bool> drilled;   // per hole asked for: drilled into the single solid
};

// Walls and flanges in one extrusion, the flanges as two slabs beside the
// walls, when `together` is set and that makes a closed solid (on the usual
// grid, else on another); otherwise (and for the old behaviour) a wall solid
// and a flange solid, to be united. Walls and flanges stay a hair inside the
// skins, unless `railStrips` are given: those are full-height regions lifted
// with the walls (the outer strips of the rail band), nothing is joined to
// the result, and walls and flanges are never separate solids. When the
// first try does not close, `spare` (if given) says on how many threads the
// later tries may run; the result is the same on any number. `holes` that
// pass through plain walls are drilled into the single extrusion.
PieceMaterial extrudePieceMaterial(const Paths64& walls, const Paths64& flanges, double flangeHeight,
                                   const HeightFn& bottom, const HeightFn& top,
                                   const std::optional<Paths64>& fine, bool together = true,
                                   const std::vector<Paths64>* railStrips = nullptr,
                                   const std::function<unsigned()>& spare = {},
                                   const std::vector<WallHole>& holes = {});

// The triangles of a mesh cut to the plan-view box, welded along the cuts.
Mesh clipMeshToBox(const Mesh& mesh, double x0, double y0, double x1, double y1);

// Seconds spent by meshPiece in each stage, added up over calls.
struct PieceTimes {
    double regions = 0;   // plan-view regions
    double extrude = 0;   // extrusion, conversion to solids, the rail's share
    double join = 0;      // union of the parts
    double cut = 0;       // cavities and holes: gathering and subtracting
    double place = 0;     // mesh, fit, placement, volume
    int separate = 0;     // pieces whose walls and flanges fell back to separate solids
    int railJoined = 0;   // pieces whose rail share had to be joined by a boolean
    int holes = 0;        // resin holes of pieces lifted with their rail
    int drilled = 0;      // of those, drilled into plain walls without a boolean
};

// The default is the fast way; the other settings rebuild a piece the slow
// way, to check the fast one against it.
struct PieceOptions {
    bool oneExtrusion = true;     // walls and flanges extruded together
    bool holesBeforeRail = true;  // holes clear of the rail cut before the rail joins
    bool railShares = true;       // the rail share cut once per split, when there is one
    bool railInExtrusion = true;  // the rail band's share extruded with the walls, when it can be
    bool drillHoles = true;       // holes through plain walls drilled into the mesh, not cut by a boolean
};

// Builds the piece's solid, fit, size, volume and weight; returns the
// piece's warnings. `spareThreads`, when given, says on how many threads
// the extrusion's later tries may run as they start (see extrudePieceMaterial).
std::vector<std::string> meshPiece(Piece& piece, const Structure& structure,
                                   const StructureParams& params, const SplitParams& split,
                                   const SharedSolids& shared, PieceTimes* times = nullptr,
                                   const PieceOptions& options = {},
                                   const std::function<unsigned()>& spareThreads = {});

} // namespace cvl
