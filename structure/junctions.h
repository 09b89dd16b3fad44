// Junctions of the pattern lines: where three or more ribs meet or cross
// inside the pattern area, with the directions of the ribs leaving the
// junction and the distance to the nearest other junction.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geometry/records.h"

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

// Nodes in the order their points were first created.
std::vector<PatternNode> findJunctions(const Paths64& lines, const Paths64& area);

// Adds the arm to the first point closer than 0.05 mm, or starts a new point.
void addJunctionArm(JunctionPoints& points, double x, double y, double angle);

// Even-odd containment over the region's paths; boundary points are outside.
bool regionContains(const Paths64& region, double x, double y);

} // namespace cvl
