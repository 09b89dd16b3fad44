// Sine and cosine of angles in degrees, exact at multiples of 90 degrees, so
// that quarter turns of solids and of their rings land on exact coordinates.
#pragma once

#include <cmath>

namespace cvl {

inline void sinCosDeg(double deg, double& s, double& c)
{
    if (std::fmod(deg, 90.0) == 0.0) {
        static constexpr double kSin[4] = {0, 1, 0, -1};
        int q = int(std::fmod(deg / 90.0, 4.0));
        if (q < 0)
            q += 4;
        s = kSin[q];
        c = kSin[(q + 1) % 4];
        return;
    }
    constexpr double kPi = 3.14159265358979323846;
    s = std::sin(deg * kPi / 180.0);
    c = std::cos(deg * kPi / 180.0);
}

} // namespace cvl
