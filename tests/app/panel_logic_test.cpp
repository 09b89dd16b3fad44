/*
 * Tests the helpers behind the board facts and structure panels, none of which draws anything. It
 * covers the length, width, thickness and volume texts, restoring structure defaults, the single
 * side-stringer edit and new seeds. LanguageGuard saves the interface language when built and
 * restores it when destroyed.
 */
#include <gtest/gtest.h>

#include "app/panels/board_facts.h"
#include "app/panels/structure_edits.h"
#include "app/panels/translate.h"
#include "jobs/project_files.h"

namespace cvl {
namespace {

struct LanguageGuard {
    int saved = uiLanguage();
    ~LanguageGuard() { uiLanguage() = saved; }
};

TEST(BoardFacts, LengthsShowFeetAndInchesRoundedTogether)
{
    struct Case {
        double mm;
        const char* want;
    } cases[] = {
        {1828.8, "1829 mm  (6'0.0\")"},
        {1800, "1800 mm  (5'10.9\")"},
        {1827.8, "1828 mm  (6'0.0\")"},   // 71.96": never 5'12.0"
        {1826.5, "1826 mm  (5'11.9\")"},
        {304.8, "305 mm  (1'0.0\")"},
        {0, "0 mm  (0'0.0\")"},
        {2743.2, "2743 mm  (9'0.0\")"},
    };
    // Feet and inches come from one rounded inch total. For 1827.8 mm, that is 71.96 inches.
    // Rounding the remainder after 5 feet alone would give 5'12.0"; rounding the total gives 72.0,
    // shown as 6'0.0".
    for (const auto& c : cases) EXPECT_EQ(lengthText(c.mm), c.want) << c.mm;
}

TEST(BoardFacts, WidthThicknessAndVolumeTexts)
{
    LanguageGuard guard;
    EXPECT_EQ(widthText(508), "508 mm  (20.00\")");
    EXPECT_EQ(thicknessText(63.5), "63.5 mm  (2.50\")");
    struct Case {
        int language;
        double litres, fileLitres;
        const char* want;
    } cases[] = {
        {0, 32.456, 0, "32.46 L"},
        {0, 32.456, 31.9, "32.46 L  (archivo 31.90 L)"},
        {1, 32.456, 31.9, "32.46 L  (file 31.90 L)"},
        {3, 28, -1, "28.00 L"},
    };
    for (const auto& c : cases) {
        // A file volume of 0 or of -1 leaves the file part out; 31.9 adds it, with the word for
        // "file" in the current language.
        uiLanguage() = c.language;
        EXPECT_EQ(volumeText(c.litres, c.fileLitres), c.want) << c.language;
    }
}

TEST(StructureEdits, RestoringDefaultsKeepsOnlyThePrinter)
{
    JobConfig config;
    config.input = "board.stl";
    config.params.stringer = 9;
    config.params.extra_stringers = {150};
    config.params.patternParams.pattern = "flow";
    config.params.customFins.push_back(FinBox{"x"});
    config.split = {{"prusa_mk4", 250, 210, 220}, 8, 3, false, 1.04};
    // The input, the printer and every other parameter were changed before the call; only the
    // input and the printer may survive it.
    restoreStructureDefaults(config);

    // Everything a project file holds is back to its default but the board and the printer.
    JobConfig want;
    want.input = "board.stl";
    want.split.printer = {"prusa_mk4", 250, 210, 220};
    // Comparing the configText of both configs compares everything a project file holds in one
    // assertion.
    EXPECT_EQ(configText(config), configText(want));
}

TEST(StructureEdits, TheSideStringerEditLeavesAtMostOneOffset)
{
    struct Case {
        std::vector<double> before;
        double shown;
        double edited;
        std::vector<double> after;
    } cases[] = {
        {{150, 300}, 150, 160, {160}},
        {{150, 300}, 150, 0, {}},
        {{}, 0, 40, {40}},
        {{}, 0, 0, {}},
    };
    // The field shows the first offset. An edit replaces every offset with the one typed, and 0
    // leaves none, so two offsets become one.
    for (const auto& c : cases) {
        StructureParams p;
        p.extra_stringers = c.before;
        EXPECT_EQ(sideStringerValue(p), c.shown);
        setSideStringer(p, c.edited);
        EXPECT_EQ(p.extra_stringers, c.after);
    }
}

TEST(StructureEdits, NewSeedsStayBelow9999)
{
    // 200 draws, each of which must fall within 0 to 9998.
    for (int i = 0; i < 200; ++i) {
        const int seed = nextSeed();
        EXPECT_GE(seed, 0);
        EXPECT_LT(seed, 9999);
    }
}

} // namespace
} // namespace cvl
