// A real board's plan shape for the rail band tests and benchmark.
#pragma once

#include <algorithm>
#include <string>

#include "geometry/polygons.h"
#include "geometry/stl.h"

namespace cvl::fixtures {

// The union of the STL's triangles seen from above (the files keep the width
// along z).
inline Paths64 stlOutline(const std::string& path)
{
    Paths64 tris;
    for (const Tri& t : readStl(path)) {
        Path64 p{Point64(toUnits(t.a.x), toUnits(t.a.z)), Point64(toUnits(t.b.x), toUnits(t.b.z)),
                 Point64(toUnits(t.c.x), toUnits(t.c.z))};
        const double a = pathArea(p);
        if (a == 0)
            continue;
        if (a < 0)
            std::reverse(p.begin(), p.end());
        tris.push_back(p);
    }
    return uniteAll(tris);
}

} // namespace cvl::fixtures
