// What the printer panel's controls do to the split settings, apart from the
// widgets that show them. Sizes in millimetres, densities in g/cm3.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/panels/edit_limits.h"
#include "app/panels/widgets.h"
#include "geometry/records.h"

namespace cvl {

class App;

// Key of the model combo for a bed entered by hand.
inline constexpr const char* kCustomPrinterKey = "custom";
// Least bed sides a hand-entered bed takes: X and Y, then Z.
inline constexpr double kMinBedSide = 50;
inline constexpr double kMinBedHeight = 30;
// Material combo text when the density is no material's.
inline constexpr const char* kOtherMaterialKey = "otro";

// Presets in catalogue order as (name, "name  (XxYxZ)"); built once.
const std::vector<ComboItem>& printerPresetItems();

// "custom" with the translated "Personalizada", then every preset.
std::vector<ComboItem> printerModelItems();

// A model chosen in the combo: "custom" keeps the bed, a preset sets name and bed.
void choosePrinterModel(SplitParams& split, const std::string& key);

// A bed typed or dragged: sides raised to the least sizes, the printer named
// "custom". A side the bed key refuses becomes the nearest it takes, and a
// margin that would leave no usable bed is lowered to the largest that does,
// each with a note. A NaN side changes nothing.
EditOutcome applyBedEdit(SplitParams& split, const std::array<double, 3>& bed);

// Range of the bed margin drag, in mm.
inline constexpr double kMarginMin = 0, kMarginMax = 30;

// A margin dragged or typed: clamped to the drag's range; a margin the
// margin key refuses for this bed (so that a saved project reads back the
// same) becomes the nearest it takes, with a note.
EditOutcome applyMarginEdit(SplitParams& split, double margin);

// The five materials as (key, label), labels untranslated.
const std::vector<ComboItem>& materialItems();

// The material whose density equals `density` exactly, else "otro".
std::string materialKey(double density);

// "Generar estructura y piezas" is pressable: a result is shown and no job runs.
bool canGenerate(const App& app);

// The generate button: clears the changed-parameters mark and starts the job.
void pressGenerate(App& app);

} // namespace cvl
