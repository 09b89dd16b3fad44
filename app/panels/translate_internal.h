// Test seams of the interface texts: the table itself and the current code.
#pragma once

#include <span>

#include "app/panels/translate.h"

namespace cvl {

struct TranslationEntry {
    const char* en;
    const char* pt;
    const char* fr;
};

struct TranslationRow {
    const char* es;
    TranslationEntry entry;
};

// Two-letter code of uiLanguage(), clamped to the four languages.
const char* uiLanguageCode();

// The fixed rows of the table, in their order.
std::span<const TranslationRow> translationRows();

// Whether the lookup table has been built (it is built at the first lookup in a
// language other than Spanish).
bool translationTableBuilt();

} // namespace cvl
