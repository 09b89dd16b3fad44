// Reading the version document (a small JSON text from the maker's web site)
// and comparing version texts. Pure functions: no network, no state.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cvl {

// What one check learnt. Addresses are always safe to hand to the desktop.
struct VersionInfo {
    std::string version;                     // empty when none was obtained
    std::string url;                         // download page
    std::string min_version;                 // empty: no block demanded
    std::string message_url;                 // page offered by the block
    std::array<std::string, 4> message;      // es, en, pt, fr
    std::array<std::string, 4> notice;
};

// Position of the first character of the value of the first "key" in the text,
// or noJsonValue. A plain text search, not a JSON parser: nested keys count.
inline constexpr size_t noJsonValue = std::string_view::npos;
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

// True when `a` is newer than `b`: the runs compared in order, the shorter
// list padded with zeros.
bool isNewerVersion(std::string_view a, std::string_view b);

// An address the desktop may open: https, printable ASCII without blanks,
// quotes or backslashes, at most maxWebAddress bytes.
inline constexpr size_t maxWebAddress = 2048;
bool isSafeWebAddress(std::string_view address);

// `address` when it is safe to open, else `fallback`.
std::string safeWebAddressOr(const std::string& address, const std::string& fallback);

// What a document says. `fetched` false (the fetch failed) gives empty texts.
// Unsafe pages become `siteRoot` (download page) or the download page (block).
VersionInfo readVersionDocument(std::string_view body, bool fetched, const std::string& siteRoot);

} // namespace cvl
