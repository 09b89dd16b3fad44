/*
 * Routes files in and out of the App. A GLFW drop stores the first path as the pending file.
 * openPath chooses what to do from the extension: a structure is imported and may start
 * generation, a project replaces the configuration and may start an import, and anything else is
 * imported as a board. The dialog helpers wrap openFileDialog and saveFileDialog, then call
 * openPath or a save routine that logs its outcome.
 */
#include "app/dialogs/file_actions.h"

#include <filesystem>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/dialogs/dialogs.h"
#include "app/dialogs/file_actions_internal.h"
#include "app/panels/translate.h"
#include "app/program/app.h"
#include "jobs/project_files.h"

namespace cvl {

namespace {

enum class FileKind { Board, Project, Structure };

// Linux file-name rules: ":" and "\" are ordinary characters, a leading dot
// starts no extension.
FileKind fileKind(const std::string& path)
{
    // Only ASCII letters are lowered, so "A.CORVELS" is read as a structure; a missing or unknown
    // extension means a board.
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (ext == ".corvels") return FileKind::Structure;
    if (ext == ".corvel") return FileKind::Project;
    return FileKind::Board;
}

void logErrors(App& app, const std::vector<std::string>& messages)
{
    for (const auto& m : messages) app.log("Error: " + m);
}

} // namespace

void onFileDrop(GLFWwindow* window, int count, const char** paths)
{
    // A window without an App in its user pointer ignores the drop.
    if (auto* app = static_cast<App*>(glfwGetWindowUserPointer(window))) acceptDroppedFiles(*app, count, paths);
}

void acceptDroppedFiles(App& app, int count, const char** paths)
{
    // The pending file is overwritten, so a second drop made before the first one opens replaces
    // it.
    if (count > 0 && paths && paths[0]) app.pendingFile = paths[0];
}

namespace {

// Interface time in seconds, 0 before the interface exists.
double interfaceTime()
{
    // ImGui::GetTime needs a context, so a path opened before the interface exists is stamped 0.
    return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0;
}

} // namespace

void App::openPath(const std::string& path)
{
    switch (fileKind(path)) {
    case FileKind::Structure:
        importStructure(path);
        // Only with a shown result is the edit marked; generation starts here at once only when
        // automatic regeneration is off.
        if (current) {
            markEdited(interfaceTime());
            if (!autoRegenerate) start(Task::Generate, translate("Generando estructura..."));
        }
        return;
    case FileKind::Project: {
        JobConfig loaded;
        // Load errors are logged and do not stop the steps below.
        logErrors(*this, loadProjectFile(loaded, path));
        // An unreadable project still replaces the configuration: the
        // defaults then stand, and no board means no import.
        config = loaded;
        // The path is recorded even after a failed load, so a later save suggests it.
        projectPath = path;
        if (!config.input.empty()) start(Task::Import, translate("Importando tabla..."));
        return;
    }
    case FileKind::Board:
        startBoardImport(path);
        return;
    }
}

// Always returns true and logs the load, even when errors were logged first.
bool App::importStructure(const std::string& path)
{
    logErrors(*this, loadStructureFile(config, path));
    log(translate("Estructura cargada de ") + path);
    return true;
}

void saveProjectTo(App& app, const std::string& path)
{
    std::string failure;
    if (saveProjectFile(app.config, path, &failure)) {
        // projectPath changes only after a successful save.
        app.projectPath = path;
        app.log(translate("Proyecto guardado en ") + path);
    } else {
        app.log(std::string("Error: ") + translate("No se pudo guardar el proyecto.") + " " + failure);
    }
}

void saveStructureTo(App& app, const std::string& path)
{
    std::string failure;
    if (saveStructureFile(app.config, path, &failure))
        app.log(translate("Estructura guardada en ") + path);
    else
        app.log(std::string("Error: ") + translate("No se pudo guardar la estructura.") + " " + failure);
}

void openBoardByDialog(App& app)
{
    // No default extension is given, so the chosen name is used exactly as returned.
    const std::string path = openFileDialog(app.window, kBoardFilters, "");
    if (!path.empty()) app.openPath(path);
}

void openProjectByDialog(App& app)
{
    const std::string path = openFileDialog(app.window, kProjectFilters, "corvel");
    if (!path.empty()) app.openPath(path);
}

void saveProjectByDialog(App& app)
{
    // The current project path is the suggested name; when it is empty, the dialog starts blank.
    const std::string path = saveFileDialog(app.window, kProjectFilters, "corvel", app.projectPath);
    if (!path.empty()) saveProjectTo(app, path);
}

bool importStructureByDialog(App& app)
{
    const std::string path = openFileDialog(app.window, kStructureFilters, "corvels");
    return !path.empty() && app.importStructure(path);
}

void exportStructureByDialog(App& app)
{
    // Structures get no suggested name, so this dialog always starts blank.
    const std::string path = saveFileDialog(app.window, kStructureFilters, "corvels", "");
    if (!path.empty()) saveStructureTo(app, path);
}

} // namespace cvl
