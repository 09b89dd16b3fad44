// The layers of one planned piece as the piece worker extrudes them: walls
// at full height, flanges beside them as two slabs, and the fine perimeter
// near the piece. For the extrusion's test and benchmark.
#pragma once

#include <optional>

#include "geometry/polygons.h"
#include "geometry/records.h"

namespace cvl::fixtures {

struct PieceLayers {
    std::vector<LayerRegion> layers;   // walls (kind 0), then flanges (kind 1)
    std::optional<Paths64> fine;
};

inline PieceLayers pieceLayers(const Structure& s, const Box2& rect)
{
    const Paths64 walls = uniteAll(simplifyPaths(rectClip(s.walls, rect), 5.0, true));
    const Paths64 flanges = subtractPaths(rectClip(s.flanges, rect), offsetPaths(walls, -0.3, true));
    return {{{walls, 0}, {flanges, 1}}, rectClip(s.perimeter, Box2{rect.x0 - 20, rect.y0 - 20, rect.x1 + 20, rect.y1 + 20})};
}

} // namespace cvl::fixtures
