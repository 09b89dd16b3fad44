// What the program remembers between runs, kept in settings.ini in the
// per-user folder: interface language, update announcements, a version block.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace cvl {

struct Settings {
    int language = 0;               // uiLanguage()
    bool notifyUpdates = true;
    std::string blockMin;           // empty: no block stored
    std::string blockUrl;
    std::array<std::string, 4> blockMsg;   // es, en, pt, fr

    bool operator==(const Settings&) const = default;
};

// $APPDATA, else $XDG_CONFIG_HOME (absolute), else $HOME/.config; then "Corvel".
// Empty when none of them gives a folder: the program then keeps no settings.
std::filesystem::path userFolder();

// userFolder(), created with its parents; creation errors are ignored.
std::filesystem::path createUserFolder();

// Block messages go on one line each: "\\" for a backslash, "\n" for a line
// feed; carriage returns are dropped both ways, so a message never holds one.
std::string escapeSettingText(std::string_view text);
std::string unescapeSettingText(std::string_view text);

// The block version and address are stored as they are: a text holding a line
// break or another control character cannot be, and is refused.
bool storableSettingText(std::string_view text);

// The whole file: lang, the block lines while a storable blockMin is set,
// updates. A blockUrl that cannot be stored is written empty.
std::string settingsText(const Settings& s);

// Applies the known lines of a file's text on top of `s`. Unknown or malformed
// lines, and block values that could not be stored, are skipped; a later line
// wins over an earlier one. Without a blockMin the address and messages are
// no block and come out empty, as the file would give them back.
Settings parseSettings(std::string_view text, Settings s);

// `s` updated from the file; `s` unchanged when the path is empty or the file
// cannot be read.
Settings readSettingsFile(const std::filesystem::path& path, const Settings& s);

// Replaces the file through a temporary beside it, so a failed write leaves the
// old file whole. False when it could not be written, and then `failure`,
// when given, says why; true (and nothing written) for an empty path.
bool writeSettingsFile(const std::filesystem::path& path, const Settings& s, std::string* failure = nullptr);

} // namespace cvl
