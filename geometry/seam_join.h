// Regions worked out strip by strip, joined again along the strips' seams
// without a boolean: a boolean over contours that span the board costs time
// growing faster than their size, where this costs a sort of the seam edges.
#pragma once

#include <vector>

#include "geometry/records.h"

namespace cvl {

// paths: regions (outer contours counter-clockwise, holes clockwise) that
// overlap nowhere except along the vertical lines x = seams[i] (micrometres),
// each cut exactly at the seams it reaches. Returns their union: edges on a
// seam line shared by regions on both sides cancel, and what is left is
// linked into contours. Contours that touch no seam come back unchanged.
// Should the runs not link up (closed contours always do), the plain union
// of the paths is returned instead.
Paths64 joinAtSeams(Paths64 paths, std::vector<int64_t> seams);

} // namespace cvl
