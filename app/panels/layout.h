// The fixed window layout: panels that share an area are tabs of one host
// window placed from the main viewport each frame; the free centre is the
// 3-D view.
#pragma once

#include "app/program/frame_rules.h"

namespace cvl {

// Places the areas for this frame from the main viewport (interface pixels)
// and returns the centre, the 3-D view. Call once per frame before the panels.
Rect beginLayoutFrame();

// Begins a panel as a tab of its area. `id` is the panel's fixed identifier
// ("###project"), the same in every language. True when the panel's tab is
// the visible one: draw the contents, then call endPanel() (only then).
bool beginPanel(const char* spanishTitle, const char* id);
void endPanel();

// Makes the panel's tab the visible one of its area from the next frame.
void bringPanelToFront(const char* id);

} // namespace cvl
