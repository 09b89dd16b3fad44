// Voronoi cells from seeds thrown at a minimum spacing, optionally denser
// towards the tail and mirrored about y = 0, evened out by Lloyd passes.
// Same parameters and box give the same cells on every machine.
#pragma once

#include "geometry/records.h"

namespace cvl {

// Cells of the pattern area's box grown by one cell on every side; the area
// itself is not consulted. cell <= 0 gives no cells.
Paths64 voronoiPattern(const Paths64& area, const Box2& box, const PatternParams& params);

} // namespace cvl
