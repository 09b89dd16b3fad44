// What the program remembers between runs, kept in settings.ini in the
// per-user folder: interface language, update announcements, a version block.
#pragma once

#include <array>
#include <filesystem>
#include <string>

namespace cvl {

struct Settings {
    int language = 0;               // uiLanguage()
    bool notifyUpdates = true;
    std::string blockMin;           // empty: no block stored
    std::string blockUrl;
    std::array<std::string, 4> blockMsg;   // es, en, pt, fr

    bool operator==(const Settings&) const = default;
};

// The per-user folder ($APPDATA, else $XDG_CONFIG_HOME (absolute), else
// $HOME/.config; then "Corvel"), created with its parents; creation errors are
// ignored. Empty when none of them gives a folder: no settings are kept then.
std::filesystem::path createUserFolder();

// `s` updated from the known lines of the file (a later line wins, malformed
// ones are skipped); `s` unchanged when the path is empty or the file
// cannot be read.
Settings readSettingsFile(const std::filesystem::path& path, const Settings& s);

// Replaces the file through a temporary beside it, so a failed write leaves the
// old file whole. False when it could not be written, and then `failure`,
// when given, says why; true (and nothing written) for an empty path.
bool writeSettingsFile(const std::filesystem::path& path, const Settings& s, std::string* failure = nullptr);

} // namespace cvl
