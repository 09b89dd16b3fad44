// The whole program in a window under a virtual display.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <filesystem>

#include "app/panels/translate.h"
#include "app/program/app.h"
#include "app/program/program_internal.h"
#include "geometry/stl.h"
#include "import/board_fixtures.h"
#include "support/process_run.h"
#include "support/temp_dir.h"

namespace cvl {
namespace {

namespace fs = std::filesystem;

TEST(ProgramWindow, ClosingTheWindowDuringAGenerationWaitsForItAndExitsWithZero)
{
    test::TempDir dir;
    const std::string board = dir.file("board.stl");
    writeStl(board, fixtures::parametricBoard(20, 16, false, 600, 260, 40), "test board");

    // busyAfterJoin starts true, so if afterJoin never ran, the EXPECT_FALSE below fails.
    // closedWhileBusy makes the frame hook act only once.
    bool closedWhileBusy = false, busyAfterJoin = true;
    size_t piecesHandedOver = 0;
    std::vector<std::string> log;
    ProgramHooks hooks;
    hooks.everyFrame = [&](App& app) {
        // The hook does nothing until a board is loaded and the program is idle. After the close
        // is requested, the set closedWhileBusy flag stops every later frame from starting another
        // task.
        if (closedWhileBusy || !app.current || app.busy) return;
        app.start(Task::Generate, "Generando estructura...");
        // This is read right after start, so it holds only if start marks the program busy before
        // the close request is made below.
        closedWhileBusy = app.busy;
        glfwSetWindowShouldClose(app.window, GLFW_TRUE);
    };
    hooks.afterJoin = [&](App& app) {
        busyAfterJoin = app.busy;
        // pending and logLines are read under app.mutex, which the hook locks before touching
        // either.
        std::lock_guard<std::mutex> lock(app.mutex);
        // The generation started just before the close finishes before afterJoin runs. Its result
        // sits in pending, so a non-zero piece count shows it was kept rather than dropped.
        if (app.pending) piecesHandedOver = app.pending->split.pieces.size();
        log = app.logLines;
    };
    // With this variable set, log lines go to standard error. The loop below checks that every
    // line of the in-window log appears in the captured text.
    setenv("CVL_LOG_STDERR", "1", 1);
    testing::internal::CaptureStderr();
    const int code = runProgram({"--lang", "en", "--set", "pattern=none", "--open", board}, hooks);
    const std::string errors = testing::internal::GetCapturedStderr();
    // --lang en changed the process-wide UI language. Setting it back to 0 keeps later tests in
    // this process from inheriting it.
    uiLanguage() = 0;

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(closedWhileBusy);
    EXPECT_FALSE(busyAfterJoin);
    EXPECT_GT(piecesHandedOver, 0u);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Corvel Studio ready. Open a board (STL or Shape3d .s3dx).");
    for (const std::string& line : log) {
        // rfind with position 0 is a prefix test: no log line may begin with "Error".
        EXPECT_NE(line.rfind("Error", 0), 0u) << line;
        // The full line followed by a newline must appear on standard error, so a line cut short
        // or merged with another fails.
        EXPECT_NE(errors.find(line + "\n"), std::string::npos) << "not on standard error: " << line;
    }

    // The layout is kept; the settings are written only when they change.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The runner must set XDG_CONFIG_HOME. The run writes the layout file, but settings.ini stays
    // absent because nothing changed the settings.
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(fs::exists(fs::path(config) / "Corvel" / "layout_v4.ini"));
    EXPECT_FALSE(fs::exists(fs::path(config) / "Corvel" / "settings.ini"));
}

// Opens the program for one frame, in which `inFrame` runs.
int runOneFrame(const std::vector<std::string>& args, const std::function<void(App&)>& inFrame)
{
    // The close is requested in the first frame, right after inFrame runs, so the program draws
    // one frame and returns its exit code.
    ProgramHooks hooks;
    hooks.everyFrame = [&](App& app) {
        inFrame(app);
        glfwSetWindowShouldClose(app.window, GLFW_TRUE);
    };
    return runProgram(args, hooks);
}

TEST(ProgramWindow, SettingsAreReadAtStartAndALanguageOptionWinsForTheRun)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr) << "run under tests/support/gui_run.sh";
    const fs::path folder = fs::path(config) / "Corvel";
    fs::create_directories(folder);
    const fs::path settings = folder / "settings.ini";
    // The saved file asks for language 2 and no update notices. The two runs below check which of
    // these win.
    test::writeFile(settings.string(), "lang=2\nupdates=0\n");

    int language = -1;
    bool notify = true;
    std::string path = "?";
    test::TempDir dir;
    const std::string board = dir.file("board.stl");
    writeStl(board, fixtures::parametricBoard(20, 16, false, 600, 260, 40), "test board");
    // A capture run reads the settings but never writes them.
    const std::vector<std::string> shotArgs = {"--lang", "en", "--board", "only",
                                               "--open", board, "--shot", dir.file("x.bmp")};
    // The first run has --lang en and a screenshot. The language option overrides the file (1),
    // notifyUpdates still comes from the file, settingsPath is empty, so saveSettings leaves the
    // file byte for byte as written.
    EXPECT_EQ(runOneFrame(shotArgs, [&](App& app) {
        language = uiLanguage();
        notify = app.settings.notifyUpdates;
        path = app.settingsPath;
        app.saveSettings();
    }), 0);
    EXPECT_EQ(language, 1);
    EXPECT_FALSE(notify);
    EXPECT_EQ(path, "");
    EXPECT_EQ(test::readFile(settings.string()), "lang=2\nupdates=0\n");

    // With no options, the run takes language 2 from the file. Changing notifyUpdates and saving
    // rewrites the file with updates=1.
    EXPECT_EQ(runOneFrame({}, [&](App& app) {
        language = uiLanguage();
        app.settings.notifyUpdates = true;
        app.saveSettings();
    }), 0);
    // This resets the process-wide language that the file set, for the tests that follow.
    uiLanguage() = 0;
    EXPECT_EQ(language, 2);
    EXPECT_EQ(test::readFile(settings.string()), "lang=2\nupdates=1\n");
}

TEST(ProgramWindow, ASizeOfZeroGivesTheWindowMessageAndExitCodeOne)
{
    // One size has a zero width and one has a negative height. Both must end the child process
    // with code 1 and the window message on standard error.
    for (const char* size : {"0x600", "800x-5"}) {
        SCOPED_TRACE(size);
        const auto r = test::runProcess({CVL_BUILD_DIR "/corvel", "--size", size}, {}, {});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.errors.find("Could not open an OpenGL 3.0 window."), std::string::npos) << r.errors;
    }
}

} // namespace
} // namespace cvl
