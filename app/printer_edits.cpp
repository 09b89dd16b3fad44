/*
 * Backs the printer panel. It builds the combo items for printer presets and materials, and checks
 * bed and margin edits. Each edit is tried first through the configuration key setter on a scratch
 * JobConfig, and only an accepted edit changes the SplitParams. It also holds the rule and the
 * action of the generate button.
 */
#include "app/printer_edits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app.h"
#include "app/key_check.h"
#include "app/translate.h"
#include "jobs/config_keys.h"
#include "structure/catalogue.h"

namespace cvl {

namespace {

// Bed sizes are printed with no decimals, so a preset of 250.4 x 210 x 200 reads "name
// (250x210x200)".
std::string presetLabel(const PrinterPreset& p)
{
    char size[96];
    std::snprintf(size, sizeof size, "  (%.0fx%.0fx%.0f)", p.bedX, p.bedY, p.bedZ);
    return p.name + size;
}

std::vector<ComboItem> makePresetItems()
{
    std::vector<ComboItem> items;
    for (const std::string& name : printerPresetNames()) {
        // The sizes start at zero, so the label shows whatever findPrinterPreset leaves in them.
        PrinterPreset p{name, 0, 0, 0};
        findPrinterPreset(name, p);
        items.emplace_back(name, presetLabel(p));
    }
    return items;
}

std::string bedText(const std::array<double, 3>& bed)
{
    return bedValueText(bed[0], bed[1], bed[2], formatNumberExact);
}

} // namespace

const std::vector<ComboItem>& printerPresetItems()
{
    // The list is built on the first call and kept for the rest of the run.
    static const std::vector<ComboItem> items = makePresetItems();
    return items;
}

std::vector<ComboItem> printerModelItems()
{
    // The custom entry comes first and is translated on every call, so it follows the current
    // language.
    std::vector<ComboItem> items{{customPrinterKey, translate("Personalizada")}};
    const auto& presets = printerPresetItems();
    items.insert(items.end(), presets.begin(), presets.end());
    return items;
}

void choosePrinterModel(SplitParams& split, const std::string& key)
{
    // Choosing custom keeps the current bed sizes and only renames the printer.
    if (key == customPrinterKey) {
        split.printer.name = customPrinterKey;
        return;
    }
    findPrinterPreset(key, split.printer);
}

bool applyBedEdit(SplitParams& split, const std::array<double, 3>& bed)
{
    // A non-finite side refuses the whole edit.
    for (double v : bed)
        if (!std::isfinite(v)) return false;
    // The two sides are raised to at least minBedSide and the height to at least minBedHeight
    // before checking.
    const std::array<double, 3> raised{std::max(bed[0], minBedSide), std::max(bed[1], minBedSide),
                                       std::max(bed[2], minBedHeight)};
    // The scratch copy lets configAccepts judge the new value without touching the real split.
    JobConfig scratch;
    scratch.split = split;
    if (!configAccepts(scratch, "bed", bedText(raised)))
        return false;
    // An accepted bed always makes the printer custom, even when the sizes match a preset.
    const PrinterPreset edited{customPrinterKey, raised[0], raised[1], raised[2]};
    const PrinterPreset& old = split.printer;
    // An edit that changes nothing returns false, so the panel marks no edit.
    if (old.name == edited.name && old.bedX == edited.bedX && old.bedY == edited.bedY &&
        old.bedZ == edited.bedZ)
        return false;
    split.printer = edited;
    return true;
}

bool applyMarginEdit(SplitParams& split, double margin)
{
    const double m = clampedDragValue(margin, split.margin, marginMin, marginMax);
    JobConfig scratch;
    scratch.split = split;
    if (m == split.margin || !configAccepts(scratch, "margin", formatNumberExact(m)))
        return false;
    split.margin = m;
    return true;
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
        std::vector<double> d;
        for (const ComboItem& item : materialItems()) {
            JobConfig probe;
            probe.split.density = -1;
            setConfigValue(probe, "material", item.first);
            d.push_back(probe.split.density);
        }
        return d;
    }();
    // Matching is exact; a density equal to none of them shows as otherMaterialKey.
    for (size_t i = 0; i < densities.size(); ++i)
        if (densities[i] == density)
            return materialItems()[i].first;
    return otherMaterialKey;
}

bool canGenerate(const App& app)
{
    // Generating needs a shown result and no job running.
    return app.current && !app.busy;
}

void pressGenerate(App& app)
{
    // The pending-edit mark is cleared before the job starts.
    app.dirty = false;
    app.start(Task::Generate, translate("Generando estructura..."));
}

} // namespace cvl
