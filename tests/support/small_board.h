// A small board STL written into a test folder: quick to import and split,
// for tests that run the whole program.
#pragma once

#include <string>

#include "geometry/stl.h"
#include "import/board_fixtures.h"
#include "support/temp_dir.h"

namespace cvl::test {

// 600 x 260 x 40 mm; returns the file's path.
inline std::string writeSmallBoard(const TempDir& dir)
{
    const std::string path = dir.file("board.stl");
    writeStl(path, fixtures::parametricBoard(20, 16, false, 600, 260, 40), "test board");
    return path;
}

} // namespace cvl::test
