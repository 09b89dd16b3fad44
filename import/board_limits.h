// What the import takes on, in one place: the size a surfboard can have, and
// the work and memory of its height grid. Beyond them a file is refused with
// a message instead of running for minutes or exhausting memory.
#pragma once

#include <string>

namespace cvl {

// mm; a little beyond the longest, widest and thickest boards made (race,
// tandem and stand-up boards). A larger board is a wrong unit, a stray point
// or a design drawn at the wrong scale.
inline constexpr double kMaxBoardLength = 6000;
inline constexpr double kMaxBoardWidth = 1500;
inline constexpr double kMaxBoardThickness = 600;

// Height grid: points (4 + 4 + 1 bytes each), triangle bins (a vector each),
// bin entries (4 bytes each) and point-in-triangle tests (about a nanosecond
// each). A real board at 0.5 mm needs a small fraction of each.
inline constexpr double kMaxGridPoints = 100e6;
inline constexpr double kMaxBins = 4e6;
inline constexpr double kMaxBinEntries = 64e6;
inline constexpr double kMaxRayTests = 1.5e9;

// Throws "La tabla mide ..." when a placed board (mm) exceeds the sizes above.
void checkBoardSize(double length, double width, double thickness, const std::string& path);

} // namespace cvl
