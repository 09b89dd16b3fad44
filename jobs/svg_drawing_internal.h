// Test seams of svg_drawing.cpp: the file writer and the path data, checked alone.
#pragma once

#include "jobs/svg_drawing.h"

namespace cvl {

// Throws "No se puede escribir: " + path when the file cannot be written completely.
void writeSvg(const std::string& path, const Board& board, const Structure& structure,
              const SplitResult& split);

// SVG path data of closed paths in mm with y negated, two decimals.
std::string svgPathData(const Paths64& paths);

} // namespace cvl
