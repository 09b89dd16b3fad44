// The printed solid of one planned piece: walls, flanges and glue band
// extruded between the skins, joined to its part of the rail, with the fin-box
// and plug cavities and the resin holes cut out, placed on the bed.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "geometry/rail_band.h"
#include "geometry/records.h"
#include "geometry/solid.h"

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

// Seconds spent by meshPiece in each stage, added up over calls.
struct PieceTimes {
    double regions = 0;   // plan-view regions
    double extrude = 0;   // extrusion, conversion to solids, the rail's share
    double join = 0;      // union of the parts
    double cut = 0;       // cavities and holes: gathering and subtracting
    double place = 0;     // mesh, fit, placement, volume
    int separate = 0;     // pieces whose walls and flanges fell back to separate solids
    int railJoined = 0;   // pieces whose rail share had to be joined by a boolean
    int holes = 0;        // resin holes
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
