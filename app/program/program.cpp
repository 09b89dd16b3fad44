#include "app/program/program.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <memory>
#include <thread>

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "app/dialogs/file_actions.h"
#include "app/panels/layout.h"
#include "app/panels/theme.h"
#include "app/panels/translate.h"
#include "app/program/app.h"
#include "app/program/command_line.h"
#include "app/program/frame_rules.h"
#include "app/program/frame_wake.h"
#include "app/program/key_taps.h"
#include "app/program/program_internal.h"
#include "app/program/settings.h"
#include "app/view/screenshot.h"
#include "app/view/shot_schedule.h"
#include "structure/catalogue.h"

namespace cvl {

namespace {

// Both languages, always: the interface is not up yet to choose one.
constexpr const char* kWindowFailure =
    "No se pudo abrir la ventana con OpenGL 3.0. Actualiza el controlador de la tarjeta gráfica.\n\n"
    "Could not open an OpenGL 3.0 window. Please update your graphics driver.\n";

constexpr const char* kWindowTitlePrefix = "Corvel Studio ";
constexpr const char* kLayoutFileName = "layout_v4.ini";
constexpr const char* kSettingsFileName = "settings.ini";
constexpr const char* kInitialPrinter = "bambu_x1";

constexpr const char* kBodyFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kHeadingFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kBodyFontSize = 16.5f;
constexpr float kHeadingFontSize = 22;
// Latin-1, the French ligatures, general punctuation and arrows.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x0152, 0x0153, 0x2010, 0x2027, 0x2190, 0x21FF, 0};

// Everything start-up leaves for the loop and shut-down.
struct Session {
    CommandLine options;
    ShotRun run;
    // Dear ImGui keeps a pointer to the layout path until its context is destroyed.
    std::string layoutPath;
    bool firstStart = false;
    // Frame pacing: the display's frame period, when the last frame started
    // (GLFW seconds), and the events and job state the last frame saw.
    double period = 0;
    double frameStart = 0;
    uint64_t seenWakes = 0;
    bool wasBusy = false;
    // Interface seconds: the clock offset from GLFW's, the last frame drawn
    // and the last event or job start.
    double clockOffset = 0;
    double lastFrame = 0;
    double lastEvent = 0;
    int framesSinceEvent = 0;
};

// Numbers the command line could not take, one line each, before anything else.
void reportNotes(const CommandLine& options)
{
    for (const std::string& note : options.notes) {
        std::fwrite(note.data(), 1, note.size(), stderr);
        std::fputc('\n', stderr);
    }
}

// A capture run asked for a window too small to capture: nobody would
// enlarge it, so the run could never write a frame.
bool shotSizeRefused(const CommandLine& options)
{
    if (!options.screenshot() || options.width <= 0 || options.height <= 0 ||
        capturable(options.width, options.height))
        return false;
    std::fprintf(stderr, "Captura: --size %dx%d es demasiado pequeño; una captura necesita al menos %dx%d píxeles.\n",
                 options.width, options.height, kMinCaptureSize, kMinCaptureSize);
    return true;
}

int windowFailed()
{
    std::fputs(kWindowFailure, stderr);
    return 1;
}

double displayFramePeriod()
{
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return framePeriod(mode ? mode->refreshRate : 0);
}

void setWindowHints(bool screenshot)
{
    glfwWindowHint(GLFW_SAMPLES, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_MAXIMIZED, screenshot ? GLFW_FALSE : GLFW_TRUE);
    if (screenshot) {
        glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
        glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
    }
}

// Layout and settings files in the per-user folder; without one, Dear ImGui
// keeps its own default file and no settings are kept.
void openUserFiles(App& app, Session& s)
{
    const std::filesystem::path folder = createUserFolder();
    if (folder.empty()) return;
    s.layoutPath = (folder / kLayoutFileName).string();
    std::error_code ec;
    s.firstStart = !std::filesystem::exists(s.layoutPath, ec);
    ImGui::GetIO().IniFilename = s.layoutPath.c_str();
    app.settingsPath = (folder / kSettingsFileName).string();
    app.loadSettings();
    // A capture run reads the user's settings but never writes them.
    if (s.options.screenshot()) app.settingsPath.clear();
}

void loadFonts(float scale)
{
    ImGuiIO& io = ImGui::GetIO();
    ImFontConfig config;
    config.OversampleH = 2;
    std::error_code ec;
    ImFont* body = nullptr;
    if (std::filesystem::exists(kBodyFont, ec))
        body = io.Fonts->AddFontFromFileTTF(kBodyFont, kBodyFontSize * scale, &config, kGlyphRanges);
    if (!body) io.Fonts->AddFontDefault();
    if (std::filesystem::exists(kHeadingFontFile, ec))
        headingFont = io.Fonts->AddFontFromFileTTF(kHeadingFontFile, kHeadingFontSize * scale, &config, kGlyphRanges);
}

void setInitialPrinter(App& app)
{
    PrinterPreset preset{kInitialPrinter, 256, 256, 256};
    findPrinterPreset(kInitialPrinter, preset);
    app.config.split.printer = preset;
}

void startFirstBoard(App& app, const CommandLine& options)
{
    if (!options.open.empty()) {
        app.config.input = options.open;
        app.start(Task::Import, translate("Importando tabla..."));
    } else if (!options.positional.empty()) {
        app.pendingFile = options.positional;
    }
}

void restoreVersionBlock(App& app, bool screenshot)
{
    app.blocked = !screenshot && !app.settings.blockMin.empty() && isNewerVersion(app.settings.blockMin, kProgramVersion);
}

void moveCameraByMouse(App& app)
{
    const ImGuiIO& io = ImGui::GetIO();
    const Rect view{app.viewRect[0], app.viewRect[1], app.viewRect[2], app.viewRect[3]};
    if (io.WantCaptureMouse || !view.contains(io.MousePos.x, io.MousePos.y)) return;
    MouseMove move;
    move.dx = io.MouseDelta.x;
    move.dy = io.MouseDelta.y;
    move.orbit = ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    move.pan = ImGui::IsMouseDragging(ImGuiMouseButton_Right) || ImGui::IsMouseDragging(ImGuiMouseButton_Middle);
    move.wheel = io.MouseWheel;
    app.camera = moveCamera(app.camera, move);
}

void drawInterface(App& app, const Session& s)
{
    if (s.options.clean) {
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        app.viewRect = {0, 0, size.x, size.y};
        return;
    }
    const Rect centre = beginLayoutFrame();
    app.viewRect = {centre.x, centre.y, centre.width, centre.height};
    app.drawProjectPanel();
    app.drawStructurePanel();
    app.drawFinsPanel();
    app.drawPrinterPanel();
    app.drawPiecesPanel();
    app.drawLogPanel();
    app.drawCreditsPanel();
    app.drawViewOverlays();
    // Last: Dear ImGui 1.86 asserts when a window first appears after an open
    // modal in the same frame (the busy overlay when a job starts, say).
    if (app.blocked) app.drawBlockedPopup();
    moveCameraByMouse(app);
}

void renderFrame(App& app, Session& s)
{
    ImGui::Render();
    int fbw = 0, fbh = 0;
    glfwGetFramebufferSize(app.window, &fbw, &fbh);
    glViewport(0, 0, fbw, fbh);
    glClearColor(kClearColour[0], kClearColour[1], kClearColour[2], 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const ImVec2 fbScale = ImGui::GetIO().DisplayFramebufferScale;
    app.drawScene(fbw, fbh, fbScale.x, fbScale.y);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (s.options.screenshot()) screenshotStep(app, s.options, s.run, fbw, fbh);
}

bool anyKeyDown()
{
    const ImGuiIO& io = ImGui::GetIO();
    return std::any_of(std::begin(io.KeysDown), std::end(io.KeysDown), [](bool down) { return down; });
}

// Between frames: what may change on screen without a new event.
LoopState loopState(App& app, Session& s)
{
    LoopState state;
    state.now = glfwGetTime() + s.clockOffset;
    state.lastFrame = s.lastFrame;
    // An event or wake since the last look, or a job that started or ended,
    // starts a new settling spell.
    const uint64_t wakes = frameWakeCount();
    const bool busy = app.busy;
    if (wakes != s.seenWakes || busy != s.wasBusy) {
        s.lastEvent = state.now;
        s.framesSinceEvent = 0;
    }
    s.seenWakes = wakes;
    s.wasBusy = busy;
    state.lastEvent = s.lastEvent;
    state.framesSinceEvent = s.framesSinceEvent;
    state.inputHeld = ImGui::IsAnyMouseDown() || anyKeyDown();
    state.textEditing = ImGui::GetIO().WantTextInput;
    state.busy = busy;
    state.regenerationDue = app.autoRegenerate && app.dirty && app.current != nullptr;
    state.lastEdit = app.lastEdit;
    state.fileWaiting = shouldOpenPending(app.pendingFile, busy, app.blocked);
    return state;
}

// The swap interval paces frames only where the driver honours it: a frame
// that ended early sleeps out the display's period, and with nothing moving
// the loop waits for events instead of drawing. A capture run draws
// unpaced: its frames are read back, not watched.
void waitForFrame(App& app, Session& s)
{
    releaseHeldKeys();
    if (s.options.screenshot()) {
        glfwPollEvents();
        return;
    }
    const double pace = paceDelay(s.frameStart, glfwGetTime(), s.period);
    if (pace > 0) std::this_thread::sleep_for(std::chrono::duration<double>(pace));
    glfwPollEvents();
    for (double wait; (wait = eventWait(loopState(app, s))) > 0;)
        glfwWaitEventsTimeout(wait);
    s.frameStart = glfwGetTime();
}

// One frame; false when the window was minimised and nothing was drawn.
bool runFrame(App& app, Session& s, const ProgramHooks& hooks)
{
    waitForFrame(app, s);
    if (glfwGetWindowAttrib(app.window, GLFW_ICONIFIED)) {
        if (!s.options.screenshot()) {
            glfwWaitEvents();
            return false;
        }
        glfwRestoreWindow(app.window);
    }
    app.takeJobResult();
    if (shouldOpenPending(app.pendingFile, app.busy, app.blocked)) {
        app.openPath(app.pendingFile);
        app.pendingFile.clear();
    }
    app.pollUpdateStatus();
    if (shouldRegenerate(app.autoRegenerate, app.dirty, app.busy, app.current != nullptr, ImGui::GetTime(),
                         app.lastEdit)) {
        app.dirty = false;
        app.start(Task::Generate, translate("Regenerando..."));
    }
    if (hooks.everyFrame) {
        hooks.everyFrame(app);
        // What a test changes from here, no event announces.
        if (!hooks.paced) wakeFrameLoop();
    }

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    s.lastFrame = ImGui::GetTime();
    s.clockOffset = s.lastFrame - glfwGetTime();
    ++s.framesSinceEvent;
    if (s.firstStart && !s.options.clean) bringPanelToFront("###project");
    s.firstStart = false;
    drawInterface(app, s);
    renderFrame(app, s);
    return true;
}

// The Dear ImGui context with the user's files, fonts, theme and back ends;
// false when the renderer cannot run on this context (nothing is left set up).
bool setUpInterface(App& app, Session& s)
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    openUserFiles(app, s);
    float scaleX = 1, scaleY = 1;
    glfwGetWindowContentScale(app.window, &scaleX, &scaleY);
    const float scale = std::max(1.0f, scaleX);
    loadFonts(scale);
    applyTheme(scale);
    ImGui_ImplGlfw_InitForOpenGL(app.window, true);
    keepQuickKeyTaps(app.window);
    if (ImGui_ImplOpenGL3_Init("#version 130")) return true;
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    headingFont = nullptr;
    return false;
}

void tearDownInterface()
{
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();   // writes the layout file
    headingFont = nullptr;
}

// What start-up does once the window and interface stand.
void startWork(App& app, const Session& s)
{
    setInitialPrinter(app);
    if (s.options.langGiven) uiLanguage() = s.options.lang;
    app.log(translate("Corvel Studio listo. Abre una tabla (STL o Shape3d .s3dx)."));
    applySetOptions(app.config, s.options.sets);
    startFirstBoard(app, s.options);
    restoreVersionBlock(app, s.options.screenshot());
    if (!s.options.screenshot() || s.options.updates) startUpdateCheck(app.update);
}

void shutDown(App& app, const ProgramHooks& hooks)
{
    // Jobs cannot be cancelled: closing the window waits for the running one.
    if (app.jobThread.joinable()) app.jobThread.join();
    if (hooks.afterJoin) hooks.afterJoin(app);
    finishUpdateChecks();
    stopFrameWakes();
    tearDownInterface();
    glfwDestroyWindow(app.window);
    app.window = nullptr;
    glfwTerminate();
}

} // namespace

int runProgram(const std::vector<std::string>& args, const ProgramHooks& hooks)
{
    Session s;
    s.options = parseCommandLine(args);
    reportNotes(s.options);
    if (shotSizeRefused(s.options)) return 1;
    initUpdateChecks();
    if (!glfwInit()) return windowFailed();
    setWindowHints(s.options.screenshot());
    auto app = std::make_unique<App>();
    const std::string title = std::string(kWindowTitlePrefix) + kProgramVersion;
    if (s.options.width > 0 && s.options.height > 0)
        app->window = glfwCreateWindow(s.options.width, s.options.height, title.c_str(), nullptr, nullptr);
    if (!app->window) {
        glfwTerminate();
        return windowFailed();
    }
    glfwSetWindowUserPointer(app->window, app.get());
    glfwSetDropCallback(app->window, onFileDrop);
    watchWindowEvents(app->window);
    glfwMakeContextCurrent(app->window);
    glfwSwapInterval(1);
    s.period = displayFramePeriod();
    if (!setUpInterface(*app, s)) {
        glfwDestroyWindow(app->window);
        glfwTerminate();
        return windowFailed();
    }
    startFrameWakes();
    startWork(*app, s);
    s.clockOffset = -glfwGetTime();   // interface time starts with the first frame

    while (!glfwWindowShouldClose(app->window))
        if (runFrame(*app, s, hooks)) glfwSwapBuffers(app->window);

    shutDown(*app, hooks);
    app.reset();
    return s.options.screenshot() ? s.run.exitCode : 0;
}

int runProgram(const std::vector<std::string>& args) { return runProgram(args, ProgramHooks{}); }

} // namespace cvl
