/*
 * Checks the file and folder dialogs and the helpers around them. The dialogs run an external
 * program named by CVL_DIALOG with zenity-style arguments and read its printed answer. The helpers
 * cover argument vectors, default extensions, the UTF-16 length limit on suggested names, the
 * opener named by CVL_OPEN, the executable folder and the manual link. Each answering case first
 * writes a small shell script into a temporary folder. It then points the variable at it through
 * an EnvVar for one scope, and only then calls the dialog, so each case sees its own script.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/dialogs/dialogs.h"
#include "app/dialogs/dialogs_internal.h"
#include "app/update/manual_link.h"
#include "support/temp_dir.h"

namespace cvl {
namespace {

using Args = std::vector<std::string>;
namespace fs = std::filesystem;

// A dialog program stand-in: a shell script written into a temporary folder.
struct StubProgram {
    // Declared before path and owns the script's folder, so the script disappears together with
    // the object.
    test::TempDir dir;
    std::string path;

    explicit StubProgram(const std::string& body)
    {
        path = dir.file("stub.sh");
        test::writeFile(path, "#!/bin/sh\n" + body + "\n");
        // owner_all includes execute permission; without it the script could not be run as the
        // dialog program.
        fs::permissions(path, fs::perms::owner_all);
    }
};

// Sets a variable for one scope and unsets it on destruction; an earlier value of the same
// variable is removed, not restored.
struct EnvVar {
    std::string name;
    EnvVar(const char* n, const std::string& value) : name(n) { setenv(n, value.c_str(), 1); }
    ~EnvVar() { unsetenv(name.c_str()); }
};

bool waitForFile(const std::string& path)
{
    // Polls every 5 ms, up to 2000 times (about ten seconds), then reports whether the file
    // appeared.
    for (int i = 0; i < 2000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fs::exists(path);
}

TEST(DialogArguments, EachDialogKindHasItsOwnZenityVector)
{
    // Each row pairs the vector the code builds with the exact arguments expected, in order; the
    // filters list both lower- and upper-case patterns, and the suggested name with a space stays
    // one element.
    struct Case {
        const char* what;
        Args got, want;
    } cases[] = {
        {"open boards", openDialogArgs(kBoardFilters),
         {"--file-selection", "--file-filter=Tablas / Boards (*.stl, *.s3dx) | *.stl *.STL *.s3dx *.S3DX",
          "--file-filter=STL (*.stl) | *.stl *.STL", "--file-filter=Shape3d (*.s3dx) | *.s3dx *.S3DX"}},
        {"open projects", openDialogArgs(kProjectFilters),
         {"--file-selection", "--file-filter=Corvel (*.corvel) | *.corvel *.CORVEL"}},
        {"save structure", saveDialogArgs(kStructureFilters, "/tmp/a b.corvels"),
         {"--file-selection", "--save", "--confirm-overwrite", "--filename=/tmp/a b.corvels",
          "--file-filter=Estructura Corvel / Corvel structure (*.corvels) | *.corvels *.CORVELS",
          "--file-filter=Proyecto Corvel / Corvel project (*.corvel) | *.corvel *.CORVEL"}},
        {"folder", folderDialogArgs(),
         {"--file-selection", "--directory", "--title=Carpeta donde guardar las piezas"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(DialogArguments, ASuggestedNameIsOfferedOnlyWhenItFitsTheBuffer)
{
    struct Case {
        size_t length;
        bool offered;
    } cases[] = {{0, false}, {1, true}, {1039, true}, {1040, false}};
    for (const auto& c : cases) {
        // A suggestion of plain ASCII letters, so its byte count and UTF-16 count are the same.
        const Args args = saveDialogArgs(kProjectFilters, std::string(c.length, 'n'));
        // rfind starting at position 0 only matches a --filename= prefix.
        const bool offered = std::any_of(args.begin(), args.end(),
                                         [](const std::string& a) { return a.rfind("--filename=", 0) == 0; });
        EXPECT_EQ(offered, c.offered) << c.length;
    }
    // Counted in UTF-16 units as the buffer is: 1039 "ñ" fit, 520 characters outside the BMP do not.
    std::string enyes;
    // Each two-byte UTF-8 character is one UTF-16 unit: 2078 bytes, yet 1039 units, which still
    // fit.
    for (int i = 0; i < 1039; ++i) enyes += "\xC3\xB1";
    EXPECT_EQ(utf16Length(enyes), 1039u);
    std::string astral;
    // Each four-byte UTF-8 character needs a surrogate pair, so 520 characters make 520 × 2 = 1040
    // units, one past the limit.
    for (int i = 0; i < 520; ++i) astral += "\xF0\x9F\x8F\x84";
    EXPECT_EQ(utf16Length(astral), 1040u);
}

TEST(DialogAnswers, TheDefaultExtensionIsAddedOnlyToANameWithoutOne)
{
    // An extension is added only when the last path component has none. A dot in a folder name
    // does not count, and neither does a leading dot as in .hidden. An existing .txt is kept, and
    // an empty extension or an empty answer leaves the answer unchanged.
    struct Case {
        const char* answer;
        const char* ext;
        const char* want;
    } cases[] = {
        {"/tmp/board", "corvel", "/tmp/board.corvel"},
        {"/tmp/board.corvel", "corvel", "/tmp/board.corvel"},
        {"/tmp/board.txt", "corvel", "/tmp/board.txt"},
        {"/tmp/.hidden", "corvel", "/tmp/.hidden.corvel"},
        {"/tmp/a.b/board", "corvels", "/tmp/a.b/board.corvels"},
        {"/tmp/board", "", "/tmp/board"},
        {"", "corvel", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(withDefaultExtension(c.answer, c.ext), c.want) << c.answer;
}

TEST(DialogAnswers, TheStandInAnswersOrCancelsOrIsMissing)
{
    // A printed path counts with or without a trailing line feed. A non-zero exit cancels even
    // after printing, and 70000 bytes of output is rejected. The file and the folder dialogs must
    // read answers alike.
    struct Case {
        const char* body;
        const char* want;
    } cases[] = {
        {"printf '/tmp/a b/board.stl\\n'", "/tmp/a b/board.stl"},
        {"printf '/tmp/no-newline.stl'", "/tmp/no-newline.stl"},
        {"printf '/tmp/x.stl\\n'; exit 1", ""},
        {"exit 1", ""},
        {"head -c 70000 /dev/zero | tr '\\0' a", ""},   // beyond the answer limit
    };
    for (const auto& c : cases) {
        StubProgram stub(c.body);
        EnvVar env("CVL_DIALOG", stub.path);
        EXPECT_EQ(openFileDialog(nullptr, kBoardFilters, ""), c.want) << c.body;
        EXPECT_EQ(pickFolderDialog(nullptr), c.want) << c.body;
    }
    // A program that cannot be found gives an empty answer, the same as a cancel, for both open
    // and save.
    EnvVar env("CVL_DIALOG", "/nonexistent/zenity-stand-in");
    EXPECT_EQ(openFileDialog(nullptr, kBoardFilters, ""), "");
    EXPECT_EQ(saveFileDialog(nullptr, kProjectFilters, "corvel", "x"), "");
}

TEST(DialogAnswers, TheDialogReadsNothingFromOurStandardInput)
{
    // The script prints got-input if it can read a line, so getting the path proves the dialog's
    // standard input has nothing to read.
    StubProgram stub("if read line; then echo got-input; else echo /tmp/ok.stl; fi");
    EnvVar env("CVL_DIALOG", stub.path);
    EXPECT_EQ(openFileDialog(nullptr, kBoardFilters, ""), "/tmp/ok.stl");
}

TEST(SaveDialog, AnAddedExtensionThatNamesAnExistingFileIsConfirmedFirst)
{
    test::TempDir dir;
    const std::string typed = dir.file("board");
    // Only the completed name exists, so the overwrite question can arise only after .corvel has
    // been added.
    test::writeFile(typed + ".corvel", "old");
    struct Case {
        const char* questionExit;
        std::string want;
    } cases[] = {{"0", typed + ".corvel"}, {"1", ""}};
    for (const auto& c : cases) {
        // The question comes back to the same program, with "--question" first.
        StubProgram stub(std::string("if [ \"$1\" = --question ]; then echo \"$@\" > ") + dir.file("asked") +
                         "; exit " + c.questionExit + "; fi\nprintf '" + typed + "\\n'");
        EnvVar env("CVL_DIALOG", stub.path);
        EXPECT_EQ(saveFileDialog(nullptr, kProjectFilters, "corvel", ""), c.want);
        // The question's arguments, written to asked, must name the completed path and not the
        // typed one.
        EXPECT_NE(test::readFile(dir.file("asked")).find(typed + ".corvel"), std::string::npos);
        // Removed so that the next case starts without a record of an earlier question.
        fs::remove(dir.file("asked"));
    }
    // A new name is not asked about.
    StubProgram stub(std::string("[ \"$1\" = --question ] && exit 1\nprintf '") + dir.file("fresh") + "\\n'");
    EnvVar env("CVL_DIALOG", stub.path);
    EXPECT_EQ(saveFileDialog(nullptr, kProjectFilters, "corvel", ""), dir.file("fresh.corvel"));
}

TEST(OpenDialog, ATypedNameWithoutExtensionFindsTheFileThatHasIt)
{
    test::TempDir dir;
    test::writeFile(dir.file("p.corvel"), "# Corvel project\n");
    StubProgram stub("printf '" + dir.file("p") + "\\n'");
    EnvVar env("CVL_DIALOG", stub.path);
    // With the project filter and the corvel extension, the typed p resolves to the existing
    // p.corvel; with no extension it is returned as typed.
    EXPECT_EQ(openFileDialog(nullptr, kProjectFilters, "corvel"), dir.file("p.corvel"));
    EXPECT_EQ(openFileDialog(nullptr, kBoardFilters, ""), dir.file("p"));
}

TEST(ShellOpen, TargetsReachTheOpenerAsAddressesOrAbsolutePaths)
{
    const std::string cwd = fs::current_path().string();
    struct Case {
        const char* target;
        std::string want;
    } cases[] = {
        {"https://example.org/manual/es.html", "https://example.org/manual/es.html"},
        {"/tmp/a b/informe.txt", "/tmp/a b/informe.txt"},
        {"--help", cwd + "/--help"},
        {"javascript:alert(1)", cwd + "/javascript:alert(1)"},
        {"http://example.org", cwd + "/http://example.org"},
    };
    // Of these targets, only the https address passes unchanged. The option-like name, the
    // javascript: text and plain http each become a path under the current folder, so the opener
    // receives them as absolute paths.
    for (const auto& c : cases) EXPECT_EQ(shellTarget(c.target), c.want) << c.target;
}

TEST(ShellOpen, ReturnsWhileTheOpenerIsStillRunning)
{
    test::TempDir dir;
    // The opener waits until the test lets it go, so a shellOpen that waited would hang.
    StubProgram stub("while [ ! -e " + dir.file("go") + " ]; do sleep 0.02; done; printf '%s' \"$1\" > " +
                     dir.file("tmp") + "; mv " + dir.file("tmp") + " " + dir.file("out"));
    EnvVar env("CVL_OPEN", stub.path);
    // Must return at once: the script keeps looping until go is written on the next line.
    shellOpen("https://example.org/x");
    test::writeFile(dir.file("go"), "");
    ASSERT_TRUE(waitForFile(dir.file("out")));
    EXPECT_EQ(test::readFile(dir.file("out")), "https://example.org/x");
}

TEST(ExecutableDir, IsTheFolderOfTheRunningProgram)
{
    // Both sides are made canonical so that symbolic links or relative parts do not make the same
    // folder compare unequal.
    EXPECT_EQ(fs::canonical(executableDir()), fs::canonical(CVL_BUILD_DIR));
}

TEST(ManualLink, TheLocalManualWinsAndTheLanguageIsClamped)
{
    test::TempDir dir;
    fs::create_directories(dir.path / "manual");
    test::writeFile(dir.file("manual/en.html"), "<html></html>");
    const std::string site = "https://corvel.example";
    // Language 1 finds the local English file. Language 0 has no local copy, so the site's Spanish
    // page is used. -3 is clamped up to Spanish and 9 down to French, and an empty executable
    // folder goes to the site.
    struct Case {
        std::string exeDir;
        int language;
        std::string want;
    } cases[] = {
        {dir.path.string(), 1, dir.file("manual/en.html")},
        {dir.path.string(), 0, site + "/manual/es.html"},
        {dir.path.string(), -3, site + "/manual/es.html"},
        {dir.path.string(), 9, site + "/manual/fr.html"},
        {"", 1, site + "/manual/en.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(manualTarget(c.exeDir, c.language, site), c.want) << c.language;
}

} // namespace
} // namespace cvl
