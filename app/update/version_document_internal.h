// Test seams of the version document: its plain JSON reading, the version
// runs, the address check.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/update/version_document.h"

namespace cvl {

// Position of the first character of the value of the first "key" in the text,
// or kNoJsonValue. A plain text search, not a JSON parser: nested keys count.
inline constexpr size_t kNoJsonValue = std::string_view::npos;
size_t jsonFindValue(std::string_view text, std::string_view key);

// The string literal starting at `pos`, unescaped to UTF-8; "" when there is
// no string there. An unterminated string gives what was read.
std::string jsonReadString(std::string_view text, size_t pos);

// "key" as one string for all four languages, or as an object with the
// members "es", "en", "pt", "fr"; anything else gives four empty texts.
std::array<std::string, 4> jsonReadLocalized(std::string_view text, std::string_view key);

// Digit runs of a version text, each without leading zeros ("0" for zeros):
// "2.10 build 007" gives 2, 10, 7. Kept as text so no run can overflow.
std::vector<std::string> parseVersion(std::string_view text);

// An address the desktop may open: https, printable ASCII without blanks,
// quotes or backslashes, at most kMaxWebAddress bytes.
inline constexpr size_t kMaxWebAddress = 2048;
bool isSafeWebAddress(std::string_view address);

} // namespace cvl
