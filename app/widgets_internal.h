// Test seam of the number fields: where each one was drawn, so that a test
// can click and type into it as a user would.
#pragma once

#include <functional>
#include <string>

namespace cvl::internal {

// Called after each visible number field with its name (the shown label, or
// the name given for a hidden one) and its frame's corners in interface pixels.
extern std::function<void(const std::string& name, float x0, float y0, float x1, float y1)> numberFieldDrawn;

} // namespace cvl::internal
