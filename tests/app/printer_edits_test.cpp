/*
 * Tests the printer panel's edit helpers on SplitParams, without drawing: the printer model and
 * material combo lists, choosing a model, typed bed and margin edits, and when the generate button
 * is enabled. Each edit returns an EditOutcome, and the tests check its changed flag and notes
 * against the resulting name, bed and margin. Some cases feed the result back through
 * setConfigValue, where an empty reply means the key accepted the value.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <string>

#include "app/panels/printer_edits.h"
#include "app/panels/translate.h"
#include "app/panels/widgets_internal.h"
#include "app/program/app.h"
#include "jobs/config_keys.h"

using namespace cvl;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Builds a SplitParams and picks the named preset, which sets its name and bed.
SplitParams presetPrinter(const char* name)
{
    SplitParams s;
    choosePrinterModel(s, name);
    return s;
}

struct LanguageGuard {
    // The destructor resets the language to 0, not to the language in use before.
    explicit LanguageGuard(int lang) { uiLanguage() = lang; }
    ~LanguageGuard() { uiLanguage() = 0; }
};

} // namespace

TEST(PrinterModelCombo, ListsPersonalizadaFirstThenEveryPresetWithItsRoundedBed)
{
    const auto items = printerModelItems();
    // Custom comes first, then 13 presets with their beds shown as whole numbers.
    ASSERT_EQ(items.size(), 14u);
    EXPECT_EQ(items[0], ComboItem("custom", "Personalizada"));
    EXPECT_EQ(items[1], ComboItem("bambu_a1mini", "bambu_a1mini  (180x180x180)"));
    EXPECT_EQ(items[5], ComboItem("bambu_h2d", "bambu_h2d  (350x320x325)"));
    EXPECT_EQ(items[13], ComboItem("elegoo_neptune4max", "elegoo_neptune4max  (420x420x480)"));
}

TEST(PrinterModelCombo, TranslatesOnlyTheCustomLabelAndFollowsTheLanguageAtOnce)
{
    const LanguageGuard english(1);
    const auto items = printerModelItems();
    EXPECT_EQ(items[0].second, "Custom");
    EXPECT_EQ(items[3].second, "bambu_x1  (256x256x256)");
    // In language 3 the custom label is whatever translate returns, not the English one.
    uiLanguage() = 3;
    EXPECT_EQ(printerModelItems()[0].second, translate("Personalizada"));
    EXPECT_NE(printerModelItems()[0].second, "Custom");
}

TEST(PrinterModelCombo, ChoosingCustomKeepsTheBedAndChoosingAPresetSetsNameAndBed)
{
    SplitParams s = presetPrinter("prusa_mk4");
    EXPECT_EQ(s.printer.name, "prusa_mk4");
    EXPECT_EQ(s.printer.bedX, 250);
    EXPECT_EQ(s.printer.bedY, 210);
    EXPECT_EQ(s.printer.bedZ, 220);
    // Switching to custom renames the printer but keeps the preset's 250 by 210 by 220 bed.
    choosePrinterModel(s, "custom");
    EXPECT_EQ(s.printer.name, "custom");
    EXPECT_EQ(s.printer.bedX, 250);
    EXPECT_EQ(s.printer.bedY, 210);
    EXPECT_EQ(s.printer.bedZ, 220);
    EXPECT_EQ(comboPreview(s.printer.name, printerModelItems()), "Personalizada");
}

TEST(BedEdit, RaisesToTheLeastSizesNamesTheBedCustomAndTakesTheNearestSizeTheBedKeyTakes)
{
    struct Case {
        const char* what;
        std::array<double, 3> typed;
        bool changed;
        std::array<double, 3> bed;   // after the edit
        size_t notes;
    };
    // X and Y are raised to at least 50 and Z to at least 30, with no note. The bed key takes
    // sizes up to 10000; larger values, infinity included, drop to 10000 with one note. Minus
    // infinity becomes 50 without a note. NaN is no change, and the name stays bambu_x1.
    const Case cases[] = {
        {"a larger X", {300, 256, 256}, true, {300, 256, 256}, 0},
        {"X and Y below 50", {20, 49.5, 256}, true, {50, 50, 256}, 0},
        {"Z below 30", {256, 256, 10}, true, {256, 256, 30}, 0},
        {"a negative size", {-400, 256, 256}, true, {50, 256, 256}, 0},
        {"a fractional size kept exactly", {256.25, 256, 256}, true, {256.25, 256, 256}, 0},
        {"beyond what the bed key takes", {20000, 256, 256}, true, {10000, 256, 256}, 1},
        {"infinity typed as 1e999", {inf, 256, 256}, true, {10000, 256, 256}, 1},
        {"minus infinity", {256, -inf, 256}, true, {256, 50, 256}, 0},
        {"not a number", {256, 256, nan}, false, {256, 256, 256}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SplitParams s = presetPrinter("bambu_x1");
        const EditOutcome out = applyBedEdit(s, c.typed);
        EXPECT_EQ(out.changed, c.changed);
        EXPECT_EQ(out.notes.size(), c.notes);
        // Any change to the bed renames the printer to custom.
        EXPECT_EQ(s.printer.name, c.changed ? "custom" : "bambu_x1");
        EXPECT_EQ(s.printer.bedX, c.bed[0]);
        EXPECT_EQ(s.printer.bedY, c.bed[1]);
        EXPECT_EQ(s.printer.bedZ, c.bed[2]);
        // Every bed here leaves room for the default margin of 3, so the margin is never lowered.
        EXPECT_EQ(s.margin, 3);
    }
}

TEST(BedEdit, ANoteSaysWhatWasTypedWhatStaysAndWhy)
{
    SplitParams s = presetPrinter("bambu_x1");
    const EditOutcome out = applyBedEdit(s, {20000, 256, 256});
    ASSERT_EQ(out.notes.size(), 1u);
    // The note gives the typed bed, the bed kept and the bed key's own reason for refusing it.
    EXPECT_EQ(out.notes[0], "Cama X·Y·Z (mm): 20000x256x256 no se admite, queda 10000x256x256 (valor fuera de rango "
                            "para 'bed': 20000x256x256 (cada medida mayor que 0 y hasta 10000))");
}

TEST(BedEdit, ABedTooSmallForTheMarginLowersTheMarginToTheLargestThatLeavesRoom)
{
    struct Case {
        const char* what;
        std::array<double, 3> typed;
        std::array<double, 3> bed;
        double margin;
    };
    // With margin 30, X and Y need margin at most (side - 10) / 2, and Z needs margin at most side
    // - 10. For 50 that gives 20, for 64 it gives 27, for height 35 it gives 25, and for the least
    // bed of 50 by 50 by 30 it gives min(20, 20, 20) = 20.
    const Case cases[] = {
        {"X typed below the least side", {20, 256, 256}, {50, 256, 256}, 20},
        {"the least bed in every side", {0, 0, 0}, {50, 50, 30}, 20},
        {"a bed that leaves room for part of the margin", {64, 256, 256}, {64, 256, 256}, 27},
        {"Z alone too low", {256, 256, 35}, {256, 256, 35}, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SplitParams s = presetPrinter("bambu_x1");
        s.margin = 30;
        const EditOutcome out = applyBedEdit(s, c.typed);
        EXPECT_TRUE(out.changed);
        EXPECT_EQ(s.printer.name, "custom");
        EXPECT_EQ(s.printer.bedX, c.bed[0]);
        EXPECT_EQ(s.printer.bedY, c.bed[1]);
        EXPECT_EQ(s.printer.bedZ, c.bed[2]);
        EXPECT_EQ(s.margin, c.margin);
        ASSERT_EQ(out.notes.size(), 1u);
        // Lowering the margin is reported as a margin note, starting with the typed 30.
        EXPECT_EQ(out.notes[0].rfind("Margen cama (mm): 30 no se admite, queda ", 0), 0u) << out.notes[0];
        // What the panel leaves is what the keys take: a saved project reads back the same.
        JobConfig c2;
        // The bed text is built with formatNumberExact, so fractional sizes and margins reach the
        // keys unrounded.
        EXPECT_EQ(setConfigValue(c2, "bed", bedValueText(s.printer.bedX, s.printer.bedY, s.printer.bedZ,
                                                         formatNumberExact)), "");
        EXPECT_EQ(setConfigValue(c2, "margin", formatNumberExact(s.margin)), "");
    }
}

TEST(BedEdit, AnUnchangedCustomBedIsNoEdit)
{
    SplitParams s;
    ASSERT_EQ(s.printer.name, "custom");
    EXPECT_FALSE(applyBedEdit(s, {s.printer.bedX, s.printer.bedY, s.printer.bedZ}).changed);
    // 40 by 40 by 20 is raised to 50 by 50 by 30, which is a change. Then 45 by 45 by 25 is raised
    // to the same bed, so it is not.
    EXPECT_TRUE(applyBedEdit(s, {40, 40, 20}).changed);
    EXPECT_FALSE(applyBedEdit(s, {45, 45, 25}).changed);
    EXPECT_EQ(s.printer.bedX, 50);
    EXPECT_EQ(s.printer.bedZ, 30);
}

TEST(MaterialCombo, FindsTheMaterialByItsExactDensityElseShowsOtro)
{
    // Densities are matched exactly: 1.2400001 is not pla, and 1.25 and 0 match nothing, so both
    // show otro.
    const std::pair<double, const char*> cases[] = {
        {1.24, "pla"}, {1.27, "petg"}, {1.07, "asa"}, {1.04, "abs"}, {1.14, "nylon"},
        {1.25, "otro"}, {1.2400001, "otro"}, {0, "otro"},
    };
    for (const auto& [density, key] : cases) {
        SCOPED_TRACE(density);
        EXPECT_EQ(materialKey(density), key);
    }
    // otro is not among the five listed items, so its preview is the key itself. A listed material
    // shows its label instead, such as Nylon.
    EXPECT_EQ(comboPreview(materialKey(1.25), materialItems()), "otro");
    EXPECT_EQ(comboPreview(materialKey(1.14), materialItems()), "Nylon");
}

TEST(MaterialCombo, EveryListedMaterialIsTakenByTheKeyAndReadsBackAsItself)
{
    ASSERT_EQ(materialItems().size(), 5u);
    for (const ComboItem& item : materialItems()) {
        SCOPED_TRACE(item.first);
        JobConfig c;
        // Starting from 1.25, a density no material has, makes every listed material a real
        // change.
        c.split.density = 1.25;
        EXPECT_EQ(setConfigValue(c, "material", item.first), "");
        EXPECT_EQ(materialKey(c.split.density), item.first);
    }
}

TEST(GenerateButton, IsGreyedOutWithoutAResultAndWhileAJobRuns)
{
    App app;
    // Generating needs a result and no running job; either condition alone disables the button.
    EXPECT_FALSE(canGenerate(app));
    app.current = std::make_shared<JobResult>();
    EXPECT_TRUE(canGenerate(app));
    app.busy = true;
    EXPECT_FALSE(canGenerate(app));
}

TEST(GenerateButton, PressingItClearsTheChangedParametersMark)
{
    App app;
    app.current = std::make_shared<JobResult>();
    app.busy = true;   // the runner refuses: only the mark is looked at
    app.markEdited(3.0);
    pressGenerate(app);
    EXPECT_FALSE(app.dirty);
}

TEST(MarginEdit, ClampsToTheDragRangeAndTakesTheLargestMarginThatLeavesTheBedRoom)
{
    struct Case {
        const char* what;
        std::array<double, 3> bed;
        double typed;
        bool changed;
        double margin;   // after the edit
        size_t notes;
    };
    // The drag range is 0 to 30, so 75 becomes 30 and -4 becomes 0, with no note. A bed must keep
    // 10 mm: on a 50 mm side, 25 drops to (50 - 10) / 2 = 20 with a note, while exactly 20 passes
    // without one. On a height of 30, 29.5 drops to 30 - 10 = 20. NaN and the unchanged 3 are no
    // edit.
    const Case cases[] = {
        {"a margin within the range", {256, 256, 256}, 12, true, 12, 0},
        {"typed above the range", {256, 256, 256}, 75, true, 30, 0},
        {"typed below the range", {256, 256, 256}, -4, true, 0, 0},
        {"not a number", {256, 256, 256}, std::numeric_limits<double>::quiet_NaN(), false, 3, 0},
        {"the same margin", {256, 256, 256}, 3, false, 3, 0},
        {"leaving less than 10 mm across a small bed", {50, 50, 50}, 25, true, 20, 1},
        {"leaving less than 10 mm across a narrow bed", {50, 256, 256}, 25, true, 20, 1},
        {"leaving exactly 10 mm across a small bed", {50, 50, 50}, 20, true, 20, 0},
        {"leaving less than 10 mm of height", {256, 256, 30}, 29.5, true, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SplitParams s;
        // The bed is set directly on a custom printer, so only the margin edit is under test.
        s.printer = {"custom", c.bed[0], c.bed[1], c.bed[2]};
        const EditOutcome out = applyMarginEdit(s, c.typed);
        EXPECT_EQ(out.changed, c.changed);
        EXPECT_EQ(s.margin, c.margin);
        EXPECT_EQ(out.notes.size(), c.notes);
    }
}
