// Drawing helpers of the 3-D view (App::drawScene is the view itself).
// Fixed-function OpenGL on the window's context; lengths in mm.
#pragma once

#include "geometry/records.h"

namespace cvl {

// The bed plate, its 10 mm grid and the build volume's edges, with the bed's
// corner at the origin of the current model-view matrix. Leaves lighting on.
void drawPrinterBed(const PrinterPreset& printer);

} // namespace cvl
