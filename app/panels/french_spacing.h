// French typography for shown text: the blank before ";", ":", "?", "!" and
// "»", and after "«", is a no-break space, so a wrapped line never starts
// with the mark or ends with an opening quote.
#pragma once

#include <string>
#include <string_view>

namespace cvl {

// U+00A0, in the font's Latin-1 range; Dear ImGui never wraps at it.
inline constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// `text` with each plain blank (U+0020) that touches one of those marks on
// that side replaced by a no-break space; everything else as it was.
std::string frenchSpacing(std::string_view text);

} // namespace cvl
