// What structure generation asks of a board: heights, half widths, thick regions.
#pragma once

#include <functional>

#include "geometry/records.h"

namespace cvl {

// Height functions of the space between the skins, for the extrusion and the rail mesher.
HeightFn innerBottomFn(const Board& board, const StructureParams& params);
HeightFn innerTopFn(const Board& board, const StructureParams& params);

double halfWidthAt(const Board& board, double x);
Paths64 thickRegion(const Board& board, double skinTop, double skinBottom,
                    double extra, double inset);

} // namespace cvl
