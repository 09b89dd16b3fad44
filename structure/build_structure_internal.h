// Test seams of build_structure.cpp: the wall work cut as asked, and the
// rail taken from the board's own shell.
#pragma once

#include "structure/build_structure.h"
#include "structure/walls.h"

namespace cvl {

// The same with the wall work cut as asked (strip width, threads).
Structure buildStructure(const Board& board, const StructureParams& params, const WallTiling& tiling,
                         unsigned workers = 0);
// The board's own shell along the outline, outside the inset region; empty
// when the board mesh cannot be made a closed solid.
Mesh railFromBoard(const Board& board, const Paths64& insetRegion);

} // namespace cvl
