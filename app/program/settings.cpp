/*
 * Reads and writes the settings file as plain "key=value" lines. settingsText writes lang, then
 * the block lines only while blockMin is set and storable, then updates. parseSettings reads any
 * such text back through applyLine, one line at a time. It skips a leading UTF-8 byte order mark,
 * drops a carriage return at the end of each line, and lets a later line overwrite an earlier one.
 * The file is read only when it is a regular file of at most 1 MiB. It is written through
 * tryReplaceFile, and an empty path turns both reading and writing into no-ops.
 */
#include "app/program/settings.h"
#include "app/program/settings_internal.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "app/program/integer_text.h"
#include "geometry/atomic_file.h"
#include "geometry/file_read.h"

namespace cvl {

namespace {

// Each message slot's code, in the same order as Settings::blockMsg, so a line's index here is its
// index there.
constexpr std::array<const char*, 4> kMessageCodes = {"es", "en", "pt", "fr"};

std::string_view env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// atol's reading: 0 without digits.
long long leadingInteger(std::string_view v)
{
    size_t pos = 0;
    return *scanInteger(v, pos, false);
}

// The block version and address: raw, or not at all.
void setStored(std::string& target, std::string_view value)
{
    if (storableSettingText(value))
        target = value;
}

void applyLine(std::string_view line, Settings& s)
{
    if (startsWith(line, "lang=")) {
        // Language indices run from 0 to 3: "lang=7" gives 3, "lang=-2" gives 0, and "lang=x"
        // reads as 0.
        s.language = int(std::clamp(leadingInteger(line.substr(5)), 0LL, 3LL));
    } else if (startsWith(line, "updates=")) {
        s.notifyUpdates = leadingInteger(line.substr(8)) != 0;
    } else if (startsWith(line, "block_min=")) {
        setStored(s.blockMin, line.substr(10));
    } else if (startsWith(line, "block_url=")) {
        setStored(s.blockUrl, line.substr(10));
    } else if (startsWith(line, "block_msg_") && line.size() >= 13 && line[12] == '=') {
        for (size_t k = 0; k < kMessageCodes.size(); ++k)
            if (line.substr(10, 2) == kMessageCodes[k])
                s.blockMsg[k] = unescapeSettingText(line.substr(13));
    }
}

} // namespace

std::filesystem::path userFolder()
{
    std::filesystem::path root;
    // An APPDATA that is set but empty falls through to the next choice. With only HOME=/home/u
    // set, the result is /home/u/.config/Corvel.
    if (std::string_view appdata = env("APPDATA"); !appdata.empty())
        root = appdata;
    else if (std::filesystem::path xdg = env("XDG_CONFIG_HOME"); xdg.is_absolute())
        root = xdg;   // a relative value is invalid by the XDG rules
    else if (std::string_view home = env("HOME"); !home.empty())
        root = std::filesystem::path(home) / ".config";
    else
        return {};
    return root / "Corvel";
}

std::filesystem::path createUserFolder()
{
    std::filesystem::path folder = userFolder();
    if (!folder.empty()) {
        std::error_code ec;
        // The error code keeps a failed creation from throwing, and the path is returned whether
        // or not the folder now exists.
        std::filesystem::create_directories(folder, ec);
    }
    return folder;
}

std::string escapeSettingText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Each byte is handled alone, so multi-byte UTF-8 sequences pass through unchanged. A text
    // "a\b" plus a line feed becomes "a\\b\n" on one line.
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

std::string unescapeSettingText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash followed by any character keeps that character, with 'n' turned into a line
        // feed. A backslash at the very end is kept as it is.
        if (c == '\\' && i + 1 < text.size()) {
            c = text[++i];
            if (c == 'n') c = '\n';
        }
        if (c != '\r') out += c;
    }
    return out;
}

bool storableSettingText(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Controls below 0x20 include the tab, so a tab makes a value unstorable. An empty text is
        // storable.
        if (c < 0x20 || c == 0x7F) return false;
        const std::string_view rest = text.substr(i);
        // UTF-8 of U+0080..U+009F (C1 controls, NEL among them) and of the
        // line and paragraph separators U+2028, U+2029.
        if (c == 0xC2 && rest.size() > 1 && (static_cast<unsigned char>(rest[1]) & 0xE0) == 0x80) return false;
        if (startsWith(rest, "\xE2\x80\xA8") || startsWith(rest, "\xE2\x80\xA9")) return false;
    }
    return true;
}

std::string settingsText(const Settings& s)
{
    std::string out = "lang=" + std::to_string(s.language) + "\n";
    if (!s.blockMin.empty() && storableSettingText(s.blockMin)) {
        out += "block_min=" + s.blockMin + "\n";
        // The URL line is written even when it is empty, so every block carries all of its lines.
        out += "block_url=" + (storableSettingText(s.blockUrl) ? s.blockUrl : std::string()) + "\n";
        for (size_t k = 0; k < kMessageCodes.size(); ++k)
            out += std::string("block_msg_") + kMessageCodes[k] + "=" + escapeSettingText(s.blockMsg[k]) + "\n";
    }
    out += s.notifyUpdates ? "updates=1\n" : "updates=0\n";
    return out;
}

Settings parseSettings(std::string_view text, Settings s)
{
    if (startsWith(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos)
            text = {};
        else
            text.remove_prefix(end + 1);
        // Also on a last line without a line feed: a value never keeps it.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        applyLine(line, s);
    }
    // Writing leaves out the address and messages when there is no blockMin, so they are cleared
    // here as well. This keeps parseSettings(settingsText(s)) equal to s.
    if (s.blockMin.empty()) {
        s.blockUrl.clear();
        s.blockMsg = {};
    }
    return s;
}

// A few hundred bytes when written by the program.
constexpr size_t kMaxSettingsBytes = size_t(1) << 20;

Settings readSettingsFile(const std::filesystem::path& path, const Settings& s)
{
    if (path.empty())
        return s;
    std::string text;
    // Any read result other than Ok, such as a missing file or one over the limit, keeps the
    // incoming values.
    if (readRegularFile(path.string(), kMaxSettingsBytes, text) != FileRead::Ok)
        return s;
    return parseSettings(text, s);
}

bool writeSettingsFile(const std::filesystem::path& path, const Settings& s, std::string* failure)
{
    if (path.empty())
        return true;
    const std::string why = tryReplaceFile(path, settingsText(s));
    // On success `failure` is set to the empty reason too.
    if (failure)
        *failure = why;
    return why.empty();
}

} // namespace cvl
