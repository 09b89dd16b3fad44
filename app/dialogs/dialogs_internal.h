// Pieces of the dialogs that tests check without a desktop: the argument
// vectors of the dialog program, the answer rules, and the process runner.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/dialogs/dialogs.h"

namespace cvl {

// Longest suggested save name offered, in UTF-16 units; longer ones start the dialog empty.
inline constexpr size_t kMaxSuggestedName = 1039;

// Largest answer read from a dialog, in bytes; a longer one counts as a failure.
inline constexpr size_t kMaxDialogAnswer = 64 * 1024;

// "Name | *.a *.A" for each filter.
std::vector<std::string> filterArgs(const FileFilters& filters);

// Arguments after the program name.
std::vector<std::string> openDialogArgs(const FileFilters& filters);
std::vector<std::string> saveDialogArgs(const FileFilters& filters, const std::string& suggested);
std::vector<std::string> folderDialogArgs();
std::vector<std::string> overwriteQuestionArgs(const std::string& path);

// Length of UTF-8 text in UTF-16 units (what a wide file buffer holds).
size_t utf16Length(const std::string& utf8);

// `answer` with "." + `ext` added when its file name has no extension.
std::string withDefaultExtension(const std::string& answer, const std::string& ext);

// What the desktop is asked to open: https addresses as they are, anything
// else as an absolute path (so no text reads as an option or another scheme).
std::string shellTarget(const std::string& target);

// `CVL_DIALOG` when set, else "zenity"; `CVL_OPEN` when set, else "xdg-open".
std::string dialogProgram();
std::string openProgram();

struct ProcessAnswer {
    int exitCode = -1;     // -1: not started, killed, or answer too long
    std::string output;    // standard output, at most kMaxDialogAnswer bytes
};

// Runs `program` (looked up in PATH) with `args`, standard input from
// /dev/null, and waits for it, reading its standard output.
ProcessAnswer runAndRead(const std::string& program, const std::vector<std::string>& args);

// The answer of a finished dialog: its output without the trailing line
// feed when it exited with 0, else "".
std::string dialogAnswer(const ProcessAnswer& answer);

} // namespace cvl
