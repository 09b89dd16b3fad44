#include "app/program/command_line.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/panels/translate.h"
#include "app/program/integer_text.h"
#include "jobs/config_keys.h"

namespace cvl {

namespace {

// A number as it stood on the command line, for a note.
std::string numberText(const std::string& s, size_t from, size_t to)
{
    while (from < to && (s[from] == ' ' || (s[from] >= '\t' && s[from] <= '\r')))
        ++from;
    return s.substr(from, to - from);
}

// A real number as strtod reads it from `pos` (C locale); nullopt when
// nothing parses.
std::optional<double> scanReal(const std::string& s, size_t& pos)
{
    const char* begin = s.c_str() + pos;
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin) return std::nullopt;
    pos += size_t(end - begin);
    return v;
}

bool within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// The options' bounds are whole numbers.
std::string between(double lo, double hi)
{
    return "de " + std::to_string(static_cast<long long>(lo)) + " a " + std::to_string(static_cast<long long>(hi));
}

void noteOutOfRange(CommandLine& cl, std::string_view option, const std::string& number, const std::string& range,
                    std::string_view instead)
{
    cl.notes.push_back(std::string(option) + ": " + number + " está fuera de rango (" + range + "); " +
                       std::string(instead) + ".");
}

// atol's reading, kept only inside [lo, hi]: the bounds are ints, so the
// value is checked in the type it ends in. Outside, a note giving `range`.
std::optional<int> integerOption(CommandLine& cl, std::string_view option, const std::string& text, int lo, int hi,
                                 const std::string& range, std::string_view instead)
{
    size_t pos = 0;
    const long long v = *scanInteger(text, pos, false);
    if (v >= lo && v <= hi) return int(v);
    noteOutOfRange(cl, option, numberText(text, 0, pos), range, instead);
    return std::nullopt;
}

// atof's reading (0 when nothing parses), kept only when finite inside
// [lo, hi], bounds a float holds. Outside, a note giving `range`.
std::optional<float> realOption(CommandLine& cl, std::string_view option, const std::string& text, float lo,
                                float hi, const std::string& range, std::string_view instead)
{
    size_t pos = 0;
    const double v = scanReal(text, pos).value_or(0.0);
    if (within(v, lo, hi)) return float(v);
    noteOutOfRange(cl, option, numberText(text, 0, pos), range, instead);
    return std::nullopt;
}

// Negative, however large, means no interpolation and reads as -1.
float explodeTarget(CommandLine& cl, const std::string& text)
{
    size_t pos = 0;
    const double v = scanReal(text, pos).value_or(0.0);
    if (v < 0) return -1;
    if (v <= 1) return float(v);
    noteOutOfRange(cl, "--explode-to", numberText(text, 0, pos), "hasta 1", "se usa -1, sin interpolar");
    return -1;
}

// "%dx%d": each side kept only when it parses and lies in range.
void readSize(CommandLine& cl, const std::string& text)
{
    size_t pos = 0;
    const auto side = [&](int& target, const char* fallback) {
        const size_t from = pos;
        const auto v = scanInteger(text, pos, true);
        if (!v) return false;
        if (*v >= -kMaxWindowSide && *v <= kMaxWindowSide)
            target = int(*v);
        else
            noteOutOfRange(cl, "--size", numberText(text, from, pos), between(-kMaxWindowSide, kMaxWindowSide),
                           fallback);
        return true;
    };
    if (!side(cl.width, "se usa el ancho 1600")) return;
    if (pos >= text.size() || text[pos] != 'x') return;
    ++pos;
    side(cl.height, "se usa el alto 950");
}

// "%f,%f,%f,%f,%f,%f": reading stops at the first field that does not parse
// or is out of range; that field and the rest stay 0.
std::array<float, 6> readCamera(CommandLine& cl, const std::string& text)
{
    std::array<float, 6> out{0, 0, 0, 0, 0, 0};
    size_t pos = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        if (k > 0) {
            if (pos >= text.size() || text[pos] != ',') break;
            ++pos;
        }
        const size_t from = pos;
        const auto v = scanReal(text, pos);
        if (!v) break;
        if (!within(*v, -kMaxCameraField, kMaxCameraField)) {
            noteOutOfRange(cl, "--cam", numberText(text, from, pos), between(-kMaxCameraField, kMaxCameraField),
                           "ese campo y los siguientes valen 0");
            break;
        }
        out[k] = float(*v);
    }
    return out;
}

bool takesNoValue(std::string_view option) { return option == "--clean" || option == "--updates"; }

// Applies one value option; false when the option is not ours.
bool applyValue(CommandLine& cl, std::string_view option, const std::string& value)
{
    if (option == "--open") cl.open = value;
    else if (option == "--shot") cl.shot = value;
    else if (option == "--set") cl.sets.push_back(value);
    else if (option == "--select") {
        cl.select = integerOption(cl, option, value, -1, INT_MAX, between(-1, INT_MAX), "se usa -1").value_or(-1);
    } else if (option == "--view") cl.view = value;
    else if (option == "--explode") {
        cl.explode = realOption(cl, option, value, 0, 1, between(0, 1), "se usa 0").value_or(0.0f);
    } else if (option == "--lang") {
        cl.langGiven = true;
        cl.lang = uiLanguageFromCode(value);
    } else if (option == "--frames") {
        // Counts below 2 give one frame by rule; only what no count can be is noted.
        cl.frames = std::max(1, integerOption(cl, option, value, INT_MIN, kMaxShotFrames, between(1, kMaxShotFrames),
                                              "se usa 1")
                                    .value_or(1));
    } else if (option == "--spin") {
        cl.spin = realOption(cl, option, value, -kMaxSpinDegrees, kMaxSpinDegrees,
                             between(-kMaxSpinDegrees, kMaxSpinDegrees), "se usa 360")
                      .value_or(360.0f);
    } else if (option == "--explode-to") cl.explodeTo = explodeTarget(cl, value); else if (option == "--size") readSize(cl, value);
    else if (option == "--focus") cl.focus = value.empty() ? std::string() : "###" + value;
    else if (option == "--cam") {
        cl.cam = value;
        cl.camValues = readCamera(cl, value);
    } else if (option == "--board") {
        cl.showBoard = value != "0";
        cl.boardOnly = value == "only";
    } else return false;
    return true;
}

bool knownValueOption(std::string_view option)
{
    CommandLine probe;
    return applyValue(probe, option, std::string());
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine cl;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
            cl.positional = a;
            continue;
        }
        if (takesNoValue(a)) {
            (a == "--clean" ? cl.clean : cl.updates) = true;
            continue;
        }
        if (!knownValueOption(a)) continue;   // unknown: ignored, the next argument is read on its own
        if (i + 1 >= args.size()) break;      // a value option with no value ends parsing
        applyValue(cl, a, args[++i]);
    }
    if (!cl.open.empty()) cl.positional.clear();
    return cl;
}

void applySetOptions(JobConfig& config, const std::vector<std::string>& sets)
{
    for (const std::string& pair : sets) {
        const size_t eq = pair.find('=');
        if (eq == std::string::npos) continue;
        setConfigValue(config, pair.substr(0, eq), pair.substr(eq + 1));
    }
}

} // namespace cvl
