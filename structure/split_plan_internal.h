// Test seams of split_plan.cpp: the plain ways the indexes must agree with.
#pragma once

#include <utility>

#include "structure/split_plan.h"

namespace cvl::internal {

// Lowest inner bottom and highest inner top over every grid cell of `rect`
// where the structure has room; {0, 0} when none has.
std::pair<double, double> structureHeightRange(const Board& board, const Box2& rect,
                                               const StructureParams& params);
// addColumnRail by cutting every triangle of the column.
void addColumnRailByCutting(const ColumnRail& rail, double x0, double x1, Box2& box, double& zlo, double& zhi);

} // namespace cvl::internal
