// Test seams of solid.cpp: checks on solids, and the primitives and
// placements the program's own shapes are built from, each checked alone.
#pragma once

#include <vector>

#include "geometry/solid.h"

namespace cvl {

// Whether two faces of the solid's surface cross or overlap.
bool selfIntersects(const Solid& solid);

// Axis-aligned bounds; for the empty solid min = 1e300 and max = -1e300.
void solidBounds(const Solid& solid, Vec3& min, Vec3& max);

// Primitives. Non-positive sizes give the empty solid.
Solid solidCube(const Vec3& size, bool center);
// Axis z, from 0 to height (centred: -height/2 to height/2); the ring starts
// at angle 0 on +x. Fewer than 3 segments are taken as 3.
Solid solidCylinder(double radius, double height, int segments, bool center);
// Convex hull of every vertex of the solids; flat or empty input gives the empty solid.
Solid solidHull(const std::vector<Solid>& solids);

// Right-handed, about x first, then y, then z; multiples of 90 degrees are exact.
Solid rotateSolid(const Solid& solid, double degX, double degY, double degZ);

Solid boxBetween(double x0, double y0, double z0, double x1, double y1, double z1);
// Centred on the origin: spans -height/2 .. height/2 in z.
Solid makeCylinder(double radius, double height, int segments);

} // namespace cvl
