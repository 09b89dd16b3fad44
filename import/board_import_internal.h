// Test seams of board_import.cpp: the unit choice, the placement and the
// station profiles, each checked alone.
#pragma once

#include <string>
#include <vector>

#include "import/board_import.h"

namespace cvl {

double unitScale(const LoadOptions& options, double extent, std::string& label);
Vec3 normalizeBoard(Board& board);
void stationProfile(const Board& board, double length, int count,
                    std::vector<double>& lowest, std::vector<double>& highest);

} // namespace cvl
