/*
 * Dialog and desktop functions with empty bodies: each dialog returns an empty string, which
 * callers read as a cancelled choice.
 */
#include "app/dialogs.h"

namespace cvl {

std::string openFileDialog(GLFWwindow*, const FileFilter&, const std::string&) { return {}; }
std::string saveFileDialog(GLFWwindow*, const FileFilter&, const std::string&, const std::string&) { return {}; }
std::string pickFolderDialog(GLFWwindow*) { return {}; }
void shellOpen(const std::string&) {}
std::string executableDir() { return {}; }

} // namespace cvl
