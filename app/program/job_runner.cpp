/*
 * Runs App's import, generate and export jobs, one at a time, on a worker thread. startJob copies
 * the configuration and latest result into JobData and starts the thread; runJob runs the steps
 * and leaves any new result in `pending` under `mutex`; takeJobResult, on the interface thread,
 * moves it into `current` and rebuilds the display lists. `busy` keeps a second job from starting,
 * and failures are logged and counted instead of leaving the thread.
 */
#include "app/program/app.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "app/panels/translate.h"
#include "app/program/frame_rules.h"
#include "app/program/frame_wake.h"
#include "app/program/job_runner_internal.h"
#include "geometry/mesh_ops.h"
#include "jobs/export_step.h"
#include "jobs/generate_step.h"
#include "jobs/import_step.h"

namespace cvl {

namespace {

// The test seam: the one thing a job of the program reads of it.
std::atomic<const internal::JobRunnerHooks*> jobRunnerHooks{nullptr};

// Every log line is also written to standard error when CVL_LOG_STDERR=1.
bool logToStderr()
{
    // Read once, at the first log line; later changes to the environment have no effect.
    static const bool on = [] {
        const char* v = std::getenv("CVL_LOG_STDERR");
        return v && std::strcmp(v, "1") == 0;
    }();
    return on;
}

} // namespace

namespace internal {
void setJobRunnerHooks(const JobRunnerHooks* hooks)
{
    jobRunnerHooks.store(hooks);
}
} // namespace internal

void App::start(Task task, const std::string& label)
{
    startJob(task, label, {});
}

void App::startBoardImport(const std::string& path)
{
    startJob(Task::Import, translate("Importando tabla..."), path);
}

void App::startJob(Task task, const std::string& label, const std::string& newBoard)
{
    // A start while a job runs is dropped without a log line.
    if (busy.load()) return;
    // A job that finished after this frame took results must not be missed:
    // the new job captures whatever result is the latest.
    std::shared_ptr<JobResult> shown = current;
    takeJobResult();
    // Keeps the result this frame was drawing from alive until the next takeJobResult, which drops
    // it first.
    if (shown != current) replacedInFrame = std::move(shown);
    // busy is already false here, so the old thread is at most finishing its wake and the join
    // returns soon.
    if (jobThread.joinable()) jobThread.join();
    busy.exchange(true);
    jobLabel = label;
    JobData data{task, config, current, exportFolder, newBoard};
    // A new board drops the custom fins, as takeJobResult does to the live configuration when its
    // result arrives.
    if (!newBoard.empty()) {
        data.config.input = newBoard;
        data.config.params.customFins.clear();
    }
    try {
        auto body = [this, data = std::move(data)]() mutable { runJob(std::move(data)); };
        const internal::JobRunnerHooks* hooks = jobRunnerHooks.load();
        // Hooks may be absent or lack startJobThread; either way a plain std::thread runs the
        // body.
        jobThread = hooks && hooks->startJobThread ? hooks->startJobThread(std::move(body)) : std::thread(std::move(body));
    } catch (const std::system_error& e) {
        log(std::string("Error: No se pudo iniciar el trabajo: ") + e.what());
        ++jobFailures;
        // Cleared so that later starts are not refused forever after a thread that never ran.
        busy.exchange(false);
    }
}

void App::runJob(JobData data)
{
    const LogSink sink = [this](const std::string& line) { jobLog(line); };
    const auto fail = [this](const std::string& message) {
        log("Error: " + message);
        ++jobFailures;
    };
    try {
        if (const internal::JobRunnerHooks* hooks = jobRunnerHooks.load(); hooks && hooks->beforeJobSteps)
            hooks->beforeJobSteps(data.task);
        if (data.task == Task::Export) {
            if (!data.captured) throw std::runtime_error("No hay piezas que exportar.");
            exportStep(data.config, *data.captured, data.exportFolder, sink);
        } else {
            auto result = std::make_shared<JobResult>();
            // Only Generate with a shown result skips loading: Import, or Generate with no result
            // yet, reads the board again.
            const bool reuseBoard = data.task == Task::Generate && data.captured;
            if (reuseBoard) result->board = data.captured->board;
            else loadBoardStep(data.config, *result, sink);
            if (data.task == Task::Generate) generateStep(data.config, *result, sink);
            std::lock_guard<std::mutex> lock(mutex);
            pending = std::move(result);
            // Tells takeJobResult to rebuild the board mesh and reset the framing.
            boardReloaded = !reuseBoard;
            pendingBoard = data.newBoard;
        }
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        // Not ours to rethrow: an exception leaving the thread would end the program.
        fail("fallo interno desconocido.");
    }
    // Cleared only after `pending` is set, so a startJob that sees busy false also takes this
    // result.
    busy.exchange(false);
    wakeFrameLoop();   // the result shows at once, not at the next spinner step
}

void App::log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mutex);
    logLines.push_back(line);
    if (logToStderr()) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
}

void App::jobLog(const std::string& line) { log(line); }

void App::takeJobResult()
{
    replacedInFrame.reset();
    std::shared_ptr<JobResult> taken;
    bool reloaded = false;
    std::string board;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // No result: only the kept previous result was dropped.
        if (!pending) return;
        taken = std::move(pending);
        pending.reset();
        reloaded = boardReloaded;
        board = std::exchange(pendingBoard, {});
    }
    current = std::move(taken);
    if (!board.empty()) {
        config.input = board;
        config.params.customFins.clear();
    }
    if (reloaded) {
        buildDisplayList(boardDrawable, boardMesh(current->board));
        resetFraming();
    }
    const auto& pieces = current->split.pieces;
    std::vector<const Mesh*> meshes;
    meshes.reserve(pieces.size());
    for (const Piece& piece : pieces) meshes.push_back(&piece.meshInBoard);
    buildDisplayLists(pieceDrawables, meshes);
    // Keeps the selection within the new pieces: 5 with 3 pieces becomes 2, and with none it
    // becomes -1.
    selected = std::min(selected, int(pieces.size()) - 1);
    bedDrawablePiece = -2;
}

} // namespace cvl
