/*
 * Reads typed numbers and, when a limit refuses one, finds the nearest accepted double and words
 * the log notes. readTypedNumber falls back to beyondDouble for out-of-range text. nearestAccepted
 * bisects over integers ordered like doubles.
 */
#include "app/panels/edit_limits.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "app/panels/translate.h"
#include "jobs/config_keys.h"
#include "jobs/job_log.h"

namespace cvl {

namespace {

constexpr uint64_t kSignBit = uint64_t(1) << 63;

// Doubles mapped to integers in the same order, so that a search over them
// halves the number of doubles left at each step.
uint64_t ordered(double v)
{
    const uint64_t u = std::bit_cast<uint64_t>(v);
    // Negatives are bit-flipped so larger magnitudes sort lower; positives get the sign bit so
    // they sort above every negative, e.g. -0.0 lands just one below +0.0.
    return (u & kSignBit) ? ~u : (u | kSignBit);
}

double fromOrdered(uint64_t o)
{
    // Inverts ordered: a set top bit marks a former positive, a clear one a flipped negative.
    return std::bit_cast<double>((o & kSignBit) ? (o & ~kSignBit) : ~o);
}

// A number from_chars reads whole but that lies beyond a double.
std::optional<double> beyondDouble(std::string_view s)
{
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // A second sign, as in "+-5", is no number.
    if (s.empty() || s[0] == '+' || s[0] == '-') return std::nullopt;
    double probe = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), probe, std::chars_format::general);
    // Only text that from_chars consumes whole yet finds out of range gets a value here.
    if (r.ec != std::errc::result_out_of_range || r.ptr != s.data() + s.size()) return std::nullopt;
    const size_t e = s.find_first_of("eE");
    // A negative exponent, as in 1e-999, means underflow and gives a zero of the sign; else, as
    // with 1e999, an infinity.
    const bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
}

} // namespace

std::optional<double> readTypedNumber(const std::string& text)
{
    const std::string t = trim(text);
    double v = 0;
    if (parseNumber(t, v)) return v;
    return beyondDouble(t);
}

double nearestAccepted(double from, double to, const std::function<bool(double)>& accepts)
{
    // A NaN target keeps `from`; an accepted target needs no search.
    if (std::isnan(to) || accepts(to)) return std::isnan(to) ? from : to;
    // `good` is taken and `bad` is not; halve the doubles between them.
    uint64_t good = ordered(from), bad = ordered(to);
    // Stops once the two are equal or adjacent; both orders are checked because `to` may lie above
    // or below `from`.
    while (good != bad && good + 1 != bad && bad + 1 != good) {
        // Counting from the smaller end keeps the unsigned difference from wrapping.
        const uint64_t mid = good < bad ? good + (bad - good) / 2 : bad + (good - bad) / 2;
        (accepts(fromOrdered(mid)) ? good : bad) = mid;
    }
    return fromOrdered(good);
}

std::string limitNote(const std::string& what, const std::string& typed, const std::string& kept,
                      const std::string& why)
{
    return formatText(translate("%s: %s no se admite, queda %s (%s)"), what.c_str(), typed.c_str(), kept.c_str(),
                      why.c_str());
}

std::string notANumberNote(const std::string& what, const std::string& text, double kept)
{
    return formatText(translate("%s: \"%s\" no es un número, queda %s"), what.c_str(), text.c_str(),
                      formatNumber(kept).c_str());
}

} // namespace cvl
