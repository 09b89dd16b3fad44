// Interior patterns: pattern lines over the pattern area and the rib walls
// made from them.
#pragma once

#include "geometry/records.h"

namespace cvl {

// Lines and junction nodes of the named pattern ("hex", "voronoi",
// "isogrid", "diamond", "flow"; "none" or any other name gives no lines).
// Lines of isogrid, diamond and flow reach beyond the area; ribWalls clips.
PatternResult interiorPattern(const Paths64& area, const PatternParams& params);

// Honeycomb of hexagons of flat-to-flat width cell, laid out from (cx, 0)
// with cx the middle of the box along x; closed cells, culled by centre
// against the box grown by one cell.
Paths64 hexPattern(const Box2& box, double cell, double angle);

// Appends one family of parallel two-point lines at angle (degrees), spaced
// by spacing (mm), one of them through (cx, cy), each long enough to cross
// the whole box.
void parallelRibs(Paths64& lines, const Box2& box, double cx, double cy,
                  double angle, double spacing);

// Inward contour rings of the area plus curved ribs from the centre line.
Paths64 flowPattern(const Paths64& area, const Box2& box, const PatternParams& params);

// Every distinct edge of the closed cells once, as two-point lines.
Paths64 uniqueEdges(const Paths64& cells);

// Lines thickened to params.wall, united, rounded by params.fillet and
// clipped to the area.
Paths64 ribWalls(const Paths64& area, const Paths64& lines, const PatternParams& params);

} // namespace cvl
