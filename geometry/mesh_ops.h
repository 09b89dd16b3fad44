// Simple arithmetic on indexed meshes; nothing here welds or repairs.
#pragma once

#include "geometry/records.h"

namespace cvl {

void appendMesh(Mesh& dst, const Mesh& src);
void translateMesh(Mesh& mesh, const Vec3& offset);
void rotateMesh90(Mesh& mesh);
void meshBounds(const Mesh& mesh, Vec3& min, Vec3& max);
double meshVolume(const Mesh& mesh);
Mesh boardMesh(const Board& board);
// Distinct directed edges that do not pair with exactly one opposite edge.
uint64_t countBadEdges(const Mesh& mesh);
// The triangles of a mesh cut to the plan-view box, welded along the cuts.
Mesh clipMeshToBox(const Mesh& mesh, double x0, double y0, double x1, double y1);

} // namespace cvl
