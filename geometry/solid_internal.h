// Test-only checks on solids.
#pragma once

#include "geometry/solid.h"

namespace cvl {

// Whether two faces of the solid's surface cross or overlap.
bool selfIntersects(const Solid& solid);

} // namespace cvl
