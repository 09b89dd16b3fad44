// The colour of a piece by its column and row, shared by the 3-D view and the
// pieces table.
#pragma once

#include <array>

namespace cvl {

// RGB in 0..1. Hue by column (six hues, wrapping), saturation and value by row
// parity (rows count from 1); `selectedTint` gives the pale selection colour.
std::array<float, 3> pieceColour(int column, int row, bool selectedTint);

} // namespace cvl
