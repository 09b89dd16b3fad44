#include "app/panels/elide_text.h"

#include <vector>

namespace cvl {

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

std::string elideToWidth(std::string_view text, float width, const std::function<float(std::string_view)>& measure)
{
    if (measure(text) <= width) return std::string(text);
    const std::string mark(kEllipsis);
    if (measure(mark) > width) return {};
    // Prefix ends that do not split a character, shortest first.
    std::vector<size_t> ends;
    for (size_t i = 1; i < text.size(); ++i)
        if (!continuationByte(text[i])) ends.push_back(i);
    const auto fits = [&](size_t end) { return measure(std::string(text.substr(0, end)) + mark) <= width; };
    // The widths grow with the prefix: the last end that fits splits the list.
    size_t lo = 0, hi = ends.size();   // ends[0, lo) fit, ends[hi, ...) do not
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (fits(ends[mid])) lo = mid + 1;
        else hi = mid;
    }
    return lo == 0 ? mark : std::string(text.substr(0, ends[lo - 1])) + mark;
}

} // namespace cvl
