// Test seams of split_plan.cpp: the stages of the plan, each checked alone,
// and the plain ways the indexes must agree with.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "structure/split_plan.h"

namespace cvl {

// Where clipped rail lies: plan-view bounds and z range.
struct RailBounds {
    Box2 box;
    double zlo = 1e300, zhi = -1e300;
};

// One rail triangle: its own x extent, and the bounds of its part inside a
// column's band.
struct RailSpan {
    double x0 = 0, x1 = 0;
    RailBounds inBand;
    uint32_t triangle = 0;
};

// Spans narrower than `width` (mm), counted into cells of `cell` mm by where
// they start, with the joined bounds of runs of 2^level cells.
struct RailTier {
    double width = 0, cell = 0;
    double cellX0 = 0;                  // where cell 0 starts
    std::vector<RailSpan> spans;        // by cell
    std::vector<uint32_t> cellStart;    // cell k holds spans[cellStart[k] .. cellStart[k + 1])
    std::vector<std::vector<RailBounds>> runs;   // [level][k]: cells k .. k + 2^level - 1 joined
};

// The rail triangles one column's pieces take, and the band across the board
// (mm) they are taken from: the rail can reach past the split area.
// The fit test asks for the rail between two cuts a few hundred times per
// column, so the triangles are indexed along x by their width: the narrow
// ones in fine cells, wider ones in coarser cells, the widest in a list of
// their own. Only the cells near either cut are read span by span.
struct ColumnRail {
    const Mesh* rail = nullptr;         // the spans' triangles are its own
    double y0 = 0, y1 = 0;
    std::array<RailTier, 2> tiers;
    std::vector<RailSpan> longSpans;
    static constexpr double kTierWidth[2] = {2, 20}, kTierCell[2] = {1, 4};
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

// Lowest inner bottom and highest inner top over the grid points of many
// rectangles (mm) where the structure has room. For every grid row, and for
// every group of kGroup rows, the extremes over blocks of kBlock points and
// over runs of 2^level blocks; for every group, the extremes of each point
// over its rows. A rectangle then costs two lookups per group, a few per row
// at its ends, and at most 2 * kBlock points on either side. The board's
// own float heights are kept: adding a skin keeps their order.
struct HeightRanges {
    static constexpr int kBlock = 32, kGroup = 8;
    struct Extremes {
        float lo, hi;   // lowest bottom and highest top of the points with room
    };
    const Board* board = nullptr;
    double skinTop = 0, skinBottom = 0, minHeight = 0;
    int blocks = 0, levels = 0;                    // blocks per row
    std::vector<std::vector<Extremes>> rows;       // [level][j * blocks + b]
    std::vector<std::vector<Extremes>> groups;     // [level][g * blocks + b]
    std::vector<Extremes> groupPoints;             // [g * gridNx + i]
};
// Keeps a pointer to `board`, which must outlive it. Built on up to `threads`
// threads (0: all cores).
HeightRanges heightRanges(const Board& board, const StructureParams& params, unsigned threads = 0);
// {0, 0} when no point of `rect` has room.
std::pair<double, double> structureHeightRange(const HeightRanges& heights, const Box2& rect);

// The rail indexed once for all columns: for each band y0..y1 (mm) the
// triangles that reach into it, on up to `threads` threads (0: all cores).
// The bands run in ascending order and meet at most at their ends. The
// columns point into `rail`, which must outlive them.
std::vector<ColumnRail> railIndex(const Mesh& rail, const std::vector<std::pair<double, double>>& bands,
                                  unsigned threads = 0);
// The bounds (and z range) of the rail inside x0..x1 of the band grown into
// `box`, `zlo` and `zhi`: the same as clipping every triangle.
void addColumnRail(const ColumnRail& rail, double x0, double x1, Box2& box, double& zlo, double& zhi);

// Row cuts (x) over a column's extent [x0, x1]. `steps` counts the 20 mm steps
// taken where not even a 5 mm piece fits.
std::vector<double> rowCuts(double x0, double x1, const RowFit& fits, int& steps);
// Moves the inner cuts towards the middle of their neighbours, 4 passes.
void evenRows(std::vector<double>& cuts, const RowFit& fits);

// The split area the pieces share out: the structure's region, with the
// board's outline when the rail is cut from the board.
Paths64 splitArea(const Board& board, const Structure& structure);

} // namespace cvl

namespace cvl::internal {

// Lowest inner bottom and highest inner top over every grid cell of `rect`
// where the structure has room; {0, 0} when none has.
std::pair<double, double> structureHeightRange(const Board& board, const Box2& rect,
                                               const StructureParams& params);
// addColumnRail by cutting every triangle of the column.
void addColumnRailByCutting(const ColumnRail& rail, double x0, double x1, Box2& box, double& zlo, double& zhi);

} // namespace cvl::internal
