#include "app/panels/label_column.h"

#include <algorithm>

#include <imgui.h>

#include "app/panels/translate.h"

namespace cvl {

float itemWidthForLabels(float leastLabelWidth, std::initializer_list<const char*> spanishLabels)
{
    return itemWidthForLabels(leastLabelWidth, std::span<const char* const>(spanishLabels.begin(), spanishLabels.size()));
}

float itemWidthForLabels(float leastLabelWidth, std::span<const char* const> spanishLabels)
{
    float widest = 0;
    for (const char* label : spanishLabels)
        widest = std::max(widest, ImGui::CalcTextSize(translate(label), nullptr, true).x);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The label starts one inner spacing after the field and must clear the
    // window's right padding.
    return -std::max(leastLabelWidth, widest + style.ItemInnerSpacing.x + 2);
}

} // namespace cvl
