// Fingerprints of extrusion results: every bit of every point, vertex and
// index, in order. The extrusion is held to the fingerprints recorded from
// it before it was made faster, so that a faster one stays bit for bit the
// same. They hold for this platform's floating point and C library.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/extrude.h"
#include "geometry/extrude_plan.h"
#include "geometry/records.h"

namespace cvl::fixtures {

// FNV-1a over raw bytes.
inline uint64_t addBytes(uint64_t h, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

template <class T>
uint64_t addAll(uint64_t h, const std::vector<T>& items)
{
    const uint64_t n = items.size();
    h = addBytes(h, &n, sizeof n);
    return items.empty() ? h : addBytes(h, items.data(), items.size() * sizeof(T));
}

inline uint64_t fingerprint(const Mesh& mesh)
{
    return addAll(addAll(1469598103934665603ull, mesh.vertices), mesh.triangles);
}

inline uint64_t fingerprint(const PlanarTriangulation& t)
{
    uint64_t h = 1469598103934665603ull;
    for (const Point64& p : t.points) {
        const int64_t xy[2] = {p.X, p.Y};
        h = addBytes(h, xy, sizeof xy);
    }
    return addAll(addAll(h, t.triangles), t.kinds);
}

inline uint64_t fingerprint(const std::vector<Triangle>& triangles, const std::vector<uint8_t>& kinds)
{
    return addAll(addAll(1469598103934665603ull, triangles), kinds);
}

} // namespace cvl::fixtures
