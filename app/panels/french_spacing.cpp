/*
 * Copies text byte by byte, swapping each plain space that sits just before a tied mark or just
 * after an opening quote for a no-break space.
 */
#include "app/panels/french_spacing.h"

namespace cvl {

namespace {

constexpr std::string_view kOpeningQuote = "\xC2\xAB";   // «
constexpr std::string_view kClosingQuote = "\xC2\xBB";   // »

// The mark at `at` takes a no-break space before it.
bool markAfterBlank(std::string_view text, size_t at)
{
    const char c = text[at];
    // substr clips at the text's end, so a tail shorter than the quote simply fails to match.
    return c == ';' || c == ':' || c == '?' || c == '!' || text.substr(at, kClosingQuote.size()) == kClosingQuote;
}

bool openingQuoteEndsAt(std::string_view text, size_t end)
{
    return end >= kOpeningQuote.size() && text.substr(end - kOpeningQuote.size(), kOpeningQuote.size()) == kOpeningQuote;
}

} // namespace

std::string frenchSpacing(std::string_view text)
{
    std::string out;
    // Each replaced blank grows by one byte, so the spare bytes cover a few replacements without
    // regrowing.
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        // The blank is at i: a mark at i + 1 or an opening quote ending at i ties it.
        const bool tied = text[i] == ' ' && ((i + 1 < text.size() && markAfterBlank(text, i + 1)) ||
                                             openingQuoteEndsAt(text, i));
        if (tied)
            out += kNoBreakSpace;
        else
            out += text[i];
    }
    return out;
}

} // namespace cvl
