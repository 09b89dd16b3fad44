// Plan-view region work in millimetres over integer micrometre paths.
// The conversion, fill rule, joins, miter limit and arc tolerance are fixed
// here once; callers never set them. Only these helpers (and the extrusion,
// which needs polygon trees) talk to the polygon library.
#pragma once

#include "geometry/records.h"

namespace cvl {

inline constexpr double kUnitsPerMm = 1000.0;

int64_t toUnits(double mm);        // llrint(mm * 1000)
double toMm(int64_t units);        // units / 1000

Paths64 intersectPaths(const Paths64& a, const Paths64& b);
Paths64 subtractPaths(const Paths64& a, const Paths64& b);
Paths64 unitePaths(const Paths64& a, const Paths64& b);
Paths64 uniteAll(const Paths64& a);
Paths64 uniteEvenOdd(const Paths64& a);
Paths64 offsetPaths(const Paths64& paths, double distance, bool round);
// Shrunk by `distance` (mm) and grown back, round joins: parts thinner than
// twice the distance are gone.
Paths64 openedPaths(const Paths64& paths, double distance);
Paths64 thickenLines(const Paths64& lines, double width, bool roundEnds);
Paths64 dropSmallPaths(const Paths64& paths, double minimumMm2);
Path64 circlePath(double cx, double cy, double r, int n);
Paths64 rectPath(double x0, double y0, double x1, double y1);
double pathsAreaMm2(const Paths64& paths);
Box2 pathsBounds(const Paths64& paths);

// Signed shoelace area in square micrometres, positive counter-clockwise.
double pathArea(const Path64& path);
// 1 inside, 0 outside, -1 on the boundary.
int pointInPolygon(const Point64& p, const Path64& path);
// Intersection with an axis-parallel rectangle given in micrometres; a path
// wholly inside comes back unchanged.
Paths64 rectClip(const Paths64& paths, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
// The paths whose bounds meet the box (micrometres, edges included): the only
// ones that matter when a region is intersected with something inside the box.
Paths64 pathsMeeting(const Paths64& paths, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
// The same two with the box in millimetres.
Paths64 rectClip(const Paths64& paths, const Box2& box);
Paths64 pathsMeeting(const Paths64& paths, const Box2& box);
// Open lines cut to the inside of a closed region.
Paths64 clipLines(const Paths64& lines, const Paths64& region);
// Repeatedly drops the vertex closest to the line through its neighbours
// while that distance is below epsilon (micrometres).
Path64 simplifyPath(const Path64& path, double epsilon, bool closed);
// The same, never dropping the points i with keep[i] set.
Path64 simplifyPath(const Path64& path, double epsilon, bool closed, const std::vector<bool>& keep);
Paths64 simplifyPaths(const Paths64& paths, double epsilon, bool closed);

} // namespace cvl
