// Shape3d design files: curves in, closed board surface and exact height function out.
#pragma once

#include <string>
#include <vector>

#include "geometry/records.h"

namespace cvl {

// What a design file says about itself.
struct S3dxInfo {
    std::string name;
    double length = 0, width = 0, thickness = 0;   // mm
    double volume = 0;                             // litres
    int sections = 0;
    int curveDefs = 0;
    std::vector<FinBox> boxes;                     // design frame
    SurfaceFn surface;                             // design frame
};

// The closed board surface in mm in the design's own frame; throws with a Spanish message.
std::vector<Tri> importS3dx(const std::string& path, S3dxInfo& info);

} // namespace cvl
