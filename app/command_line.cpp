#include "app/command_line.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

#include "app/integer_text.h"
#include "app/translate.h"
#include "jobs/config_keys.h"

namespace cvl {

namespace {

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

// atol's reading, kept only inside [lo, hi].
std::optional<int> integerOption(const std::string& text, long long lo, long long hi)
{
    size_t pos = 0;
    const long long v = *scanInteger(text, pos, false);
    if (v < lo || v > hi) return std::nullopt;
    return int(v);
}

// atof's reading (0 when nothing parses), kept only when finite inside [lo, hi].
std::optional<float> realOption(const std::string& text, double lo, double hi)
{
    size_t pos = 0;
    const double v = scanReal(text, pos).value_or(0.0);
    if (!within(v, lo, hi)) return std::nullopt;
    return float(v);
}

// "%dx%d": each side kept only when it parses and lies in range.
void readSize(const std::string& text, int& width, int& height)
{
    size_t pos = 0;
    const auto inRange = [](long long v) { return v >= -maxWindowSide && v <= maxWindowSide; };
    const auto w = scanInteger(text, pos, true);
    if (!w) return;
    if (inRange(*w)) width = int(*w);
    if (pos >= text.size() || text[pos] != 'x') return;
    ++pos;
    const auto h = scanInteger(text, pos, true);
    if (h && inRange(*h)) height = int(*h);
}

// "%f,%f,%f,%f,%f,%f": reading stops at the first field that does not parse
// or is out of range; that field and the rest stay 0.
std::array<float, 6> readCamera(const std::string& text)
{
    std::array<float, 6> out{0, 0, 0, 0, 0, 0};
    size_t pos = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        if (k > 0) {
            if (pos >= text.size() || text[pos] != ',') break;
            ++pos;
        }
        const auto v = scanReal(text, pos);
        if (!v || !within(*v, -maxCameraField, maxCameraField)) break;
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
    else if (option == "--select") cl.select = integerOption(value, -1, INT_MAX).value_or(-1);
    else if (option == "--view") cl.view = value;
    else if (option == "--explode") cl.explode = realOption(value, 0, 1).value_or(0.0f);
    else if (option == "--lang") {
        cl.langGiven = true;
        cl.lang = uiLanguageFromCode(value);
    } else if (option == "--frames") {
        cl.frames = std::max(1, integerOption(value, LLONG_MIN, maxShotFrames).value_or(1));
    } else if (option == "--spin") cl.spin = realOption(value, -maxSpinDegrees, maxSpinDegrees).value_or(360.0f);
    else if (option == "--explode-to") cl.explodeTo = realOption(value, std::numeric_limits<double>::lowest(), 1).value_or(-1.0f);
    else if (option == "--size") readSize(value, cl.width, cl.height);
    else if (option == "--focus") cl.focus = value.empty() ? std::string() : "###" + value;
    else if (option == "--cam") {
        cl.cam = value;
        cl.camValues = readCamera(value);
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
