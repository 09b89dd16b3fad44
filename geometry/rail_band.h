// A closed band along the inside of an outline, between two height functions.
#pragma once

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

} // namespace cvl
