// plano.svg: plan view of board, structure, pieces, fin boxes and plugs at 1 unit = 1 mm.
#pragma once

#include <string>

#include "geometry/records.h"

namespace cvl {

// The whole drawing.
std::string svgText(const Board& board, const Structure& structure, const SplitResult& split);

// Throws "No se puede escribir: " + path when the file cannot be written completely.
void writeSvg(const std::string& path, const Board& board, const Structure& structure,
              const SplitResult& split);

// SVG path data of closed paths in mm with y negated, two decimals.
std::string svgPathData(const Paths64& paths);

} // namespace cvl
