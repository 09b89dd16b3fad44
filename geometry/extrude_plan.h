// The planar stage of the layer extrusion: regions cut on a micrometre grid
// and triangulated cell by cell into one welded vertex table. Used by the
// extrusion itself and by its tests.
#pragma once

#include <functional>
#include <optional>
#include <unordered_map>

#include "geometry/extrude.h"

namespace cvl {

// Division and remainder rounded toward minus infinity, so that cells left of
// a grid's origin number like those right of it.
inline int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

inline int64_t floorMod(int64_t a, int64_t b)
{
    return a - b * floorDiv(a, b);
}

struct WeldBucket {
    int64_t x = 0, y = 0;
    bool operator==(const WeldBucket&) const = default;
};

struct WeldBucketHash {
    size_t operator()(const WeldBucket& b) const
    {
        return std::hash<uint64_t>()(uint64_t(b.x) * 0x9E3779B97F4A7C15ull ^ uint64_t(b.y));
    }
};

// Points numbered by first use; only equal points weld.
struct WeldTable {
    std::vector<Point64> points;
    std::vector<uint32_t> exact;   // open-addressed set of point indices, ~0u free
};

struct PlanarTriangulation {
    std::vector<Point64> points;
    std::vector<Triangle> triangles;    // counter-clockwise
    std::vector<uint8_t> kinds;         // one per triangle
};

using EdgeTest = std::function<bool(const Point64& p, const Point64& q)>;

// Grid of square cells of size c: lines gx + k*c and gy + j*c, cells k < nx,
// j < ny from (gx, gy).
struct GridFrame {
    int64_t gx = 0, gy = 0, c = 1;
    int32_t nx = 0, ny = 0;
};

enum class Cover : uint8_t { Outside, Inside, Cut };

// Per cell of the frame: Cut where some edge's bounding box, grown by margin,
// meets the closed cell; otherwise Inside or Outside by the nonzero winding at
// the cell's centre, of all paths together. A cell no edge comes near is
// wholly inside or outside, so it needs no clip.
std::vector<Cover> gridCover(const Paths64& paths, const GridFrame& frame, int64_t margin);

// Index of p in the table, stored as a new point when it is not there yet.
uint32_t weldPoint(WeldTable& table, const Point64& p);

// Offset of the lines of the given period that keeps every axis-parallel
// edge (vertical: equal x, else equal y) at least 10 um off a line.
int64_t gridPhase(const std::vector<Paths64>& regions, bool vertical, int64_t period);

// Every edge gets a point where it crosses a line ax + k*step or ay + k*step;
// the free coordinate of a new point snaps to the lattice of spacing
// `lattice` when within 3 um. Edges the test rejects stay as they are.
Paths64 densifyAtGridLines(const Paths64& paths, int64_t ax, int64_t ay, int64_t step,
                           int64_t lattice, const EdgeTest& test);

void triangulatePolyTree(const ClipperLib::PolyNode& node, WeldTable& table,
                         std::vector<Triangle>& triangles, std::vector<uint8_t>& kinds, uint8_t kind);
void triangulateCell(const Paths64& paths, int64_t x, int64_t y, int64_t size, WeldTable& table,
                     std::vector<Triangle>& triangles, std::vector<uint8_t>& kinds, uint8_t kind);

// Everything extrudeLayers does before lifting.
PlanarTriangulation planLayers(const std::vector<LayerRegion>& regions, double cell,
                               const std::optional<Paths64>& fineMask, int fineDiv);

} // namespace cvl
