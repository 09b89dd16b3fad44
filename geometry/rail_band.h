// A closed band along the inside of an outline, between two height functions.
#pragma once

#include <map>
#include <utility>

#include "geometry/extrude_plan.h"
#include "geometry/records.h"

namespace cvl {

Mesh meshRailBand(const Paths64& outline, double width, const HeightFn& bottom, const HeightFn& top);

// The band's planar stage, for callers that lift it together with more.
// Offsets run from 0 to the width; ring 0 is the cleaned outline and ring k
// its inset by offsets[k], the list ending at the first ring without a loop.
// The strips between consecutive rings come on one vertex table, every kind
// 0; the last ring's loops bound what the band leaves open.
std::vector<double> railBandOffsets(double width);
std::vector<Paths64> railBandRings(const Paths64& outline, const std::vector<double>& offsets);
PlanarTriangulation planRailBand(const std::vector<Paths64>& rings, const std::vector<double>& offsets);
// The plan-view area meshRailBand covers (ring 0 less the inside of the ring
// at the full width, or all of ring 0 where that ring has no loop), as the
// strips between its first rings and the rest. The heights change fastest
// near the outline: whoever lifts the area as strips samples them along the
// same rings as the band.
struct RailBandArea {
    std::vector<Paths64> strips;   // ring k less ring k + 1, outermost first
    Paths64 outer;                 // all the strips together
    Paths64 rest;
};
RailBandArea railBandArea(const Paths64& outline, double width, size_t strips);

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
