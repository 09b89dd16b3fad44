/*
 * Turns the printer panel's edits into changes to SplitParams. Bed and margin values are checked
 * against the config key checks (configRefusal, configAccepts) on a scratch JobConfig, so the live
 * settings are written only at the end. A value that is moved to the nearest accepted one adds a
 * note to the returned EditOutcome. The preset labels and the material densities are built on
 * first use and kept in function statics. canGenerate and pressGenerate gate the generate job on
 * the App and start it.
 */
#include "app/panels/printer_edits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/panels/key_check.h"
#include "app/panels/translate.h"
#include "app/program/app.h"
#include "jobs/config_keys.h"
#include "structure/catalogue.h"

namespace cvl {

namespace {

std::string presetLabel(const PrinterPreset& p)
{
    // snprintf truncates to the buffer size, so very long numbers shorten the label instead of
    // overrunning it.
    char size[96];
    std::snprintf(size, sizeof size, "  (%.0fx%.0fx%.0f)", p.bedX, p.bedY, p.bedZ);
    return p.name + size;
}

std::vector<ComboItem> makePresetItems()
{
    std::vector<ComboItem> items;
    for (const std::string& name : printerPresetNames()) {
        // The bed starts at zero so the label has defined numbers before findPrinterPreset fills
        // in the preset's sides.
        PrinterPreset p{name, 0, 0, 0};
        findPrinterPreset(name, p);
        items.emplace_back(name, presetLabel(p));
    }
    return items;
}

std::string bedText(const std::array<double, 3>& bed)
{
    // Exact number text is what the key checks are given. The notes shown to the user use
    // formatNumber instead.
    return bedValueText(bed[0], bed[1], bed[2], formatNumberExact);
}

} // namespace

const std::vector<ComboItem>& printerPresetItems()
{
    // Built once, on the first call; later calls return the same vector.
    static const std::vector<ComboItem> items = makePresetItems();
    return items;
}

std::vector<ComboItem> printerModelItems()
{
    // "custom" comes first, so a hand-entered bed always has an entry in the combo.
    std::vector<ComboItem> items{{kCustomPrinterKey, translate("Personalizada")}};
    const auto& presets = printerPresetItems();
    items.insert(items.end(), presets.begin(), presets.end());
    return items;
}

void choosePrinterModel(SplitParams& split, const std::string& key)
{
    // Choosing "custom" only renames the printer, so the current bed sides stay as they were.
    if (key == kCustomPrinterKey) {
        split.printer.name = kCustomPrinterKey;
        return;
    }
    findPrinterPreset(key, split.printer);
}

EditOutcome applyBedEdit(SplitParams& split, const std::array<double, 3>& bed)
{
    // A NaN side returns a default EditOutcome, which leaves the split untouched and carries no
    // notes.
    for (double v : bed)
        if (std::isnan(v)) return {};
    const std::array<double, 3> least{kMinBedSide, kMinBedSide, kMinBedHeight};
    const std::array<double, 3> old{split.printer.bedX, split.printer.bedY, split.printer.bedZ};
    std::array<double, 3> sides;
    // Raising to the least sizes turns a typed X of 20 into 50 and a Z of 10 into 30.
    for (size_t i = 0; i < 3; ++i) sides[i] = std::max(bed[i], least[i]);
    EditOutcome out;
    // The sides by themselves first; the margin is fitted to the bed after.
    JobConfig scratch;
    scratch.split = split;
    const std::string raised = bedText(sides);
    if (const std::string why = configRefusal(scratch, "bed", raised, BedCheck::Later); !why.empty()) {
        // Each side's limit is its own: probe one side on the old bed.
        for (size_t i = 0; i < 3; ++i) {
            // Each probe changes only side i on the old bed, so a refusal caused by one side does
            // not pull the other sides down. nearestAccepted is given the old side and the raised
            // side as its two ends.
            std::array<double, 3> probe = old;
            sides[i] = nearestAccepted(old[i], sides[i], [&](double v) {
                probe[i] = v;
                return configAccepts(scratch, "bed", bedText(probe), BedCheck::Later);
            });
        }
        // The note shows the bed as typed, before raising, next to the sides kept and the refusal
        // text.
        out.notes.push_back(limitNote(translate("Cama X·Y·Z (mm)"), bedValueText(bed[0], bed[1], bed[2], formatNumber),
                                      bedValueText(sides[0], sides[1], sides[2], formatNumber), why));
    }
    // Any bed edit names the printer "custom", even when the sides match a preset.
    const PrinterPreset edited{kCustomPrinterKey, sides[0], sides[1], sides[2]};
    double margin = split.margin;
    // The refusal text is read with the edited bed in scratch. The margin is then searched between
    // 0 and the current margin.
    if (!leavesUsableBed(edited, margin)) {
        scratch.split.printer = edited;
        const std::string why = configRefusal(scratch, "margin", formatNumberExact(margin));
        margin = nearestAccepted(0, margin, [&](double m) {
            return configAccepts(scratch, "margin", formatNumberExact(m));
        });
        out.notes.push_back(limitNote(translate("Margen cama (mm)"), formatNumber(split.margin),
                                      formatNumber(margin), why));
    }
    const PrinterPreset& was = split.printer;
    // Exact comparisons mean that re-entering the same bed and margin reports no change.
    out.changed = was.name != edited.name || was.bedX != edited.bedX || was.bedY != edited.bedY ||
                  was.bedZ != edited.bedZ || margin != split.margin;
    split.printer = edited;
    split.margin = margin;
    return out;
}

EditOutcome applyMarginEdit(SplitParams& split, double margin)
{
    if (std::isnan(margin)) return {};
    // Clamping comes first, so a typed 45 becomes 30 before any key check.
    const double m = std::clamp(margin, kMarginMin, kMarginMax);
    JobConfig scratch;
    scratch.split = split;
    const auto accepts = [&](double v) { return configAccepts(scratch, "margin", formatNumberExact(v)); };
    EditOutcome out;
    double kept = m;
    if (const std::string why = configRefusal(scratch, "margin", formatNumberExact(m)); !why.empty()) {
        // The search starts from the current margin when this bed still accepts it, else from
        // kMarginMin.
        kept = nearestAccepted(accepts(split.margin) ? split.margin : kMarginMin, m, accepts);
        out.notes.push_back(limitNote(translate("Margen cama (mm)"), formatNumber(margin), formatNumber(kept), why));
    }
    out.changed = kept != split.margin;
    split.margin = kept;
    return out;
}

const std::vector<ComboItem>& materialItems()
{
    static const std::vector<ComboItem> items = {
        {"pla", "PLA"}, {"petg", "PETG"}, {"asa", "ASA"}, {"abs", "ABS"}, {"nylon", "Nylon"},
    };
    return items;
}

std::string materialKey(double density)
{
    // The key setter holds the one table of densities: ask it once per material.
    static const std::vector<double> densities = [] {
        // Each material's density is read by setting its key on a probe config. The table is built
        // in materialItems order, so index i belongs to item i.
        std::vector<double> d;
        for (const ComboItem& item : materialItems()) {
            JobConfig probe;
            probe.split.density = -1;
            setConfigValue(probe, "material", item.first);
            d.push_back(probe.split.density);
        }
        return d;
    }();
    for (size_t i = 0; i < densities.size(); ++i)
        if (densities[i] == density)
            return materialItems()[i].first;
    return kOtherMaterialKey;
}

bool canGenerate(const App& app)
{
    return app.current && !app.busy;
}

void pressGenerate(App& app)
{
    // The changed-parameters mark is cleared before the job starts.
    app.dirty = false;
    app.start(Task::Generate, translate("Generando estructura..."));
}

} // namespace cvl
