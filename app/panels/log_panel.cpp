#include "app/program/app.h"

#include <imgui.h>

#include "app/panels/layout.h"
#include "app/panels/log_line.h"

namespace cvl {

namespace {

const ImVec4 kErrorColour{1, 0.45f, 0.35f, 1};
// Closer to the bottom than this (pixels) counts as following the end.
constexpr float kFollowSlack = 5;

} // namespace

void App::drawLogPanel()
{
    if (!beginPanel("Registro", "###log")) return;
    {
        // Held for the whole drawing: a job that logs now waits for the panel.
        std::lock_guard<std::mutex> lock(mutex);
        ImGui::PushTextWrapPos(0.0f);   // long paths wrap instead of running off the strip
        for (const std::string& line : logLines) {
            const bool error = isErrorLine(line);
            if (error) ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
            ImGui::TextUnformatted(line.data(), line.data() + line.size());
            if (error) ImGui::PopStyleColor();
        }
        ImGui::PopTextWrapPos();
    }
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - kFollowSlack) ImGui::SetScrollHereY(1.0f);
    endPanel();
}

} // namespace cvl
