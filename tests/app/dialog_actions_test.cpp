// The panels' file buttons end to end, with a stand-in for the dialog program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/dialogs/file_actions.h"
#include "app/program/app.h"
#include "jobs/project_files.h"
#include "support/temp_dir.h"

namespace cvl {
namespace {

namespace fs = std::filesystem;

// Every dialog answers `answer` (a cancelled one when empty).
struct DialogAnswering {
    test::TempDir dir;
    explicit DialogAnswering(const std::string& answer)
    {
        const std::string stub = dir.file("dialog.sh");
        test::writeFile(stub, answer.empty() ? "#!/bin/sh\nexit 1\n" : "#!/bin/sh\nprintf '%s\\n' '" + answer + "'\n");
        fs::permissions(stub, fs::perms::owner_all);
        setenv("CVL_DIALOG", stub.c_str(), 1);
    }
    ~DialogAnswering() { unsetenv("CVL_DIALOG"); }
};

void settle(App& app)
{
    while (app.busy.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (app.jobThread.joinable()) app.jobThread.join();
}

TEST(DialogActions, AProjectSavedAndOpenedThroughTheDialogKeepsItsConfiguration)
{
    test::TempDir dir;
    App app;
    app.config.params.stringer = 5.5;
    app.config.params.extra_stringers = {120, 240};
    app.config.params.patternParams.pattern = "flow";
    app.config.split.printer = {"custom", 300, 280, 260};
    app.config.load.units = "cm";
    const std::string written = configText(app.config);
    {
        DialogAnswering dialog(dir.file("round"));   // the extension comes from the dialog
        saveProjectByDialog(app);
    }
    EXPECT_EQ(app.projectPath, dir.file("round.corvel"));

    App other;
    {
        DialogAnswering dialog(dir.file("round.corvel"));
        openProjectByDialog(other);
        settle(other);
    }
    EXPECT_EQ(configText(other.config), written);
    EXPECT_EQ(other.projectPath, dir.file("round.corvel"));
}

TEST(DialogActions, AStructureExportedAndImportedThroughTheDialogKeepsItsKeys)
{
    test::TempDir dir;
    App app;
    app.config.params.rail_mode = "truss";
    app.config.params.skin_top = 1.2;
    {
        DialogAnswering dialog(dir.file("s"));
        exportStructureByDialog(app);
    }
    App other;
    other.config.input = "mine.stl";
    other.config.split.printer.name = "mine";
    {
        DialogAnswering dialog(dir.file("s.corvels"));
        EXPECT_TRUE(importStructureByDialog(other));
    }
    EXPECT_EQ(structureText(other.config), structureText(app.config));
    EXPECT_EQ(other.config.input, "mine.stl");
    EXPECT_EQ(other.config.split.printer.name, "mine");
}

TEST(DialogActions, ABoardChosenInTheDialogIsImported)
{
    const std::string board = std::string(CVL_TESTDATA) + "/stl/MyShortboard.stl";
    if (!fs::exists(board)) GTEST_SKIP() << "no real boards here";
    DialogAnswering dialog(board);
    App app;
    app.config.params.customFins.push_back(FinBox{"hand"});
    openBoardByDialog(app);
    EXPECT_EQ(app.jobLabel, "Importando tabla...");
    settle(app);
    app.takeJobResult();
    ASSERT_NE(app.current, nullptr);
    EXPECT_NEAR(app.current->board.length, 1879.4, 2);
    EXPECT_EQ(app.config.input, board);
    EXPECT_TRUE(app.config.params.customFins.empty());
}

TEST(DialogActions, ACancelledDialogChangesNothing)
{
    DialogAnswering dialog("");
    App app;
    app.config.input = "kept.stl";
    app.projectPath = "kept.corvel";
    const std::string before = configText(app.config);
    openBoardByDialog(app);
    openProjectByDialog(app);
    saveProjectByDialog(app);
    EXPECT_FALSE(importStructureByDialog(app));
    exportStructureByDialog(app);
    EXPECT_EQ(configText(app.config), before);
    EXPECT_EQ(app.projectPath, "kept.corvel");
    EXPECT_TRUE(app.logLines.empty());
    EXPECT_FALSE(app.jobThread.joinable());
}

} // namespace
} // namespace cvl
