// Plan-view layout of the rail band along the outline of the usable region:
// a plain band, two walls joined by straight ties, or two walls joined by a
// closed zig-zag.
#pragma once

#include <vector>

#include "geometry/records.h"

namespace cvl {

// A point on a closed loop with the loop's unit normal there, turned to the
// left of the direction of travel. Millimetres.
struct RingSample {
    double x = 0, y = 0;
    double nx = 0, ny = 0;
};

// The band of width rail_width inside the region's outline, laid out as
// rail_mode asks ("solid", "hollow", "truss"; any other mode is "hollow").
Paths64 railBand(const Paths64& region, const StructureParams& params);

// Equally spaced samples around every loop of at least three points, about
// pitch mm apart, at least three per loop; sample 0 is the loop's first point.
std::vector<std::vector<RingSample>> ringSamples(const Paths64& loops, double pitch);

} // namespace cvl
