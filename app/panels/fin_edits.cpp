/*
 * Builds the fins panel's combo lists and turns a table cell edit into hand-edited fin boxes.
 * cellRef picks the field a FinCell names, shared by reading and editing. applyFinCellEdit checks
 * candidates against the fin configuration key through configAccepts, falls back to
 * nearestAccepted, and hands the whole shown list to params.customFins only when the kept value
 * differs from the old one.
 */
#include "app/panels/fin_edits.h"

#include <cmath>
#include <string>

#include "app/panels/key_check.h"
#include "app/panels/translate.h"
#include "jobs/config_keys.h"
#include "structure/catalogue.h"

namespace cvl {

namespace {

// Returns a reference so one switch serves both const reads and writes; the trailing return covers
// values outside the enum.
template <class Box>
auto& cellRef(Box& box, FinCell cell)
{
    switch (cell) {
    case FinCell::X: return box.x;
    case FinCell::Y: return box.y;
    case FinCell::Toe: return box.toe;
    case FinCell::Cant: return box.cant;
    }
    return box.x;
}

} // namespace

std::vector<ComboItem> finSetupItems()
{
    return {
        {"auto", translate("Del archivo .s3dx (o thruster)")},
        {"file", translate("Las del archivo .s3dx")},
        {"none", translate("Sin quillas")},
        {"single", "Single"},
        {"twin", "Twin"},
        {"thruster", "Thruster (3)"},
        {"quad", "Quad (4)"},
        {"five", "5 fins"},
    };
}

std::vector<ComboItem> finSystemItems()
{
    std::vector<ComboItem> items;
    for (const FinBoxType& t : finBoxTypes())
        items.emplace_back(t.id, t.id == "custom" ? translate("A medida") : translate(t.label.c_str()));
    return items;
}

std::vector<FinBox> shownFinBoxes(const StructureParams& params, const JobResult* shown)
{
    if (!params.customFins.empty()) return params.customFins;
    if (shown) return shown->structure.finBoxes;
    return {};
}

double finCellValue(const FinBox& box, FinCell cell)
{
    return cellRef(box, cell);
}

const char* finCellHeader(FinCell cell)
{
    switch (cell) {
    case FinCell::X: return "x";
    case FinCell::Y: return "y";
    case FinCell::Toe: return "toe\xC2\xB0";
    case FinCell::Cant: return "cant\xC2\xB0";
    }
    return "";
}

EditOutcome applyFinCellEdit(StructureParams& params, std::vector<FinBox> shownBoxes, size_t row, FinCell cell,
                             double value)
{
    // shownBoxes is a copy taken by value, so probing edits touch nothing in params until the end.
    if (row >= shownBoxes.size() || std::isnan(value)) return {};
    FinBox& box = shownBoxes[row];
    double& target = cellRef(box, cell);
    const double old = target;
    // Each probe writes its candidate into the copy's cell, because the check reads the whole
    // box's text.
    const auto accepts = [&](double v) {
        target = v;
        // Checks against a default JobConfig with the exact number text, so rounding for display
        // cannot change the verdict.
        return configAccepts(JobConfig{}, "fin", finValueText(box, formatNumberExact));
    };
    EditOutcome out;
    double kept = value;
    if (!accepts(value)) {
        // The message shows the box as the files write it, unless only the exact value is refused.
        std::string why = configRefusal(JobConfig{}, "fin", finValueText(box, formatNumber));
        // When the rounded text passes and only the exact one fails, the reason comes from the
        // exact text so the note is not left without one.
        if (why.empty()) why = configRefusal(JobConfig{}, "fin", finValueText(box, formatNumberExact));
        kept = nearestAccepted(old, value, accepts);
        out.notes.push_back(limitNote(box.name + " " + finCellHeader(cell), formatNumber(value), formatNumber(kept), why));
    }
    // The probes left their last tried value in the cell; this restores the one kept.
    target = kept;
    // An edit that ends where it started leaves customFins as it was, so the setup combo stays
    // enabled.
    if (kept == old) return out;
    params.customFins = std::move(shownBoxes);
    out.changed = true;
    return out;
}

bool plugAutomatic(const PlugSpec& plug)
{
    // A negative x marks automatic placement; setPlugAutomatic writes -1 or kPlugManualX.
    return plug.x < 0;
}

void setPlugAutomatic(PlugSpec& plug, bool automatic)
{
    plug.x = automatic ? -1 : kPlugManualX;
}

} // namespace cvl
