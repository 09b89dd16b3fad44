// Small paths for the plan-view tests, in micrometres.
#pragma once

#include <algorithm>
#include <cmath>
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

// A wobbly blob from a fixed seed: many edges at all angles.
inline Path64 blob(double cx, double cy, double r, int n, uint32_t seed)
{
    constexpr double kPi = 3.14159265358979323846;
    Path64 p;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double rr = r * (0.7 + 0.3 * double(seed >> 8) / double(1u << 24));
        const double a = 2 * kPi * i / n;
        p.push_back({std::llrint(1000 * (cx + rr * std::cos(a))), std::llrint(1000 * (cy + rr * std::sin(a)))});
    }
    return p;
}

} // namespace cvl::fixtures
