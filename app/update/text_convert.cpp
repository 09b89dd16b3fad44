#include "app/update/text_convert.h"
#include "app/update/text_convert_internal.h"
#include "geometry/utf8.h"

namespace cvl {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Decodes one character at s[i] and advances i past it; an invalid sequence
// gives U+FFFD and advances past its longest valid start (at least one byte).
char32_t decodeUtf8(const std::string& s, size_t end, size_t& i)
{
    const unsigned char lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) return lead;
    int extra;
    char32_t c, min;
    if (lead >= 0xC2 && lead <= 0xDF) extra = 1, c = lead & 0x1F, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) extra = 2, c = lead & 0x0F, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) extra = 3, c = lead & 0x07, min = 0x10000;
    else return kReplacement;
    for (int k = 0; k < extra; ++k) {
        if (i >= end) return kReplacement;
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return kReplacement;
        const char32_t next = (c << 6) | (b & 0x3F);
        // Overlong forms, surrogates and values past U+10FFFF show on the
        // second byte already; stop there.
        if (k == 0 && ((next << (6 * (extra - 1))) < min || !isScalar(next << (6 * (extra - 1)))))
            return kReplacement;
        c = next;
        ++i;
    }
    return c;
}

} // namespace

std::string utf8FromWide(const std::wstring& wide)
{
    std::string out;
    for (wchar_t w : wide) {
        if (w == 0) break;
        const char32_t c = static_cast<char32_t>(w);
        appendUtf8(out, isScalar(c) ? c : kReplacement);
    }
    return out;
}

std::wstring wideFromUtf8(const std::string& utf8)
{
    const size_t end = utf8.find('\0') == std::string::npos ? utf8.size() : utf8.find('\0');
    std::wstring out;
    for (size_t i = 0; i < end;)
        out += static_cast<wchar_t>(decodeUtf8(utf8, end, i));
    return out;
}

} // namespace cvl
