// Draws the project and structure panels without a window: the interface
// library checks its stacks (item widths, disabled blocks, tree nodes) at
// the end of every frame, in every language and state the panels have.
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/app.h"
#include "app/translate.h"

namespace cvl {
namespace {

struct Interface {
    Interface()
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1600, 950);
        unsigned char* pixels;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~Interface() { ImGui::DestroyContext(); }

    template <class Draw>
    void frame(Draw draw)
    {
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        draw();
        ImGui::Render();
    }
};

TEST(PanelsDraw, EveryLanguageAndStateGivesABalancedFrame)
{
    const int saved = uiLanguage();
    Interface ui;
    App app;
    app.update->status = NewerAvailable;
    app.update->version = "1.2.0";
    app.update->notice = {"Aviso", "Notice", "", ""};
    const char* patterns[] = {"voronoi", "diamond", "flow", "hex"};
    for (int language = 0; language < 4; ++language) {
        uiLanguage() = language;
        for (int state = 0; state < 4; ++state) {
            app.current = state % 2 ? std::make_shared<JobResult>() : nullptr;
            app.busy = state >= 2;
            app.config.params.patternParams.pattern = patterns[state];
            app.config.params.style = state % 2 ? "ibeam" : "solid";
            app.config.params.rail_mode = state % 2 ? "hollow" : "solid";
            ui.frame([&] {
                app.drawProjectPanel();
                app.drawStructurePanel();
            });
        }
    }
    app.busy = false;
    EXPECT_FALSE(app.dirty);   // drawing alone is no edit
    uiLanguage() = saved;
}

} // namespace
} // namespace cvl
