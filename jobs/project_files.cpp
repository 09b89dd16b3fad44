/*
 * Turns a JobConfig into key = value text for saving, and applies such text back onto a JobConfig.
 * Saving builds the text with configText or structureText and hands it to tryReplaceFile. Every
 * loader goes through readLines, which reads the file whole and lets parseLine split each line
 * into an Entry. It applies each entry with setConfigValue or setConfigValueExact, and checks bed,
 * printer and margin together only after the last line. loadStructureFile runs it on a copy reset
 * to the structure defaults and keeps only the structure part.
 */
#include "jobs/project_files.h"
#include "jobs/project_files_internal.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>

#include "geometry/atomic_file.h"
#include "geometry/file_read.h"
#include "jobs/config_keys.h"

namespace cvl {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Quotes are needed only where a plain read would change the value: a '#' would start a comment,
// blanks at either end would be trimmed, and a leading quote would open quoting.
bool needsQuotes(const std::string& v)
{
    if (v.empty())
        return false;
    return v.find('#') != std::string::npos || kBlanks.find(v.front()) != std::string_view::npos ||
           kBlanks.find(v.back()) != std::string_view::npos || v.front() == '"';
}

// Plain when nothing would be lost, so files stay as they always were.
std::string textValue(const std::string& v)
{
    if (!needsQuotes(v))
        return v;
    // Inner quotes are doubled, so the value say "hi" #1 is written "say ""hi"" #1", which
    // quotedValue reads back unchanged.
    std::string q = "\"";
    for (char ch : v)
        q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

void addLine(std::string& text, const char* key, const std::string& value)
{
    text += key;
    text += " = ";
    text += value;
    text += '\n';
}

void addStructureLines(std::string& text, const JobConfig& config)
{
    visitStructureKeys(config, [&](const char* key, const std::string& value) { addLine(text, key, value); });
}

// A line feed in either path would split its line, and the part after it would be read as a line
// of its own.
bool holdsLineFeed(const JobConfig& config)
{
    return config.input.find('\n') != std::string::npos || config.out.find('\n') != std::string::npos;
}

// Far beyond any project; a device or a pipe named as a project is refused.
constexpr size_t kMaxConfigFileBytes = size_t(16) << 20;

// Any result other than Ok, a file over 16 MiB included, counts as unreadable.
std::optional<std::string> readWholeFile(const std::string& path)
{
    std::string text;
    if (readRegularFile(path, kMaxConfigFileBytes, text) != FileRead::Ok)
        return std::nullopt;
    return text;
}

struct Entry {
    std::string key;
    std::string value;
    bool exact = false;     // quoted: used as it stands, not trimmed
};

// A value written between quotes: `rest` begins after the "=". Anything but
// blanks or a comment after the closing quote makes it an ordinary value.
std::optional<std::string> quotedValue(std::string_view rest)
{
    size_t i = rest.find_first_not_of(" \t");
    if (i == std::string_view::npos || rest[i] != '"')
        return std::nullopt;
    std::string v;
    for (++i; i < rest.size(); ++i) {
        if (rest[i] != '"') {
            v += rest[i];
        } else if (i + 1 < rest.size() && rest[i + 1] == '"') {
            // A doubled quote gives one quote and skips its partner, so that pair cannot close the
            // value.
            v += '"';
            ++i;
        } else {
            // The first lone quote closes the value: "x" # note gives x, while "x" y is refused
            // and read as an ordinary line.
            std::string after = trim(rest.substr(i + 1));
            if (after.empty() || after[0] == '#')
                return v;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool isBedKey(const std::string& key)
{
    return key == "bed" || key == "printer" || key == "margin";
}

// Six digits unless the rounded bed and margin would fail the check that
// accepted them: then exact, so the file always loads again.
std::string bedAndMarginLines(const SplitParams& split)
{
    // rounded yields what the six-digit text of v reads back as.
    const PrinterPreset& p = split.printer;
    auto rounded = [](double v) {
        double r = v;
        parseNumber(formatNumber(v), r);
        return r;
    };
    PrinterPreset asRead = p;
    asRead.bedX = rounded(p.bedX);
    asRead.bedY = rounded(p.bedY);
    asRead.bedZ = rounded(p.bedZ);
    // Exact digits are used only when the values as held pass leavesUsableBed and the rounded ones
    // fail it; a bed that already fails keeps six digits.
    const bool exact = leavesUsableBed(p, split.margin) && !leavesUsableBed(asRead, rounded(split.margin));
    std::string (*number)(double) = exact ? formatNumberExact : formatNumber;
    std::string text;
    addLine(text, "bed", bedValueText(p.bedX, p.bedY, p.bedZ, number));
    // A custom printer gets no printer line; the bed line holds its size.
    if (p.name != "custom")
        addLine(text, "printer", p.name);
    addLine(text, "margin", number(split.margin));
    return text;
}

enum class LineKind { Skip, Entry, NoEquals };

LineKind parseLine(std::string_view line, Entry& e)
{
    size_t eq = line.find('=');
    size_t hash = line.find('#');
    // The quoted form is tried only when '=' comes before any '#', so a '#' between quotes
    // survives.
    if (eq != std::string_view::npos && eq < hash) {
        if (std::optional<std::string> q = quotedValue(line.substr(eq + 1))) {
            e = {trim(line.substr(0, eq)), std::move(*q), true};
            return LineKind::Entry;
        }
    }
    // Without a valid quoted value, everything from the first '#' is comment, and a line left
    // blank after that is skipped silently.
    std::string t = trim(line.substr(0, hash));
    if (t.empty())
        return LineKind::Skip;
    eq = t.find('=');
    if (eq == std::string::npos)
        return LineKind::NoEquals;
    // Only the first '=' splits: out = a=b gives key out and the untrimmed value " a=b", not
    // exact.
    e = {trim(std::string_view(t).substr(0, eq)), t.substr(eq + 1), false};
    return LineKind::Entry;
}

// The shared reading loop. Nothing in `config` changes when the file cannot
// be read (then `opened` is false and the one message is `openMessage`).
std::vector<std::string> readLines(JobConfig& config, const std::string& path,
                                   const std::function<bool(const std::string&)>& filter,
                                   const std::string& openMessage, bool& opened)
{
    std::optional<std::string> text = readWholeFile(path);
    opened = text.has_value();
    if (!opened)
        return {openMessage + path};
    std::string_view all = *text;
    // A leading kBom is dropped, so it does not become part of the first key.
    if (all.substr(0, kBom.size()) == kBom)
        all.remove_prefix(kBom.size());

    std::vector<std::string> messages;
    // Bed and margin may come in any order: checked together at the end.
    const SplitParams before = config.split;
    std::string lastBedLine;
    Entry lastBedEntry;
    size_t start = 0;
    // n numbers lines from 1 for the messages; a final line feed ends the loop without an extra
    // empty line.
    for (int n = 1; start < all.size(); ++n) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(start, end - start);
        start = end + 1;

        Entry e;
        LineKind kind = parseLine(line, e);
        if (kind == LineKind::Skip)
            continue;
        std::string where = path + ":" + std::to_string(n) + ": ";
        if (kind == LineKind::NoEquals) {
            messages.push_back(where + "falta '='");
            continue;
        }
        if (filter && !filter(e.key))
            continue;
        std::string answer = e.exact ? setConfigValueExact(config, e.key, e.value, BedCheck::Later)
                                     : setConfigValue(config, e.key, e.value, BedCheck::Later);
        if (!answer.empty()) {
            messages.push_back(where + answer);
        } else if (isBedKey(e.key)) {
            lastBedLine = where;
            lastBedEntry = e;
        }
    }
    // The combined check runs once, on the final config.split. On failure, printer and margin
    // return to their values from before the file, while every other accepted key stays applied.
    std::string bed = lastBedLine.empty() ? std::string()
                                          : usableBedMessage(lastBedEntry.key, trim(lastBedEntry.value), config.split);
    if (!bed.empty()) {
        messages.push_back(lastBedLine + bed);
        config.split.printer = before.printer;
        config.split.margin = before.margin;
    }
    return messages;
}

} // namespace

std::string configText(const JobConfig& config)
{
    std::string text = "# Corvel project\n";
    addLine(text, "input", textValue(config.input));
    addLine(text, "units", config.load.units);
    addLine(text, "flip_up", config.load.flip_up ? "yes" : "no");
    addLine(text, "flip_nose", config.load.flip_nose ? "yes" : "no");
    addStructureLines(text, config);
    for (const FinBox& b : config.params.customFins)
        addLine(text, "fin", finValueText(b, formatNumber));
    text += bedAndMarginLines(config.split);
    addLine(text, "center_split", config.split.center_split ? "yes" : "no");
    addLine(text, "density", formatNumber(config.split.density));
    addLine(text, "out", textValue(config.out));
    return text;
}

std::string structureText(const JobConfig& config)
{
    std::string text =
        "# Corvel structure (patrón, paredes, canto, largueros, quillas y tapones; sin tabla ni impresora)\n";
    addStructureLines(text, config);
    return text;
}

bool saveProjectFile(const JobConfig& config, const std::string& path, std::string* failure)
{
    // A path holding a line feed is refused before anything is written, so the file on disk stays
    // as it was.
    const std::string why = holdsLineFeed(config)
                                ? writeFailureText(path, "la ruta de la tabla o de la carpeta de salida tiene un salto de línea")
                                : tryReplaceFile(path, configText(config));
    if (failure)
        *failure = why;
    return why.empty();
}

bool saveStructureFile(const JobConfig& config, const std::string& path, std::string* failure)
{
    const std::string why = tryReplaceFile(path, structureText(config));
    if (failure)
        *failure = why;
    return why.empty();
}

std::vector<std::string> loadProjectFile(JobConfig& config, const std::string& path)
{
    bool opened = false;
    return readLines(config, path, nullptr, "no se puede abrir la configuración: ", opened);
}

std::vector<std::string> readConfigFile(JobConfig& config, const std::string& path,
                                        const std::function<bool(const std::string& key)>& filter)
{
    bool opened = false;
    return readLines(config, path, filter, "no se puede abrir: ", opened);
}

std::vector<std::string> loadStructureFile(JobConfig& config, const std::string& path)
{
    // Working on a copy with the structure reset means an unreadable file changes nothing, and
    // keys the file leaves out end at their defaults.
    JobConfig work = config;
    work.params = StructureParams{};
    work.split.seam = SplitParams{}.seam;
    bool opened = false;
    std::vector<std::string> messages = readLines(work, path, isStructureKey, "no se puede abrir: ", opened);
    // Only the structure parameters and the seam are copied back; whatever else work holds is
    // dropped.
    if (opened) {
        config.params = std::move(work.params);
        config.split.seam = work.split.seam;
    }
    return messages;
}

} // namespace cvl
