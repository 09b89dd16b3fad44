#include "app/panels/layout.h"

#include <cstring>
#include <string>

#include <imgui.h>

#include "app/panels/translate.h"

namespace cvl {

namespace {

struct PanelPlace {
    const char* id;
    LayoutArea area;
};

constexpr PanelPlace kPanelPlaces[] = {
    {"###project", LayoutArea::LeftTop},      {"###credits", LayoutArea::LeftTop},
    {"###structure", LayoutArea::LeftBottom}, {"###fins", LayoutArea::LeftBottom},
    {"###printer", LayoutArea::RightTop},     {"###pieces", LayoutArea::RightBottom},
    {"###log", LayoutArea::LogStrip},
};

constexpr const char* kHostNames[kLayoutAreaCount] = {"##area_left_top", "##area_left_bottom",
                                                    "##area_right_top", "##area_right_bottom",
                                                    "##area_log"};

// Hosts are placed by the layout, never by the user, and keep nothing in the
// layout file.
constexpr ImGuiWindowFlags kHostFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus;

LayoutRects frameRects;
std::string frontRequest;   // tab to select at its next beginPanel
bool plainWindow = false;   // the open panel is a plain window (no known area)

const PanelPlace* placeOf(const char* id)
{
    for (const auto& p : kPanelPlaces)
        if (std::strcmp(p.id, id) == 0) return &p;
    return nullptr;
}

} // namespace

Rect beginLayoutFrame()
{
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    frameRects = layoutRects(vp->WorkPos.x, vp->WorkPos.y, vp->WorkSize.x, vp->WorkSize.y);
    return frameRects.centre;
}

bool beginPanel(const char* spanishTitle, const char* id)
{
    const std::string title = std::string(translate(spanishTitle)) + id;
    const PanelPlace* place = placeOf(id);
    plainWindow = place == nullptr;
    if (plainWindow) {
        if (!ImGui::Begin(title.c_str())) {
            ImGui::End();
            return false;
        }
        return true;
    }
    const int area = int(place->area);
    const Rect& r = frameRects.areas[area];
    // A host begun again in the same frame appends to itself, and so does its tab bar.
    ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
    ImGui::SetNextWindowSize(ImVec2(r.width, r.height));
    ImGui::Begin(kHostNames[area], nullptr, kHostFlags);
    if (!ImGui::BeginTabBar("##tabs")) {
        ImGui::End();
        return false;
    }
    ImGuiTabItemFlags flags = 0;
    if (frontRequest == id) {
        flags |= ImGuiTabItemFlags_SetSelected;
        frontRequest.clear();
    }
    if (!ImGui::BeginTabItem(title.c_str(), nullptr, flags)) {
        ImGui::EndTabBar();
        ImGui::End();
        return false;
    }
    // The contents scroll below a tab bar that stays in place.
    ImGui::BeginChild("##body");
    return true;
}

void endPanel()
{
    if (plainWindow) {
        ImGui::End();
        return;
    }
    // The body has no padding: without the usual item gap under the last
    // line, a body scrolled to its end clips what hangs below that line's
    // box, such as underscores.
    ImGui::Dummy(ImVec2(0, 0));
    ImGui::EndChild();
    ImGui::EndTabItem();
    ImGui::EndTabBar();
    ImGui::End();
}

void bringPanelToFront(const char* id)
{
    if (placeOf(id)) frontRequest = id;
    else ImGui::SetWindowFocus(id);
}

} // namespace cvl
