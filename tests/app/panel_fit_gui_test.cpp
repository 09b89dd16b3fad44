// The printer, pieces and fins panels of the running program, with pieces
// shown, in every language: no text or button reaches past a panel's edge.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "app/panels/layout.h"
#include "app/panels/printer_edits.h"
#include "app/panels/translate.h"
#include "app/program/app.h"
#include "app/program/program_internal.h"
#include "support/panel_overflow.h"
#include "support/small_board.h"

namespace cvl {
namespace {

// Hosts of the three panels' areas; their bodies are child windows.
const char* const areas[] = {"##area_right_top", "##area_right_bottom", "##area_left_bottom"};

TEST(PanelFit, PanelsWithPiecesStayInsideTheirAreaInEveryLanguage)
{
    test::TempDir dir;
    const std::string board = test::writeSmallBoard(dir);

    enum Step { Importing, Generating, Checking } step = Importing;
    int language = 0, frames = 0;
    std::vector<std::string> found;
    ProgramHooks hooks;
    hooks.everyFrame = [&](App& app) {
        if (app.busy) return;
        if (step == Importing && app.current) {
            // Every optional row of the three panels on screen.
            StructureParams& p = app.config.params;
            p.fin_system = "custom";
            p.vent.enabled = true;
            p.leash.x = 80;
            app.exportFolder = dir.path.string();
            app.config.split.density = 1.25;
            // Lower than the board: pieces that do not fit, and their warning line.
            applyBedEdit(app.config.split, {256, 256, 30});
            pressGenerate(app);
            step = Generating;
        } else if (step == Generating && !app.current->split.pieces.empty()) {
            app.config.params.customFins = app.current->structure.finBoxes;
            bringPanelToFront("###fins");
            step = Checking;
        } else if (step == Checking && ++frames % 3 == 0) {
            for (const std::string& w : test::overflowingWindows(areas))
                found.push_back(std::string(kUiLanguages[language].code) + ": " + w);
            if (++language == 4) glfwSetWindowShouldClose(app.window, GLFW_TRUE);
            else uiLanguage() = language;
        }
    };
    ASSERT_EQ(runProgram({"--set", "pattern=none", "--open", board}, hooks), 0);
    EXPECT_EQ(language, 4);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

} // namespace
} // namespace cvl
