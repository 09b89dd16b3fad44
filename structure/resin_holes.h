// The resin holes of a piece: through the glue bands on a grid shared by all
// pieces, across the stringers, and along the pattern walls.
#pragma once

#include <vector>

#include "geometry/records.h"
#include "geometry/solid.h"
#include "geometry/wall_hole.h"

namespace cvl {

struct SharedSolids;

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

} // namespace cvl
