// Reading the version document (a small JSON text from the maker's web site)
// and comparing version texts. Pure functions: no network, no state.
#pragma once

#include <array>
#include <string>
#include <string_view>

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

// True when `a` is newer than `b`: their digit runs ("2.10 build 007" gives
// 2, 10, 7) compared as numbers in order, the shorter list padded with zeros.
bool isNewerVersion(std::string_view a, std::string_view b);

// `address` when it is safe to open (https, printable ASCII without blanks,
// quotes or backslashes, not overly long), else `fallback`.
std::string safeWebAddressOr(const std::string& address, const std::string& fallback);

// What a document says. `fetched` false (the fetch failed) gives empty texts.
// Unsafe pages become `siteRoot` (download page) or the download page (block).
VersionInfo readVersionDocument(std::string_view body, bool fetched, const std::string& siteRoot);

} // namespace cvl
