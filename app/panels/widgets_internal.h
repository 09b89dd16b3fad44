// Test seams of the widgets: the combo's shown text, and where each number
// field was drawn, so that a test can click and type into it as a user would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/panels/widgets.h"

namespace cvl {

// Label of the item whose key equals `key` (the last when several do), else the key.
std::string comboPreview(const std::string& key, const std::vector<ComboItem>& items);

} // namespace cvl

namespace cvl::internal {

// Called after each visible number field with its name (the shown label, or
// the name given for a hidden one) and its frame's corners in interface pixels.
extern std::function<void(const std::string& name, float x0, float y0, float x1, float y1)> numberFieldDrawn;

} // namespace cvl::internal
