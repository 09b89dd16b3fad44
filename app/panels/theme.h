// The program's interface style: Dear ImGui's dark style with our sizes and
// colours, scaled for the display.
#pragma once

namespace cvl {

// Frame clear colour (red, green, blue), the same as the title bars.
inline constexpr float kClearColour[3] = {0.075f, 0.09f, 0.11f};

// Writes the style into the current Dear ImGui context; `scale` is the
// display's content scale (at least 1).
void applyTheme(float scale);

} // namespace cvl
