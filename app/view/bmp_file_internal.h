// Test seam of the BMP writer: the padded row length.
#pragma once

#include <cstddef>

#include "app/view/bmp_file.h"

namespace cvl {

// Bytes per stored row: width x 3 raised to the next multiple of 4.
size_t bmpStride(int width);

} // namespace cvl
