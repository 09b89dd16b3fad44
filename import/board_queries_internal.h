// Test seams of board_queries.cpp: single heights at a point and the path
// smoothing, each checked alone.
#pragma once

#include "import/board_queries.h"

namespace cvl {

double bottomAt(const Board& board, double x, double y);
double topAt(const Board& board, double x, double y);
double innerBottomAt(const Board& board, const StructureParams& params, double x, double y);
double innerTopAt(const Board& board, const StructureParams& params, double x, double y);

Paths64 smoothPaths(const Paths64& paths, int passes);

} // namespace cvl
