// Integers read from outside text as atol and scanf read them, without
// overflow: the command line and the settings file share the rule.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

namespace cvl {

// Blanks, an optional sign and digits from `pos`; saturates at 10^12 instead
// of overflowing, and moves `pos` past the digits. With `needDigits` a text
// without digits is no number (as scanf's %d); without, it reads as 0 (as atol).
inline std::optional<long long> scanInteger(std::string_view s, size_t& pos, bool needDigits)
{
    size_t i = pos;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const size_t firstDigit = i;
    long long n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        n = std::min(n * 10 + (s[i] - '0'), 1'000'000'000'000LL);
    if (i == firstDigit) {
        if (needDigits) return std::nullopt;
        return 0;
    }
    pos = i;
    return negative ? -n : n;
}

} // namespace cvl
