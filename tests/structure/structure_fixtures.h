// A flat board and a structure drawn by hand, for the piece and split tests.
#pragma once

#include "geometry/records.h"
#include "import/board_fixtures.h"
#include "import/board_import.h"

namespace cvl::fixtures {

// A flat box board [0, L] x [-W/2, W/2] x [0, T], measured on a 2 mm grid.
inline Board flatBoard(double L, double W, double T)
{
    Board b;
    b.triangles = trianglesOf(boxBoard(L, W, T));
    b.length = L;
    b.width = W;
    measureBoard(b, 2.0, 1);
    return b;
}

// Walls only, no rail, no boxes or plugs: region = the given rectangle.
inline Structure handStructure(const Paths64& region, const Paths64& walls)
{
    Structure s;
    s.region = region;
    s.inner = region;
    s.walls = walls;
    s.finalRegion = walls;
    return s;
}

// Plain walls, with or without resin holes.
inline StructureParams solidStyle(bool holes)
{
    StructureParams p;
    p.style = "solid";
    p.wall_holes = holes;
    return p;
}

// A printer bed of x by y by z mm, no centre split.
inline SplitParams bed(double x, double y, double z, double seam = 1.6)
{
    SplitParams s;
    s.printer = {"test", x, y, z};
    s.center_split = false;
    s.seam = seam;
    return s;
}

} // namespace cvl::fixtures
