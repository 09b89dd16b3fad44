// Test seam of the text conversions: the way back, under the same rules.
#pragma once

#include <string>

#include "app/update/text_convert.h"

namespace cvl {

// As utf8FromWide, the other way.
std::wstring wideFromUtf8(const std::string& utf8);

} // namespace cvl
