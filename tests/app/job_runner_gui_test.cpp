// The background job runner with a real (hidden) window, so that the display
// lists of a taken result are built as in the program.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "app/program/app.h"
#include "app/program/frame_rules.h"
#include "app/program/job_runner_internal.h"
#include "geometry/stl.h"
#include "import/board_fixtures.h"
#include "support/temp_dir.h"

namespace cvl {
namespace {

// One hidden 64 x 64 window with an OpenGL 3.0 context serves the whole suite, while each test
// gets a fresh App, temporary folder and hooks.
class JobRunner : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(glfwInit());
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
        window = glfwCreateWindow(64, 64, "jobs", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // The context must be current on this thread before any test takes a result.
        glfwMakeContextCurrent(window);
    }
    static void TearDownTestSuite()
    {
        glfwDestroyWindow(window);
        glfwTerminate();
    }

    void SetUp() override
    {
        // A short board with no pattern: a few pieces, generated in seconds.
        board = dir.file("board.stl");
        // The board is rewritten for each test, so a test that deletes it affects no other.
        writeStl(board, fixtures::parametricBoard(20, 16, false, 600, 260, 40), "test board");
        app.config.input = board;
        app.config.params.patternParams.pattern = "none";
        // Hooks start empty. A test fills them to throw or to replace thread start, and TearDown
        // uninstalls them so later tests never see them.
        internal::setJobRunnerHooks(&hooks);
    }
    void TearDown() override
    {
        internal::setJobRunnerHooks(nullptr);
    }

    // Waits for the running job (as frames would) without taking its result.
    void waitForJob()
    {
        // Two minutes bounds the wait, so a stuck job fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (app.busy && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(app.busy) << "the job did not end";
        // Joining leaves jobThread not joinable for the next start.
        app.jobThread.join();
    }
    void run(Task task)
    {
        app.start(task, "trabajo");
        waitForJob();
        app.takeJobResult();
    }

    size_t linesStartingWith(const std::string& prefix)
    {
        // The job thread appends to logLines, so reads take the same mutex.
        std::lock_guard<std::mutex> lock(app.mutex);
        size_t n = 0;
        for (const std::string& line : app.logLines)
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    static GLFWwindow* window;
    test::TempDir dir;
    std::string board;
    internal::JobRunnerHooks hooks;
    App app;
};

GLFWwindow* JobRunner::window = nullptr;

TEST_F(JobRunner, TwoQuickStartsRunOneJob)
{
    app.start(Task::Import, "uno");
    // This start comes while the first job is busy and is dropped: the label stays "uno" and only
    // one board line is logged.
    app.start(Task::Import, "dos");
    EXPECT_EQ(app.jobLabel, "uno");
    waitForJob();
    app.takeJobResult();
    EXPECT_EQ(linesStartingWith("Tabla: "), 1u);
    ASSERT_TRUE(app.current);
    EXPECT_GT(app.current->board.length, 0);
}

TEST_F(JobRunner, AGenerateWithNoBoardImportsFirstAndFramesTheBoard)
{
    app.camera.distance = 50;
    app.camera.panX = 12;
    // Generate with no board imports first, logging one board line. The moved camera is reset:
    // distance to framingDistance of the board length and pan to 0.
    run(Task::Generate);
    ASSERT_TRUE(app.current);
    EXPECT_EQ(linesStartingWith("Tabla: "), 1u);
    EXPECT_EQ(linesStartingWith("Error"), 0u);
    const size_t pieces = app.current->split.pieces.size();
    EXPECT_GT(pieces, 1u);
    EXPECT_EQ(app.pieceDrawables.size(), pieces);
    EXPECT_FLOAT_EQ(app.camera.distance, framingDistance(app.current->board.length));
    EXPECT_EQ(app.camera.panX, 0);
    EXPECT_EQ(app.bedDrawablePiece, -2);
}

TEST_F(JobRunner, AFailedImportKeepsBoardPiecesAndSelectionAndLogsOneError)
{
    run(Task::Generate);
    ASSERT_TRUE(app.current);
    const auto shown = app.current;
    const size_t pieces = shown->split.pieces.size();
    app.selected = 1;
    app.camera.distance = 777;

    app.config.input = dir.file("missing.stl");
    // missing.stl does not exist, so the import fails. The earlier result, drawables, selection
    // and camera must stay, with one error line and one counted failure.
    run(Task::Import);
    EXPECT_EQ(app.current, shown);
    EXPECT_EQ(app.current->split.pieces.size(), pieces);
    EXPECT_EQ(app.pieceDrawables.size(), pieces);
    EXPECT_EQ(app.selected, 1);
    EXPECT_FLOAT_EQ(app.camera.distance, 777);
    EXPECT_EQ(linesStartingWith("Error: "), 1u);
    EXPECT_EQ(app.jobFailures, 1u);
    EXPECT_FALSE(app.busy);
}

TEST_F(JobRunner, TheSelectionClampsToTheNewPieceCount)
{
    run(Task::Generate);
    const int pieces = int(app.current->split.pieces.size());
    ASSERT_GT(pieces, 0);
    // Five past the end clamps to the last piece, pieces - 1.
    app.selected = pieces + 5;
    run(Task::Generate);
    EXPECT_EQ(app.selected, pieces - 1);
    run(Task::Import);   // a board alone has no pieces
    EXPECT_EQ(app.selected, -1);
    EXPECT_TRUE(app.pieceDrawables.empty());
}

TEST_F(JobRunner, AGenerateAfterAnUntakenImportWorksOnTheNewBoard)
{
    app.start(Task::Import, "importar");
    waitForJob();
    // No frame took the result; the board file is gone, so only the handed-over
    // board can be generated from.
    std::filesystem::remove(board);
    app.start(Task::Generate, "generar");
    waitForJob();
    app.takeJobResult();
    EXPECT_EQ(linesStartingWith("Error"), 0u);
    ASSERT_TRUE(app.current);
    EXPECT_GT(app.current->split.pieces.size(), 0u);
}

TEST_F(JobRunner, AResultReplacedByStartLivesUntilTheNextFrameTakesResults)
{
    run(Task::Import);
    // The weak pointer shows whether anything still owns the result drawn this frame.
    std::weak_ptr<JobResult> drawnThisFrame = app.current;
    app.start(Task::Import, "importar");
    waitForJob();
    app.start(Task::Generate, "generar");   // takes the second import's result
    EXPECT_NE(app.current, drawnThisFrame.lock());
    // Start has replaced current, yet the old result stays alive until the next takeJobResult
    // releases it.
    EXPECT_FALSE(drawnThisFrame.expired());
    waitForJob();
    app.takeJobResult();
    EXPECT_TRUE(drawnThisFrame.expired());
}

TEST_F(JobRunner, AFailureOutsideTheStandardExceptionsIsOneErrorLine)
{
    // A thrown int is not a std::exception, yet it must still end as one error line, one counted
    // failure and no result.
    hooks.beforeJobSteps = [](Task) { throw 42; };
    run(Task::Import);
    EXPECT_EQ(linesStartingWith("Error: "), 1u);
    EXPECT_EQ(app.jobFailures, 1u);
    EXPECT_FALSE(app.busy);
    EXPECT_FALSE(app.current);
}

TEST_F(JobRunner, AThreadThatCannotStartIsOneErrorLineAndClearsBusy)
{
    // The hook replaces thread creation and throws the error std::thread reports when it cannot
    // start a thread.
    hooks.startJobThread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    app.start(Task::Import, "importar");
    // Checked at once with no wait: a failed start must clear busy itself and leave no thread to
    // join.
    EXPECT_FALSE(app.busy);
    EXPECT_FALSE(app.jobThread.joinable());
    EXPECT_EQ(linesStartingWith("Error: "), 1u);
    EXPECT_EQ(app.jobFailures, 1u);
}

TEST_F(JobRunner, AnExportWithNothingShownIsAnErrorNotACrash)
{
    app.exportFolder = dir.file("out");
    // Nothing ran before, so nothing is shown and the export must log one error.
    run(Task::Export);
    EXPECT_EQ(linesStartingWith("Error: "), 1u);
    EXPECT_FALSE(app.busy);
}

TEST_F(JobRunner, AnExportWritesTheShownPiecesAndHandsNothingOver)
{
    run(Task::Generate);
    const auto shown = app.current;
    app.exportFolder = dir.file("out");
    run(Task::Export);
    EXPECT_EQ(linesStartingWith("Error"), 0u);
    EXPECT_EQ(app.current, shown);
    // informe.txt in the export folder shows the export ran, and current still holds the shown
    // result.
    EXPECT_TRUE(std::filesystem::exists(dir.path / "out" / "informe.txt"));
}

} // namespace
} // namespace cvl
