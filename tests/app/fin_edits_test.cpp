/*
 * Checks the fin panel's rules against a generated thruster result: the setup and system combo
 * lists, which fin boxes are shown, how a typed cell value becomes a hand-edited box, and the
 * plug's automatic placement. Edits follow one path. shownFinBoxes picks the list to show.
 * applyFinCellEdit gets that list with a row index, copies it into StructureParams::customFins on
 * the first real change, and clamps the value to what the fins key takes. Tests that switch
 * uiLanguage set it back to 0 before asserting.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/panels/fin_edits.h"
#include "app/panels/translate.h"
#include "app/panels/widgets.h"
#include "jobs/config_keys.h"
#include "jobs/project_files.h"
#include "support/temp_dir.h"
#include "support/thruster_result.h"

using namespace cvl;

namespace {

using test::generatedThruster;

// Collects the box names in order, so a whole list is compared in one assertion.
std::vector<std::string> namesOf(const std::vector<FinBox>& boxes)
{
    std::vector<std::string> n;
    for (const FinBox& b : boxes)
        n.push_back(b.name);
    return n;
}

} // namespace

TEST(FinCombos, SetupListsTheEightSetupsTranslatingOnlyTheFirstThree)
{
    uiLanguage() = 1;
    const auto items = finSetupItems();
    uiLanguage() = 0;
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].first, "auto");
    // Under language 1 the first three labels must differ from their language-0 text, while
    // entries 3 and 7 are checked against one fixed label.
    EXPECT_NE(items[0].second, "Del archivo .s3dx (o thruster)");
    EXPECT_NE(items[1].second, "Las del archivo .s3dx");
    EXPECT_NE(items[2].second, "Sin quillas");
    EXPECT_EQ(items[3], ComboItem("single", "Single"));
    EXPECT_EQ(items[7], ComboItem("five", "5 fins"));
    // Every setup the panel offers is one the fins key takes.
    for (const ComboItem& item : items) {
        JobConfig c;
        // setConfigValue is expected to return "" for each setup key, so the combo offers no value
        // the config would refuse.
        EXPECT_EQ(setConfigValue(c, "fins", item.first), "") << item.first;
    }
}

TEST(FinCombos, SystemCustomIsListedAsAMedidaNeverUnderTheCatalogueLabel)
{
    const auto items = finSystemItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], ComboItem("fcs2_print", "FCS II impreso"));
    EXPECT_EQ(items[4], ComboItem("custom", "A medida"));
    uiLanguage() = 1;
    const auto english = finSystemItems();
    uiLanguage() = 0;
    EXPECT_EQ(english[4].first, "custom");
    EXPECT_NE(english[4].second, "A medida");
    EXPECT_EQ(english[1], ComboItem("futures", "Futures"));
}

TEST(ShownFinBoxes, PrefersHandEditedBoxesThenTheGeneratedOnesElseNone)
{
    const auto shown = generatedThruster();
    StructureParams p;
    // With no result, or a default-built one, there is nothing to show.
    EXPECT_TRUE(shownFinBoxes(p, nullptr).empty());
    EXPECT_TRUE(shownFinBoxes(p, std::make_shared<JobResult>().get()).empty());
    EXPECT_EQ(namesOf(shownFinBoxes(p, shown.get())), (std::vector<std::string>{"L", "R", "C"}));
    // Once customFins holds a box it wins over the generated list, even with no result at all.
    p.customFins = {test::finBox("fin 1", 100, 0)};
    EXPECT_EQ(namesOf(shownFinBoxes(p, shown.get())), (std::vector<std::string>{"fin 1"}));
    EXPECT_EQ(namesOf(shownFinBoxes(p, nullptr)), (std::vector<std::string>{"fin 1"}));
}

TEST(FinCellEdit, TheFirstEditTurnsTheWholeGeneratedListIntoHandEditedBoxes)
{
    const auto shown = generatedThruster();
    StructureParams p;
    // Row 1 is R. Moving its x from the generated 290 to 300 copies all three boxes into
    // customFins, and rows 0 and 2 keep their generated values.
    ASSERT_TRUE(applyFinCellEdit(p, shownFinBoxes(p, shown.get()), 1, FinCell::X, 300).changed);
    ASSERT_EQ(p.customFins.size(), 3u);
    EXPECT_EQ(namesOf(p.customFins), (std::vector<std::string>{"L", "R", "C"}));
    EXPECT_EQ(p.customFins[1].x, 300);
    EXPECT_EQ(p.customFins[0].x, 290);
    EXPECT_EQ(p.customFins[1].cant, -5);
    // From then on the hand-edited list is shown and edited, not the generated one.
    ASSERT_TRUE(applyFinCellEdit(p, shownFinBoxes(p, shown.get()), 2, FinCell::Toe, 1.5).changed);
    EXPECT_EQ(p.customFins[1].x, 300);
    EXPECT_EQ(p.customFins[2].toe, 1.5);
    // The result's own boxes are untouched, because the edit works on a copy.
    EXPECT_EQ(shown->structure.finBoxes[1].x, 290);
}

TEST(FinCellEdit, AValueBeyondTheFinKeyBecomesTheNearestItTakesWithANote)
{
    struct Case {
        const char* what;
        FinCell cell;
        double typed;
        bool changed;
        double stored;   // the cell after the edit
        size_t notes;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The cases show the rules. x, y and toe are held to -10000..10000 and cant to -45..45, and a
    // value beyond them is stored at the nearest bound with one note. NaN is dropped without a
    // note. Retyping the current value is no change and leaves customFins empty.
    const Case cases[] = {
        {"x typed as 1e999", FinCell::X, inf, true, 10000, 1},
        {"y not a number", FinCell::Y, std::numeric_limits<double>::quiet_NaN(), false, -95, 0},
        {"toe minus infinity", FinCell::Toe, -inf, true, -10000, 1},
        {"x beyond any board", FinCell::X, 1e7, true, 10000, 1},
        {"y far beyond any board", FinCell::Y, -99999, true, -10000, 1},
        {"cant beyond what the fin key takes", FinCell::Cant, 60, true, 45, 1},
        {"a negative y", FinCell::Y, -120, true, -120, 0},
        {"the largest cant the key takes", FinCell::Cant, -45, true, -45, 0},
        {"the value it already has", FinCell::X, 290, false, 290, 0},
    };
    const auto shown = generatedThruster();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StructureParams p;
        const EditOutcome out = applyFinCellEdit(p, shownFinBoxes(p, shown.get()), 0, c.cell, c.typed);
        EXPECT_EQ(out.changed, c.changed);
        EXPECT_EQ(out.notes.size(), c.notes);
        if (c.changed)
            EXPECT_EQ(finCellValue(p.customFins[0], c.cell), c.stored);
        else
            EXPECT_TRUE(p.customFins.empty());
    }
}

TEST(FinCellEdit, TheNoteNamesTheBoxAndColumnTheTypedValueAndTheOneKept)
{
    const auto shown = generatedThruster();
    StructureParams p;
    const EditOutcome out = applyFinCellEdit(p, shownFinBoxes(p, shown.get()), 1, FinCell::Cant, 60);
    ASSERT_EQ(out.notes.size(), 1u);
    // Only the start of the note is fixed: box R, the column, the typed 60 and the kept 45, then
    // the fin key's range message, whose tail is not checked.
    EXPECT_EQ(out.notes[0].rfind("R cant\xC2\xB0: 60 no se admite, queda 45 (valor fuera de rango para 'fin': ", 0), 0u)
        << out.notes[0];
}

TEST(FinCellEdit, HandEditedBoxesSurviveAProjectFileRoundTrip)
{
    const auto shown = generatedThruster();
    JobConfig c;
    // Editing row 0 makes all three boxes hand-edited, so the saved file must also carry R with
    // its generated y of 95.
    ASSERT_TRUE(applyFinCellEdit(c.params, shownFinBoxes(c.params, shown.get()), 0, FinCell::Cant, 12.5).changed);
    const test::TempDir dir;
    ASSERT_TRUE(saveProjectFile(c, dir.file("p.corvel")));
    JobConfig back;
    EXPECT_TRUE(loadProjectFile(back, dir.file("p.corvel")).empty());
    ASSERT_EQ(back.params.customFins.size(), 3u);
    EXPECT_EQ(back.params.customFins[0].cant, 12.5);
    EXPECT_EQ(back.params.customFins[1].y, 95);
}

TEST(FinCellEdit, ARowOutsideTheShownListChangesNothing)
{
    StructureParams p;
    // An empty list, or row 1 of a one-row list, is out of range and must leave customFins empty.
    EXPECT_FALSE(applyFinCellEdit(p, {}, 0, FinCell::X, 10).changed);
    EXPECT_FALSE(applyFinCellEdit(p, {test::finBox("a", 1, 1)}, 1, FinCell::X, 10).changed);
    EXPECT_TRUE(p.customFins.empty());
}

TEST(PlugPlacement, NegativeXIsAutomaticAndTurningItOffPlacesThePlug80mmFromTheTail)
{
    // x starts at -1, which plugAutomatic reads as automatic; turning that off writes 80 into x
    // and keeps y.
    PlugSpec plug{true, -1, 12, 25, 30};
    EXPECT_TRUE(plugAutomatic(plug));
    setPlugAutomatic(plug, false);
    EXPECT_FALSE(plugAutomatic(plug));
    EXPECT_EQ(plug.x, 80);
    EXPECT_EQ(plug.y, 12);
    // Zero is not negative, so it counts as a manual position.
    plug.x = 0;
    EXPECT_FALSE(plugAutomatic(plug));
    // Switching back writes -1 into x and keeps diameter and depth.
    setPlugAutomatic(plug, true);
    EXPECT_EQ(plug.x, -1);
    EXPECT_EQ(plug.diameter, 25);
    EXPECT_EQ(plug.depth, 30);
}
