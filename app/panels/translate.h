// Interface texts: the code is written in Spanish and every visible text goes
// through translate() on its way to the screen.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace cvl {

struct UiLanguageName {
    const char* code;
    const char* name;   // as shown in the selector
};

// Index order is the value of uiLanguage().
inline constexpr std::array<UiLanguageName, 4> kUiLanguages = {{
    {"es", "Español"},
    {"en", "English"},
    {"pt", "Português"},
    {"fr", "Français"},
}};

// Program-wide interface language: 0 Spanish, 1 English, 2 Portuguese, 3 French.
int& uiLanguage();

// The text in the current language as shown (French with its no-break spaces,
// see frenchSpacing). Returns a text of the table (static) or the argument
// itself when the language is Spanish, unknown, or the text has no row.
const char* translate(const char* spanish);

// Index for a language code as given on the command line: "en" 1, "pt" 2,
// "fr" 3, anything else 0.
int uiLanguageFromCode(std::string_view code);

// One of four texts (es, en, pt, fr) for uiLanguage(), clamped, as shown; when
// that one is empty, the first non-empty in es, en, pt, fr order as it is; ""
// when all are empty.
std::string pickLocalized(const std::array<std::string, 4>& texts);

} // namespace cvl
