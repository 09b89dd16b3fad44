/*
 * Table-driven checks of parseCommandLine and applySetOptions. Each case parses an argument list
 * and checks the resulting fields, defaults and notes. An out-of-range number falls back to the
 * option's default and adds one Spanish note naming the option, the value, the allowed range and
 * what is used instead. A word where a number belongs reads as zero or falls back without a note.
 * The limit table uses values past the 32-bit signed and unsigned ranges, so a value that wrapped
 * through a narrower type would show up as a wrong reading.
 */
#include "app/program/command_line.h"

#include <functional>

#include <gtest/gtest.h>

namespace cvl {
namespace {

// One named argument list and a check on what it parses to; the name labels failures through
// SCOPED_TRACE.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(const CommandLine&)> check;
};

const std::vector<Case> cases = {
    {"open wins over a positional file", {"--open", "a.stl", "b.corvel"},
     [](const CommandLine& c) {
         // --open takes its value, and the plain b.corvel after it is not kept as the positional
         // file.
         EXPECT_EQ(c.open, "a.stl");
         EXPECT_EQ(c.positional, "");
     }},
    {"the last plain argument is the positional file", {"a.stl", "-", "b.stl"},
     [](const CommandLine& c) { EXPECT_EQ(c.positional, "b.stl"); }},
    {"a value option given last ends parsing", {"a.stl", "--shot"},
     [](const CommandLine& c) {
         // --shot has no value after it, so no screenshot is set and the earlier a.stl stays the
         // positional file.
         EXPECT_EQ(c.positional, "a.stl");
         EXPECT_FALSE(c.screenshot());
     }},
    {"an unknown option leaves the next word to be read on its own", {"--bogus", "word.stl"},
     [](const CommandLine& c) { EXPECT_EQ(c.positional, "word.stl"); }},
    {"flags take no value", {"--clean", "--updates", "x.stl"},
     [](const CommandLine& c) {
         EXPECT_TRUE(c.clean);
         EXPECT_TRUE(c.updates);
         EXPECT_EQ(c.positional, "x.stl");
     }},
    {"an upper-case language code runs in Spanish", {"--lang", "EN"},
     [](const CommandLine& c) {
         EXPECT_TRUE(c.langGiven);
         // Case matters: the upper-case EN reads as 0, while the lower-case fr below reads as 3.
         EXPECT_EQ(c.lang, 0);
     }},
    {"a lower-case language code is taken", {"--lang", "fr"},
     [](const CommandLine& c) { EXPECT_EQ(c.lang, 3); }},
    {"zero frames give one", {"--frames", "0"}, [](const CommandLine& c) { EXPECT_EQ(c.frames, 1); }},
    {"a frame count is taken", {"--frames", "12"}, [](const CommandLine& c) { EXPECT_EQ(c.frames, 12); }},
    {"a size without height keeps the default height", {"--size", "800"},
     [](const CommandLine& c) {
         EXPECT_EQ(c.width, 800);
         // 1600 and 950 are the default width and height, as the no-argument test also shows.
         EXPECT_EQ(c.height, 950);
     }},
    {"a full size is taken", {"--size", "1024x700"},
     [](const CommandLine& c) {
         EXPECT_EQ(c.width, 1024);
         EXPECT_EQ(c.height, 700);
     }},
    {"a zero side is kept so that the window fails", {"--size", "0x600"},
     [](const CommandLine& c) {
         // Zero lies inside -16384 to 16384, so it is kept rather than replaced by the default.
         EXPECT_EQ(c.width, 0);
         EXPECT_EQ(c.height, 600);
     }},
    {"a size without width keeps both defaults", {"--size", "x600"},
     [](const CommandLine& c) {
         // Without a width, neither side is taken, even though 600 would be in range.
         EXPECT_EQ(c.width, 1600);
         EXPECT_EQ(c.height, 950);
     }},
    {"a camera with two fields leaves the rest at zero", {"--cam", "10,20"},
     [](const CommandLine& c) {
         EXPECT_EQ(c.cam, "10,20");
         // Camera fields that are not given stay at zero.
         EXPECT_EQ(c.camValues, (std::array<float, 6>{10, 20, 0, 0, 0, 0}));
     }},
    {"a camera with six fields is read whole", {"--cam", "-30,-60,1500,900,0,40.5"},
     [](const CommandLine& c) {
         EXPECT_EQ(c.camValues, (std::array<float, 6>{-30, -60, 1500, 900, 0, 40.5f}));
     }},
    {"focus puts the identifier marks in front", {"--focus", "project"},
     [](const CommandLine& c) { EXPECT_EQ(c.focus, "###project"); }},
    {"board 0 hides the board", {"--board", "0"},
     [](const CommandLine& c) {
         // "0" hides the board, "only" shows it alone, and any other word shows it with the rest.
         EXPECT_FALSE(c.showBoard);
         EXPECT_FALSE(c.boardOnly);
     }},
    {"board only shows the board alone", {"--board", "only"},
     [](const CommandLine& c) {
         EXPECT_TRUE(c.showBoard);
         EXPECT_TRUE(c.boardOnly);
     }},
    {"any other board word shows the board", {"--board", "yes"},
     [](const CommandLine& c) {
         EXPECT_TRUE(c.showBoard);
         EXPECT_FALSE(c.boardOnly);
     }},
    {"set values are kept in order, also without an equals sign", {"--set", "a=1", "--set", "b", "--set", "c=3"},
     [](const CommandLine& c) { EXPECT_EQ(c.sets, (std::vector<std::string>{"a=1", "b", "c=3"})); }},
    {"screenshot values in range are taken",
     {"--shot", "s.bmp", "--select", "3", "--explode", "0.25", "--explode-to", "1", "--spin", "-90", "--view", "planta"},
     [](const CommandLine& c) {
         EXPECT_TRUE(c.screenshot());
         EXPECT_EQ(c.select, 3);
         EXPECT_FLOAT_EQ(c.explode, 0.25f);
         EXPECT_FLOAT_EQ(c.explodeTo, 1);
         EXPECT_FLOAT_EQ(c.spin, -90);
         EXPECT_EQ(c.view, "planta");
     }},
    {"out-of-range numbers count as not given",
     {"--select", "99999999999", "--frames", "999999999999999999999", "--explode", "2", "--explode-to", "7",
      "--spin", "inf", "--size", "99999x123456789012", "--cam", "1e39,5"},
     [](const CommandLine& c) {
         // Each value is past its range: select falls back to -1, frames to 1, explode to 0,
         // explode-to to -1, spin to 360, both size sides to 1600x950, and the camera to all zeros
         // because its first field already fails.
         EXPECT_EQ(c.select, -1);
         EXPECT_EQ(c.frames, 1);
         EXPECT_FLOAT_EQ(c.explode, 0);
         EXPECT_FLOAT_EQ(c.explodeTo, -1);
         EXPECT_FLOAT_EQ(c.spin, 360);
         EXPECT_EQ(c.width, 1600);
         EXPECT_EQ(c.height, 950);
         EXPECT_EQ(c.camValues, (std::array<float, 6>{0, 0, 0, 0, 0, 0}));
     }},
    {"words where numbers belong read as zero or keep the default",
     {"--select", "abc", "--explode", "nan", "--frames", "-3", "--cam", "x,1"},
     [](const CommandLine& c) {
         // None of these is noted: "abc" reads as select 0, "nan" as explode 0, -3 frames as 1,
         // and the unreadable first camera field leaves the second at 0.
         EXPECT_EQ(c.select, 0);
         EXPECT_FLOAT_EQ(c.explode, 0);
         EXPECT_EQ(c.frames, 1);
         EXPECT_EQ(c.camValues[1], 0);
     }},
};

TEST(CommandLine, EachCaseReadsAsItsTableRowSays)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(parseCommandLine(c.args));
    }
}

// Every integer option at the limits of the types a value may pass through:
// out of range reads as not given and is noted, never wrapped.
TEST(CommandLine, IntegerOptionsAtTheLimits)
{
    // One integer option: how to build its arguments from a value, which field to read back, and
    // the range text its note must quote.
    struct Option {
        const char* name;
        std::function<std::vector<std::string>(const std::string&)> args;
        std::function<int(const CommandLine&)> read;
        const char* range;
    };
    const Option select{"--select", [](const std::string& v) { return std::vector<std::string>{"--select", v}; },
                        [](const CommandLine& c) { return c.select; }, "de -1 a 2147483647"};
    const Option frames{"--frames", [](const std::string& v) { return std::vector<std::string>{"--frames", v}; },
                        [](const CommandLine& c) { return c.frames; }, "de 1 a 10000"};
    // Width and height share --size, so each is probed while the other side is held at an in-range
    // value.
    const Option width{"--size", [](const std::string& v) { return std::vector<std::string>{"--size", v + "x700"}; },
                       [](const CommandLine& c) { return c.width; }, "de -16384 a 16384"};
    const Option height{"--size", [](const std::string& v) { return std::vector<std::string>{"--size", "800x" + v}; },
                        [](const CommandLine& c) { return c.height; }, "de -16384 a 16384"};
    // -8000000000 is below the 32-bit signed range, and 4294967297 is 2^32 + 1, which would wrap
    // to 1 through 32 bits; both must give the default with a note. Values below 1 for frames read
    // as 1 without a note, as the option's own rule. A select of -2 is noted, but -1 is not.
    const struct {
        const Option& option;
        const char* value;
        int read;
        bool noted;
    } cases[] = {
        {select, "-8000000000", -1, true}, {select, "4294967297", -1, true}, {select, "-1", -1, false},
        {select, "0", 0, false},           {select, "-2", -1, true},
        {select, "2147483647", 2147483647, false}, {select, "2147483648", -1, true},
        {frames, "-8000000000", 1, true},  {frames, "4294967297", 1, true},  {frames, "-1", 1, false},
        {frames, "0", 1, false},           {frames, "10000", 10000, false}, {frames, "10001", 1, true},
        {frames, "4294967296", 1, true},   {frames, "-2147483648", 1, false},
        {width, "-8000000000", 1600, true}, {width, "4294967297", 1600, true}, {width, "-1", -1, false},
        {width, "0", 0, false},             {width, "16384", 16384, false},   {width, "16385", 1600, true},
        {height, "-8000000000", 950, true}, {height, "4294967297", 950, true}, {height, "-1", -1, false},
        {height, "0", 0, false},            {height, "16384", 16384, false},   {height, "16385", 950, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option.name) + " " + c.value);
        const CommandLine cl = parseCommandLine(c.option.args(c.value));
        EXPECT_EQ(c.option.read(cl), c.read);
        // ASSERT stops the case before notes[0] is read when the count is wrong.
        ASSERT_EQ(cl.notes.size(), c.noted ? 1u : 0u);
        if (c.noted) {
            // rfind at position 0 tests for a prefix: the note must begin with option, value,
            // range and "se usa". The fallback text after that differs per option.
            EXPECT_EQ(cl.notes[0].rfind(std::string(c.option.name) + ": " + c.value + " está fuera de rango (" +
                                            c.option.range + "); se usa ",
                                        0),
                      0u)
                << cl.notes[0];
        }
    }
}

// Exact note texts. There is one line per failing value, so a size with both sides out of range
// gives two notes. A select value with a leading space and a trailing letter is quoted as the bare
// number. The last case mixes in-range values with values handled by an option's own rule, and
// must give no note.
TEST(CommandLine, NumbersOutOfRangeAreNotedOneLineEach)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> notes;
    } cases[] = {
        {{"--explode", "1.5"}, {"--explode: 1.5 está fuera de rango (de 0 a 1); se usa 0."}},
        {{"--frames", "10001"}, {"--frames: 10001 está fuera de rango (de 1 a 10000); se usa 1."}},
        {{"--size", "20000x700"}, {"--size: 20000 está fuera de rango (de -16384 a 16384); se usa el ancho 1600."}},
        {{"--size", "20000x70000"},
         {"--size: 20000 está fuera de rango (de -16384 a 16384); se usa el ancho 1600.",
          "--size: 70000 está fuera de rango (de -16384 a 16384); se usa el alto 950."}},
        {{"--cam", "1,2,1000001,4"},
         {"--cam: 1000001 está fuera de rango (de -1000000 a 1000000); ese campo y los siguientes valen 0."}},
        {{"--cam", "1,-1e7"},
         {"--cam: -1e7 está fuera de rango (de -1000000 a 1000000); ese campo y los siguientes valen 0."}},
        {{"--spin", "inf"}, {"--spin: inf está fuera de rango (de -36000 a 36000); se usa 360."}},
        {{"--explode-to", "7"}, {"--explode-to: 7 está fuera de rango (hasta 1); se usa -1, sin interpolar."}},
        {{"--explode-to", "nan"}, {"--explode-to: nan está fuera de rango (hasta 1); se usa -1, sin interpolar."}},
        {{"--select", " 99999999999x"},
         {"--select: 99999999999 está fuera de rango (de -1 a 2147483647); se usa -1."}},
        // In range, or read by the option's own rule: nothing to say.
        {{"--explode", "1", "--frames", "-5", "--spin", "-36000", "--cam", "1e6,-1e6,x", "--size", "x",
          "--explode-to", "-1e300", "--select", "abc"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(parseCommandLine(c.args).notes, c.notes);
    }
    // -1e300 gives no note yet still reads as -1. The camera keeps the two fields before the
    // out-of-range third one and zeroes that field and the fourth.
    const CommandLine c = parseCommandLine({"--explode-to", "-1e300", "--cam", "1,2,1000001,4"});
    EXPECT_FLOAT_EQ(c.explodeTo, -1);
    EXPECT_EQ(c.camValues, (std::array<float, 6>{1, 2, 0, 0, 0, 0}));
}

TEST(CommandLine, NoArgumentsGiveTheDefaults)
{
    // Bare defaults: no screenshot, 1600x950, one frame, the 3d view, the board shown and no
    // language given.
    const CommandLine c = parseCommandLine({});
    EXPECT_FALSE(c.screenshot());
    EXPECT_EQ(c.width, 1600);
    EXPECT_EQ(c.height, 950);
    EXPECT_EQ(c.frames, 1);
    EXPECT_EQ(c.view, "3d");
    EXPECT_TRUE(c.showBoard);
    EXPECT_FALSE(c.langGiven);
}

TEST(CommandLine, SetPairsWithoutEqualsOrRejectedValuesChangeNothing)
{
    JobConfig config;
    const JobConfig before = config;
    // An entry without "=" is ignored, and so are "skin-bottom=abc" and the unknown key. Only the
    // first "=" splits a pair, so out receives "a=b".
    applySetOptions(config, {"skin_top", "skin-bottom=abc", "skin_top=2.5", "no_such_key=1", "out=a=b"});
    EXPECT_DOUBLE_EQ(config.params.skin_top, 2.5);
    EXPECT_DOUBLE_EQ(config.params.skin_bottom, before.params.skin_bottom);
    EXPECT_EQ(config.out, "a=b");
}

} // namespace
} // namespace cvl
