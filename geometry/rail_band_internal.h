// Test seams of rail_band.cpp: the ring cleaning and the strip zipping,
// each checked alone.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "geometry/rail_band.h"

namespace cvl {

// The planar triangulation shared by all strips of one band: a position is
// stored once, so neighbouring strips meet on the same vertex indices.
struct BandTriangulation {
    std::vector<Point64> points;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::map<std::pair<int64_t, int64_t>, uint32_t> pointIndex;

    uint32_t vertexIndex(const Point64& p);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);
};

// Simplified, thinned and resampled loops; outer loops come out
// counter-clockwise and holes clockwise.
Paths64 cleanRing(const Paths64& paths);
Path64 resampleRing(const Path64& loop, double spacing);
// Both loops counter-clockwise, outer around inner. False (nothing added)
// when the strip has to be triangulated as a polygon instead.
bool zipRings(BandTriangulation& tri, const Path64& outer, const Path64& inner);
void triangulateAnnulus(BandTriangulation& tri, const Paths64& outers, const Paths64& holes);
bool isBadTurn(const Point64& p, const Point64& q, const Point64& r);

} // namespace cvl
