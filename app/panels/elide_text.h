// A one-line text shortened to a width with an ellipsis, so that whatever
// follows it on the line stays in reach.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cvl {

// Ends an elided text.
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// `text` when `measure` finds it no wider than `width`; else its longest
// prefix, cut between characters, that fits with the ellipsis after it; the
// ellipsis alone when no character fits with it, and "" when not even that
// fits. `measure` gives a text's width and grows with its length.
std::string elideToWidth(std::string_view text, float width, const std::function<float(std::string_view)>& measure);

} // namespace cvl
