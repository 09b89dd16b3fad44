// Resin holes drilled straight into a closed mesh, without a boolean, where
// a hole crosses one plain wall: lengths in mm, angles in degrees.
//
// A boolean settles every point where the hole meets a wall face in exact
// arithmetic, which costs milliseconds per hole. Where the hole passes
// through a straight vertical wall and meets nothing else, the result is
// known in advance: an opening in each wall face and a tube between them.
#pragma once

#include <vector>

#include "geometry/records.h"

namespace cvl {

// A horizontal cylinder whose axis runs `axis` degrees from +x in plan view,
// through the centre (x, y, z); its ring starts along the plan direction
// `axis` - 90 degrees, as a cylinder placed with that turn.
struct WallHole {
    double x = 0, y = 0, z = 0;
    double axis = 0;
    double radius = 0, length = 0;
    int segments = 32;
};

// Drills each hole whose surroundings are a plain wall: within the hole's
// reach the mesh has only vertical faces, in two strips facing away from
// each other across the axis, each strip flat to within a few micrometres
// and covering the hole's whole section. Each strip gets an opening on the
// hole's ring and a tube joins the two; the strip is triangulated again as
// one flat piece, so its surface moves by at most its points' 5 um of
// straying. Holes in any other place are left alone and reported false, to
// be cut by a boolean. The mesh must be closed.
std::vector<bool> drillWallHoles(Mesh& mesh, const std::vector<WallHole>& holes);

} // namespace cvl
