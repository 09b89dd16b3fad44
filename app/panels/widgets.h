// Small widgets the panels share: the key combo, section headings, delayed
// tooltips and drags over doubles that never take a non-finite value.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvl {

using ComboItem = std::pair<std::string, std::string>;   // key, label

// A combo over (key, label) pairs; true when a line was clicked (also the
// current one). It is as wide as its widest label (see comboPlace), with its
// own label above it when the two do not fit on one line.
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

// `text` elided to `width` pixels in the current font (see elideToWidth).
std::string elidedText(std::string_view text, float width);

// A small space, then a separator line carrying the translated title.
void sectionHeading(const char* spanishTitle);

// Tooltip with the translated text after the short hover delay of the last item.
void delayedTooltip(const char* spanishText);

// One number field's edit in a frame. Dragging applies as it goes; typed
// text (after a Ctrl+click or a double-click) applies once, when the field is
// left by Return, Tab or a click elsewhere, so that a value refused on the
// way never leaves a prefix of what was typed, and no regeneration starts
// half-way through the typing. Escape, or a text left as it was shown, is no
// edit; a text that is no number keeps the value, with a note.
struct FieldEdit {
    bool edited = false;   // `value` is to be applied now
    bool typed = false;    // it was typed and the field is left
    bool ended = false;    // the field was left this frame
    double value = 0;
    unsigned id = 0;       // the field, for the notes of its edit
};

// A drag field over a copy of `shown`. With `lo` and `hi` a drag stays inside
// them; typed values are left to the caller's rule. `name` names the field in
// notes when the label is hidden.
FieldEdit dragField(const char* label, double shown, float speed, const char* format, const double* lo = nullptr,
                    const double* hi = nullptr, const char* name = nullptr);

// The notes of an edit (see EditOutcome): a typed edit's are due at once, a
// drag's when the drag ends (those of its last step), so that one edit gives
// one line per note.
void noteFieldEdit(const FieldEdit& edit, std::vector<std::string> notes);

// The notes due for the log, oldest first.
std::vector<std::string> takeFieldNotes();

// A drag over a double clamped to [lo, hi], typed values too; true when the
// value changed.
bool dragDouble(const char* label, double& value, float speed, double lo, double hi, const char* format);

// Integer fields whose typed text, as the interface reads it, applies when
// the field is left; the slider clamps to [lo, hi], the steps of the input
// apply at once. True when the value changed.
bool inputIntField(const char* label, int& value, int step, int fastStep);
bool sliderIntField(const char* label, int& value, int lo, int hi);

} // namespace cvl
