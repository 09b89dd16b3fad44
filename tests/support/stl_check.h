// What a reader finds in an STL file: corners welded where they are equal,
// edges that do not pair, triangles of no area, the enclosed volume (mm3).
#pragma once

#include <string>

#include "geometry/mesh_ops.h"
#include "geometry/stl.h"
#include "geometry/written_mesh.h"

namespace cvl::test {

struct StlCheck {
    size_t triangles = 0;
    uint64_t badEdges = 0;
    size_t zeroArea = 0;
    double volume = 0;
};

inline StlCheck checkMesh(const Mesh& m)
{
    StlCheck c;
    c.triangles = m.triangles.size();
    c.badEdges = countBadEdges(m);
    c.volume = meshVolume(m);
    for (const auto& t : m.triangles) {
        const Vec3 &a = m.vertices[t[0]], &b = m.vertices[t[1]], &d = m.vertices[t[2]];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = d.x - a.x, vy = d.y - a.y, vz = d.z - a.z;
        c.zeroArea += uy * vz - uz * vy == 0 && uz * vx - ux * vz == 0 && ux * vy - uy * vx == 0;
    }
    return c;
}

inline StlCheck checkStlFile(const std::string& path)
{
    return checkMesh(weldTriangles(readStl(path)));
}

} // namespace cvl::test
