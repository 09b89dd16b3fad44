// The update check and the version block in the running program, under a
// virtual display, against a local server.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program/app.h"
#include "app/program/job_runner_internal.h"
#include "app/program/program_internal.h"
#include "app/program/settings.h"
#include "app/update/update_check_internal.h"
#include "geometry/stl.h"
#include "import/board_fixtures.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Nothing listens on the discard port: the check fails at once.
constexpr const char* unreachable = "http://127.0.0.1:9/version.json";

fs::path settingsFile()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return fs::path(config ? config : "") / "Corvel" / "settings.ini";
}

// Whether the window was drawn in the last frame.
bool windowShown(const char* name)
{
    const ImGuiWindow* w = ImGui::FindWindowByName(name);
    return w && w->Active;
}

bool modalShown() { return windowShown("###blocked"); }

// What one run of the program showed: whether it was ever blocked with the
// modal drawn, and the status and log a few frames after its check ended
// (after a few frames when no check is awaited).
struct RunSeen {
    bool blocked = false;
    bool modal = false;
    int status = Idle;
    std::vector<std::string> log;
};

RunSeen runUntilChecked(const std::vector<std::string>& args, bool checkExpected)
{
    RunSeen seen;
    int framesAfter = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    ProgramHooks hooks;
    hooks.everyFrame = [&](App& app) {
        seen.blocked = seen.blocked || app.blocked;
        seen.modal = seen.modal || modalShown();
        const bool done = !checkExpected || app.update->finished.load() > 0;
        // A few frames after the check: the modal is drawn from the frame after the block.
        if ((done && ++framesAfter < 4) || (!done && Clock::now() < deadline)) return;
        seen.status = app.update->status.load();
        {
            std::lock_guard<std::mutex> lock(app.mutex);
            seen.log = app.logLines;
        }
        glfwSetWindowShouldClose(app.window, GLFW_TRUE);
    };
    EXPECT_EQ(runProgram(args, hooks), 0);
    return seen;
}

class UpdateInProgram : public testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        fs::remove(settingsFile(), ec);
        ::setenv("CVL_UPDATE_URL", unreachable, 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
    }
    void TearDown() override { ::unsetenv("CVL_UPDATE_URL"); }
    // settings.ini as a check that demanded version `min` left it.
    static void storeBlock(const std::string& min)
    {
        Settings s;
        s.blockMin = min;
        fs::create_directories(settingsFile().parent_path());
        ASSERT_TRUE(writeSettingsFile(settingsFile(), s));
    }
};

TEST_F(UpdateInProgram, ANewerVersionIsLoggedOnceAndADemandedBlockHoldsAtTheNextStart)
{
    const std::string document = R"({"version": "1.0.1", "min_version": "1.0.1", "message": "Fin"})";
    test::LocalHttpServer server([&](const std::string&) { return test::ServerReply{test::httpReply(200, document)}; });
    ::setenv("CVL_UPDATE_URL", server.url("/version.json").c_str(), 1);

    const RunSeen first = runUntilChecked({}, true);
    EXPECT_EQ(first.status, NewerAvailable);
    EXPECT_EQ(std::count(first.log.begin(), first.log.end(), "Hay una versión nueva: 1.0.1"), 1);
    EXPECT_TRUE(first.blocked);
    EXPECT_TRUE(first.modal);
    EXPECT_EQ(readSettingsFile(settingsFile(), {}).blockMin, "1.0.1");
    ASSERT_EQ(server.requests().size(), 1u);

    // No server now: the check fails and the stored block stays.
    ::setenv("CVL_UPDATE_URL", unreachable, 1);
    const RunSeen second = runUntilChecked({}, true);
    EXPECT_EQ(second.status, Failed);
    EXPECT_TRUE(second.blocked);
    EXPECT_TRUE(second.modal);
    EXPECT_EQ(readSettingsFile(settingsFile(), {}).blockMin, "1.0.1");
}

TEST_F(UpdateInProgram, ScreenshotModeIgnoresAStoredBlock)
{
    ASSERT_NO_FATAL_FAILURE(storeBlock("1.0.1"));
    test::TempDir dir;
    const std::string board = dir.file("board.stl");
    writeStl(board, fixtures::parametricBoard(20, 16, false, 600, 260, 40), "test board");

    const RunSeen shot = runUntilChecked({"--board", "only", "--open", board, "--shot", dir.file("x.bmp")}, false);
    EXPECT_FALSE(shot.blocked);
    EXPECT_FALSE(shot.modal);
    EXPECT_EQ(shot.status, Idle);   // and no check without "--updates"

    const RunSeen window = runUntilChecked({}, false);
    EXPECT_TRUE(window.blocked);
    EXPECT_TRUE(window.modal);
}

TEST_F(UpdateInProgram, AJobStartedUnderTheBlockRunsToItsEndBehindTheModal)
{
    ASSERT_NO_FATAL_FAILURE(storeBlock("1.0.1"));
    test::TempDir dir;
    const std::string board = dir.file("board.stl");
    writeStl(board, fixtures::parametricBoard(20, 16, false, 600, 260, 40), "test board");

    // The job waits until the modal has been drawn with the busy overlay over
    // the view: both windows in one frame.
    std::atomic<bool> modalWhileBusy{false};
    internal::JobRunnerHooks jobHooks;
    jobHooks.beforeJobSteps = [&](Task) {
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (!modalWhileBusy && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    internal::setJobRunnerHooks(&jobHooks);
    bool loaded = false;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    ProgramHooks hooks;
    hooks.everyFrame = [&](App& app) {
        if (app.busy && modalShown() && windowShown("##busy")) modalWhileBusy = true;
        loaded = app.current != nullptr;
        if ((loaded && !app.busy) || Clock::now() > deadline) glfwSetWindowShouldClose(app.window, GLFW_TRUE);
    };
    EXPECT_EQ(runProgram({"--open", board}, hooks), 0);
    internal::setJobRunnerHooks(nullptr);
    EXPECT_TRUE(modalWhileBusy);
    EXPECT_TRUE(loaded);
}

// The child half of the test below, run in its own process: the program is
// closed while its check waits on a server that never answers. Limits far
// beyond the test's time: only the abort at shut-down can end the transfer.
TEST(UpdateChild, ClosesWhileItsCheckStalls)
{
    const char* asked = std::getenv("CVL_TEST_ASKED");
    if (!asked) GTEST_SKIP() << "started by ClosingDuringAStalledCheckExitsAtOnceWithZero";
    HttpLimits patient;
    patient.stallSeconds = 600;
    patient.totalMs = 600000;
    setHttpLimits(patient);
    ProgramHooks hooks;
    hooks.everyFrame = [&](App& app) {
        if (fs::exists(asked)) glfwSetWindowShouldClose(app.window, GLFW_TRUE);
    };
    EXPECT_EQ(runProgram({}, hooks), 0);
}

TEST(UpdateInProgramProcess, ClosingDuringAStalledCheckExitsAtOnceWithZero)
{
    test::TempDir dir;
    const std::string asked = dir.file("asked");
    test::LocalHttpServer server([&](const std::string&) {
        test::writeFile(asked, "1");
        return test::ServerReply{"", true};
    });
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("CVL_TEST_ASKED=" + asked);
    env.push_back("CVL_UPDATE_URL=" + server.url("/version.json"));
    env.push_back("NO_PROXY=127.0.0.1");
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=UpdateChild.*"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);

    // Without the abort the child would wait for the transfer's own limits.
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the program did not exit while its check was stalled";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(server.requests().size(), 1u);
}

} // namespace
} // namespace cvl
