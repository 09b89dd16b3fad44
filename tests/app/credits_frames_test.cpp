// The credits panel and the version-block modal drawn in a window-less
// interface frame for every update status and language.
#include <gtest/gtest.h>

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.h"
#include "app/layout.h"
#include "app/translate.h"

using namespace cvl;

namespace {

class CreditsFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1600, 950);
        io.DeltaTime = 1.0f / 60;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        app.update->version = "1.2.0";
        app.update->url = "https://corvel.example/v";
    }
    void TearDown() override
    {
        uiLanguage() = 0;
        ImGui::DestroyContext();
    }

    // One frame with the credits panel (and the modal while blocked); every
    // push must have had its pop.
    void frame()
    {
        ImGui::NewFrame();
        ImGuiContext& g = *GImGui;
        beginLayoutFrame();
        bringPanelToFront("###credits");
        app.drawCreditsPanel();
        if (app.blocked) app.drawBlockedPopup();
        EXPECT_EQ(g.CurrentWindowStack.Size, 1);   // the implicit debug window
        EXPECT_EQ(g.ColorStack.Size, 0);
        EXPECT_EQ(g.FontStack.Size, 0);
        EXPECT_EQ(g.DisabledStackSize, 0);
        EXPECT_EQ(g.BeginPopupStack.Size, 0);
        ImGui::Render();
    }

    // Label and id of the credits tab, from the tab bars of the last frame.
    std::pair<std::string, ImGuiID> creditsTab()
    {
        ImGuiContext& g = *GImGui;
        for (int i = 0; i < g.TabBars.GetMapSize(); ++i) {
            ImGuiTabBar* bar = g.TabBars.TryGetMapData(i);
            if (!bar) continue;
            for (ImGuiTabItem& tab : bar->Tabs) {
                const std::string name = bar->GetTabName(&tab);
                if (name.rfind(translate("Créditos"), 0) == 0) return {name, tab.ID};
            }
        }
        return {"", 0};
    }

    App app;
};

TEST_F(CreditsFrame, EveryStatusAndLanguageDrawsAndClosesWhatItOpens)
{
    for (int language = 0; language < 4; ++language) {
        for (int status : {Idle, Checking, UpToDate, NewerAvailable, Failed}) {
            SCOPED_TRACE(std::to_string(language) + " / " + std::to_string(status));
            uiLanguage() = language;
            app.update->status = status;
            app.blocked = status == Failed;
            frame();
            frame();
        }
    }
}

TEST_F(CreditsFrame, ANewerVersionMarksTheTabTitleAndTheTabKeepsItsPlace)
{
    uiLanguage() = 1;
    app.update->status = UpToDate;
    frame();
    frame();
    const auto before = creditsTab();
    EXPECT_EQ(before.first, "Credits###credits");

    app.update->status = NewerAvailable;
    frame();
    const auto after = creditsTab();
    EXPECT_EQ(after.first, "Credits  (!)###credits");
    EXPECT_EQ(after.second, before.second);
}

TEST_F(CreditsFrame, TheBlockModalIsDrawnEveryFrameWhateverTheMessage)
{
    const std::array<std::string, 4> messages[] = {
        {},                                            // the built-in text
        {"", "Update now", "", ""},
        {"Una línea muy larga que se parte " + std::string(400, 'x') + " %s %n", "", "", ""},
    };
    for (const auto& message : messages) {
        app.blocked = true;
        app.blockMsg = message;
        app.blockUrl = "javascript:alert(1)";
        for (int i = 0; i < 3; ++i)
            frame();
        const ImGuiWindow* modal = ImGui::FindWindowByName("###blocked");
        ASSERT_NE(modal, nullptr);
        EXPECT_TRUE(modal->Active);
        EXPECT_EQ(modal->Size.x, 560);
    }
}

} // namespace
