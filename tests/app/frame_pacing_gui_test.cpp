// The frame loop as the user meets it, under a virtual display: with nothing
// moving it draws nothing, yet the spinner turns, the regeneration starts by
// itself and an update notice shows without any input.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "app/panels/translate.h"
#include "app/program/app.h"
#include "app/program/frame_rules.h"
#include "app/program/frame_wake.h"
#include "app/program/job_runner_internal.h"
#include "app/program/program_internal.h"
#include "app/update/update_check_internal.h"
#include "support/http_test_server.h"
#include "support/small_board.h"
#include "support/temp_dir.h"

namespace cvl {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* notice = "Aviso de prueba";

// Sleeps up to `span`, ending early once `flag` is set.
void sleepUnless(const std::atomic<bool>& flag, std::chrono::milliseconds span)
{
    const auto until = Clock::now() + span;
    while (!flag && Clock::now() < until)
        std::this_thread::sleep_for(5ms);
}

TEST(FramePacing, AQuietWindowDrawsNothingWhileSpinnerRegenerationAndNoticeStillAdvance)
{
    test::TempDir dir;
    const std::string board = test::writeSmallBoard(dir);

    // The check's answer is held back until the window has gone quiet again.
    std::atomic<bool> answer{false}, giveUp{false};
    test::LocalHttpServer server([&](const std::string&) {
        sleepUnless(answer, 120s);
        return test::ServerReply{test::httpReply(200, std::string(R"({"version": "1.0.0", "notice": ")") + notice + "\"}")};
    });
    ::setenv("CVL_UPDATE_URL", server.url("/version.json").c_str(), 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    const HttpLimits usual = httpLimits();
    HttpLimits patient = usual;
    patient.stallSeconds = 120;
    patient.totalMs = 120000;
    setHttpLimits(patient);
    // The regeneration lasts long enough for the spinner to take a dozen steps.
    internal::JobRunnerHooks jobHooks;
    jobHooks.beforeJobSteps = [&](Task task) {
        if (task == Task::Generate) sleepUnless(giveUp, 1500ms);
    };
    internal::setJobRunnerHooks(&jobHooks);

    // A watchdog: a loop that never wakes would otherwise hang the test.
    std::thread watchdog([&] {
        sleepUnless(giveUp, 60s);
        giveUp = true;
        wakeFrameLoop();
    });
    std::thread quietEnd, answerLater;
    std::atomic<bool> quietOver{false};

    enum Step { Importing, Quiet, Editing, Edited, Regenerating, Checking, Done } step = Importing;
    std::set<long long> spinnerSteps;   // seen while regenerating
    int quietFrames = 0;
    double editedAt = 0, regeneratedAfter = 0;
    bool noticeShown = false;
    // Called before the frame begins: the interface time is the last frame's.
    const auto advance = [&](App& app) {
        if (giveUp) return;   // what the watchdog's wake shows does not count
        const double now = ImGui::GetTime();
        switch (step) {
        case Importing:
            if (!app.current || app.busy) return;
            step = Quiet;
            // Nothing moves for two seconds; then another thread wakes the loop.
            quietEnd = std::thread([&] {
                std::this_thread::sleep_for(2s);
                quietOver = true;
                wakeFrameLoop();
            });
            return;
        case Quiet:
            ++quietFrames;
            if (quietOver) step = Editing;
            return;
        case Editing:
            app.markEdited(now);   // no event follows: the loop must come back by itself
            editedAt = now;
            step = Edited;
            return;
        case Edited:
            if (!app.busy) return;
            regeneratedAfter = now - editedAt;
            step = Regenerating;
            return;
        case Regenerating:
            if (app.busy) {
                spinnerSteps.insert(static_cast<long long>(now * kSpinnerRate));
                return;
            }
            // The check ends on another thread once the window is quiet again.
            answerLater = std::thread([&] {
                std::this_thread::sleep_for(1s);
                answer = true;
            });
            step = Checking;
            return;
        case Checking: {
            std::lock_guard<std::mutex> lock(app.mutex);
            noticeShown = std::count(app.logLines.begin(), app.logLines.end(), notice) > 0;
            if (noticeShown) step = Done;
            return;
        }
        case Done:
            break;
        }
    };
    ProgramHooks hooks;
    hooks.paced = true;
    hooks.everyFrame = [&](App& app) {
        advance(app);
        if (step == Done || giveUp) glfwSetWindowShouldClose(app.window, GLFW_TRUE);
    };
    const int code = runProgram({"--set", "pattern=none", "--open", board}, hooks);

    answer = true;
    giveUp = true;
    watchdog.join();
    if (quietEnd.joinable()) quietEnd.join();
    if (answerLater.joinable()) answerLater.join();
    internal::setJobRunnerHooks(nullptr);
    setHttpLimits(usual);
    ::unsetenv("CVL_UPDATE_URL");

    EXPECT_EQ(code, 0);
    EXPECT_EQ(step, Done) << "the loop stopped advancing";
    // Two seconds at the display's rate would be over a hundred frames; a
    // quiet window draws only those that settle the interface after the
    // import (a quarter of a second) and the one the wake asked for.
    EXPECT_LE(quietFrames, 30);
    // A second and a half of work is twelve spinner steps; a loop that drew
    // only to settle the interface after the job started would show three.
    EXPECT_GE(spinnerSteps.size(), 8u) << "the spinner stood still";
    EXPECT_GT(regeneratedAfter, kRegenerateDelay);
    EXPECT_LT(regeneratedAfter, kRegenerateDelay + 5) << "the regeneration waited for some other wake";
    EXPECT_TRUE(noticeShown);
}

} // namespace
} // namespace cvl
