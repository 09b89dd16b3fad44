// The extent of a path along x, for work cut into strips across the board.
#pragma once

#include <algorithm>
#include <cstdint>

#include "geometry/records.h"

namespace cvl {

struct XRange {
    int64_t x0 = INT64_MAX, x1 = INT64_MIN;
};

inline XRange xRangeOf(const Path64& path)
{
    XRange r;
    for (const Point64& q : path) {
        r.x0 = std::min(r.x0, int64_t(q.X));
        r.x1 = std::max(r.x1, int64_t(q.X));
    }
    return r;
}

} // namespace cvl
