// Test seams of the display mesh: how corners are welded.
#pragma once

#include <cstdint>

#include "app/view/display_mesh.h"
#include "geometry/records.h"

namespace cvl {

// A vertex position rounded to whole micrometres (coordinates in mm x 1000,
// nearest, ties to even).
struct WeldKey {
    int64_t x = 0, y = 0, z = 0;
    bool operator==(const WeldKey&) const = default;
};

WeldKey weldKey(const Vec3& p);
// H(x) ^ 31 H(y) ^ 1031 H(z), H being 64-bit FNV-1a over the value's
// little-endian bytes.
uint64_t weldKeyHash(const WeldKey& key);

} // namespace cvl
