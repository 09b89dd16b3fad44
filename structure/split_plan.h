// Planning of the pieces: columns across the board, rows along each column
// that fit the bed, evened out and named. Only plan-view work and the height
// grid; no solids.
#pragma once

#include <string>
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

// The glue band along the inside of a piece's cut rectangle, `seam` mm wide,
// where it lies within `within`.
Paths64 seamBand(const Box2& rect, double seam, const Paths64& within);

// Columns and pieces are planned on up to `threads` threads (0: all cores);
// the plan does not depend on their number.
SplitPlan planPieces(const Board& board, const Structure& structure,
                     const StructureParams& params, const SplitParams& split, unsigned threads = 0);

} // namespace cvl
