/*
 * Reads the version document with plain text searches rather than a JSON parser, and compares
 * version texts digit run by digit run. readVersionDocument drives the path: jsonFindValue finds
 * where a key's value starts, jsonReadString or jsonReadLocalized unescapes it, and the addresses
 * then pass through isSafeWebAddress. The download page falls back to the site root and the block
 * page to the download page. No state is kept between calls.
 */
#include "app/update/version_document.h"
#include "app/update/version_document_internal.h"

#include <algorithm>

#include "app/update/text_convert.h"

namespace cvl {

namespace {

// The order matches the slots of VersionInfo's message and notice arrays: index 0 is "es", 3 is
// "fr".
constexpr std::array<const char*, 4> kLanguageKeys = {"es", "en", "pt", "fr"};
constexpr std::string_view kHttpsPrefix = "https://";

// Exactly JSON's four whitespace characters.
bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t skipBlanks(std::string_view text, size_t pos)
{
    while (pos < text.size() && isJsonBlank(text[pos]))
        ++pos;
    return pos;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The hexadecimal digits at the start of `digits`; none gives 0.
unsigned leadingHex(std::string_view digits)
{
    // Reading stops at the first character that is not hex, so "00e9" gives 0xE9 and "4z" gives 4.
    // jsonReadString passes at most four digits, so the result stays below 0x10000.
    unsigned code = 0;
    for (char c : digits) {
        int d = hexDigit(c);
        if (d < 0) break;
        code = code * 16 + unsigned(d);
    }
    return code;
}

std::string trimLeadingZeros(std::string_view run)
{
    // "007" becomes "7" and "000" becomes "0", so equal numbers also compare equal as text.
    size_t first = run.find_first_not_of('0');
    return first == std::string_view::npos ? "0" : std::string(run.substr(first));
}

// Digit texts without leading zeros: the longer is the greater.
int compareRuns(const std::string& a, const std::string& b)
{
    // "10" against "9": the lengths are 2 and 1, so "10" is greater. For equal lengths, byte order
    // of digits is numeric order. Callers look only at the sign.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

bool isSafeAddressChar(char c)
{
    // Only the bytes 0x21 to 0x7E pass. A byte of a UTF-8 sequence fails whether char is signed
    // (negative, below ' ') or unsigned (not below 0x7F).
    return c > ' ' && c < 0x7F && c != '"' && c != '\'' && c != '\\';
}

} // namespace

size_t jsonFindValue(std::string_view text, std::string_view key)
{
    // A string of key size plus 2 quote characters with the key copied into the middle, so "url"
    // is searched for as "\"url\"". It therefore cannot match inside "html_url" or "message_url".
    std::string quoted(key.size() + 2, '"');
    key.copy(quoted.data() + 1, key.size());
    size_t at = text.find(quoted);
    if (at == std::string_view::npos) return kNoJsonValue;
    size_t pos = skipBlanks(text, at + quoted.size());
    // A quoted key not followed by ':' gives no value; the search does not go on to a later
    // occurrence.
    if (pos >= text.size() || text[pos] != ':') return kNoJsonValue;
    pos = skipBlanks(text, pos + 1);
    return pos < text.size() ? pos : kNoJsonValue;
}

std::string jsonReadString(std::string_view text, size_t pos)
{
    // pos == kNoJsonValue is larger than any size, so callers can pass jsonFindValue's result
    // directly: a missing key reads as "".
    if (pos >= text.size() || text[pos] != '"') return {};
    std::string out;
    size_t i = pos + 1;
    while (i < text.size() && text[i] != '"') {
        // A backslash as the last character is kept as itself.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i++];
            continue;
        }
        const char escaped = text[i + 1];
        if (escaped == 'u' && i + 6 <= text.size()) {
            // Halves of a surrogate pair are not joined: each becomes U+FFFD, and
            // code 0 adds nothing, so no text carries invalid UTF-8 or a NUL.
            out += utf8FromWide(std::wstring(1, wchar_t(leadingHex(text.substr(i + 2, 4)))));
            i += 6;
            continue;
        }
        // Only n and t are mapped; any other escaped character, such as '"', '\\' or '/', stands
        // for itself.
        out += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        i += 2;
    }
    return out;
}

std::array<std::string, 4> jsonReadLocalized(std::string_view text, std::string_view key)
{
    std::array<std::string, 4> out;
    size_t pos = jsonFindValue(text, key);
    if (pos == kNoJsonValue) return out;
    if (text[pos] == '"') {
        // A plain string is copied into all four language slots.
        out.fill(jsonReadString(text, pos));
    } else if (text[pos] == '{') {
        // The object ends at the first '}' after its start; with no '}' the length stays npos,
        // which takes the rest of the text. Language keys are searched only inside this slice, and
        // a missing language leaves its slot "".
        size_t close = text.find('}', pos);
        std::string_view object = text.substr(pos, close == std::string_view::npos ? close : close - pos + 1);
        for (size_t k = 0; k < kLanguageKeys.size(); ++k)
            out[k] = jsonReadString(object, jsonFindValue(object, kLanguageKeys[k]));
    }
    return out;
}

std::vector<std::string> parseVersion(std::string_view text)
{
    std::vector<std::string> runs;
    size_t i = 0;
    // Non-digits only separate runs: "v2.10-rc1" gives 2, 10, 1, and text without digits gives an
    // empty list.
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        runs.push_back(trimLeadingZeros(text.substr(i, end - i)));
        i = end;
    }
    return runs;
}

bool isNewerVersion(std::string_view a, std::string_view b)
{
    std::vector<std::string> x = parseVersion(a), y = parseVersion(b);
    const size_t n = std::max(x.size(), y.size());
    // Example: "2.10" against "2.9.5" pads to 2,10,0 and 2,9,5. The second run decides, 10 > 9, so
    // the result is true.
    x.resize(n, "0");
    y.resize(n, "0");
    for (size_t i = 0; i < n; ++i)
        if (int c = compareRuns(x[i], y[i]); c != 0) return c > 0;
    // Equal after padding is not newer, so "1.0" is not newer than "1".
    return false;
}

bool isSafeWebAddress(std::string_view address)
{
    // The prefix test is case-sensitive, and an empty address fails the length test first.
    return address.size() >= kHttpsPrefix.size() && address.size() <= kMaxWebAddress
        && address.substr(0, kHttpsPrefix.size()) == kHttpsPrefix
        && std::all_of(address.begin(), address.end(), isSafeAddressChar);
}

std::string safeWebAddressOr(const std::string& address, const std::string& fallback)
{
    return isSafeWebAddress(address) ? address : fallback;
}

VersionInfo readVersionDocument(std::string_view body, bool fetched, const std::string& siteRoot)
{
    VersionInfo info;
    if (fetched) {
        // A body without "tag_name" reads as an empty tag and so is taken in the other form.
        const std::string tag = jsonReadString(body, jsonFindValue(body, "tag_name"));
        if (!tag.empty()) {
            // A release page: only its tag and page mean anything.
            info.version = tag;
            info.url = jsonReadString(body, jsonFindValue(body, "html_url"));
        } else {
            info.version = jsonReadString(body, jsonFindValue(body, "version"));
            info.url = jsonReadString(body, jsonFindValue(body, "url"));
            info.min_version = jsonReadString(body, jsonFindValue(body, "min_version"));
            info.message_url = jsonReadString(body, jsonFindValue(body, "message_url"));
            info.message = jsonReadLocalized(body, "message");
            info.notice = jsonReadLocalized(body, "notice");
        }
    }
    // The download page is checked first, so the block page's fallback is the already checked page
    // or siteRoot. When nothing was fetched, both end up as siteRoot.
    info.url = safeWebAddressOr(info.url, siteRoot);
    info.message_url = safeWebAddressOr(info.message_url, info.url);
    return info;
}

} // namespace cvl
