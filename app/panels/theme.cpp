/*
 * Sets the program's Dear ImGui look in one call. applyTheme resets the colours to the library's
 * dark preset, assigns fixed paddings, roundings and sizes, overwrites the colour slots listed in
 * kColours, and then scales every size for the display. Shared colour constants keep related
 * widgets in step, such as frames with table headers and title bars with menu bars.
 */
#include "app/panels/theme.h"

#include <imgui.h>

namespace cvl {

namespace {

// One entry of the colour table: the style slot to write and its RGBA value, with each channel in
// 0..1 as Dear ImGui expects.
struct ColourSetting {
    ImGuiCol colour;
    ImVec4 value;
};

const ImVec4 kPanelBg{0.105f, 0.122f, 0.145f, 1};
// Fully transparent, so child windows and scrollbar tracks show whatever is drawn behind them.
const ImVec4 kClear{0, 0, 0, 0};
const ImVec4 kFrameBg{0.15f, 0.172f, 0.20f, 1};
// Takes its RGB from kClearColour with full alpha, so the title and menu bars blend into the
// cleared frame.
const ImVec4 kTitleBg{kClearColour[0], kClearColour[1], kClearColour[2], 1};
const ImVec4 kAccent{0.12f, 0.66f, 0.64f, 1};
const ImVec4 kAccentBright{0.20f, 0.78f, 0.75f, 1};
const ImVec4 kPressed{0.09f, 0.45f, 0.44f, 1};
const ImVec4 kHovered{0.18f, 0.25f, 0.27f, 1};

// Tab colours of the newer library map onto 1.86's: selected to active,
// dimmed to unfocused.
const ColourSetting kColours[] = {
    {ImGuiCol_Text, {0.90f, 0.93f, 0.95f, 1}},
    {ImGuiCol_TextDisabled, {0.50f, 0.56f, 0.62f, 1}},
    {ImGuiCol_WindowBg, kPanelBg},
    {ImGuiCol_Tab, kPanelBg},
    {ImGuiCol_TabUnfocused, kPanelBg},
    {ImGuiCol_TabUnfocusedActive, kPanelBg},
    {ImGuiCol_ChildBg, kClear},
    {ImGuiCol_ScrollbarBg, kClear},
    {ImGuiCol_PopupBg, {0.12f, 0.14f, 0.17f, 0.98f}},
    {ImGuiCol_Border, {0.22f, 0.25f, 0.29f, 1}},
    {ImGuiCol_FrameBg, kFrameBg},
    {ImGuiCol_TableHeaderBg, kFrameBg},
    {ImGuiCol_FrameBgHovered, {0.19f, 0.22f, 0.26f, 1}},
    {ImGuiCol_FrameBgActive, {0.22f, 0.26f, 0.30f, 1}},
    {ImGuiCol_TitleBg, kTitleBg},
    {ImGuiCol_TitleBgActive, kTitleBg},
    {ImGuiCol_MenuBarBg, kTitleBg},
    {ImGuiCol_ScrollbarGrab, {0.25f, 0.29f, 0.33f, 1}},
    {ImGuiCol_CheckMark, kAccentBright},
    {ImGuiCol_SliderGrabActive, kAccentBright},
    {ImGuiCol_SliderGrab, kAccent},
    {ImGuiCol_PlotHistogram, kAccent},
    {ImGuiCol_Button, {0.17f, 0.20f, 0.24f, 1}},
    {ImGuiCol_ButtonHovered, {0.22f, 0.27f, 0.31f, 1}},
    {ImGuiCol_ButtonActive, kPressed},
    {ImGuiCol_HeaderActive, kPressed},
    {ImGuiCol_Header, {0.15f, 0.18f, 0.21f, 1}},
    {ImGuiCol_HeaderHovered, kHovered},
    {ImGuiCol_TabHovered, kHovered},
    {ImGuiCol_Separator, {0.20f, 0.23f, 0.27f, 1}},
    {ImGuiCol_TabActive, {0.14f, 0.20f, 0.22f, 1}},
    {ImGuiCol_TableRowBgAlt, {1, 1, 1, 0.025f}},
};

} // namespace

void applyTheme(float scale)
{
    // Resets every colour to the dark preset first, so slots missing from kColours get a
    // consistent base.
    ImGui::StyleColorsDark();
    ImGuiStyle& s = ImGui::GetStyle();
    s.WindowPadding = ImVec2(12, 10);
    s.WindowRounding = 6;
    s.WindowBorderSize = 0;
    s.ChildRounding = 6;
    s.PopupRounding = 6;
    s.FramePadding = ImVec2(9, 5);
    s.FrameRounding = 5;
    s.FrameBorderSize = 0;
    s.ItemSpacing = ImVec2(8, 7);
    s.ItemInnerSpacing = ImVec2(6, 5);
    s.IndentSpacing = 14;
    s.ScrollbarSize = 12;
    s.ScrollbarRounding = 8;
    s.GrabMinSize = 10;
    s.GrabRounding = 5;
    s.TabRounding = 5;
    // Writes the entries in table order. Each slot appears only once, so no entry overrides
    // another.
    for (const ColourSetting& c : kColours)
        s.Colors[c.colour] = c.value;
    // Runs last so the sizes assigned above are multiplied once: with scale 1.5, WindowPadding
    // 12,10 becomes 18,15. Those sizes are reassigned on every call, so their scaling does not
    // compound.
    s.ScaleAllSizes(scale);
}

} // namespace cvl
