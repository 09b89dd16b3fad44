/*
 * Checks elideToWidth, which cuts text to fit a width measured by a function the caller passes in,
 * ending a cut text with an ellipsis and keeping UTF-8 characters whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/panels/elide_text.h"

using namespace cvl;

namespace {

// Ten units a character, counted in code points.
float tenPerCharacter(std::string_view s)
{
    float w = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) w += 10;
    return w;
}

TEST(ElideText, KeepsWhatFitsAndCutsTheRestBetweenCharacters)
{
    const struct {
        const char* what;
        const char* text;
        float width;
        std::string shown;
    } cases[] = {
        {"fits", "1.2.3", 60, "1.2.3"},
        {"fits exactly", "1.2.3", 50, "1.2.3"},
        {"one too many", "1.2.3-", 50, "1.2.\xE2\x80\xA6"},
        {"long", "2.0.0-beta.1+build.20240101.abcdef", 80, "2.0.0-b\xE2\x80\xA6"},
        {"never splits a character", "1.2-\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1", 70, "1.2-\xC3\xB1\xC3\xB1\xE2\x80\xA6"},
        {"only the ellipsis fits", "1.2.3", 15, "\xE2\x80\xA6"},
        {"nothing fits", "1.2.3", 5, ""},
        {"empty", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown = elideToWidth(c.text, c.width, tenPerCharacter);
        EXPECT_EQ(shown, c.shown);
        // Every result, including the ellipsis, must measure no wider than the width asked for.
        EXPECT_LE(tenPerCharacter(shown), c.width);
    }
}

TEST(ElideText, AVeryLongTextIsMeasuredFewTimes)
{
    int calls = 0;
    const std::string text(100000, '9');
    const std::string shown = elideToWidth(text, 300, [&](std::string_view s) {
        ++calls;
        return tenPerCharacter(s);
    });
    // The ellipsis takes 10 of the 300, leaving room for 29 digits: 290 + 10 = 300.
    EXPECT_EQ(shown, std::string(29, '9') + "\xE2\x80\xA6");
    // Fewer than 40 measurements over 100000 characters means the cut is not found by measuring
    // one length after another.
    EXPECT_LT(calls, 40);
}

} // namespace
