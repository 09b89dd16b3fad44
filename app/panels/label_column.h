// Width of the label column beside parameter fields, so that the longest
// translated label of a panel is never cut off at its right edge.
#pragma once

#include <initializer_list>
#include <span>

namespace cvl {

// Item width (negative: measured from the right edge) that leaves at least
// `leastLabelWidth` pixels, and room for every label in the current language.
float itemWidthForLabels(float leastLabelWidth, std::initializer_list<const char*> spanishLabels);
float itemWidthForLabels(float leastLabelWidth, std::span<const char* const> spanishLabels);

} // namespace cvl
