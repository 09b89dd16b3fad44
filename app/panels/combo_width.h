// How wide a combo is drawn and where its label goes, so that its widest item
// shows whole wherever the panel leaves room for it.
#pragma once

namespace cvl {

struct ComboPlace {
    float width;       // of the combo's frame, in pixels
    bool labelAbove;   // the label takes its own line above the combo
};

// `itemsWidth`: the frame that shows the widest item whole (its text, the
// frame's padding and the arrow); `fieldWidth`: the width of the panel's other
// fields; `available`: the width the panel leaves; `labelWidth`: the label
// beside the frame with its gap (0 without a label). The combo is as wide as
// the wider of its items and the other fields; its label stays beside it when
// both fit, else goes above it, and the combo is never wider than the panel.
ComboPlace comboPlace(float itemsWidth, float fieldWidth, float available, float labelWidth);

} // namespace cvl
