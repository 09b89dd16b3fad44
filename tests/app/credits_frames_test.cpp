// The credits panel and the version-block modal drawn in a window-less
// interface frame for every update status and language.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/panels/layout.h"
#include "app/panels/translate.h"
#include "app/program/app.h"
#include "app/program/settings.h"
#include "support/headless_interface.h"
#include "support/temp_dir.h"

using namespace cvl;

namespace {

// Fixture that draws an App in a headless ImGui context. SetUp gives the update info a version and
// a link. TearDown sets the interface language back to 0, so a test that changes it leaves 0 for
// the next one.
class CreditsFrame : public ::testing::Test {
protected:
    test::HeadlessInterface ui;
    void SetUp() override
    {
        app.update->info.version = "1.2.0";
        app.update->info.url = "https://corvel.example/v";
    }
    void TearDown() override
    {
        uiLanguage() = 0;
    }

    // One frame with the credits panel (and the modal while blocked); every
    // push must have had its pop.
    void frame()
    {
        ImGui::NewFrame();
        // The stack sizes are checked before Render closes the frame, so a missing End or Pop
        // fails in the same frame that lost it.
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
        // Searches every tab bar for a tab whose name starts with the translated credits title. A
        // prefix match still finds it when the " (!)" mark and the ### id follow the title.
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

    // The scrolling body of the credits tab.
    static ImGuiWindow* creditsBody()
    {
        // Found by name: an active window containing ##body whose parent is the ##area_left_top
        // window.
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->Active && std::strstr(w->Name, "##body") && w->ParentWindow
                && std::strcmp(w->ParentWindow->Name, "##area_left_top") == 0)
                return w;
        return nullptr;
    }

    // Where the enabled item labelled `label` takes the mouse: its left end,
    // found by moving the mouse down the panel's left edge.
    std::optional<ImVec2> findItem(const char* label)
    {
        // The first frame lays out the panel, so the body window and its position exist before the
        // scan.
        frame();
        ImGuiWindow* body = creditsBody();
        if (!body) return std::nullopt;
        const ImGuiID id = body->GetID(label);
        // Scans down in 2-pixel steps, 14 pixels in from the body's left edge, with one frame per
        // step, because hover state only updates inside a frame. The HoveredIdDisabled test makes
        // a disabled item count as not found.
        for (float y = body->Pos.y; y < body->Pos.y + body->Size.y; y += 2) {
            ImGui::GetIO().MousePos = ImVec2(body->Pos.x + 14, y);
            frame();
            if (GImGui->HoveredId == id && !GImGui->HoveredIdDisabled) return ImGui::GetIO().MousePos;
        }
        return std::nullopt;
    }

    // The press and the release go in separate frames, so ImGui sees a full click.
    void click(ImVec2 at)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }

    App app;
};

// A socket that listens but never accepts: a check against it connects, sends
// its request and waits for an answer that never comes.
struct SilentPort {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    // Binding to port 0 lets the system choose a free loopback port, which getsockname reads back.
    // If any step fails, port stays 0, and the test asserts against that.
    SilentPort()
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // Connections finish through the listen backlog of 4 even though accept is never called,
        // so the client waits on its read.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 4) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
    }
    ~SilentPort() { ::close(fd); }
};

TEST_F(CreditsFrame, EveryStatusAndLanguageDrawsAndClosesWhatItOpens)
{
    // Every pairing of four languages with the five listed statuses is drawn twice. Failed also
    // sets blocked, so the modal is drawn too, and any fault shows in the stack checks of frame().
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

// Two frames let the tab bar settle before the tab is read. The id stays the same because ImGui
// hashes only the part after ###, not the visible label with its mark.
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
    // The empty array stands for the built-in text. The third message is a very long line with
    // printf-style sequences in it. For each message, the modal must stay active and keep its
    // 560-pixel width.
    const std::array<std::string, 4> messages[] = {
        {},                                            // the built-in text
        {"", "Update now", "", ""},
        {"Una línea muy larga que se parte " + std::string(400, 'x') + " %s %n", "", "", ""},
    };
    for (const auto& message : messages) {
        app.blocked = true;
        app.settings.blockMsg = message;
        app.settings.blockUrl = "javascript:alert(1)";
        for (int i = 0; i < 3; ++i)
            frame();
        const ImGuiWindow* modal = ImGui::FindWindowByName("###blocked");
        ASSERT_NE(modal, nullptr);
        EXPECT_TRUE(modal->Active);
        EXPECT_EQ(modal->Size.x, 560);
    }
}

TEST_F(CreditsFrame, TheCheckButtonStartsACheckAndIsDisabledUntilItEnds)
{
    SilentPort silent;
    ASSERT_NE(silent.port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port) + "/version.json";
    ::setenv("CVL_UPDATE_URL", url.c_str(), 1);
    initUpdateChecks();
    const char* label = "Buscar actualizaciones";
    const std::optional<ImVec2> button = findItem(label);
    ASSERT_TRUE(button);

    click(*button);
    EXPECT_TRUE(app.manualCheck);
    EXPECT_EQ(app.update->status.load(), Checking);
    EXPECT_FALSE(findItem(label)) << "the button still takes the mouse while the check runs";

    finishUpdateChecks();   // the check ends, failed
    ::unsetenv("CVL_UPDATE_URL");
    EXPECT_EQ(app.update->status.load(), Failed);
    // Once the check has failed, the button takes the mouse again.
    EXPECT_TRUE(findItem(label));
}

TEST_F(CreditsFrame, UntickingTheAnnouncementsWritesTheSettingsAtOnce)
{
    // Settings go to a temporary file. Unticking the box must write that file at once, so it reads
    // back with notifications off and holds the line updates=0.
    test::TempDir dir;
    app.settingsPath = dir.file("settings.ini");
    const std::optional<ImVec2> box = findItem("Avisar de versiones nuevas");
    ASSERT_TRUE(box);
    click(*box);
    EXPECT_FALSE(app.settings.notifyUpdates);
    EXPECT_FALSE(readSettingsFile(app.settingsPath, Settings{}).notifyUpdates);
    EXPECT_NE(test::readFile(app.settingsPath).find("updates=0"), std::string::npos);
}

} // namespace
