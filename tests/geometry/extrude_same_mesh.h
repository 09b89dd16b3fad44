// Exact comparison of two extrusions: the same vertices in the same order
// with the same bits, the same triangles in the same order.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "geometry/records.h"

namespace cvl::fixtures {

inline ::testing::AssertionResult sameMesh(const Mesh& got, const Mesh& want)
{
    if (got.vertices.size() != want.vertices.size() || got.triangles.size() != want.triangles.size())
        return ::testing::AssertionFailure() << got.vertices.size() << " vertices and " << got.triangles.size()
                                             << " triangles, expected " << want.vertices.size() << " and "
                                             << want.triangles.size();
    for (size_t i = 0; i < got.vertices.size(); ++i)
        if (std::memcmp(&got.vertices[i], &want.vertices[i], sizeof(Vec3)) != 0)
            return ::testing::AssertionFailure() << "vertex " << i << " is (" << got.vertices[i].x << ", "
                                                 << got.vertices[i].y << ", " << got.vertices[i].z << "), expected ("
                                                 << want.vertices[i].x << ", " << want.vertices[i].y << ", "
                                                 << want.vertices[i].z << ")";
    for (size_t i = 0; i < got.triangles.size(); ++i)
        if (got.triangles[i] != want.triangles[i])
            return ::testing::AssertionFailure() << "triangle " << i << " differs";
    return ::testing::AssertionSuccess();
}

} // namespace cvl::fixtures
