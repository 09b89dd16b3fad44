/*
 * Maps each configuration key to a setter that parses a text value, checks it against a range or a
 * word list and writes it into a JobConfig. A setter returns an empty string on success, or a
 * Spanish message and leaves the config unchanged. The table is built once. Structure keys come
 * first and also carry a getter, so visitStructureKeys can write them back in table order; project
 * and input-only keys have none. setConfigValue trims the value and maps '-' to '_' in the key
 * before a linear lookup. Keys that touch the bed check the usable bed area only when asked with
 * BedCheck::Now.
 */
#include "jobs/config_keys.h"
#include "jobs/config_keys_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "structure/catalogue.h"

namespace cvl {

namespace {

// No length, angle or density a board needs comes near this; it keeps the
// micrometre coordinates and round offsets of generation far from overflow.
constexpr double kLimit = 10000;
// Least bed side left after the margins: below it the split plans pieces
// without end.
constexpr double kMinUsableBed = 10;
// Largest useful cant: the cavity allowance grows with tan(cant).
constexpr double kMaxCant = 45;
// Every side stringer becomes a column cut of the split: more of them, or
// closer together, multiply the pieces and the time to make them.
constexpr size_t kMaxExtraStringers = 6;
constexpr double kMinStringerSpacing = 20;

// Accepted interval for a numeric key; the defaults accept any value within ±kLimit.
struct Range {
    double lo = -kLimit;
    double hi = kLimit;
    bool loOpen = false;        // lo itself is refused
    bool zeroIsNone = false;    // 0 also accepted, meaning "none"
};

constexpr Range anyValue{};
constexpr Range positive{0, kLimit, true};
constexpr Range nonNegative{0, kLimit};
// Either 0 or from 1 up: rail_tie = 0 passes as none, 0.5 is refused and 1 passes.
constexpr Range pitch{1, kLimit, false, true};

// Readable range for messages: positive reads "mayor que 0 y hasta 10000", and pitch reads "0 =
// sin, o de 1 a 10000".
std::string rangeText(const Range& r)
{
    std::string t = r.zeroIsNone ? "0 = sin, o " : "";
    if (r.loOpen)
        return t + "mayor que " + formatNumber(r.lo) + " y hasta " + formatNumber(r.hi);
    return t + "de " + formatNumber(r.lo) + " a " + formatNumber(r.hi);
}

bool inRange(double v, const Range& r)
{
    // Zero passes before the bounds are checked when it means none, so pitch's lower bound of 1
    // does not refuse it.
    if (r.zeroIsNone && v == 0)
        return true;
    return (r.loOpen ? v > r.lo : v >= r.lo) && v <= r.hi;
}

std::string badNumber(const std::string& key, const std::string& value)
{
    return "valor numérico no válido para '" + key + "': " + value;
}

std::string outOfRange(const std::string& key, const std::string& value, const std::string& what)
{
    return "valor fuera de rango para '" + key + "': " + value + " (" + what + ")";
}

// Parses, checks the range and only then writes, so target keeps its value on any error.
std::string setNumber(double& target, const std::string& key, const std::string& value, const Range& r)
{
    double v = 0;
    if (!parseNumber(value, v))
        return badNumber(key, value);
    if (!inRange(v, r))
        return outOfRange(key, value, rangeText(r));
    target = v;
    return {};
}

std::string setInteger(int& target, const std::string& key, const std::string& value,
                       double lo, double hi)
{
    double v = 0;
    if (!parseNumber(value, v))
        return badNumber(key, value);
    // Truncates toward zero before the range check: "3.9" sets 3 and "-0.5" sets 0. The bounds are
    // printed as whole numbers.
    v = std::trunc(v);
    if (v < lo || v > hi)
        return outOfRange(key, value, "de " + std::to_string(int64_t(lo)) + " a " +
                                          std::to_string(int64_t(hi)));
    target = int(v);
    return {};
}

std::string yesNoText(bool b) { return b ? "yes" : "no"; }

std::string listText(const std::vector<double>& values)
{
    std::string t;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            t += ',';
        t += formatNumber(values[i]);
    }
    return t;
}

std::string bedText(const PrinterPreset& p)
{
    return bedValueText(p.bedX, p.bedY, p.bedZ, formatNumber);
}

// Message for a bed and margin that leave less than kMinUsableBed, naming the bed and the margin.
std::string noBed(const std::string& key, const std::string& value, const PrinterPreset& p,
                  double margin)
{
    return outOfRange(key, value, "la cama útil quedaría por debajo de " + formatNumber(kMinUsableBed) +
                                      " mm: bed=" + bedText(p) + ", margin=" + formatNumber(margin));
}

// A fin box's size: length, width and depth above 0, radius from 0.
bool boxSizeValid(double length, double width, double depth, double radius)
{
    return inRange(length, positive) && inRange(width, positive) && inRange(depth, positive) &&
           radius >= 0 && radius <= kLimit;
}

const std::vector<std::string> railModes = {"solid", "hollow", "truss"};
const std::vector<std::string> finSetups = {"auto", "file", "none", "single", "twin", "thruster", "quad", "five"};
const std::vector<std::string> patterns = {"hex", "voronoi", "isogrid", "diamond", "flow", "none"};
const std::vector<std::string> styles = {"ibeam", "solid"};
const std::vector<std::string> unitWords = {"auto", "mm", "cm", "m", "in"};

// Fin system words come from the catalogue and are read when the key table is built.
std::vector<std::string> finSystemIds()
{
    std::vector<std::string> ids;
    for (const FinBoxType& t : finBoxTypes())
        ids.push_back(t.id);
    return ids;
}

struct Material {
    const char* name;
    double density;
};

// Density per material name, written into split.density by the material key.
constexpr Material materials[] = {
    {"pla", 1.24}, {"petg", 1.27}, {"asa", 1.07}, {"abs", 1.04}, {"pa", 1.14}, {"nylon", 1.14},
};

using Setter =
    std::function<std::string(JobConfig&, const std::string& key, const std::string& value, BedCheck check)>;

// Most keys have nothing to do with the bed check.
template <class F>
Setter plainSetter(F f)
{
    // Adapts a three-argument setter to Setter by ignoring the BedCheck.
    return [f](JobConfig& c, const std::string& k, const std::string& v, BedCheck) { return f(c, k, v); };
}
using Getter = std::function<std::string(const JobConfig&)>;

struct KeyEntry {
    const char* key;
    Setter set;
    Getter get;     // set for the structure keys only, which files hold in table order
};

// Field is a callable giving a reference into the JobConfig. The same callable serves the setter
// on a non-const config and the getter on a const one; the getter writes the value with
// formatNumber's six significant digits.
template <class Field>
KeyEntry numberKey(const char* key, Field field, Range r = anyValue)
{
    return {key,
            plainSetter([field, r](JobConfig& c, const std::string& k, const std::string& v) {
                return setNumber(field(c), k, v, r);
            }),
            [field](const JobConfig& c) { return formatNumber(field(c)); }};
}

template <class Field>
KeyEntry integerKey(const char* key, Field field, double lo, double hi)
{
    return {key,
            plainSetter([field, lo, hi](JobConfig& c, const std::string& k, const std::string& v) {
                return setInteger(field(c), k, v, lo, hi);
            }),
            [field](const JobConfig& c) { return std::to_string(field(c)); }};
}

template <class Field>
KeyEntry yesNoKey(const char* key, Field field)
{
    return {key,
            plainSetter([field](JobConfig& c, const std::string& k, const std::string& v) {
                return assignYesNo(field(c), k, v);
            }),
            [field](const JobConfig& c) { return yesNoText(field(c)); }};
}

// Accepts only one of words, matched exactly and case-sensitively; the getter returns the stored
// word.
template <class Field>
KeyEntry choiceKey(const char* key, Field field, std::vector<std::string> words)
{
    return {key,
            plainSetter([field, words](JobConfig& c, const std::string& k, const std::string& v) {
                return assignChoice(field(c), k, v, words);
            }),
            [field](const JobConfig& c) { return field(c); }};
}

// x, y, diameter, depth of a plug.
template <class Field>
KeyEntry plugPosKey(const char* key, Field field)
{
    return {key,
            plainSetter([field](JobConfig& c, const std::string& k, const std::string& v) -> std::string {
                // parseNumberList drops items that do not parse, so the count checked is that of
                // the numbers that survived.
                std::vector<double> n = parseNumberList(v);
                if (n.size() != 4)
                    return k + " necesita x,y,diámetro,profundidad: " + v;
                for (double x : n)
                    if (!inRange(x, anyValue))
                        return outOfRange(k, v, "cada valor " + rangeText(anyValue));
                PlugSpec& p = field(c);
                p.x = n[0];
                p.y = n[1];
                p.diameter = n[2];
                p.depth = n[3];
                return {};
            }),
            [field](const JobConfig& c) {
                const PlugSpec& p = field(c);
                return listText({p.x, p.y, p.diameter, p.depth});
            }};
}

// Offsets count by their size: each one places a stringer on both sides.
bool stringersSpaced(std::vector<double> offsets)
{
    for (double& o : offsets)
        o = std::fabs(o);
    std::sort(offsets.begin(), offsets.end());
    double previous = 0;   // the centre line
    for (double o : offsets) {
        if (o - previous < kMinStringerSpacing)
            return false;
        previous = o;
    }
    return true;
}

std::string setExtraStringers(JobConfig& c, const std::string& key, const std::string& value)
{
    // An empty value gives an empty list and so clears the side stringers.
    std::vector<double> n = parseNumberList(value);
    for (double x : n)
        if (!inRange(x, anyValue))
            return outOfRange(key, value, "cada valor " + rangeText(anyValue));
    if (n.size() > kMaxExtraStringers || !stringersSpaced(n))
        return outOfRange(key, value, "como mucho " + std::to_string(kMaxExtraStringers) +
                                          " largueros, separados al menos " +
                                          formatNumber(kMinStringerSpacing) + " mm entre sí y del centro");
    c.params.extra_stringers = std::move(n);
    return {};
}

std::string setCustomBox(JobConfig& c, const std::string& key, const std::string& value)
{
    std::vector<double> n = parseNumberList(value);
    if (n.size() != 4)
        return "custom_box necesita largo,ancho,profundidad,radio: " + value;
    if (!boxSizeValid(n[0], n[1], n[2], n[3]))
        return outOfRange(key, value, "largo, ancho y profundidad mayores que 0, radio desde 0; hasta " +
                                          formatNumber(kLimit));
    FinBox& b = c.params.custom_box;
    b.length = n[0];
    b.width = n[1];
    b.depth = n[2];
    b.radius = n[3];
    return {};
}

// Each fin key appends a new box named by its position ("fin 1", "fin 2", ...), and earlier fins
// stay. Cant is bounded by ±kMaxCant; the box sizes follow the custom_box rule.
std::string addFin(JobConfig& c, const std::string& key, const std::string& value)
{
    std::vector<double> n = parseNumberList(value);
    if (n.size() != 8)
        return "fin necesita x,y,toe,cant,largo,ancho,profundidad,radio: " + value;
    bool ok = inRange(n[0], anyValue) && inRange(n[1], anyValue) && inRange(n[2], anyValue) &&
              std::fabs(n[3]) <= kMaxCant && boxSizeValid(n[4], n[5], n[6], n[7]);
    if (!ok)
        return outOfRange(key, value, "cant de -" + formatNumber(kMaxCant) + " a " + formatNumber(kMaxCant) +
                                          "; largo, ancho y profundidad mayores que 0, radio desde 0; el resto " +
                                          rangeText(anyValue));
    FinBox b;
    b.name = "fin " + std::to_string(c.params.customFins.size() + 1);
    b.x = n[0];
    b.y = n[1];
    b.toe = n[2];
    b.cant = n[3];
    b.length = n[4];
    b.width = n[5];
    b.depth = n[6];
    b.radius = n[7];
    b.printed = false;
    c.params.customFins.push_back(std::move(b));
    return {};
}

std::string setBed(JobConfig& c, const std::string& key, const std::string& value, BedCheck check)
{
    // Both 'x' and 'X' become commas, so "256x256x256" reads as three numbers. With BedCheck::Now
    // the new bed is checked against the current margin; otherwise it is stored without that
    // check.
    std::string list = value;
    for (char& ch : list)
        if (ch == 'x')
            ch = ',';
    for (char& ch : list)
        if (ch == 'X')
            ch = ',';
    std::vector<double> n = parseNumberList(list);
    if (n.size() != 3)
        return "bed necesita XxYxZ en mm, por ejemplo 256x256x256: " + value;
    for (double x : n)
        if (!inRange(x, positive))
            return outOfRange(key, value, "cada medida " + rangeText(positive));
    PrinterPreset p{"custom", n[0], n[1], n[2]};
    if (check == BedCheck::Now && !leavesUsableBed(p, c.split.margin))
        return noBed(key, value, p, c.split.margin);
    c.split.printer = std::move(p);
    return {};
}

std::string setPrinter(JobConfig& c, const std::string& key, const std::string& value, BedCheck check)
{
    // p starts as the current printer. An unknown name leaves the config as it was and lists the
    // known preset names.
    PrinterPreset p = c.split.printer;
    if (!findPrinterPreset(value, p)) {
        std::string m = "impresora desconocida: " + value + " (opciones:";
        for (const std::string& name : printerPresetNames())
            m += " " + name;
        return m + ", o usa bed=XxYxZ)";
    }
    if (check == BedCheck::Now && !leavesUsableBed(p, c.split.margin))
        return noBed(key, value, p, c.split.margin);
    c.split.printer = std::move(p);
    return {};
}

// A negative margin would let pieces larger than the bed pass as fitting.
std::string setMargin(JobConfig& c, const std::string& key, const std::string& value, BedCheck check)
{
    // Parsed into a local, so a margin refused by the bed check never reaches the config.
    double m = 0;
    if (std::string e = setNumber(m, key, value, nonNegative); !e.empty())
        return e;
    if (check == BedCheck::Now && !leavesUsableBed(c.split.printer, m))
        return noBed(key, value, c.split.printer, m);
    c.split.margin = m;
    return {};
}

// Sets skin_top and skin_bottom to one value. The skin key has no getter, since those two keys are
// written separately.
std::string setSkin(JobConfig& c, const std::string& key, const std::string& value)
{
    double v = 0;
    if (std::string e = setNumber(v, key, value, anyValue); !e.empty())
        return e;
    c.params.skin_top = v;
    c.params.skin_bottom = v;
    return {};
}

// Exact, case-sensitive match on the material name.
std::string setMaterial(JobConfig& c, const std::string&, const std::string& value)
{
    for (const Material& m : materials) {
        if (value == m.name) {
            c.split.density = m.density;
            return {};
        }
    }
    return "material desconocido: " + value + " (pla, petg, asa, abs, nylon, o usa density=)";
}

// Generic lambda returning a reference to the member at path; it works on both const and non-const
// JobConfig.
#define CVL_FIELD(path) [](auto& c) -> auto& { return c.path; }

// Structure keys first, in file order; then the project and input-only keys.
std::vector<KeyEntry> makeKeyTable()
{
    // The order here is the order in which visitStructureKeys writes the keys.
    std::vector<KeyEntry> t = {
        numberKey("skin_top", CVL_FIELD(params.skin_top)),
        numberKey("skin_bottom", CVL_FIELD(params.skin_bottom)),
        numberKey("min_height", CVL_FIELD(params.min_height)),
        numberKey("rail_edge", CVL_FIELD(params.rail_edge)),
        numberKey("rail_width", CVL_FIELD(params.rail_width)),
        choiceKey("rail_mode", CVL_FIELD(params.rail_mode), railModes),
        numberKey("rail_wall", CVL_FIELD(params.rail_wall)),
        numberKey("rail_tie", CVL_FIELD(params.rail_tie), pitch),
        numberKey("stringer", CVL_FIELD(params.stringer)),
        {"extra_stringers", plainSetter(setExtraStringers),
         [](const JobConfig& c) { return listText(c.params.extra_stringers); }},
        choiceKey("fins", CVL_FIELD(params.fins), finSetups),
        choiceKey("fin_system", CVL_FIELD(params.fin_system), finSystemIds()),
        yesNoKey("fin_size_from_file", CVL_FIELD(params.fin_size_from_file)),
        numberKey("fin_cant", CVL_FIELD(params.fin_cant), Range{-kMaxCant, kMaxCant}),
        numberKey("fin_toe", CVL_FIELD(params.fin_toe)),
        numberKey("box_wall", CVL_FIELD(params.box_wall)),
        numberKey("box_clearance", CVL_FIELD(params.box_clearance)),
        {"custom_box", plainSetter(setCustomBox),
         [](const JobConfig& c) {
             const FinBox& b = c.params.custom_box;
             return listText({b.length, b.width, b.depth, b.radius});
         }},
        yesNoKey("leash", CVL_FIELD(params.leash.enabled)),
        plugPosKey("leash_pos", CVL_FIELD(params.leash)),
        yesNoKey("vent", CVL_FIELD(params.vent.enabled)),
        plugPosKey("vent_pos", CVL_FIELD(params.vent)),
        numberKey("plug_wall", CVL_FIELD(params.plug_wall)),
        yesNoKey("wall_holes", CVL_FIELD(params.wall_holes)),
        numberKey("hole_d", CVL_FIELD(params.hole_d)),
        numberKey("hole_spacing", CVL_FIELD(params.hole_spacing), Range{1, kLimit}),
        choiceKey("pattern", CVL_FIELD(params.patternParams.pattern), patterns),
        numberKey("cell", CVL_FIELD(params.patternParams.cell), Range{10, kLimit}),
        numberKey("wall", CVL_FIELD(params.patternParams.wall), positive),
        numberKey("angle", CVL_FIELD(params.patternParams.angle)),
        numberKey("fillet", CVL_FIELD(params.patternParams.fillet)),
        integerKey("seed", CVL_FIELD(params.patternParams.seed), std::numeric_limits<int32_t>::min(),
                   std::numeric_limits<int32_t>::max()),
        integerKey("relax", CVL_FIELD(params.patternParams.relax), 0, 100),
        yesNoKey("symmetric", CVL_FIELD(params.patternParams.symmetric)),
        numberKey("gradient", CVL_FIELD(params.patternParams.gradient)),
        numberKey("diamond_angle", CVL_FIELD(params.patternParams.diamond_angle)),
        numberKey("flow_rings", CVL_FIELD(params.patternParams.flow_rings), pitch),
        numberKey("flow_ribs", CVL_FIELD(params.patternParams.flow_ribs), pitch),
        numberKey("flow_sweep", CVL_FIELD(params.patternParams.flow_sweep)),
        choiceKey("style", CVL_FIELD(params.style), styles),
        numberKey("flange_height", CVL_FIELD(params.flange_height)),
        numberKey("post_width", CVL_FIELD(params.post_width)),
        numberKey("post_arm", CVL_FIELD(params.post_arm)),
        numberKey("pin_hole", CVL_FIELD(params.pin_hole)),
        numberKey("seam", CVL_FIELD(split.seam)),
    };
    // Input-only keys. Where a builder makes a full entry, only its setter is kept, so these keys
    // never reach visitStructureKeys.
    const std::vector<KeyEntry> others = {
        {"input",
         plainSetter([](JobConfig& c, const std::string&, const std::string& v) {
             c.input = v;
             return std::string();
         }),
         nullptr},
        {"out",
         plainSetter([](JobConfig& c, const std::string&, const std::string& v) {
             c.out = v;
             return std::string();
         }),
         nullptr},
        {"units", choiceKey("units", CVL_FIELD(load.units), unitWords).set, nullptr},
        {"flip_up", yesNoKey("flip_up", CVL_FIELD(load.flip_up)).set, nullptr},
        {"flip_nose", yesNoKey("flip_nose", CVL_FIELD(load.flip_nose)).set, nullptr},
        // Below 0.2 mm the height grid of a long board needs gigabytes.
        {"res", numberKey("res", CVL_FIELD(load.res), Range{0.2, kLimit}).set, nullptr},
        {"write_full", yesNoKey("write_full", CVL_FIELD(write_full)).set, nullptr},
        {"printer", setPrinter, nullptr},
        {"bed", setBed, nullptr},
        {"margin", setMargin, nullptr},
        {"center_split", yesNoKey("center_split", CVL_FIELD(split.center_split)).set, nullptr},
        {"density", numberKey("density", CVL_FIELD(split.density)).set, nullptr},
        {"fin", plainSetter(addFin), nullptr},
        {"skin", plainSetter(setSkin), nullptr},
        {"material", plainSetter(setMaterial), nullptr},
    };
    t.insert(t.end(), others.begin(), others.end());
    return t;
}

#undef CVL_FIELD

const std::vector<KeyEntry>& keyTable()
{
    // Built on first use; a function-local static is initialised once, even when several threads
    // call first.
    static const std::vector<KeyEntry> table = makeKeyTable();
    return table;
}

} // namespace

bool leavesUsableBed(const PrinterPreset& printer, double margin)
{
    // The margin is taken from both sides across X and Y but only once on Z. A 256x256x256 bed
    // with margin 5 leaves 246 and 251; margin 124 leaves 8 across and is refused.
    return std::min(printer.bedX, printer.bedY) - 2 * margin >= kMinUsableBed &&
           printer.bedZ - margin >= kMinUsableBed;
}

std::string usableBedMessage(const std::string& key, const std::string& value, const SplitParams& split)
{
    // Applies the same check as BedCheck::Now to the printer and margin the config holds now.
    return leavesUsableBed(split.printer, split.margin) ? std::string()
                                                        : noBed(key, value, split.printer, split.margin);
}

// Shortest text that reads back to the same double, unlike formatNumber's six significant digits.
std::string formatNumberExact(double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Joins the eight fin values in the order the fin key reads them, with the given number formatter.
std::string finValueText(const FinBox& box, std::string (*number)(double))
{
    std::string text;
    for (double v : {box.x, box.y, box.toe, box.cant, box.length, box.width, box.depth, box.radius}) {
        if (!text.empty())
            text += ',';
        text += number(v);
    }
    return text;
}

std::string bedValueText(double x, double y, double z, std::string (*number)(double))
{
    return number(x) + "x" + number(y) + "x" + number(z);
}

std::string formatNumber(double v)
{
    char buf[64];
    // Six significant digits in %g style: 0.1234567 gives "0.123457" and 1.5 gives "1.5".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string trim(std::string_view text)
{
    // Strips spaces, tabs, CR and LF at both ends; text of blanks only gives an empty string.
    constexpr std::string_view blanks = " \t\r\n";
    size_t a = text.find_first_not_of(blanks);
    if (a == std::string_view::npos)
        return {};
    size_t b = text.find_last_not_of(blanks);
    return std::string(text.substr(a, b - a + 1));
}

// The whole text must be one finite number, so "12abc", "inf", "nan" and "1e400" are refused. One
// leading '+' is dropped, while "+-1" and "++1" are refused.
bool parseNumber(std::string_view text, double& out)
{
    // from_chars takes no "+", which a user may well write.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text[0] == '+' || text[0] == '-'))
            return false;
    }
    if (text.empty())
        return false;
    double v = 0;
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Only ASCII letters are lowercased before matching. out is written only when a word matches.
bool parseYesNo(const std::string& text, bool& out)
{
    std::string t = text;
    for (char& ch : t)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    for (const char* w : {"1", "true", "yes", "si", "sí", "on"}) {
        if (t == w) {
            out = true;
            return true;
        }
    }
    for (const char* w : {"0", "false", "no", "off"}) {
        if (t == w) {
            out = false;
            return true;
        }
    }
    return false;
}

// Splits at commas and trims each item. Items that do not parse are skipped, so "1,,x,2" gives {1,
// 2}, and a trailing comma adds nothing.
std::vector<double> parseNumberList(const std::string& text)
{
    std::vector<double> values;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        size_t stop = comma == std::string::npos ? text.size() : comma;
        double v = 0;
        if (parseNumber(trim(std::string_view(text).substr(start, stop - start)), v))
            values.push_back(v);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return values;
}

std::string assignNumber(double& target, const std::string& key, const std::string& value)
{
    // Any finite double passes, since parseNumber already refuses the rest.
    return setNumber(target, key, value, Range{-std::numeric_limits<double>::max(),
                                               std::numeric_limits<double>::max()});
}

std::string assignYesNo(bool& target, const std::string& key, const std::string& value)
{
    if (!parseYesNo(value, target))
        return "valor sí/no no válido para '" + key + "': " + value;
    return {};
}

std::string assignChoice(std::string& target, const std::string& key, const std::string& value,
                         const std::vector<std::string>& words)
{
    for (const std::string& w : words) {
        if (value == w) {
            target = w;
            return {};
        }
    }
    std::string m = "valor no válido para '" + key + "': " + value + " (opciones:";
    for (const std::string& w : words)
        m += " " + w;
    return m + ")";
}

std::string setConfigValueExact(JobConfig& config, const std::string& key, const std::string& value,
                                BedCheck check)
{
    // Hyphens become underscores, so "rail-width" and "rail_width" name the same key; the value is
    // passed on as given. An unknown key is reported in its normalised form.
    std::string k = key;
    for (char& ch : k)
        if (ch == '-')
            ch = '_';
    for (const KeyEntry& e : keyTable())
        if (k == e.key)
            return e.set(config, k, value, check);
    return "clave desconocida: " + k;
}

std::string setConfigValue(JobConfig& config, const std::string& key, const std::string& value,
                           BedCheck check)
{
    // Only the value is trimmed; the key must arrive without surrounding blanks.
    return setConfigValueExact(config, key, trim(value), check);
}

void visitStructureKeys(const JobConfig& config,
                        const std::function<void(const char* key, const std::string& value)>& visit)
{
    // Keys without a getter are skipped.
    for (const KeyEntry& e : keyTable())
        if (e.get)
            visit(e.key, e.get(config));
}

const std::set<std::string>& structureKeyNames()
{
    // Names are collected by visiting a default JobConfig, ignoring the values. "skin" is added
    // because it sets structure fields but has no getter of its own.
    static const std::set<std::string> names = [] {
        std::set<std::string> s;
        visitStructureKeys(JobConfig{}, [&](const char* key, const std::string&) { s.insert(key); });
        s.insert("skin");
        return s;
    }();
    return names;
}

bool isStructureKey(const std::string& key)
{
    // Exact match; hyphens are not normalised here.
    return structureKeyNames().count(key) != 0;
}

} // namespace cvl
