// A rail band whose inside is filled on a square grid, as one planar
// triangulation lifted once: the closed solid of a whole outline without a
// boolean. Band and fill meet on the same points of the band's inner ring.
#pragma once

#include "geometry/extrude_plan.h"

namespace cvl {

// The band of meshRailBand plus the inside of its last ring on a grid of
// `cell` mm, welded by integer position, every kind 0. The last ring gets
// the grid crossings before the band's strips are made, so the two parts
// share every boundary point and no T-junction is left between them.
PlanarTriangulation planFilledBand(const Paths64& outline, double width, double cell);
Mesh meshFilledBand(const Paths64& outline, double width, double cell, const HeightFn& bottom,
                    const HeightFn& top, double minGap);

} // namespace cvl
