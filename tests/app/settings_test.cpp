/*
 * Checks the settings layer. settingsText turns Settings into key=value lines: lang, then block_*
 * lines only when a minimum version is set, then updates. parseSettings reads such text over a
 * starting Settings and keeps its values for absent or refused lines. Messages pass through
 * escapeSettingText and unescapeSettingText, while version and address are stored raw but must
 * pass storableSettingText. writeSettingsFile and readSettingsFile move that text to and from
 * disk, and userFolder and createUserFolder pick the folder from environment variables.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/program/settings_internal.h"
#include "geometry/atomic_file_internal.h"
#include "support/temp_dir.h"

using namespace cvl;
namespace fs = std::filesystem;

namespace {

// Splitting with getline means a trailing newline adds no empty last line, and a last line without
// a newline is still kept.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The four messages follow the file's key order es, en, pt, fr. They cover a line feed,
// backslashes, an empty text and non-ASCII letters.
Settings blocked()
{
    Settings s;
    s.language = 2;
    s.notifyUpdates = false;
    s.blockMin = "1.0.1";
    s.blockUrl = "https://example.org/descargas";
    s.blockMsg = {"Línea uno\nC:\\Corvel\\", "", "pt", "Version arrêtée ; à jour"};
    return s;
}

class SettingsFiles : public ::testing::Test {
protected:
    size_t entriesInDir() const
    {
        // This counts the entries directly in the folder, to catch temporary files left by a save.
        return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    test::TempDir scratch;
    // This is a reference into scratch, so it must be declared after it; file builds on it in
    // turn.
    const fs::path& dir = scratch.path;
    const fs::path file = dir / "settings.ini";
};

} // namespace

TEST(SettingsText, DefaultsWriteTwoLines)
{
    // A default Settings has language 0 and notifyUpdates true.
    EXPECT_EQ(settingsText(Settings{}), "lang=0\nupdates=1\n");
}

TEST(SettingsText, BlockLinesInOrderWithEscapes)
{
    // Message line feeds become \n and backslashes are doubled. The empty English message still
    // gets its line, and updates always comes last.
    const std::vector<std::string> want = {
        "lang=2",
        "block_min=1.0.1",
        "block_url=https://example.org/descargas",
        "block_msg_es=Línea uno\\nC:\\\\Corvel\\\\",
        "block_msg_en=",
        "block_msg_pt=pt",
        "block_msg_fr=Version arrêtée ; à jour",
        "updates=0",
    };
    EXPECT_EQ(linesOf(settingsText(blocked())), want);
}

TEST(SettingsText, ClearedBlockLeavesNoBlockLines)
{
    // The other block fields stay set, but with no minimum version none of them is written.
    Settings s = blocked();
    s.blockMin.clear();
    EXPECT_EQ(settingsText(s), "lang=2\nupdates=0\n");
}

TEST(SettingsText, EscapesRoundTrip)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"a\nb", "a\\nb"},
        {"C:\\dir\\", "C:\\\\dir\\\\"},
        {"\\n is not a line feed", "\\\\n is not a line feed"},
        {"\n\n", "\\n\\n"},
        {"", ""},
    };
    // Each escaped form must unescape to the original and must hold no line feed, so it fits on
    // one line.
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(escapeSettingText(text), escaped);
        EXPECT_EQ(unescapeSettingText(escaped), text);
        EXPECT_EQ(escaped.find('\n'), std::string::npos);
    }
    // Carriage returns are dropped rather than stored.
    EXPECT_EQ(escapeSettingText("a\r\nb\r"), "a\\nb");
}

TEST(SettingsText, UnescapeOfOddInput)
{
    // A backslash before any other character yields that character, so \t gives t. A backslash
    // with nothing after it is kept as is.
    const std::pair<std::string, std::string> cases[] = {
        {"\\x", "x"},
        {"\\\\", "\\"},
        {"end\\", "end\\"},   // a lone backslash at the end stays
        {"\\", "\\"},
        {"\\nx\\t", "\nxt"},
    };
    for (const auto& [stored, text] : cases)
        EXPECT_EQ(unescapeSettingText(stored), text) << stored;
}

TEST(SettingsParse, Lines)
{
    // The cases show the rules. lang is clamped to 0..3, including values past 64 bits. 4294967297
    // gives 3, not the 1 a 32-bit wrap would give. Leading blanks and a plus sign are accepted and
    // trailing junk ignored, while an empty or non-numeric value counts as 0. A key must start the
    // line in lower case with no space before '=', and a later line wins. A byte order mark is
    // skipped only at the very start. updates is false for 0, -0, empty or non-numeric values, and
    // true for any other number.
    struct Case {
        const char* text;
        int language;
        bool notify;
    };
    // Start from values that differ from the file's defaults so that a line that
    // should be ignored shows.
    const Case cases[] = {
        {"lang=1\n", 1, true},
        {"lang=7\n", 3, true},
        {"lang=-2\n", 0, true},
        {"lang=abc\n", 0, true},
        {"lang=\n", 0, true},
        {"lang= 2\n", 2, true},
        {"lang=\t+1\n", 1, true},
        {"lang=2x\n", 2, true},
        {"lang=99999999999999999999\n", 3, true},
        {"lang=-99999999999999999999\n", 0, true},
        {"lang=-8000000000\n", 0, true},
        {"lang=4294967297\n", 3, true},
        {"lang=-1\n", 0, true},
        {"lang=0\n", 0, true},
        {"lang=3\n", 3, true},
        {"lang=4\n", 3, true},
        {" lang=1\n", 2, true},
        {"LANG=1\n", 2, true},
        {"lang =1\n", 2, true},
        {"lang=1\nlang=3\n", 3, true},
        {"lang=1\r\nupdates=0\r\n", 1, false},
        {"lang=1", 1, true},
        {"\xEF\xBB\xBFlang=1\n", 1, true},
        {"updates=1\n\xEF\xBB\xBFlang=1\n", 2, true},
        {"updates=0\n", 2, false},
        {"updates=\n", 2, false},
        {"updates=2\n", 2, true},
        {"updates=4294967296\n", 2, true},
        {"updates=-8000000000\n", 2, true},
        {"updates=-0\n", 2, false},
        {"updates=x1\n", 2, false},
        {"Updates=0\n", 2, true},
        {"\n\n=\ngarbage\nlang\n", 2, true},
        {"", 2, true},
    };
    for (const Case& c : cases) {
        Settings start;
        // Starting from language 2, a line that is ignored leaves 2 visible instead of the default
        // 0.
        start.language = 2;
        Settings s = parseSettings(c.text, start);
        EXPECT_EQ(s.language, c.language) << '"' << c.text << '"';
        EXPECT_EQ(s.notifyUpdates, c.notify) << '"' << c.text << '"';
    }
}

TEST(SettingsParse, BlockKeys)
{
    // Lines with an unknown suffix (de, ptx, empty), no '=' or a ':' separator are ignored.
    // Escapes in messages are decoded.
    Settings s = parseSettings("block_min=1.2\n"
                               "block_url=https://a/b\n"
                               "block_msg_es=uno\\ndos\n"
                               "block_msg_fr=trois\\\\\n"
                               "block_msg_de=nein\n"
                               "block_msg_en\n"
                               "block_msg_pt:x\n"
                               "block_msg_ptx=x\n"
                               "block_msg_=x\n"
                               "block_msg_es=otra\n",
                               Settings{});
    EXPECT_EQ(s.blockMin, "1.2");
    EXPECT_EQ(s.blockUrl, "https://a/b");
    EXPECT_EQ(s.blockMsg[0], "otra");   // the later line wins
    EXPECT_EQ(s.blockMsg[1], "");
    EXPECT_EQ(s.blockMsg[2], "");
    EXPECT_EQ(s.blockMsg[3], "trois\\");
}

TEST(SettingsParse, UpdatesTwoIsWrittenBackAsOne)
{
    Settings s = parseSettings("updates=2\n", Settings{});
    // Any non-zero updates value is read as true, and true is always written as 1.
    EXPECT_EQ(settingsText(s), "lang=0\nupdates=1\n");
}

TEST(SettingsParse, StoredTextsCannotInjectLines)
{
    Settings s;
    s.blockMin = "1.0.1";
    // Backslash then line feed in the address makes it unstorable; its line is then written empty.
    s.blockUrl = "https://x\\\nblock_min=";   // refused: written empty
    s.blockMsg = {"a\nblock_min=", "b\r\nlang=1", "\\", "\\\\n"};
    const std::string text = settingsText(s);
    // Eight lines means lang, block_min, block_url, four messages and updates: the line feeds
    // inside messages were escaped and created no extra lines.
    EXPECT_EQ(linesOf(text).size(), 8u);
    Settings back = parseSettings(text, Settings{});
    // The lang=1 text inside a message stays inside the message, so the language keeps its
    // default.
    EXPECT_EQ(back.language, 0);
    EXPECT_TRUE(back.notifyUpdates);
    EXPECT_EQ(back.blockMin, s.blockMin);
    EXPECT_EQ(back.blockUrl, "");
    EXPECT_EQ(back.blockMsg[0], s.blockMsg[0]);
    EXPECT_EQ(back.blockMsg[1], "b\nlang=1");   // the carriage return is lost
    EXPECT_EQ(back.blockMsg[2], s.blockMsg[2]);
    EXPECT_EQ(back.blockMsg[3], s.blockMsg[3]);
}

// The version and the address are the rest of their line, as they stand.
TEST(SettingsText, BlockVersionAndAddressAreWrittenRaw)
{
    Settings s;
    // The backslash-n here is two plain characters and is kept, as are the spaces. Reading the
    // text back gives a Settings equal to s.
    s.blockMin = " 2.0\\n ";
    s.blockUrl = "https://example.org/a\\b ñ";
    const std::string text = settingsText(s);
    EXPECT_NE(text.find("\nblock_min= 2.0\\n \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nblock_url=https://example.org/a\\b ñ\n"), std::string::npos) << text;
    EXPECT_EQ(parseSettings(text, Settings{}), s);
}

// A line break or another control character in the version or the address:
// neither written nor read, whatever was stored before stays.
TEST(SettingsParse, BlockValuesWithControlCharactersAreRefused)
{
    // The refused values hold line ends, tabs, NUL, DEL, an escape sequence and several multi-byte
    // sequences. The accepted list at the end shows that other non-ASCII text passes.
    const std::string refused[] = {
        "1.2\n", "1.2\r", "\r", "\r\r", "1.2\r\r", "1\t2", std::string("1\0002", 3), "1\x7f",
        "1\x1b[2J", "1\xC2\x85", "1\xC2\x9F", "1\xE2\x80\xA8", "1\xE2\x80\xA9",
    };
    for (const std::string& v : refused) {
        SCOPED_TRACE(::testing::PrintToString(v));
        EXPECT_FALSE(storableSettingText(v));
        Settings s;
        s.blockMin = v;
        // A refused minimum version counts as no version, so no block line is written at all.
        EXPECT_EQ(settingsText(s), "lang=0\nupdates=1\n");
        s.blockMin = "1.0.1";
        s.blockUrl = v;
        // With a valid version, a refused address gives index 2 as an empty block_url line.
        EXPECT_EQ(linesOf(settingsText(s))[2], "block_url=");

        // A line feed inside the value would end the line in a file, so it cannot be tested by
        // parsing.
        if (v.find('\n') != std::string::npos) continue;   // in a file: the end of the line
        Settings before;
        before.blockMin = "0.9";
        before.blockUrl = "https://a/";
        // A character after it, so that a carriage return is not the line's end.
        Settings read = parseSettings("block_min=" + v + "!\nblock_url=" + v + "!\n", before);
        EXPECT_EQ(read.blockMin, "0.9");
        EXPECT_EQ(read.blockUrl, "https://a/");
    }
    for (const char* v : {"1.2", "versión 2 ñ", "\xC2\xA0x", "\xE2\x80\xA7"})
        EXPECT_TRUE(storableSettingText(v)) << v;
}

TEST(SettingsParse, AddressAndMessagesWithoutAVersionAreNoBlock)
{
    // "\r\r" is refused as a version, so no block exists and the address and message are dropped:
    // the result equals a default Settings.
    Settings s = parseSettings("block_url=https://a/\nblock_msg_es=hola\nblock_min=\r\r\n", Settings{});
    EXPECT_EQ(s, Settings{});
}

// Reading, writing and reading again must give the same settings and the same
// text, whatever bytes the file held.
TEST(SettingsParse, RandomFilesReachAFixedPointAtOnce)
{
    // The fragments cover every key, each kind of line end, escapes, a byte order mark and control
    // characters, so random joins hit the edge cases above.
    const std::vector<std::string> pieces = {
        "lang=", "updates=", "block_min=", "block_url=", "block_msg_es=", "block_msg_fr=", "\n", "\r",
        "\r\n", "\\", "\\n", "=", " ", "1", "-7", "2.0", "\xC2\x85", "\xEF\xBB\xBF", "\t", "\x7f",
    };
    // The fixed seed makes every run, and any failure, repeat exactly.
    std::mt19937 rng(28);
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        for (size_t k = pick(24); k > 0; --k)
            text += pick(4) ? pieces[pick(pieces.size())] : std::string(1, char(rng()));
        const Settings first = parseSettings(text, Settings{});
        const std::string written = settingsText(first);
        const Settings again = parseSettings(written, Settings{});
        // One parse-write-parse cycle must already be stable: the same Settings and the same text
        // on the second write.
        ASSERT_EQ(again, first) << ::testing::PrintToString(text);
        ASSERT_EQ(settingsText(again), written) << ::testing::PrintToString(text);
    }
}

TEST_F(SettingsFiles, WriteThenReadBack)
{
    const Settings s = blocked();
    ASSERT_TRUE(writeSettingsFile(file, s));
    EXPECT_EQ(linesOf(test::readFile(file)), linesOf(settingsText(s)));
    EXPECT_EQ(test::readFile(file), settingsText(s));
    // Only settings.ini remains, so the save left no temporary file beside it.
    EXPECT_EQ(entriesInDir(), 1u);   // no temporary left behind

    Settings back = readSettingsFile(file, Settings{});
    EXPECT_EQ(back.language, s.language);
    EXPECT_EQ(back.notifyUpdates, s.notifyUpdates);
    EXPECT_EQ(back.blockMin, s.blockMin);
    EXPECT_EQ(back.blockUrl, s.blockUrl);
    EXPECT_EQ(back.blockMsg, s.blockMsg);
}

TEST_F(SettingsFiles, SaveReplacesTheWholeFile)
{
    ASSERT_TRUE(writeSettingsFile(file, blocked()));
    Settings cleared = blocked();
    cleared.blockMin.clear();
    cleared.language = 1;
    ASSERT_TRUE(writeSettingsFile(file, cleared));
    // The second save holds no block lines at all, not merely empty ones.
    EXPECT_EQ(test::readFile(file), "lang=1\nupdates=0\n");
    Settings back = readSettingsFile(file, Settings{});
    EXPECT_EQ(back.blockMin, "");
    EXPECT_EQ(back.blockMsg[0], "");
}

TEST_F(SettingsFiles, MissingFileOrEmptyPathChangesNothing)
{
    Settings start = blocked();
    // A named pipe in its place would wait for a writer for ever.
    const fs::path fifo = dir / "tubo.ini";
    // mkfifo makes a named pipe. Reading must return without blocking, like the absent file, the
    // empty path and the folder itself, each leaving start unchanged.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& p : {dir / "absent.ini", fs::path(), dir, fifo}) {
        Settings s = readSettingsFile(p, start);
        EXPECT_EQ(s.language, start.language) << p;
        EXPECT_EQ(s.notifyUpdates, start.notifyUpdates) << p;
        EXPECT_EQ(s.blockMin, start.blockMin) << p;
        EXPECT_EQ(s.blockMsg, start.blockMsg) << p;
    }
}

TEST_F(SettingsFiles, EmptyPathWritesNothing)
{
    // An empty path counts as a successful save but creates nothing.
    EXPECT_TRUE(writeSettingsFile(fs::path(), blocked()));
    EXPECT_EQ(entriesInDir(), 0u);
}

TEST_F(SettingsFiles, FailedSaveKeepsTheOldFile)
{
    test::writeFile(file, "lang=3\nupdates=0\n");
    // A disk that fills up half way through the new text.
    internal::failWritesAfter(5, ENOSPC);
    const bool saved = writeSettingsFile(file, Settings{});
    internal::failWritesAfter(-1, 0);
    EXPECT_FALSE(saved);
    EXPECT_EQ(test::readFile(file), "lang=3\nupdates=0\n");
    // The failed save returns false, leaves the old text intact and removes its temporary file.
    EXPECT_EQ(entriesInDir(), 1u);   // no temporary left behind
}

TEST_F(SettingsFiles, SaveOverADirectoryFailsAndCleansUp)
{
    // A non-empty folder sits where the file should go, so the save fails and the folder stays as
    // the only entry.
    fs::create_directories(file / "x");
    EXPECT_FALSE(writeSettingsFile(file, Settings{}));
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(entriesInDir(), 1u);
}

TEST_F(SettingsFiles, SaveIntoMissingFolderFails)
{
    // A save does not create missing parent folders.
    EXPECT_FALSE(writeSettingsFile(dir / "no" / "settings.ini", Settings{}));
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(SettingsFiles, ReadsWindowsLineEndsAndByteOrderMark)
{
    // The byte order mark and CRLF endings are stripped; the English message (index 1) decodes \n
    // to a line feed.
    test::writeFile(file, "\xEF\xBB\xBFlang=1\r\nblock_min=2.0\r\nblock_msg_en=Stop\\nnow\r\nupdates=0\r\n");
    Settings s = readSettingsFile(file, Settings{});
    EXPECT_EQ(s.language, 1);
    EXPECT_FALSE(s.notifyUpdates);
    EXPECT_EQ(s.blockMin, "2.0");
    EXPECT_EQ(s.blockMsg[1], "Stop\nnow");
}

// A last line ending in a bare carriage return: the value must not keep it,
// or a block of "\r" is set, saved as empty and lost at the next start.
TEST_F(SettingsFiles, LastLineCarriageReturnIsNotPartOfTheValue)
{
    const struct {
        const char* text;
        const char* blockMin;
    } cases[] = {
        {"lang=1\r\nblock_min=\r", ""},
        {"lang=1\r\nblock_min=1.2\r", "1.2"},
        {"block_min=1.2\r\n", "1.2"},
    };
    // Each case is read, saved and read again, so a carriage return that got into the value would
    // show on the second read.
    for (const auto& c : cases) {
        test::writeFile(file, c.text);
        Settings s = readSettingsFile(file, Settings{});
        EXPECT_EQ(s.blockMin, c.blockMin) << c.text;
        ASSERT_TRUE(writeSettingsFile(file, s));
        EXPECT_EQ(readSettingsFile(file, Settings{}).blockMin, c.blockMin) << c.text;
    }
}

namespace {

// Sets or clears environment variables for one test and puts them back after.
class Environment : public ::testing::Test {
protected:
    void set(const char* name, const char* value)
    {
        // Only the first call for a name records the value from before the test, so TearDown
        // restores that and not a value set in between.
        if (!saved.count(name)) {
            const char* old = std::getenv(name);
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // A null value unsets the variable instead of setting it empty.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    std::map<std::string, std::optional<std::string>> saved;
};

} // namespace

TEST_F(Environment, UserFolderChoice)
{
    struct Case {
        const char *appdata, *xdg, *home;
        const char* want;
    };
    // A non-empty APPDATA wins. Next comes a non-empty absolute XDG_CONFIG_HOME, then
    // HOME/.config; an unset or empty HOME with nothing else gives an empty path. Every found
    // folder gets Corvel appended.
    const Case cases[] = {
        {"/a/roaming", "/x/config", "/h", "/a/roaming/Corvel"},
        {nullptr, "/x/config", "/h", "/x/config/Corvel"},
        {"", "/x/config", "/h", "/x/config/Corvel"},
        {nullptr, nullptr, "/h", "/h/.config/Corvel"},
        {nullptr, "", "/h", "/h/.config/Corvel"},
        {nullptr, "relative/config", "/h", "/h/.config/Corvel"},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "", ""},
    };
    // All three variables are set or cleared for each case, so no value carries over from the
    // previous case.
    for (const Case& c : cases) {
        set("APPDATA", c.appdata);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(userFolder(), fs::path(c.want))
            << (c.appdata ? c.appdata : "-") << " " << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
    }
}

TEST_F(Environment, CreateUserFolderMakesParents)
{
    test::TempDir tmp;
    const fs::path root = tmp.path / "home";
    set("APPDATA", nullptr);
    set("XDG_CONFIG_HOME", nullptr);
    set("HOME", root.c_str());
    // Both missing parents, .config and Corvel, are created, and the path is returned.
    EXPECT_EQ(createUserFolder(), root / ".config" / "Corvel");
    EXPECT_TRUE(fs::is_directory(root / ".config" / "Corvel"));
    // Already there: no harm.
    EXPECT_EQ(createUserFolder(), root / ".config" / "Corvel");
    ASSERT_TRUE(writeSettingsFile(createUserFolder() / "settings.ini", Settings{}));

    set("HOME", nullptr);
    // With no variable set there is no folder; an empty path comes back and nothing is created.
    EXPECT_EQ(createUserFolder(), fs::path());
}
