// Point tests on regions for assertions.
#pragma once

#include "geometry/polygons.h"

namespace cvl::test {

// Even-odd over the paths: boolean results never overlap themselves.
inline bool inside(const Paths64& region, double x, double y)
{
    const Point64 p(toUnits(x), toUnits(y));
    int count = 0;
    for (const Path64& path : region)
        if (pointInPolygon(p, path) != 0) ++count;
    return count % 2 == 1;
}

} // namespace cvl::test
