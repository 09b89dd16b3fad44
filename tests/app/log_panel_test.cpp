// The log strip drawn in a window-less interface frame with the program's font
// and style: the newest line is whole, underscores included, once the strip
// follows the end of a log longer than it can show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/panels/layout.h"
#include "app/panels/theme.h"
#include "app/program/app.h"
#include "support/headless_interface.h"

using namespace cvl;

namespace {

// The program's body font and size.
constexpr const char* bodyFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float bodyFontSize = 16.5f;

// The lowest glyph corner drawn below its command's clip rectangle, in pixels
// (0 when every glyph is inside), over the windows whose name starts with `prefix` (the body of a panel holds
// only text here).
float deepestCut(const char* prefix)
{
    float cut = 0;
    for (ImGuiWindow* w : GImGui->Windows) {
        if (!w->WasActive || std::string(w->Name).rfind(prefix, 0) != 0) continue;
        const ImDrawList& list = *w->DrawList;
        for (const ImDrawCmd& cmd : list.CmdBuffer)
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImDrawVert& v = list.VtxBuffer[cmd.VtxOffset + list.IdxBuffer[cmd.IdxOffset + i]];
                cut = std::max(cut, v.pos.y - cmd.ClipRect.w);
            }
    }
    return cut;
}

TEST(LogPanel, TheNewestLineKeepsItsUnderscoresWhenTheStripFollowsTheEnd)
{
    std::error_code ec;
    if (!std::filesystem::exists(bodyFont, ec)) GTEST_SKIP() << "no DejaVu Sans";
    test::HeadlessInterface ui;
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ASSERT_NE(io.Fonts->AddFontFromFileTTF(bodyFont, bodyFontSize), nullptr);
    io.Fonts->Build();
    applyTheme(1);

    App app;
    for (int lines = 1; lines <= 12; ++lines) {
        app.logLines.push_back("despiece para bambu_x1 en my_export_" + std::to_string(lines));
        // The strip follows the end one frame after the line came.
        for (int i = 0; i < 3; ++i) {
            ImGui::NewFrame();
            beginLayoutFrame();
            app.drawLogPanel();
            ImGui::Render();
        }
        SCOPED_TRACE(std::to_string(lines) + " lines");
        EXPECT_LE(deepestCut("##area_log/##body"), 0.0f);
    }
}

} // namespace
