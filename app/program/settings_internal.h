// Test seams of the settings file: the folder, the text of the file and its
// escapes, without touching the disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/program/settings.h"

namespace cvl {

// $APPDATA, else $XDG_CONFIG_HOME (absolute), else $HOME/.config; then "Corvel".
// Empty when none of them gives a folder: the program then keeps no settings.
std::filesystem::path userFolder();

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

} // namespace cvl
