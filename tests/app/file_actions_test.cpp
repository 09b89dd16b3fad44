/*
 * Drives App's file actions and checks the results through the App's fields and log lines.
 * openPath chooses between board, project and structure by extension; the file also covers dropped
 * files, structure import and saving projects, structures and settings. Any action that may start
 * a job is followed by settle, which waits for busy to drop and joins jobThread before fields are
 * read. Board results are read after takeJobResult. Failed saves come from folders in the way,
 * read-only folders and internal::failWritesAfter, which is reset with (-1, 0) after each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "app/dialogs/file_actions_internal.h"
#include "app/program/app.h"
#include "geometry/atomic_file_internal.h"
#include "jobs/project_files.h"
#include "support/small_board.h"
#include "support/temp_dir.h"

namespace cvl {
namespace {

namespace fs = std::filesystem;

// Waits for a job the action may have started, so each case ends quietly.
void settle(App& app)
{
    while (app.busy.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Joining the finished worker lets the same App start another job or be destroyed without a
    // joinable thread.
    if (app.jobThread.joinable()) app.jobThread.join();
}

size_t errorLines(const App& app)
{
    // Counts only lines that start with "Error: "; rfind at position 0 acts as a prefix test.
    return size_t(std::count_if(app.logLines.begin(), app.logLines.end(),
                                [](const std::string& l) { return l.rfind("Error: ", 0) == 0; }));
}

bool logged(const App& app, const std::string& line)
{
    // Matches a whole log line exactly, not a part of one.
    return std::find(app.logLines.begin(), app.logLines.end(), line) != app.logLines.end();
}

enum class Kind { Board, Project, Structure };

TEST(OpenPath, TheExtensionDecidesWhatAFileIs)
{
    // Only .corvel and .corvels, in any letter case and with something before the dot, make a
    // project or structure. A bare .corvel, a trailing dot, .corvel.stl or no extension all open
    // as boards, and colons and backslashes are plain name characters.
    struct Case {
        const char* name;
        Kind kind;
    } cases[] = {
        {"a.corvel", Kind::Project},   {"A.CORVEL", Kind::Project}, {"b.Corvels", Kind::Structure},
        {"c.STL", Kind::Board},        {"noext", Kind::Board},      {".corvel", Kind::Board},
        {"a:b.corvel", Kind::Project}, {"a\\b.corvels", Kind::Structure}, {"d.corvel.stl", Kind::Board},
        {"e.", Kind::Board},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        App app;
        app.config.input = "previous.stl";
        const std::string path = dir.file(c.name);
        // None of these files exists; each case only checks which branch openPath took.
        app.openPath(path);
        settle(app);
        switch (c.kind) {
        case Kind::Project:
            EXPECT_EQ(app.projectPath, path) << c.name;
            // A project replaces the whole configuration, so the earlier input is cleared even
            // though the read failed.
            EXPECT_EQ(app.config.input, "") << c.name;
            break;
        case Kind::Structure:
            EXPECT_TRUE(logged(app, "Estructura cargada de " + path)) << c.name;
            // Loading a structure leaves the board input alone.
            EXPECT_EQ(app.config.input, "previous.stl") << c.name;
            break;
        case Kind::Board:
            // Opened as a board: the import ran, and failed on the empty name.
            EXPECT_EQ(app.jobLabel, "Importando tabla...") << c.name;
            EXPECT_EQ(app.config.input, "previous.stl") << c.name;
            EXPECT_EQ(app.projectPath, "") << c.name;
            break;
        }
    }
}

TEST(FileDrop, ADroppedPairOpensOnlyTheFirst)
{
    App app;
    const char* pair[] = {"/tmp/first.stl", "/tmp/second.stl"};
    // Of several dropped paths, only the first becomes pending.
    acceptDroppedFiles(app, 2, pair);
    EXPECT_EQ(app.pendingFile, "/tmp/first.stl");
    const char* later[] = {"/tmp/later.s3dx"};
    acceptDroppedFiles(app, 1, later);
    EXPECT_EQ(app.pendingFile, "/tmp/later.s3dx");
    // A drop of zero paths with a null list keeps the pending file.
    acceptDroppedFiles(app, 0, nullptr);
    EXPECT_EQ(app.pendingFile, "/tmp/later.s3dx");
}

TEST(OpenPath, AnUnreadableProjectLogsOneErrorAndStartsNoJob)
{
    test::TempDir dir;
    App app;
    app.config.input = "board.stl";
    app.config.params.stringer = 9;
    const std::string path = dir.file("missing.corvel");
    app.openPath(path);
    // The read fails before any job starts, so there is no thread and no label, and one error is
    // logged.
    EXPECT_FALSE(app.busy.load());
    EXPECT_FALSE(app.jobThread.joinable());
    EXPECT_EQ(app.jobLabel, "");
    EXPECT_EQ(errorLines(app), 1u);
    // The path is still taken and the configuration is reset to defaults, even though nothing
    // could be read.
    EXPECT_EQ(app.projectPath, path);
    EXPECT_EQ(configText(app.config), configText(JobConfig{}));
}

TEST(OpenPath, AProjectReplacesTheWholeConfigurationAndKeepsItsGoodLines)
{
    test::TempDir dir;
    const std::string path = dir.file("p.corvel");
    // One good key and one unknown key: the unknown one logs the single error, and the good value
    // still loads.
    test::writeFile(path, "# Corvel project\nstringer = 7\nbogus_key = 1\n");
    App app;
    app.config.params.skin_top = 2;
    app.config.params.customFins.push_back(FinBox{});
    app.openPath(path);
    settle(app);
    EXPECT_EQ(errorLines(app), 1u);
    EXPECT_EQ(app.config.params.stringer, 7);
    // Values missing from the file go back to defaults instead of keeping what was set before.
    EXPECT_EQ(app.config.params.skin_top, 0);
    EXPECT_TRUE(app.config.params.customFins.empty());
}

TEST(OpenPath, ABoardBecomesTheInputAndDropsTheHandEditedFinsOnlyOnceItLoaded)
{
    test::TempDir dir;
    const std::string board = test::writeSmallBoard(dir);
    App app;
    app.config.params.customFins.push_back(FinBox{"a"});
    app.config.params.stringer = 9;
    app.openPath(board);
    // Until the board has loaded, the configuration names the board on screen.
    EXPECT_EQ(app.config.input, "");
    // The hand-placed fin stays until the import finishes.
    EXPECT_EQ(app.config.params.customFins.size(), 1u);
    settle(app);
    app.takeJobResult();
    ASSERT_TRUE(app.current);
    EXPECT_EQ(app.config.input, board);
    EXPECT_TRUE(app.config.params.customFins.empty());
    // Only the input and the fins change; other parameters stay as they were.
    EXPECT_EQ(app.config.params.stringer, 9);
}

TEST(OpenPath, ABoardThatFailsToLoadLeavesTheLoadedBoardAsTheInputAndTheProjectSavesIt)
{
    test::TempDir dir;
    const std::string board = test::writeSmallBoard(dir);
    App app;
    app.openPath(board);
    settle(app);
    app.takeJobResult();
    // Kept to show that a failed second import does not replace the current result.
    const std::shared_ptr<JobResult> loaded = app.current;
    ASSERT_TRUE(loaded);
    app.config.params.customFins.push_back(FinBox{"a"});

    app.openPath(dir.file("missing.stl"));
    settle(app);
    app.takeJobResult();
    EXPECT_EQ(errorLines(app), 1u);
    // After the failure, current, input and fins are all as they were before.
    EXPECT_EQ(app.current, loaded);
    EXPECT_EQ(app.config.input, board);
    EXPECT_EQ(app.config.params.customFins.size(), 1u);

    // The project written after the failure still names the board that did load.
    saveProjectTo(app, dir.file("p.corvel"));
    JobConfig saved;
    EXPECT_TRUE(loadProjectFile(saved, dir.file("p.corvel")).empty());
    EXPECT_EQ(saved.input, board);
    // A reimport after the failure reads the loaded board again.
    app.start(Task::Import, "Reimportando...");
    settle(app);
    EXPECT_EQ(errorLines(app), 1u);
}

TEST(OpenPath, AStructureFileRegeneratesAtOnceOnlyWithAModelAndNoAutomaticRegeneration)
{
    test::TempDir dir;
    const std::string path = dir.file("s.corvels");
    test::writeFile(path, "# Corvel structure\nstringer = 6\n");
    struct Case {
        // loaded stands for a model in current. A structure marks the App dirty only with a model,
        // and a regeneration job starts at once only when autoRegenerate is off.
        bool loaded, automatic;
        bool dirty;
        const char* label;
    } cases[] = {
        {false, false, false, ""},
        {false, true, false, ""},
        {true, true, true, ""},   // the frame loop regenerates after the pause
        {true, false, true, "Generando estructura..."},
    };
    for (const auto& c : cases) {
        App app;
        app.autoRegenerate = c.automatic;
        if (c.loaded) app.current = std::make_shared<JobResult>();
        app.openPath(path);
        settle(app);
        // The structure's values load in every case, with or without a model.
        EXPECT_EQ(app.config.params.stringer, 6);
        EXPECT_EQ(app.dirty, c.dirty);
        EXPECT_EQ(app.jobLabel, c.label);
    }
}

TEST(OpenPath, BoardsAndProjectsNamingABoardStartAnImport)
{
    test::TempDir dir;
    const std::string project = dir.file("p.corvel");
    test::writeFile(project, "# Corvel project\ninput = " + dir.file("gone.stl") + "\nstringer = 7\n");
    struct Case {
        std::string path;
        std::string input;   // after the failed import
    } cases[] = {
        {project, dir.file("gone.stl")},   // a project's board stays named by it
        {dir.file("gone.stl"), ""},        // a board becomes the input only once loaded
    };
    for (const Case& c : cases) {
        App app;
        app.openPath(c.path);
        // The import label is already set when openPath returns.
        EXPECT_EQ(app.jobLabel, "Importando tabla...") << c.path;
        settle(app);
        // The import fails in its own step.
        EXPECT_EQ(errorLines(app), 1u) << c.path;
        EXPECT_EQ(app.config.input, c.input) << c.path;
    }
}

TEST(ImportStructure, AnUnreadableFileKeepsTheConfigurationAndStillSaysWhereFrom)
{
    test::TempDir dir;
    App app;
    app.config.params.stringer = 9;
    const std::string path = dir.file("missing.corvels");
    // Returns true although the read failed, and logs where the structure came from after the
    // error.
    EXPECT_TRUE(app.importStructure(path));
    ASSERT_EQ(app.logLines.size(), 2u);
    EXPECT_EQ(app.logLines[0].rfind("Error: ", 0), 0u);
    EXPECT_EQ(app.logLines[1], "Estructura cargada de " + path);
    // The failed read leaves the earlier value in place.
    EXPECT_EQ(app.config.params.stringer, 9);
}

TEST(SaveFromPanel, AFailedSaveLogsOneErrorAndKeepsTheOldFile)
{
    test::TempDir dir;
    const std::string project = dir.file("old.corvel");
    const std::string structure = dir.file("old.corvels");
    test::writeFile(project, "old project");
    test::writeFile(structure, "old structure");

    App app;
    app.projectPath = "kept.corvel";
    app.config.input = "line\nfeed.stl";   // no line of the file could keep it
    saveProjectTo(app, project);
    EXPECT_EQ(test::readFile(project), "old project");
    // The failed project save keeps both the old file and the previous projectPath.
    EXPECT_EQ(app.projectPath, "kept.corvel");

    // A folder in the way of the structure file, and a path under a plain file.
    fs::create_directory(dir.file("taken.corvels"));
    // Fails because a folder stands at the target; the next save fails because its parent is a
    // plain file.
    saveStructureTo(app, dir.file("taken.corvels"));
    saveStructureTo(app, structure + "/inner.corvels");
    EXPECT_EQ(test::readFile(structure), "old structure");
    EXPECT_TRUE(fs::is_directory(dir.file("taken.corvels")));
    // Three failed saves give three error lines and nothing else.
    EXPECT_EQ(errorLines(app), 3u);
    EXPECT_EQ(app.logLines.size(), 3u);

    if (geteuid() != 0) {   // root writes into read-only folders
        // Read and execute only: existing files stay readable, but nothing new can be created in
        // the folder.
        fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
        app.config.input = "board.stl";
        saveProjectTo(app, project);
        saveStructureTo(app, structure);
        fs::permissions(dir.path, fs::perms::owner_all);
        EXPECT_EQ(test::readFile(project), "old project");
        EXPECT_EQ(test::readFile(structure), "old structure");
        // The two saves into the read-only folder add two more errors: 3 + 2 = 5.
        EXPECT_EQ(errorLines(app), 5u);
    }
}

TEST(SaveFromPanel, EachFailedSaveLogsTheCauseTheWriterFound)
{
    enum class Save { Project, Structure, Settings };
    struct Case {
        const char* what;
        Save save;
        int injected;          // errno of every write, 0: none
        bool folderInTheWay;   // a folder where the file goes
        const char* cause;
    };
    const Case cases[] = {
        {"a full disk under the project", Save::Project, ENOSPC, false, "disco lleno"},
        {"a project where writing is refused", Save::Project, EACCES, false, "sin permiso"},
        {"a folder named as the project", Save::Project, 0, true, "es una carpeta"},
        {"a full disk under the structure", Save::Structure, ENOSPC, false, "disco lleno"},
        {"a structure where writing is refused", Save::Structure, EPERM, false, "sin permiso"},
        {"a full disk under the settings", Save::Settings, ENOSPC, false, "disco lleno"},
        {"a folder named as the settings", Save::Settings, 0, true, "es una carpeta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string path = dir.file("target");
        if (c.folderInTheWay) fs::create_directory(path);
        App app;
        // Writes fail with the chosen errno from the first write on, for this case only.
        if (c.injected) internal::failWritesAfter(0, c.injected);
        switch (c.save) {
        case Save::Project: saveProjectTo(app, path); break;
        case Save::Structure: saveStructureTo(app, path); break;
        case Save::Settings:
            app.settingsPath = path;
            app.saveSettings();
            break;
        }
        // Reset before the assertions, so a failing ASSERT cannot return early and leave writes
        // failing for later cases.
        internal::failWritesAfter(-1, 0);
        const char* failed = c.save == Save::Project     ? "No se pudo guardar el proyecto."
                             : c.save == Save::Structure ? "No se pudo guardar la estructura."
                                                         : "No se pudieron guardar los ajustes.";
        ASSERT_EQ(app.logLines.size(), 1u);
        // The message joins what failed, the path and the cause, taken from the errno or from the
        // folder check.
        EXPECT_EQ(app.logLines[0], std::string("Error: ") + failed + " No se puede escribir: " + path + " (" +
                                       c.cause + ")");
        // A folder in the way is left where it was, and no folder appears otherwise.
        EXPECT_EQ(fs::is_directory(path), c.folderInTheWay);
    }
}

TEST(SaveFromPanel, AProjectWhosePathsHoldALineFeedSaysSo)
{
    test::TempDir dir;
    App app;
    // A line feed in the output folder, not only in the board path, also fails the save, with its
    // own cause.
    app.config.out = "dos\nlineas";
    saveProjectTo(app, dir.file("p.corvel"));
    ASSERT_EQ(app.logLines.size(), 1u);
    EXPECT_EQ(app.logLines[0], "Error: No se pudo guardar el proyecto. No se puede escribir: " + dir.file("p.corvel") +
                                   " (la ruta de la tabla o de la carpeta de salida tiene un salto de línea)");
}

TEST(SaveFromPanel, ASavedProjectBecomesTheProjectPath)
{
    test::TempDir dir;
    App app;
    app.config.params.stringer = 5.5;
    const std::string path = dir.file("new.corvel");
    saveProjectTo(app, path);
    // A successful save adopts the path, logs one line, and loading the file back gives the same
    // configuration text.
    EXPECT_EQ(app.projectPath, path);
    ASSERT_EQ(app.logLines.size(), 1u);
    EXPECT_EQ(app.logLines[0], "Proyecto guardado en " + path);
    JobConfig back;
    EXPECT_TRUE(loadProjectFile(back, path).empty());
    EXPECT_EQ(configText(back), configText(app.config));
}

} // namespace
} // namespace cvl
