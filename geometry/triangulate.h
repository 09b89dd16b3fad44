// Triangulation of a planar polygon with holes, with no point added.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/point2.h"

namespace cvl {

// rings[0] is the outer ring, the rest are holes. Returns index triples into
// the rings' points taken one after another (outer ring first); an input that
// cannot be triangulated gives no triangles.
std::vector<std::array<uint32_t, 3>> triangulatePolygon(const std::vector<std::vector<Point2>>& rings);

} // namespace cvl
