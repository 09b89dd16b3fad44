/*
 * Tests the board-loading step alone. A closed box written as STL must load with exactly two log
 * lines, a size summary and a heightmap line. A load that throws must leave the earlier board and
 * the log untouched.
 */
#include <gtest/gtest.h>

#include <vector>

#include "geometry/stl.h"
#include "jobs/import_step.h"
#include "support/box_mesh.h"
#include "support/temp_dir.h"

using namespace cvl;

TEST(ImportStep, StlBoardGivesTwoLines)
{
    test::TempDir dir;
    // A closed box board, 1800 x 500 x 60 mm.
    writeStl(dir.file("caja.stl"), test::boxMesh({0, -250, 0}, {1800, 250, 60}), "caja");
    JobConfig config;
    config.input = dir.file("caja.stl");
    // The expected grid size is read back from result.board rather than written here, so the check
    // holds for whatever grid this resolution gives.
    config.load.res = 2;
    JobResult result;
    std::vector<std::string> log;
    loadBoardStep(config, result, [&](const std::string& l) { log.push_back(l); });
    ASSERT_EQ(log.size(), 2u);
    // rfind at position 0 can only match at the start, so comparing with 0 is a prefix test; the
    // volume that follows is left unchecked.
    EXPECT_EQ(log[0].rfind("Tabla: 1800 x 500 mm (70.9\" x 19.7\"), espesor máx. 60.0 mm, volumen ", 0), 0u) << log[0];
    EXPECT_NE(log[0].find(", unidades mm (auto)"), std::string::npos) << log[0];
    EXPECT_EQ(log[1].rfind("  [", 0), 0u);
    EXPECT_NE(log[1].find(formatText("s] mapa de alturas %d x %d", result.board.gridNx, result.board.gridNy)),
              std::string::npos) << log[1];
}

TEST(ImportStep, FailureKeepsThePreviousBoard)
{
    JobConfig config;
    config.input = "/no/existe/tabla.stl";
    JobResult result;
    // Marker value: if the failed load wrote into result.board, length would no longer be 1234.
    result.board.length = 1234;
    std::vector<std::string> log;
    EXPECT_THROW(loadBoardStep(config, result, [&](const std::string& l) { log.push_back(l); }),
                 std::runtime_error);
    EXPECT_EQ(result.board.length, 1234);
    EXPECT_TRUE(log.empty());
}
