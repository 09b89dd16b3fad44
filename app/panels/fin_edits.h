// What the fins panel's controls do to the structure parameters: the combo
// lists, the fin-box position table and the plug placement. Lengths in mm,
// angles in degrees.
#pragma once

#include <cstddef>
#include <vector>

#include "app/panels/edit_limits.h"
#include "app/panels/widgets.h"
#include "geometry/records.h"

namespace cvl {

// Setups of the fins key; only the first three labels are translated.
std::vector<ComboItem> finSetupItems();

// Catalogue systems in order; "custom" shows as the translated "A medida".
std::vector<ComboItem> finSystemItems();

// The boxes the position table shows: the hand-edited ones when there are
// any, else those of the shown structure (`shown` may be null), else none.
std::vector<FinBox> shownFinBoxes(const StructureParams& params, const JobResult* shown);

// Editable cells of one table row, in column order.
enum class FinCell { X, Y, Toe, Cant };

// The value one cell of `box` holds.
double finCellValue(const FinBox& box, FinCell cell);

// Column header of a cell (not translated).
const char* finCellHeader(FinCell cell);

// An edited cell: the whole shown list, with the edit, becomes the hand-edited
// list. The cells have no range of their own; a value the fin key refuses
// becomes the nearest it takes, with a note. A NaN or a row outside the list
// changes nothing.
EditOutcome applyFinCellEdit(StructureParams& params, std::vector<FinBox> shownBoxes, size_t row, FinCell cell,
                             double value);

// Turning automatic placement off puts the plug this far from the tail.
inline constexpr double kPlugManualX = 80;

bool plugAutomatic(const PlugSpec& plug);
void setPlugAutomatic(PlugSpec& plug, bool automatic);

} // namespace cvl
