// The project and structure panels of the running program, with a board
// loaded and every optional row shown, in every language: nothing reaches
// past a panel's right edge.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <string>
#include <vector>

#include "app/panels/layout.h"
#include "app/panels/translate.h"
#include "app/program/app.h"
#include "app/program/program_internal.h"
#include "support/panel_overflow.h"
#include "support/small_board.h"

namespace cvl {
namespace {

const char* const areas[] = {"##area_left_top", "##area_left_bottom"};

TEST(ProjectPanelsFit, BothPanelsStayInsideTheirAreasInEveryLanguage)
{
    test::TempDir dir;
    const std::string board = test::writeSmallBoard(dir);
    // Each pattern shows rows of its own; each is checked in every language.
    const char* const patterns[] = {"voronoi", "flow", "diamond"};
    int step = -1, frames = 0;
    std::vector<std::string> found;
    ProgramHooks hooks;
    hooks.everyFrame = [&](App& app) {
        if (app.busy || !app.current) return;
        if (step < 0) {
            bringPanelToFront("###project");
            bringPanelToFront("###structure");
            app.config.params.rail_mode = "hollow";
            app.config.params.style = "ibeam";
            app.update->status = NewerAvailable;
            app.update->info.version = "1.2.0";
            step = 0;
        }
        if (++frames % 3) return;
        const int language = step % 4;
        const char* pattern = patterns[step / 4];
        for (const std::string& w : test::overflowingWindows(areas))
            found.push_back(std::string(kUiLanguages[size_t(language)].code) + " " + pattern + ": " + w);
        if (++step == 4 * int(std::size(patterns))) {
            glfwSetWindowShouldClose(app.window, GLFW_TRUE);
            return;
        }
        uiLanguage() = step % 4;
        app.config.params.patternParams.pattern = patterns[step / 4];
    };
    ASSERT_EQ(runProgram({"--set", "pattern=voronoi", "--open", board}, hooks), 0);
    EXPECT_EQ(step, 12);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

} // namespace
} // namespace cvl
