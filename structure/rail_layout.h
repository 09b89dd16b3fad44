// Plan-view layout of the rail band along the outline of the usable region:
// a plain band, two walls joined by straight ties, or two walls joined by a
// closed zig-zag.
#pragma once

#include <vector>

#include "geometry/records.h"

namespace cvl {

// The band of width rail_width inside the region's outline, laid out as
// rail_mode asks ("solid", "hollow", "truss"; any other mode is "hollow").
Paths64 railBand(const Paths64& region, const StructureParams& params);

} // namespace cvl
