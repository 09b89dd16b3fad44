// Junctions of the pattern lines: where three or more ribs meet or cross
// inside the pattern area, with the directions of the ribs leaving the
// junction and the distance to the nearest other junction.
#pragma once

#include <vector>

#include "geometry/records.h"

namespace cvl {

// Nodes in the order their points were first created.
std::vector<PatternNode> findJunctions(const Paths64& lines, const Paths64& area);

} // namespace cvl
