// The font of panel headings, loaded with the window.
#pragma once

struct ImFont;

namespace cvl {

// Heading font (DejaVu Sans Bold); null when the font file is missing.
extern ImFont* headingFont;

} // namespace cvl
