/*
 * Checks wideFromUtf8 and utf8FromWide. Bad input becomes U+FFFD, both stop at the first NUL, and
 * valid text survives a round trip.
 */
#include "app/update/text_convert_internal.h"

#include <gtest/gtest.h>

namespace cvl {
namespace {

TEST(TextConvert, Utf8ReadsIntoWideCharactersWithReplacements)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::wstring wide;
    };
    // Overlong, surrogate and beyond-U+10FFFF sequences give one U+FFFD per byte, while a
    // truncated sequence gives a single U+FFFD for all its bytes.
    const Case cases[] = {
        {"empty", "", L""},
        {"accents and a symbol", "Tabla ñ · €", L"Tabla \u00F1 \u00B7 \u20AC"},
        {"four-byte character", "\xF0\x9F\x8F\x84", L"\U0001F3C4"},
        {"stops at the first NUL", std::string("ab\0cd", 5), L"ab"},
        {"stray continuation byte", "a\x80" "b", L"a\uFFFDb"},
        {"truncated sequence at the end", "a\xE2\x82", L"a\uFFFD"},
        {"truncated sequence before ASCII", "\xE2\x82" "b", L"\uFFFDb"},
        {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wideFromUtf8(c.utf8), c.wide);
    }
}

TEST(TextConvert, WideWritesBackAsUtf8)
{
    EXPECT_EQ(utf8FromWide(L""), "");
    EXPECT_EQ(utf8FromWide(L"Ca\u00F1a \U0001F3C4"), "Ca\xC3\xB1" "a \xF0\x9F\x8F\x84");
    EXPECT_EQ(utf8FromWide(std::wstring(L"ab\0cd", 5)), "ab");
    // EF BF BD is U+FFFD in UTF-8, and it is written both for a lone surrogate and for a value
    // past U+10FFFF.
    EXPECT_EQ(utf8FromWide(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8FromWide(std::wstring(1, wchar_t(0x110000))), "\xEF\xBF\xBD");
    const std::string text = "Créditos: «Corvel» ↔ ÿŒ";
    EXPECT_EQ(utf8FromWide(wideFromUtf8(text)), text);
}

} // namespace
} // namespace cvl
