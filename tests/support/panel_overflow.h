// Which panels of a running program drew past their right edge in the last frame.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace cvl::test {

// Windows of the given areas (host names; panel bodies are child windows
// named after them) whose content of the last frame passed their right edge.
inline std::vector<std::string> overflowingWindows(std::span<const char* const> areas)
{
    std::vector<std::string> out;
    for (ImGuiWindow* w : GImGui->Windows) {
        const std::string name = w->Name;
        bool inArea = false;
        for (const char* a : areas) inArea = inArea || name.rfind(a, 0) == 0;
        if (!inArea || !w->WasActive) continue;
        const float over = w->DC.CursorMaxPos.x - w->WorkRect.Max.x;
        if (over > 0.5f) out.push_back(name + " by " + std::to_string(over) + " px");
    }
    return out;
}

} // namespace cvl::test
