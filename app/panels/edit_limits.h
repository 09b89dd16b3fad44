// What a typed number reads as, and how a value that one of our own limits
// refuses becomes the nearest value the limit takes, with a log line that
// says so.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cvl {

// What an edit did to the configuration.
struct EditOutcome {
    bool changed = false;
    std::vector<std::string> notes;   // one log line per value a limit changed
};

// The typed text as a number: blanks around it, a leading "+" and an
// exponent are allowed, a point is the decimal separator; a number too large
// for a double reads as an infinity of its sign, one too small as 0. Empty
// when the text is no number.
std::optional<double> readTypedNumber(const std::string& text);

// Of the values from `from` (which `accepts` takes) towards `to`, the one
// nearest `to` that `accepts` takes: `to` itself when taken. For limits that
// take one interval around `from`; a NaN `to` gives `from`.
double nearestAccepted(double from, double to, const std::function<bool(double)>& accepts);

// "<what>: <typed> no se admite, queda <kept> (<why>)", translated; the
// numbers as the files write them.
std::string limitNote(const std::string& what, const std::string& typed, const std::string& kept,
                      const std::string& why);

// "<what>: "<text>" no es un número, queda <kept>", translated.
std::string notANumberNote(const std::string& what, const std::string& text, double kept);

} // namespace cvl
