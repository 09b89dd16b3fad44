// From a board and the structure parameters to the plan-view structure:
// usable region, rail, pattern walls, stringers, fin boxes, plugs, I-beams.
#pragma once

#include "geometry/records.h"

namespace cvl {

// All its work runs on at most `workers` threads at once (0: the machine's count).
Structure buildStructure(const Board& board, const StructureParams& params, unsigned workers = 0);

} // namespace cvl
