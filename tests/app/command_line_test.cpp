#include "app/command_line.h"

#include <functional>

#include <gtest/gtest.h>

namespace cvl {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(const CommandLine&)> check;
};

const std::vector<Case> cases = {
    {"open wins over a positional file", {"--open", "a.stl", "b.corvel"},
     [](const CommandLine& c) {
         EXPECT_EQ(c.open, "a.stl");
         EXPECT_EQ(c.positional, "");
     }},
    {"the last plain argument is the positional file", {"a.stl", "-", "b.stl"},
     [](const CommandLine& c) { EXPECT_EQ(c.positional, "b.stl"); }},
    {"a value option given last ends parsing", {"a.stl", "--shot"},
     [](const CommandLine& c) {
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
         EXPECT_EQ(c.lang, 0);
     }},
    {"a lower-case language code is taken", {"--lang", "fr"},
     [](const CommandLine& c) { EXPECT_EQ(c.lang, 3); }},
    {"zero frames give one", {"--frames", "0"}, [](const CommandLine& c) { EXPECT_EQ(c.frames, 1); }},
    {"a frame count is taken", {"--frames", "12"}, [](const CommandLine& c) { EXPECT_EQ(c.frames, 12); }},
    {"a size without height keeps the default height", {"--size", "800"},
     [](const CommandLine& c) {
         EXPECT_EQ(c.width, 800);
         EXPECT_EQ(c.height, 950);
     }},
    {"a full size is taken", {"--size", "1024x700"},
     [](const CommandLine& c) {
         EXPECT_EQ(c.width, 1024);
         EXPECT_EQ(c.height, 700);
     }},
    {"a zero side is kept so that the window fails", {"--size", "0x600"},
     [](const CommandLine& c) {
         EXPECT_EQ(c.width, 0);
         EXPECT_EQ(c.height, 600);
     }},
    {"a size without width keeps both defaults", {"--size", "x600"},
     [](const CommandLine& c) {
         EXPECT_EQ(c.width, 1600);
         EXPECT_EQ(c.height, 950);
     }},
    {"a camera with two fields leaves the rest at zero", {"--cam", "10,20"},
     [](const CommandLine& c) {
         EXPECT_EQ(c.cam, "10,20");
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

TEST(CommandLine, NoArgumentsGiveTheDefaults)
{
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
    applySetOptions(config, {"skin_top", "skin-bottom=abc", "skin_top=2.5", "no_such_key=1", "out=a=b"});
    EXPECT_DOUBLE_EQ(config.params.skin_top, 2.5);
    EXPECT_DOUBLE_EQ(config.params.skin_bottom, before.params.skin_bottom);
    EXPECT_EQ(config.out, "a=b");
}

} // namespace
} // namespace cvl
