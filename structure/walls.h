// Pattern walls, I-beam posts and flanges in plan view, worked out strip by
// strip along the board: each region operation then sees only the cells of
// one strip, and the strips run on several threads.
#pragma once

#include <vector>

#include "geometry/records.h"

namespace cvl {

// How the plane is cut. A strip wider than the board gives the plain,
// uncut computation; the thread count never changes the result.
struct WallTiling {
    double stripWidth = 100;   // mm
    int threads = 0;           // 0: the machine's cores, at most 8
};

struct WallInputs {
    Paths64 patternArea;
    Paths64 solidBase;    // rail band, stringers and footprints inside the region
    Paths64 flangeZone;   // where two flanges fit; empty without posts
    Paths64 inner;        // walls and flanges are cut to it when clipToInner
    Paths64 railTerm;     // rail band added to the final region only
    Paths64 lines;        // pattern lines
    std::vector<PatternNode> nodes;
    bool clipToInner = false;
};

struct Walls {
    Paths64 walls;
    Paths64 flanges;
    Paths64 finalRegion;
};

// Ribs from the lines, I-beam posts at the nodes when the style is "ibeam"
// with a flange height, the openings, flanges, pin holes and the final region.
Walls buildWalls(const WallInputs& in, const StructureParams& params, const WallTiling& tiling);

} // namespace cvl
