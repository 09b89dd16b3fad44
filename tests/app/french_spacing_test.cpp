/*
 * Checks frenchSpacing, which ties the blank beside a punctuation mark or inside quote marks with
 * a no-break space, and then checks that translated French never wraps badly in Dear ImGui. The
 * wrap test draws nothing. For every translation row and each width from the widest word up to 400
 * px, it rebuilds the lines TextWrapped would make and checks where each line starts and ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/panels/french_spacing.h"
#include "app/panels/translate_internal.h"
#include "support/headless_interface.h"

using namespace cvl;

namespace {

// The no-break space that frenchSpacing writes for each tied blank.
const std::string nb = "\xC2\xA0";

TEST(FrenchSpacing, TiesTheBlankToItsMarkAndLeavesTheRest)
{
    const struct {
        const char* what;
        std::string text, shown;
    } cases[] = {
        {"colon", "Formats : STL", "Formats" + nb + ": STL"},
        {"semicolon", "envoyée ; aucune", "envoyée" + nb + "; aucune"},
        {"question and exclamation", "Prêt ? Oui !", "Prêt" + nb + "? Oui" + nb + "!"},
        {"quotes", "« %s » n'est", "\xC2\xAB" + nb + "%s" + nb + "\xC2\xBB n'est"},
        {"a format's colons", "%s : %s, valeur retenue : %s", "%s" + nb + ": %s, valeur retenue" + nb + ": %s"},
        {"only the blank next to the mark", "a  : b", "a " + nb + ": b"},
        {"no blank, nothing to tie", "https://x.fr/?a=1; b:c", "https://x.fr/?a=1; b:c"},
        {"already tied", "Formats" + nb + ": STL", "Formats" + nb + ": STL"},
        {"a mark at the start", ": début", ": début"},
        {"a blank at the end", "fin ", "fin "},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(frenchSpacing(c.text), c.shown);
    }
}

// The marks a wrapped line must never start with.
bool startsWithMark(std::string_view line)
{
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    // The closing quote is two bytes, so it is compared as a two-byte prefix rather than a single
    // char.
    return !line.empty() && (std::string_view(";:?!").find(line.front()) != std::string_view::npos ||
                             line.substr(0, 2) == "\xC2\xBB");
}

bool endsWithOpeningQuote(std::string_view line)
{
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return line.size() >= 2 && line.substr(line.size() - 2) == "\xC2\xAB";
}

// Words are what the no-break spaces join: they break only at plain blanks.
float widestWord(std::string_view text)
{
    float widest = 0;
    size_t from = 0;
    while (from <= text.size()) {
        size_t to = text.find(' ', from);
        if (to == std::string_view::npos) to = text.size();
        widest = std::max(widest, ImGui::CalcTextSize(text.data() + from, text.data() + to).x);
        from = to + 1;
    }
    // Rounded up plus one pixel, so the widest word still fits whole at the starting width.
    return std::ceil(widest) + 1;
}

// The lines Dear ImGui wraps `text` into at `width`, as TextWrapped draws them.
std::vector<std::string_view> wrappedLines(std::string_view text, float width)
{
    std::vector<std::string_view> lines;
    ImFont* font = ImGui::GetFont();
    const char* s = text.data();
    const char* end = text.data() + text.size();
    while (s < end) {
        const char* cut = font->CalcWordWrapPositionA(1.0f, s, end, width);
        // Without this, a character too wide for the line would stop the loop from advancing.
        if (cut == s) ++cut;   // a character wider than the line
        lines.emplace_back(s, size_t(cut - s));
        s = cut;
        while (s < end && *s == ' ') ++s;
    }
    return lines;
}

TEST(FrenchSpacing, NoFrenchTextShownWrapsBeforeAMarkOrAfterAnOpeningQuote)
{
    test::HeadlessInterface ui;
    // CalcTextSize and the font's wrap positions are used inside a frame.
    ImGui::NewFrame();
    uiLanguage() = 3;
    for (const TranslationRow& row : translationRows()) {
        const std::string_view shown = translate(row.es);
        // Down to the widest word: narrower, a word breaks anywhere.
        for (float width = widestWord(shown); width <= 400; width += 1) {
            const std::vector<std::string_view> lines = wrappedLines(shown, width);
            for (size_t i = 0; i < lines.size(); ++i) {
                // Only a line after the first may fail the mark check, and only a line before the
                // last may fail the quote check.
                ASSERT_FALSE(i > 0 && startsWithMark(lines[i])) << shown << " at " << width << " px";
                ASSERT_FALSE(i + 1 < lines.size() && endsWithOpeningQuote(lines[i]))
                    << shown << " at " << width << " px";
            }
        }
    }
    uiLanguage() = 0;
    ImGui::EndFrame();
}

TEST(FrenchSpacing, TextsOfTheVersionDocumentAreShownTheSameWay)
{
    uiLanguage() = 3;
    // Language 3 takes the fourth entry and ties its blank; an empty fourth entry falls back to
    // the first, left as written.
    EXPECT_EQ(pickLocalized({"Aviso: hoy", "", "", "Avis : aujourd'hui"}), "Avis" + nb + ": aujourd'hui");
    EXPECT_EQ(pickLocalized({"Aviso: hoy", "", "", ""}), "Aviso: hoy");
    uiLanguage() = 0;
}

} // namespace
