// Test seams of voronoi.cpp: the stages of the pattern, each checked alone.
#pragma once

#include <random>
#include <vector>

#include "geometry/point2.h"
#include "structure/voronoi.h"

namespace cvl {

using Polygon2 = std::vector<Point2>;

// Uniform double in [0, 1) from two raw outputs: the first is the low half
// of a 64-bit integer, the second the high half; its top 53 bits are kept.
double uniformDouble(std::mt19937& rng);

// Seeds in order of acceptance, with a flag for seeds on the centre line.
struct VoronoiSeeds {
    std::vector<Point2> points;
    std::vector<bool> onAxis;
};

// Working rectangle: the box grown by one cell on every side.
Box2 voronoiWorkRect(const Box2& box, double cell);

// Dart throwing at the minimum spacing (scaled by the gradient along the
// box), from a fresh generator seeded with params.seed.
VoronoiSeeds throwSeeds(const Box2& box, const PatternParams& params);

// params.relax passes of moving every seed to its cell's centroid.
VoronoiSeeds relaxSeeds(const VoronoiSeeds& seeds, const Box2& box, const PatternParams& params);

// Cell of seeds[i] inside the rectangle g, cut only by seeds whose x and y
// both lie within reach of it. May come back with fewer than three points.
Polygon2 voronoiCell(size_t i, const std::vector<Point2>& seeds, const Box2& g, double reach);

// The seeds followed, when params.symmetric, by (x, -y) of every seed that
// is not on the axis, in seed order.
std::vector<Point2> mirroredSeeds(const std::vector<Point2>& seeds,
                                  const std::vector<bool>& onAxis,
                                  const PatternParams& params);

// The part of the polygon where (p - m) . n <= 0.
Polygon2 clipHalfPlane(const Polygon2& polygon, Point2 m, Point2 n);

// Area centroid; the first vertex for a degenerate polygon, (0, 0) for none.
Point2 polygonCentroid(const Polygon2& polygon);

} // namespace cvl
