// The fixed layout in a Dear ImGui context without a window.
#include "app/panels/layout.h"

#include "support/headless_interface.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <string>

namespace cvl {
namespace {

// Each test gets a fresh HeadlessInterface through the member ui. Its frame helper is the only
// place frames are drawn, so every panel is begun once per frame, in the same order as in the
// program's loop.
class Layout : public testing::Test {
protected:
    test::HeadlessInterface ui;

    // Draws every panel once, in the loop's order; returns which were visible
    // and where each visible panel's host window stood.
    std::map<std::string, bool> frame(Rect* centre = nullptr)
    {
        // All panels share the title "Proyecto". Dear ImGui builds a window's id only from the
        // part after ###, so these ids alone tell the panels apart.
        static const char* ids[] = {"###project", "###structure", "###fins", "###printer",
                                    "###pieces", "###log", "###credits"};
        std::map<std::string, bool> shown;
        ImGui::NewFrame();
        const Rect c = beginLayoutFrame();
        if (centre) *centre = c;
        for (const char* id : ids) {
            shown[id] = beginPanel("Proyecto", id);
            if (shown[id]) {
                // The panel's body window is a child of the area host, so the parent's position is
                // where the host stands. Only visible panels are recorded, so hostPos.at on a
                // hidden panel would throw.
                hostPos[id] = ImGui::GetCurrentWindow()->ParentWindow->Pos;
                // endPanel is called only when beginPanel returned true.
                endPanel();
            }
        }
        ImGui::Render();
        return shown;
    }

    std::map<std::string, ImVec2> hostPos;
};

TEST_F(Layout, TheFirstPanelOfEachAreaIsTheVisibleTab)
{
    // The result of the first frame is discarded; only a later frame is checked.
    frame();
    const auto shown = frame();
    EXPECT_TRUE(shown.at("###project"));
    EXPECT_FALSE(shown.at("###credits"));
    EXPECT_TRUE(shown.at("###structure"));
    EXPECT_FALSE(shown.at("###fins"));
    EXPECT_TRUE(shown.at("###printer"));
    EXPECT_TRUE(shown.at("###pieces"));
    EXPECT_TRUE(shown.at("###log"));
}

TEST_F(Layout, BringingAPanelToFrontSelectsItsTabOnly)
{
    frame();
    // The request is made between frames. The tab shows up selected in the frames that follow, and
    // stays selected.
    bringPanelToFront("###credits");
    frame();
    const auto shown = frame();
    EXPECT_TRUE(shown.at("###credits"));
    EXPECT_FALSE(shown.at("###project"));
    EXPECT_TRUE(shown.at("###structure"));
    // The choice stays until another one is made.
    EXPECT_TRUE(frame().at("###credits"));
}

TEST_F(Layout, HostsStandOnTheAreasAndTheCentreIsLeftFree)
{
    Rect centre;
    frame();
    frame(&centre);
    // The expected rectangles are computed for a 1600 by 950 display at the origin. The centre
    // returned by beginLayoutFrame must equal the centre computed here in x, width and height; y
    // is not compared.
    const LayoutRects r = layoutRects(0, 0, 1600, 950);
    EXPECT_FLOAT_EQ(centre.x, r.centre.x);
    EXPECT_FLOAT_EQ(centre.width, r.centre.width);
    EXPECT_FLOAT_EQ(centre.height, r.centre.height);
    const Rect& log = r.areas[int(LayoutArea::LogStrip)];
    EXPECT_FLOAT_EQ(hostPos.at("###log").x, log.x);
    EXPECT_FLOAT_EQ(hostPos.at("###log").y, log.y);
    const Rect& pieces = r.areas[int(LayoutArea::RightBottom)];
    EXPECT_FLOAT_EQ(hostPos.at("###pieces").x, pieces.x);
    EXPECT_FLOAT_EQ(hostPos.at("###pieces").y, pieces.y);
}

} // namespace
} // namespace cvl
