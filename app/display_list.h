// A mesh compiled once into an OpenGL display list for the 3-D view, with
// micrometre welding and normals smoothed across edges up to 35 degrees.
#pragma once

#include <cstdint>

#include "geometry/records.h"

namespace cvl {

struct MeshDrawable {
    uint32_t list = 0;   // 0: nothing to draw
};

// Replaces the drawable's list by one compiled from `mesh` (needs a current context).
void buildDisplayList(MeshDrawable& drawable, const Mesh& mesh);
// Deletes the drawable's list, if any.
void deleteDisplayList(MeshDrawable& drawable);

} // namespace cvl
