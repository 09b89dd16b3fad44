// Paths clipped to an axis-parallel box along whose border they already
// have their crossing points, as the extrusion's cells are after the paths
// are densified at the grid lines. Micrometres.
//
// The polygon clipper costs microseconds per call even on a handful of
// points, and the extrusion clips tens of thousands of cells. A path that
// meets the border only at its own points needs no new point: its runs
// inside the box, joined along the border, are the clip.
#pragma once

#include <optional>

#include "geometry/records.h"

namespace cvl {

// The segment p-q meets the open box (x0, x1) x (y0, y1).
bool entersOpenRect(const Point64& p, const Point64& q, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

// One path clipped to the closed box [x0, x1] x [y0, y1], its pieces
// turning as the path turns, appended to `out`; as rectClip gives it, but
// for where the pieces start. False (nothing appended) when some edge
// crosses the border between its ends, runs along it, or the pieces would
// meet at a point of the border: then the polygon clipper must do it.
bool clipAtOwnPoints(const Path64& path, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Paths64& out);

// rectClip, each path by clipAtOwnPoints where it can.
Paths64 clipToBox(const Paths64& paths, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

} // namespace cvl
