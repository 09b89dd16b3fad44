// A mesh compiled once into an OpenGL display list for the 3-D view, with
// micrometre welding and normals smoothed across edges up to 35 degrees.
// Everything here needs the window's context current (interface thread).
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/records.h"

namespace cvl {

struct MeshDrawable {
    uint32_t list = 0;   // 0: nothing to draw
};

// Replaces the drawable's list by one compiled from `mesh`; a mesh without
// triangles leaves list 0.
void buildDisplayList(MeshDrawable& drawable, const Mesh& mesh);
// The same for many meshes: drawables[i] from *meshes[i], the vector resized
// to the mesh count (lists of dropped entries deleted). The geometry is worked
// out on all cores, the lists are compiled on the calling thread.
void buildDisplayLists(std::vector<MeshDrawable>& drawables, const std::vector<const Mesh*>& meshes);
// Deletes the drawable's list, if any.
void deleteDisplayList(MeshDrawable& drawable);

} // namespace cvl
