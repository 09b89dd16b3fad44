// Closed shells that enclose next to nothing: slivers a boolean leaves
// behind, which a slicer counts as parts of their own.
#pragma once

#include "geometry/records.h"

namespace cvl {

// The mesh without its closed shells (triangles joined through shared
// vertices) whose mean thickness, 2 x |volume| / area, is under `thinnest`
// mm, and without their vertices. Open shells stay: their volume says
// nothing. A mesh of one shell is returned whole.
Mesh withoutFlatShells(const Mesh& mesh, double thinnest);

} // namespace cvl
