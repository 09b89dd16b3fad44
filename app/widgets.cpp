/*
 * Small ImGui helpers shared by the panels: the brand title, a combo over key and label pairs, a
 * layout choice for two buttons, section headings with a rule, tooltips with a hover delay, and
 * drags for doubles. They act on ImGui's current window and on their arguments only. The drag
 * helpers return true only when the caller's value really changed, and they never store a
 * non-finite number.
 */
#include "app/widgets.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.h"
#include "app/translate.h"

namespace cvl {

namespace {
// Hover delay before a tooltip shows, in seconds.
constexpr float tooltipDelay = 0.15f;
const ImVec4 brandColour{0.35f, 0.85f, 0.82f, 1};
}

void brandTitle(const char* version)
{
    if (headingFont) ImGui::PushFont(headingFont);
    ImGui::TextColored(brandColour, "Corvel");
    ImGui::SameLine();
    if (version)
        ImGui::TextDisabled("Studio %s", version);
    else
        ImGui::TextDisabled("Studio");
    if (headingFont) ImGui::PopFont();
}

std::string comboPreview(const std::string& key, const std::vector<ComboItem>& items)
{
    // The last item whose key matches wins; a key with no item is shown as it stands.
    const std::string* shown = &key;
    for (const auto& item : items)
        if (item.first == key) shown = &item.second;
    return *shown;
}

bool keyCombo(const char* label, std::string& key, const std::vector<ComboItem>& items)
{
    bool changed = false;
    const std::string preview = comboPreview(key, items);
    if (ImGui::BeginCombo(label, preview.c_str())) {
        for (size_t i = 0; i < items.size(); ++i) {
            // Ids by index keep items with equal labels apart.
            ImGui::PushID(static_cast<int>(i));
            const bool current = items[i].first == key;
            if (ImGui::Selectable(items[i].second.c_str(), current)) {
                key = items[i].first;
                changed = true;
            }
            // Gives the current item default focus, so keyboard navigation in the opened list
            // starts on it.
            if (current) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return changed;
}

ButtonPairLayout buttonPairLayout(const char* labelA, const char* labelB)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float full = ImGui::GetContentRegionAvail().x;
    // For example, 300 px available and 8 px spacing give a half of 146; if the wider label plus
    // its frame padding fits in 146, both buttons share a row, else each takes the full width.
    const float half = (full - style.ItemSpacing.x) / 2;
    const float needed = std::max(ImGui::CalcTextSize(labelA).x, ImGui::CalcTextSize(labelB).x) + 2 * style.FramePadding.x;
    return needed <= half ? ButtonPairLayout{half, true} : ButtonPairLayout{full, false};
}

void sectionHeading(const char* spanishTitle)
{
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.45f, 0.82f, 0.80f, 1));
    ImGui::TextUnformatted(translate(spanishTitle));
    ImGui::PopStyleColor();
    // The line continues the title to the right edge, centred on the text.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    // Floored to a whole pixel so the one-pixel line is drawn sharp.
    const float y = std::floor((min.y + max.y) * 0.5f);
    // The rule starts 6 px after the title and is drawn only if some width remains before the
    // right edge.
    if (right > max.x + 6)
        ImGui::GetWindowDrawList()->AddLine(ImVec2(max.x + 6, y), ImVec2(right, y),
                                            ImGui::GetColorU32(ImGuiCol_Separator));
}

void delayedTooltip(const char* spanishText)
{
    if (!ImGui::IsItemHovered()) return;
    // GImGui is ImGui's internal context, read for the hovered item's id and how long it has been
    // hovered.
    ImGuiContext& g = *GImGui;
    // Items without an id of their own (plain text) show at once.
    if (g.HoveredId != 0 && g.HoveredIdTimer < tooltipDelay) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(translate(spanishText));
    ImGui::EndTooltip();
}

double clampedDragValue(double edited, double old, double lo, double hi)
{
    // A non-finite value, such as a typed inf or nan, is dropped and the old value kept.
    if (!std::isfinite(edited)) return old;
    return edited < lo ? lo : (edited > hi ? hi : edited);
}

bool dragDouble(const char* label, double& value, float speed, double lo, double hi, const char* format)
{
    double v = value;
    // AlwaysClamp bounds the dragged value already; clampedDragValue also rejects non-finite
    // values and clamps once more.
    if (!ImGui::DragScalar(label, ImGuiDataType_Double, &v, speed, &lo, &hi, format,
                           ImGuiSliderFlags_AlwaysClamp))
        return false;
    v = clampedDragValue(v, value, lo, hi);
    // An edit that ends on the same value reports no change, so callers react only to real
    // changes.
    if (v == value) return false;
    value = v;
    return true;
}

bool dragDoubleChecked(const char* label, double& value, float speed, const char* format,
                       bool (*accept)(double))
{
    double v = value;
    // No bounds here: the accept function decides, and a null accept takes any finite value.
    if (!ImGui::DragScalar(label, ImGuiDataType_Double, &v, speed, nullptr, nullptr, format)) return false;
    if (!std::isfinite(v) || (accept && !accept(v)) || v == value) return false;
    value = v;
    return true;
}

} // namespace cvl
