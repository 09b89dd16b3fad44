// Small widgets the panels share: the key combo, section headings, delayed
// tooltips and drags over doubles that never take a non-finite value.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cvl {

using ComboItem = std::pair<std::string, std::string>;   // key, label

// Label of the item whose key equals `key` (the last when several do), else the key.
std::string comboPreview(const std::string& key, const std::vector<ComboItem>& items);

// A combo over (key, label) pairs; true when a line was clicked (also the current one).
bool keyCombo(const char* label, std::string& key, const std::vector<ComboItem>& items);

// Width for two buttons on one line: half the content width each, or the
// full width (then the second goes under the first) when a translated label
// would not fit in half.
struct ButtonPairLayout {
    float width;
    bool sameLine;
};
ButtonPairLayout buttonPairLayout(const char* labelA, const char* labelB);

// "Corvel Studio" in the heading font, "Corvel" in the brand's colour;
// `version`, when given, follows "Studio".
void brandTitle(const char* version = nullptr);

// A small space, then a separator line carrying the translated title.
void sectionHeading(const char* spanishTitle);

// Tooltip with the translated text after the short hover delay of the last item.
void delayedTooltip(const char* spanishText);

// The value a drag over [lo, hi] keeps after an edit: typed values are clamped,
// a non-finite one leaves `old`.
double clampedDragValue(double edited, double old, double lo, double hi);

// A drag over a double clamped to [lo, hi]; true when the value changed.
bool dragDouble(const char* label, double& value, float speed, double lo, double hi, const char* format);

// A drag with no range of its own; an edit that `accept` refuses (a typed
// "1e999", say) keeps the old value. True when the value changed.
bool dragDoubleChecked(const char* label, double& value, float speed, const char* format,
                       bool (*accept)(double));

} // namespace cvl
