// A closed box between two corners, triangles counter-clockwise seen from
// outside.
#pragma once

#include "geometry/records.h"

namespace cvl::test {

inline Mesh boxMesh(const Vec3& lo, const Vec3& hi)
{
    Mesh m;
    m.vertices = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                  {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    m.triangles = {{0, 2, 1}, {0, 3, 2},    // bottom
                   {4, 5, 6}, {4, 6, 7},    // top
                   {0, 1, 5}, {0, 5, 4},    // front, y = lo
                   {1, 2, 6}, {1, 6, 5},    // right, x = hi
                   {2, 3, 7}, {2, 7, 6},    // back, y = hi
                   {3, 0, 4}, {3, 4, 7}};   // left, x = lo
    return m;
}

} // namespace cvl::test
