// Test seams of rail_layout.cpp: the samples the ties and zig-zags are laid on.
#pragma once

#include <vector>

#include "structure/rail_layout.h"

namespace cvl {

// A point on a closed loop with the loop's unit normal there, turned to the
// left of the direction of travel. Millimetres.
struct RingSample {
    double x = 0, y = 0;
    double nx = 0, ny = 0;
};

// Equally spaced samples around every loop of at least three points, about
// pitch mm apart, at least three per loop; sample 0 is the loop's first point.
std::vector<std::vector<RingSample>> ringSamples(const Paths64& loops, double pitch);

} // namespace cvl
