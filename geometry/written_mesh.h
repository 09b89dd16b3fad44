// A mesh exactly as a binary STL file holds it: corners rounded to 32-bit
// floats and welded wherever they became one point, then made closed and
// 2-manifold again where the rounding or touching shells broke that. A reader
// of the file sees the same vertices, edges and bad-edge count. Millimetres.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/records.h"

namespace cvl {

struct WrittenMesh {
    Mesh mesh;               // every coordinate a float value, one vertex per point
    uint64_t badEdges = 0;   // countBadEdges of `mesh`, as a reader of the file finds them
};

// Rounds and welds `mesh`; collapses the edges whose ends became one point
// (dropping the triangles that vanish), flips the edges of triangles whose
// corners became collinear, and pulls shells that share an edge or a corner
// a few micrometres apart, each into itself. A closed input stays closed; the
// surface moves by no more than the rounding, and by the pull at shared points.
WrittenMesh writtenMesh(const Mesh& mesh);

// Triangles welded on exactly equal corners, as a reader sees an STL file.
Mesh weldTriangles(const std::vector<Tri>& triangles);

} // namespace cvl
