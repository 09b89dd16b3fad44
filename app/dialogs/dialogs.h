// File dialogs and opening files or pages with the desktop, through outside
// programs started with an argument vector (never a shell).
#pragma once

#include <string>
#include <vector>

struct GLFWwindow;

namespace cvl {

struct FileFilter {
    const char* name;      // shown in the dialog
    const char* patterns;  // blank-separated, both cases: "*.stl *.STL"
};

// The choices a dialog offers, first shown first.
using FileFilters = std::vector<FileFilter>;
extern const FileFilters kBoardFilters;      // STL and design files
extern const FileFilters kProjectFilters;    // .corvel
extern const FileFilters kStructureFilters;  // .corvels, then .corvel

// Chosen path in UTF-8, or "" when cancelled or when the dialog cannot run.
// `defaultExt` (no dot) is added to an answer without an extension.
std::string openFileDialog(GLFWwindow* owner, const FileFilters& filters, const std::string& defaultExt);
std::string saveFileDialog(GLFWwindow* owner, const FileFilters& filters, const std::string& defaultExt,
                           const std::string& initialName);
std::string pickFolderDialog(GLFWwindow* owner);

// Opens a file, folder or https address with the desktop; never waits for it.
void shellOpen(const std::string& target);

// Folder of the running program.
std::string executableDir();

} // namespace cvl
