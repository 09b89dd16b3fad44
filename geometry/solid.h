// Closed solids: primitives, placement, booleans and clipping, and the
// conversion to and from indexed meshes. Lengths in mm, angles in degrees.
//
// A Solid is an immutable value: copies share the same surface, so passing
// one around is cheap, and separate Solids may be used from several threads
// at once (a shared Solid may be read by several threads too).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/records.h"

namespace cvl {

struct SolidSurface;   // the closed triangle surface, defined in solid.cpp

struct Solid {
    std::shared_ptr<const SolidSurface> surface;   // null: the empty solid
};

// Why a Mesh is not a solid as it stands. The values are stable: they appear
// in diagnostics.
enum class SolidStatus : int {
    Ok = 0,
    NonFiniteVertex = 1,   // a coordinate is NaN or infinite
    NotManifold = 2,       // a directed edge without exactly one opposite
    VertexOutOfBounds = 3, // a triangle index past the vertex list
};

bool isEmpty(const Solid& solid);
size_t triangleCount(const Solid& solid);

// Convex hull of the points as a closed mesh, faces wound outwards; flat input,
// fewer than 4 points or a failure give the empty mesh.
Mesh pointHull(const std::vector<Vec3>& points);

// Plan-view regions in micrometres (even-odd nesting) raised from z = 0 to height.
Solid extrudePolygons(const Paths64& paths, double height);

Solid translateSolid(const Solid& solid, const Vec3& offset);

// Booleans and clipping return no value when the solid library fails on the
// input (self-intersections, non-manifold result): the caller's fallback applies.
std::optional<Solid> uniteSolids(const Solid& a, const Solid& b);
std::optional<Solid> subtractSolid(const Solid& a, const Solid& b);
std::optional<Solid> intersectSolids(const Solid& a, const Solid& b);
// Union of many; solids whose bounds do not touch are gathered without a boolean.
std::optional<Solid> uniteAllSolids(const std::vector<Solid>& solids);
std::optional<Solid> operator+(const Solid& a, const Solid& b);
std::optional<Solid> operator-(const Solid& a, const Solid& b);
std::optional<Solid> operator^(const Solid& a, const Solid& b);
// The part of the solid inside the box (x0, y0, z0)-(x1, y1, z1), cut by planes.
std::optional<Solid> clipSolid(const Solid& solid, double x0, double y0, double z0,
                               double x1, double y1, double z1);

// The same cut on a closed mesh, without making it a solid: cheap to repeat
// on the parts of a large mesh. No value when a cap cannot be closed.
std::optional<Mesh> clipClosedMesh(Mesh mesh, double x0, double y0, double z0, double x1,
                                   double y1, double z1);

// Status of the mesh taken as it stands, without welding.
SolidStatus solidStatus(const Mesh& mesh);
// Never throws. ok = true also for a mesh without triangles (the empty solid);
// on failure (even after welding coincident vertices along open edges) the
// empty solid and ok = false.
Solid meshToSolid(const Mesh& mesh, bool* ok = nullptr);
Mesh solidToMesh(const Solid& solid);

// The program's own shapes.
// Tilt about x by degX, then turn about z by degZ, then move to (x, y, z).
Solid placeSolid(const Solid& solid, double x, double y, double z, double degZ, double degX);
// A cylinder to cut with, centred on the origin (-height/2 .. height/2 in z),
// its top ring turned by a millionth of a radian and its radii varied by a ten-millionth: the faces
// it cuts then never meet it in exactly collinear or cocircular points,
// which the booleans would have to settle in slow exact arithmetic.
Solid cutterCylinder(double radius, double height, int segments);
// Centred box whose vertical edges are rounded; the radius is clamped to
// 0 .. min(lx, ly)/2 so that the box never exceeds its own size. A cutter's
// corners are cutter cylinders.
Solid roundedBox(double lx, double ly, double lz, double radius, bool cutter = false);

} // namespace cvl
