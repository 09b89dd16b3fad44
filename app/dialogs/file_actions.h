// Files entering and leaving through the interface: dropped files, the
// project and structure saves of the panels.
#pragma once

struct GLFWwindow;

namespace cvl {

class App;

// GLFW drop callback; the window's user pointer is the App. The first dropped
// path becomes the pending file; the others are ignored.
void onFileDrop(GLFWwindow* window, int count, const char** paths);

// The panels' file buttons: a dialog, then the action on the chosen path;
// a cancelled dialog does nothing. importStructureByDialog is true when a
// structure was applied (a parameter change).
void openBoardByDialog(App& app);
void openProjectByDialog(App& app);
void saveProjectByDialog(App& app);
bool importStructureByDialog(App& app);
void exportStructureByDialog(App& app);

} // namespace cvl
