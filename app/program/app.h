// The one application object: the window, the configuration the panels edit,
// the shown result with its display lists, the background job, the log and
// the settings. Everything here runs on the interface thread except where a
// member says otherwise.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/panels/heading_font.h"
#include "app/program/program_version.h"
#include "app/program/settings.h"
#include "app/update/update_check.h"
#include "app/view/camera_pose.h"
#include "app/view/display_list.h"
#include "app/view/scene_cache.h"
#include "geometry/records.h"

struct GLFWwindow;

namespace cvl {

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    GLFWwindow* window = nullptr;
    JobConfig config;
    std::shared_ptr<JobResult> current;
    MeshDrawable boardDrawable;
    std::vector<MeshDrawable> pieceDrawables;
    MeshDrawable bedDrawable;
    SceneCache sceneCache;                  // the view's last picture (scene.cpp)
    int selected = -1;
    int bedDrawablePiece = -2;
    std::thread jobThread;
    std::atomic<bool> busy{false};
    std::atomic<unsigned> jobFailures{0};   // jobs that ended with an "Error: " line
    std::mutex mutex;                       // pending, boardReloaded, logLines
    std::shared_ptr<JobResult> pending;
    bool boardReloaded = false;
    std::string pendingBoard;               // the board the pending import opened; empty for a reimport
    std::string jobLabel;
    std::vector<std::string> logLines;
    CameraPose camera;
    bool showBoard = true, showStructure = true;
    bool bedView = false;
    float explode = 0;                      // 0..1
    bool customTarget = false, shotGenerated = false;
    std::array<double, 3> target{0, 0, 0};  // mm
    std::array<float, 4> viewRect{0, 0, 1, 1};   // x, y, width, height in interface pixels
    bool autoRegenerate = true, dirty = false;
    double lastEdit = 0;                    // interface seconds
    std::string exportFolder;
    std::string projectPath;
    std::string settingsPath;               // empty: no settings read or written
    std::string pendingFile;
    // What settings.ini keeps. While the program runs the language lives in
    // uiLanguage(), which translate() reads; loadSettings/saveSettings carry it.
    Settings settings;
    bool manualCheck = false;
    std::shared_ptr<UpdateState> update;
    int lastSeenStatus = 0;
    uint64_t lastSeenCheck = 0;             // UpdateState::finished last handled
    bool blocked = false;
    std::string lastNotice;

    // --- background jobs and the log (job_runner.cpp, log_panel.cpp)
    void start(Task task, const std::string& label);
    // Imports another board. Only once it has loaded does it become the
    // configuration's input and are the hand-edited fins dropped: a board
    // that fails leaves everything as it was.
    void startBoardImport(const std::string& path);
    void log(const std::string& line);      // any thread
    void jobLog(const std::string& line);   // the log sink handed to the steps
    void takeJobResult();
    void drawLogPanel();

    // --- settings (app_settings.cpp)
    void loadSettings();
    void saveSettings();

    // --- file actions (file_actions.cpp)
    void openPath(const std::string& path);
    bool importStructure(const std::string& path);
    // A parameter edit: marks the parameters changed at interface time `now`.
    void markEdited(double now);

    // --- panels (one file each)
    void drawProjectPanel();
    void drawStructurePanel();
    void drawFinsPanel();
    void drawPrinterPanel();
    void drawPiecesPanel();
    void drawCreditsPanel();
    // Logs the notes the panels' fields left this frame (widgets.h).
    void logFieldNotes();

    // --- update check and version block (update_notice.cpp, version_block.cpp)
    void pollUpdateStatus();                // frame-loop step: react to a finished check
    void applyUpdateInfo();
    void drawBlockedPopup();

    // --- 3-D view (scene.cpp, view_overlays.cpp)
    void drawScene(int framebufferWidth, int framebufferHeight, float scaleX, float scaleY);
    void drawViewOverlays();
    // Pan 0 and distance 1.7 x max(600, board length); only with a shown result.
    void resetFraming();

private:
    struct JobData {
        Task task;
        JobConfig config;
        std::shared_ptr<JobResult> captured;
        std::string exportFolder;
        std::string newBoard;   // see startBoardImport
    };
    void startJob(Task task, const std::string& label, const std::string& newBoard);
    void runJob(JobData data);
    // A result that start() replaced in the middle of a frame: panels drawn
    // earlier in that frame may still refer to it. Freed by the next takeJobResult.
    std::shared_ptr<JobResult> replacedInFrame;
};

} // namespace cvl
