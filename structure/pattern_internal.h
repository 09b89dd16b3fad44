// Test seams of pattern.cpp: the single patterns and the edge list, checked alone.
#pragma once

#include "structure/pattern.h"

namespace cvl {

// Honeycomb of hexagons of flat-to-flat width cell, laid out from (cx, 0)
// with cx the middle of the box along x; closed cells, culled by centre
// against the box grown by one cell.
Paths64 hexPattern(const Box2& box, double cell, double angle);

// Inward contour rings of the area plus curved ribs from the centre line.
Paths64 flowPattern(const Paths64& area, const Box2& box, const PatternParams& params);

// Every distinct edge of the closed cells once, as two-point lines.
Paths64 uniqueEdges(const Paths64& cells);

} // namespace cvl
