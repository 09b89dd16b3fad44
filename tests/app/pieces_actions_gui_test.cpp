// The generate and export actions of the printer and pieces panels in the
// running program: the pieces they make and the folder they write.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/panels/piece_table.h"
#include "app/panels/printer_edits.h"
#include "app/program/app.h"
#include "app/program/program_internal.h"
#include "support/small_board.h"

namespace cvl {
namespace {

namespace fs = std::filesystem;

// The hooks drive the running program one step per frame. The steps are: wait for the board
// import, generate, record the piece names and export, then close the window.
TEST(PiecesActions, GenerateThenExportWritesOneStlPerPieceWithTheReportAndTheDrawing)
{
    test::TempDir dir;
    const std::string board = test::writeSmallBoard(dir);
    // The folder name contains a space, so the export path must handle it.
    const std::string folder = dir.file("piezas exportadas");

    enum Step { Importing, Generating, Exporting, Done } step = Importing;
    // Starts true, so the later EXPECT_FALSE passes only after pressGenerate has run and cleared
    // the mark.
    bool dirtyAfterPress = true;
    std::vector<std::string> pieceNames, log;
    ProgramHooks hooks;
    hooks.everyFrame = [&](App& app) {
        // Frames during a running job are skipped, so each step starts only after the job from the
        // step before has ended.
        if (app.busy) return;
        switch (step) {
        case Importing:
            if (!app.current || !canGenerate(app)) return;
            // The changed-parameters mark is set first, so the value read after the press shows
            // whether pressGenerate cleared it.
            app.markEdited(0);
            pressGenerate(app);
            dirtyAfterPress = app.dirty;
            step = Generating;
            break;
        case Generating:
            if (!app.current || app.current->split.pieces.empty()) return;
            for (const Piece& p : app.current->split.pieces)
                pieceNames.push_back(p.name);
            exportToFolder(app, folder);
            step = Exporting;
            break;
        case Exporting:
            // Reaching this step means the export job has ended, since busy frames return early.
            step = Done;
            glfwSetWindowShouldClose(app.window, GLFW_TRUE);
            break;
        case Done:
            break;
        }
    };
    hooks.afterJoin = [&](App& app) {
        // The log is copied under the app's mutex after the job thread has been joined.
        std::lock_guard<std::mutex> lock(app.mutex);
        log = app.logLines;
    };
    ASSERT_EQ(runProgram({"--set", "pattern=none", "--open", board}, hooks), 0);

    ASSERT_EQ(step, Done);
    EXPECT_FALSE(dirtyAfterPress);
    ASSERT_FALSE(pieceNames.empty());
    for (const std::string& name : pieceNames)
        EXPECT_GT(fs::file_size(fs::path(folder) / (name + ".stl")), 84u) << name;
    EXPECT_TRUE(fs::exists(fs::path(folder) / "informe.txt"));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "plano.svg"));
    for (const std::string& line : log)
        EXPECT_NE(line.rfind("Error", 0), 0u) << line;
    ASSERT_FALSE(log.empty());
    // The last log line must begin with "Archivos en ".
    EXPECT_EQ(log.back().rfind("Archivos en ", 0), 0u) << log.back();
}

} // namespace
} // namespace cvl
