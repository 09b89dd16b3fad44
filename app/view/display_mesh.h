// The geometry a display list is compiled from: every triangle of a mesh with
// one normal per corner, smoothed over the triangles around the corner's
// welded vertex that bend by at most 35 degrees. Pure: no OpenGL here.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/records.h"

namespace cvl {

// Three corners per emitted triangle, in mesh order; zero-area triangles and
// triangles with an index outside the vertices are dropped.
struct DisplayMesh {
    std::vector<float> positions;   // x, y, z per corner, mm: the corner's own vertex
    std::vector<float> normals;     // x, y, z per corner: unit, or zero when the sum vanished
    size_t corners() const { return positions.size() / 3; }
};

DisplayMesh displayMesh(const Mesh& mesh);

} // namespace cvl
