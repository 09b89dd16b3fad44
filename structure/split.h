// The structure cut into pieces that fit the printer's bed, each with its
// closed solid, built on all cores.
#pragma once

#include "geometry/records.h"

namespace cvl {

SplitResult splitStructure(const Board& board, const Structure& structure,
                           const StructureParams& params, const SplitParams& split);

} // namespace cvl
