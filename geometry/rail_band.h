// A closed band along the inside of an outline, between two height functions.
#pragma once

#include "geometry/records.h"

namespace cvl {

Mesh meshRailBand(const Paths64& outline, double width, const HeightFn& bottom, const HeightFn& top);

} // namespace cvl
