// A board file becomes an oriented, measured Board: format, units, axes,
// placement, deck and nose tests, height grid with mask, volume, outline.
#pragma once

#include <string>
#include <vector>

#include "geometry/records.h"

namespace cvl {

// Throws a Spanish message for an unreadable file and for a board beyond the
// size a surfboard can have (board_limits.h).
Board loadBoard(const std::string& path, const LoadOptions& options);

// 0 no hit, 1 hits within 0.01 mm of each other, 2 hits spanning more.
int rayCast(const Board& board, double x, double y, double& zmin, double& zmax);
double sampleGrid(const Board& board, const std::vector<float>& grid, double x, double y);
Paths64 contourGrid(const std::vector<float>& values, int nx, int ny,
                    double x0, double y0, double cell);

// Side of the square triangle bins for a board of this size and triangle count.
double binCellFor(double length, double width, size_t triangleCount);
// The measuring half of loadBoard on a placed board (length and width set):
// bins, height grid with mask, measures, hole filling, outline. threads 0 uses
// every core; the result is the same for any count. Throws a Spanish message,
// before allocating, when the grid would exceed the limits of board_limits.h.
void measureBoard(Board& board, double cell, int threads = 0);

} // namespace cvl
