// The bounds of a region clipped to many rectangles, each spanning the
// region's whole height: what pathsBounds(rectClip(paths, rect)) gives,
// without clipping the whole region every time. Micrometres.
//
// A clip's bounds come from the corners it keeps strictly between the
// rectangle's two sides, which an index of the corners sorted along x gives,
// and from the points it makes on the two sides. The latter depend only on
// the edges across the sides and on which parts of the sides lie inside: a
// run of corners on one side of a side, replaced by its two ends, keeps both.
// So each path is clipped with its runs shortened to their ends.
#pragma once

#include <vector>

#include "geometry/records.h"

namespace cvl {

struct ClipBoundsIndex {
    struct PathIndex {
        int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // extent
        std::vector<int64_t> x;                    // corner x, ascending
        // Lowest and highest y of the corners i .. i + 2^level - 1 in x order.
        std::vector<std::vector<std::pair<int64_t, int64_t>>> runs;
    };
    Paths64 paths;
    std::vector<PathIndex> index;
    int64_t y0 = 0, y1 = 0;   // the paths' extent across
};

ClipBoundsIndex clipBoundsIndex(const Paths64& paths);

// Whether rectClip(paths, rect) holds anything, and its bounds in mm when
// it does (`bounds` is left alone otherwise). Rectangles that do not span
// the paths' whole height are clipped as they are.
bool clippedBounds(const ClipBoundsIndex& index, const Box2& rect, Box2& bounds);

} // namespace cvl
