// Fin boxes (hand-entered, from the design file or a standard setup), their
// sizes from the fin-box catalogue, the leash and vent plugs, and the solid
// ground reserved around each of them in plan view.
#pragma once

#include <string>
#include <vector>

#include "geometry/records.h"

namespace cvl {

void addCenterBox(std::vector<FinBox>& boxes, const std::string& name, double x);

// The cant the box's cavity is cut with: none for a printed box or a box on
// the centre line.
double cavityCant(const FinBox& box);

// How far a cavity keeps from the edge of the usable region: the rail's
// width, and never less than the wall of solid around the cavity.
double edgeKeepOff(const StructureParams& params, double cavityWall);

// The boxes and plugs of the structure being built (its region set), kept
// inside the region, with their moves and their united footprints.
void placeFittings(Structure& structure, const Board& board, const StructureParams& params);

} // namespace cvl
