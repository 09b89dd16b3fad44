// Test seams of filled_band.cpp: the grid and the fill inside the band,
// each checked alone.
#pragma once

#include "geometry/filled_band.h"

namespace cvl {

// A grid of cell size c (micrometres) over the loops whose lines keep as far
// as they can from every loop point, in x and in y.
GridFrame quietGrid(const Paths64& loops, int64_t c);

// The inside of closed loops (nonzero fill) cut into the cells of the frame.
// The loops' own points are kept exactly; they must already hold a point
// wherever they cross a grid line (densifyAtGridLines with the lattice c, so
// that crossings near a grid corner lie on it), so that whoever
// shares the loops meets every cell edge to edge.
PlanarTriangulation planGridInside(const Paths64& loops, const GridFrame& frame);

} // namespace cvl
