// The design's surface as a table of stations across the half width, and the
// height function read from it in constant time. Internal to the design import.
#pragma once

#include <memory>
#include <vector>

#include "import/s3dx_read.h"

namespace cvl {

struct SurfaceTable {
    double x0 = 0;                       // cm, first station
    double dx = 0.2;                     // cm
    int stations = 0;
    int samples = 160;                   // per half section
    std::vector<double> halfWidth;       // cm, at least 1e-4
    std::vector<std::vector<float>> bottom;   // mm
    std::vector<std::vector<float>> deck;     // mm
};

void tabulateSection(const std::vector<Vec3>& section, size_t a, size_t b, double halfWidth,
                     const std::vector<double>& weights, std::vector<float>& row);
std::shared_ptr<const SurfaceTable> buildSurfaceTable(const S3dxDesign& design);
double stationHeight(const SurfaceTable& table, int c, double t, bool top);
// x, y and the result in mm.
double surfaceHeight(const SurfaceTable& table, double x, double y, bool top);
SurfaceFn surfaceFunction(std::shared_ptr<const SurfaceTable> table);

} // namespace cvl
