// From a board and the structure parameters to the plan-view structure:
// usable region, rail, pattern walls, stringers, fin boxes, plugs, I-beams.
#pragma once

#include "geometry/records.h"
#include "structure/walls.h"

namespace cvl {

// All its work runs on at most `workers` threads at once (0: the machine's count).
Structure buildStructure(const Board& board, const StructureParams& params, unsigned workers = 0);
// The same with the wall work cut as asked (strip width, threads).
Structure buildStructure(const Board& board, const StructureParams& params, const WallTiling& tiling,
                         unsigned workers = 0);
// The board's own shell along the outline, outside the inset region; empty
// when the board mesh cannot be made a closed solid.
Mesh railFromBoard(const Board& board, const Paths64& insetRegion);

} // namespace cvl
