// Layer regions become one closed solid between a bottom and a top height
// function: a planar triangulation on a micrometre grid, lifted into 3-D.
#pragma once

#include <optional>

#include "geometry/records.h"

namespace cvl {

using Triangle = std::array<uint32_t, 3>;

Mesh extrudeLayers(const std::vector<LayerRegion>& regions, const HeightFn& bottom,
                   const HeightFn& top, double skin, double cell, double minGap,
                   const std::optional<Paths64>& fineMask, int fineDiv);
Mesh extrudeRegion(const Paths64& paths, const HeightFn& bottom, const HeightFn& top,
                   double cell, double minGap, const std::optional<Paths64>& fineMask,
                   int fineDiv);

Mesh liftTriangulation(const std::vector<Point64>& points, std::vector<Triangle> triangles,
                       std::vector<uint8_t> kinds, const HeightFn& bottom, const HeightFn& top,
                       double skin, double minGap, bool repair);
void repairCracks(const std::vector<Point64>& points, std::vector<Triangle>& triangles,
                  std::vector<uint8_t>& kinds);

} // namespace cvl
