/*
 * Sets the program's Dear ImGui look in one call: it starts from the library's dark colours, then
 * sets fixed paddings, roundings and border sizes, then writes a table of colour slots, and last
 * scales every size by the caller's factor. A few named colours are reused across several slots,
 * so related widgets such as tabs and the window background stay the same shade.
 */
#include "app/theme.h"

#include <imgui.h>

namespace cvl {

namespace {

// One entry of the colour table: the style slot and the colour written into it.
struct ColourSetting {
    ImGuiCol colour;
    ImVec4 value;
};

const ImVec4 panelBg{0.105f, 0.122f, 0.145f, 1};
const ImVec4 clear{0, 0, 0, 0};
const ImVec4 frameBg{0.15f, 0.172f, 0.20f, 1};
// The title and menu bars take the RGB of clearColour, made opaque.
const ImVec4 titleBg{clearColour[0], clearColour[1], clearColour[2], 1};
const ImVec4 accent{0.12f, 0.66f, 0.64f, 1};
const ImVec4 accentBright{0.20f, 0.78f, 0.75f, 1};
const ImVec4 pressed{0.09f, 0.45f, 0.44f, 1};
const ImVec4 hovered{0.18f, 0.25f, 0.27f, 1};

// Tab colours of the newer library map onto 1.86's: selected to active,
// dimmed to unfocused.
const ColourSetting colours[] = {
    {ImGuiCol_Text, {0.90f, 0.93f, 0.95f, 1}},
    {ImGuiCol_TextDisabled, {0.50f, 0.56f, 0.62f, 1}},
    {ImGuiCol_WindowBg, panelBg},
    {ImGuiCol_Tab, panelBg},
    {ImGuiCol_TabUnfocused, panelBg},
    {ImGuiCol_TabUnfocusedActive, panelBg},
    {ImGuiCol_ChildBg, clear},
    {ImGuiCol_ScrollbarBg, clear},
    {ImGuiCol_PopupBg, {0.12f, 0.14f, 0.17f, 0.98f}},
    {ImGuiCol_Border, {0.22f, 0.25f, 0.29f, 1}},
    {ImGuiCol_FrameBg, frameBg},
    {ImGuiCol_TableHeaderBg, frameBg},
    {ImGuiCol_FrameBgHovered, {0.19f, 0.22f, 0.26f, 1}},
    {ImGuiCol_FrameBgActive, {0.22f, 0.26f, 0.30f, 1}},
    {ImGuiCol_TitleBg, titleBg},
    {ImGuiCol_TitleBgActive, titleBg},
    {ImGuiCol_MenuBarBg, titleBg},
    {ImGuiCol_ScrollbarGrab, {0.25f, 0.29f, 0.33f, 1}},
    {ImGuiCol_CheckMark, accentBright},
    {ImGuiCol_SliderGrabActive, accentBright},
    {ImGuiCol_SliderGrab, accent},
    {ImGuiCol_PlotHistogram, accent},
    {ImGuiCol_Button, {0.17f, 0.20f, 0.24f, 1}},
    {ImGuiCol_ButtonHovered, {0.22f, 0.27f, 0.31f, 1}},
    {ImGuiCol_ButtonActive, pressed},
    {ImGuiCol_HeaderActive, pressed},
    {ImGuiCol_Header, {0.15f, 0.18f, 0.21f, 1}},
    {ImGuiCol_HeaderHovered, hovered},
    {ImGuiCol_TabHovered, hovered},
    {ImGuiCol_Separator, {0.20f, 0.23f, 0.27f, 1}},
    {ImGuiCol_TabActive, {0.14f, 0.20f, 0.22f, 1}},
    {ImGuiCol_TableRowBgAlt, {1, 1, 1, 0.025f}},
};

} // namespace

// Sizes are written in unscaled units and scaled only at the end, so with scale 2 WindowRounding 6
// becomes 12. StyleColorsDark runs first so that any slot the table leaves out keeps its dark
// default.
void applyTheme(float scale)
{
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
    // Slots are written in table order, so a slot listed twice would end with its later entry.
    for (const ColourSetting& c : colours)
        s.Colors[c.colour] = c.value;
    s.ScaleAllSizes(scale);
}

} // namespace cvl
