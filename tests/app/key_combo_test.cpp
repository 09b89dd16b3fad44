// The key combo drawn in a window-less interface frame beside fields of a
// panel's usual width: its widest label shows whole while the panel has room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/panels/widgets.h"
#include "support/headless_interface.h"

using namespace cvl;

namespace {

struct Drawn {
    float itemWidth;     // the combo: its frame, and its label when beside it
    float labelY;        // top of the first item drawn (the label when it went above)
    float frameY;
};

// One combo in a panel `width` pixels wide whose fields are 120 wide.
Drawn drawCombo(float width, const std::vector<ComboItem>& items)
{
    Drawn d{};
    for (int frame = 0; frame < 2; ++frame) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, 400));
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::PushItemWidth(120);
        const float top = ImGui::GetCursorScreenPos().y;
        std::string key = items.front().first;
        keyCombo("Paredes", key, items);
        d = {ImGui::GetItemRectSize().x, top, ImGui::GetItemRectMin().y};
        ImGui::PopItemWidth();
        ImGui::End();
        ImGui::Render();
    }
    return d;
}

TEST(KeyCombo, IsAsWideAsItsWidestLabelWithinThePanel)
{
    test::HeadlessInterface ui;
    const std::vector<ComboItem> items = {{"ibeam", "Vigas en I (pestañas + postes)"}, {"solid", "Macizas"}};
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::NewFrame();   // the font is set up for a frame
    const float needed =
        ImGui::CalcTextSize(items[0].second.c_str()).x + 2 * style.FramePadding.x + ImGui::GetFrameHeight();
    const float beside = style.ItemInnerSpacing.x + ImGui::CalcTextSize("Paredes").x;
    ImGui::EndFrame();

    const Drawn wide = drawCombo(600, items);
    EXPECT_GE(wide.itemWidth, needed + beside);
    EXPECT_EQ(wide.frameY, wide.labelY) << "the label stays beside it";

    const Drawn narrow = drawCombo(needed + 40, items);
    EXPECT_GE(narrow.itemWidth, needed);
    EXPECT_GT(narrow.frameY, narrow.labelY) << "the label went above it";

    const Drawn tiny = drawCombo(needed / 2, items);
    EXPECT_LE(tiny.itemWidth, needed / 2 - 2 * style.WindowPadding.x + 0.5f) << "never wider than the panel";
}

TEST(KeyCombo, ShortLabelsKeepTheFieldsWidth)
{
    test::HeadlessInterface ui;
    ImGui::NewFrame();
    const float beside = ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize("Paredes").x;
    ImGui::EndFrame();
    EXPECT_FLOAT_EQ(drawCombo(600, {{"a", "A"}, {"b", "B"}}).itemWidth, 120 + beside);
}

} // namespace
