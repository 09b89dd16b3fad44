// Test seams of junctions.cpp: the points the arms gather at, and the
// containment test.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "structure/junctions.h"

namespace cvl {

struct JunctionPoint {
    double x = 0, y = 0;
    std::vector<double> arms;   // radians, in registration order
};

// Points in creation order, found again through a 0.1 mm grid.
struct JunctionPoints {
    std::vector<JunctionPoint> points;
    std::unordered_map<uint64_t, std::vector<uint32_t>> grid;
};

// Adds the arm to the first point closer than 0.05 mm, or starts a new point.
void addJunctionArm(JunctionPoints& points, double x, double y, double angle);

// Even-odd containment over the region's paths; boundary points are outside.
bool regionContains(const Paths64& region, double x, double y);

} // namespace cvl
