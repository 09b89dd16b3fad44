#include "app/piece_colour.h"

namespace cvl {

std::array<float, 3> pieceColour(int, int, bool) { return {0.8f, 0.8f, 0.8f}; }

} // namespace cvl
