// Small paths for the plan-view tests, in micrometres.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "geometry/records.h"

namespace cvl::fixtures {

inline Path64 um(std::initializer_list<std::pair<int64_t, int64_t>> points)
{
    Path64 p;
    for (auto [x, y] : points)
        p.push_back({x, y});
    return p;
}

inline Path64 reversed(Path64 p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

} // namespace cvl::fixtures
