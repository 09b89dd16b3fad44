// plano.svg: plan view of board, structure, pieces, fin boxes and plugs at 1 unit = 1 mm.
#pragma once

#include <string>

#include "geometry/records.h"

namespace cvl {

// The whole drawing.
std::string svgText(const Board& board, const Structure& structure, const SplitResult& split);

} // namespace cvl
