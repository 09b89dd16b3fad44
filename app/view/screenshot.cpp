#include "app/view/screenshot.h"

#include <algorithm>
#include <cstdio>

#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include "app/panels/layout.h"
#include "app/panels/log_line.h"
#include "app/panels/translate.h"
#include "app/program/app.h"
#include "app/view/bmp_file.h"
#include "app/view/shot_schedule.h"

namespace cvl {

namespace {

// Reads the back buffer, bottom row first as the file stores it. The copy
// through a texture resolves a multisampled buffer into what the screen
// shows; a direct glReadPixels under Mesa's software renderer returns one
// sample per pixel, without the anti-aliasing.
std::vector<uint8_t> readBackBuffer(int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glReadBuffer(GL_BACK);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    glDeleteTextures(1, &texture);
    return pixels;
}

std::string lastErrorLine(App& app)
{
    std::lock_guard<std::mutex> lock(app.mutex);
    for (auto it = app.logLines.rbegin(); it != app.logLines.rend(); ++it)
        if (isErrorLine(*it)) return *it;
    return "";
}

void setUpView(App& app, const CommandLine& options)
{
    const size_t pieces = app.current ? app.current->split.pieces.size() : 0;
    app.explode = options.explode;
    // A piece number the result does not have selects nothing.
    app.selected = options.select >= 0 && size_t(options.select) < pieces ? options.select : -1;
    if (options.view == "planta") {
        app.camera.yaw = 0;
        app.camera.pitch = 0;
        app.camera.ortho = true;
    } else if (options.view == "cama") {
        app.bedView = true;
    }
    app.showBoard = options.showBoard;
    if (!options.cam.empty()) {
        const std::array<float, 6>& v = options.camValues;
        app.camera.yaw = v[0];
        app.camera.pitch = v[1];
        app.camera.distance = v[2];
        app.target = {v[3], v[4], v[5]};
        app.customTarget = true;
    }
    if (!options.focus.empty()) bringPanelToFront(options.focus.c_str());
}

// Starts the generation once the board is in, unless only the board is wanted.
void startGeneration(App& app, const CommandLine& options)
{
    if (app.busy || !app.current || !app.current->split.pieces.empty() || options.boardOnly ||
        app.shotGenerated)
        return;
    app.shotGenerated = true;
    app.start(Task::Generate, translate("Generando estructura..."));
}

// A finished job's result not yet taken over by the frame loop.
bool resultWaiting(App& app)
{
    std::lock_guard<std::mutex> lock(app.mutex);
    return app.pending != nullptr;
}

// The file named waits behind a version block: the window is captured as it
// stands, with the block's message.
bool heldByBlock(App& app)
{
    return app.blocked && !app.pendingFile.empty() && !app.current && !app.busy && !resultWaiting(app);
}

bool readyForSetUp(App& app, const CommandLine& options)
{
    if (heldByBlock(app)) return true;
    if (app.busy || !app.current || app.dirty) return false;
    return options.boardOnly || (app.shotGenerated && !app.current->split.pieces.empty());
}

// Why the run can never reach its first frame, or "" while it still may.
std::string deadEnd(App& app)
{
    if (app.busy || resultWaiting(app)) return "";
    if (app.jobFailures > 0) {
        const std::string error = lastErrorLine(app);
        return error.empty() ? "la importación o la generación falló." : error;
    }
    if (!app.current) {
        // A file still to open, or one held by a version block, is not an end.
        if (!app.pendingFile.empty()) return "";
        // No board was named, or the project or structure file given could
        // not be read: its error says which.
        const std::string error = lastErrorLine(app);
        return std::string("ninguna tabla que capturar") + (error.empty() ? " (--open ARCHIVO)." : ": " + error);
    }
    if (app.shotGenerated && !app.dirty && app.current->split.pieces.empty())
        return "la generación no dio ninguna pieza.";
    return "";
}

void failRun(App& app, ShotRun& run, const std::string& message)
{
    std::fprintf(stderr, "Captura: %s\n", message.c_str());
    run.exitCode = 1;
    run.countdown = 0;   // nothing more is written
    glfwSetWindowShouldClose(app.window, 1);
}

} // namespace

void screenshotStep(App& app, const CommandLine& options, ShotRun& run, int framebufferWidth,
                    int framebufferHeight)
{
    if (run.countdown < 0) {
        startGeneration(app, options);
        const std::string dead = deadEnd(app);
        if (!dead.empty()) {
            failRun(app, run, dead);
            return;
        }
    }
    const int frames = std::max(options.frames, 1);
    const ShotTick tick =
        advanceShot(run, frames, readyForSetUp(app, options), framebufferWidth, framebufferHeight);
    if (tick.tooSmall) {
        failRun(app, run,
                "la ventana mide " + std::to_string(framebufferWidth) + "x" + std::to_string(framebufferHeight) +
                    " píxeles; una captura necesita al menos " + std::to_string(kMinCaptureSize) + " en cada lado.");
        return;
    }
    if (tick.setUp) setUpView(app, options);
    if (tick.capture < 0) return;

    const std::string path = frameFileName(options.shot, tick.capture, frames);
    const auto bytes = bmpFileBytes(framebufferWidth, framebufferHeight,
                                    readBackBuffer(framebufferWidth, framebufferHeight));
    if (!writeFileBytes(path, bytes)) {
        failRun(app, run, "no se pudo escribir " + path);
        return;
    }
    if (tick.finished) {
        glfwSetWindowShouldClose(app.window, 1);
        return;
    }
    app.camera.yaw += shotYawStep(options.spin, frames);
    if (options.explodeTo >= 0) app.explode = shotExplode(options.explode, options.explodeTo, frames, run.frame);
}

} // namespace cvl
