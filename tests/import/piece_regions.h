// A piece across the middle of a board, laid out as the piece worker lays it
// out, for the extrusion test and benchmark.
#pragma once

#include "geometry/polygons.h"

namespace cvl::fixtures {

struct PieceRegions {
    Paths64 piece;       // 250 mm of the outline across the middle
    Paths64 perimeter;   // 6 mm rim along the outline, extruded fine
    Paths64 walls;       // the piece's edge, 3 mm deep
    Paths64 flanges;     // 3 to 15 mm inside the edge
};

inline PieceRegions middlePiece(const Paths64& outline)
{
    const Box2 b = pathsBounds(outline);
    const double mid = (b.x0 + b.x1) / 2;
    PieceRegions r;
    r.piece = intersectPaths(outline, rectPath(mid - 120, b.y0 - 1, mid + 130, b.y1 + 1));
    r.perimeter = subtractPaths(outline, offsetPaths(outline, -6, true));
    r.walls = subtractPaths(r.piece, offsetPaths(r.piece, -3, false));
    r.flanges = subtractPaths(offsetPaths(r.piece, -3, false), offsetPaths(r.piece, -15, false));
    return r;
}

} // namespace cvl::fixtures
