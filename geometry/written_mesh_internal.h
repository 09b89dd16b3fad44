// Test seams of written_mesh.cpp: the bad-edge count of a written mesh alone.
#pragma once

#include "geometry/written_mesh.h"

namespace cvl {

// Bad edges of `mesh` once written, without repairing anything.
uint64_t writtenBadEdges(const Mesh& mesh);

} // namespace cvl
