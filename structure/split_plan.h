// Planning of the pieces: columns across the board, rows along each column
// that fit the bed, evened out and named. Only plan-view work and the height
// grid; no solids.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/records.h"

namespace cvl {

// The material of a rectangle measured against the bed.
struct FitResult {
    bool fits = true;
    double dx = 0, dy = 0;
    double height = 0;
    bool rotated = false;   // fits only turned by 90 degrees
};

// The one fit rule: material dx x dy x height (mm) fits the bed less its
// margins (on each side across, once in height), as it lies or turned by 90
// degrees.
FitResult bedFit(double dx, double dy, double height, const SplitParams& split);

struct SplitPlan {
    Paths64 area;                       // what the pieces share out
    std::vector<Piece> pieces;
    std::vector<double> columnCuts;
    std::vector<std::string> warnings;
};

// The rail triangles one column's pieces take, and the band across the board
// (mm) they are taken from: the rail can reach past the split area.
struct ColumnRail {
    std::vector<std::array<Vec3, 3>> triangles;
    double y0 = 0, y1 = 0;
};

// Whether the material between two row cuts of one column fits the bed.
using RowFit = std::function<bool(double x0, double x1)>;

// Least n >= 1 with width / n <= side - 0.5, made even when centerSplit.
// 0 when the side leaves no room for a column at all.
int columnCount(double side, double width, bool centerSplit);
// Column cuts (y) for a split area `width` wide.
std::vector<double> columnCutsFor(double width, int columns, bool centerSplit,
                                  const std::vector<double>& stringerOffsets, double longSide);
// "A".."Z", then "AA", "AB", ...: distinct for any column.
std::string columnLetters(int column);
std::string pieceName(int column, int row);

// Lowest inner bottom and highest inner top over the grid points of a rectangle
// (mm) where the structure has room; {0, 0} when none has.
std::pair<double, double> structureHeightRange(const Board& board, const Box2& rect,
                                               const StructureParams& params);
// Everything a piece cut at `rect` holds, the rail included, against the bed.
FitResult pieceFits(const Board& board, const Paths64& areaBand, const StructureParams& params,
                    const SplitParams& split, const Box2& rect, const ColumnRail& rail = {});
// The rail triangles that reach into the band y0..y1.
ColumnRail columnRail(const Mesh& rail, double y0, double y1);

// Row cuts (x) over a column's extent [x0, x1]. `steps` counts the 20 mm steps
// taken where not even a 5 mm piece fits.
std::vector<double> rowCuts(double x0, double x1, const RowFit& fits, int& steps);
// Moves the inner cuts towards the middle of their neighbours, 4 passes.
void evenRows(std::vector<double>& cuts, const RowFit& fits);

Paths64 splitArea(const Board& board, const Structure& structure);
// Columns and pieces are planned on up to `threads` threads (0: all cores);
// the plan does not depend on their number.
SplitPlan planPieces(const Board& board, const Structure& structure,
                     const StructureParams& params, const SplitParams& split, unsigned threads = 0);

} // namespace cvl
