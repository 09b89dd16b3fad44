// Interior patterns: pattern lines over the pattern area and the rib walls
// made from them.
#pragma once

#include "geometry/records.h"

namespace cvl {

// Lines and junction nodes of the named pattern ("hex", "voronoi",
// "isogrid", "diamond", "flow"; "none" or any other name gives no lines).
// Lines of isogrid, diamond and flow reach beyond the area; ribWalls clips.
PatternResult interiorPattern(const Paths64& area, const PatternParams& params);

// Appends one family of parallel two-point lines at angle (degrees), spaced
// by spacing (mm), one of them through (cx, cy), each long enough to cross
// the whole box.
void parallelRibs(Paths64& lines, const Box2& box, double cx, double cy,
                  double angle, double spacing);

// Lines thickened to params.wall, united, rounded by params.fillet and
// clipped to the area.
Paths64 ribWalls(const Paths64& area, const Paths64& lines, const PatternParams& params);

} // namespace cvl
