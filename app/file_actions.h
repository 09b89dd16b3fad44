// Files entering and leaving through the interface: dropped files, the
// project and structure saves of the panels.
#pragma once

#include <string>

struct GLFWwindow;

namespace cvl {

class App;

// GLFW drop callback; the window's user pointer is the App.
void onFileDrop(GLFWwindow* window, int count, const char** paths);

// The first dropped path becomes the pending file; the others are ignored.
void acceptDroppedFiles(App& app, int count, const char** paths);

// Interface time in seconds, 0 before the interface exists.
double interfaceTime();

// Writes the project or the structure keys of `app.config` to `path` and
// logs the outcome; a failed save keeps the previous file.
void saveProjectTo(App& app, const std::string& path);
void saveStructureTo(App& app, const std::string& path);

// The panels' file buttons: a dialog, then the action on the chosen path;
// a cancelled dialog does nothing. importStructureByDialog is true when a
// structure was applied (a parameter change).
void openBoardByDialog(App& app);
void openProjectByDialog(App& app);
void saveProjectByDialog(App& app);
bool importStructureByDialog(App& app);
void exportStructureByDialog(App& app);

} // namespace cvl
