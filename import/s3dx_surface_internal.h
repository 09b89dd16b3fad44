// Test seams of s3dx_surface.cpp: the sample spacing and one section of the
// design, each checked alone.
#pragma once

#include <vector>

#include "import/s3dx_surface.h"

namespace cvl {

// w_j = 1 - (1 - j / (samples - 1))^2: samples crowd towards the rail.
std::vector<double> sampleWeights(int samples);
// Section at station x (cm): bottom centre round the rail to deck centre, cm.
std::vector<Vec3> sectionAt(const S3dxDesign& design, double x);

} // namespace cvl
