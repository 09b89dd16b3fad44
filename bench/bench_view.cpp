// The 3-D view with a real board at the default parameters: building every
// display list at hand-over (all pieces and the board), and the frame time of
// the view with all pieces under the glass hull. Needs a display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench_view [board] [width height]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include "app/program/app.h"
#include "app/view/display_list.h"
#include "app/view/display_mesh.h"
#include "app/view/scene_internal.h"
#include "bench_common.h"
#include "geometry/mesh_ops.h"
#include "jobs/generate_step.h"
#include "jobs/import_step.h"

using namespace cvl;
using bench::Clock;
using bench::since;

namespace {

// Each run draws five more frames than this, and those first frames are not timed.
constexpr int framesTimed = 120;

// The copy is sorted, and the upper of the two middle values is taken for an even count. The
// vector must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Returns nullptr if GLFW or the window cannot be made. A swap interval of 0 keeps frame times
// from being held to the display's refresh.
GLFWwindow* openWindow(int width, int height)
{
    if (!glfwInit()) return nullptr;
    glfwWindowHint(GLFW_SAMPLES, 4);   // as the program asks
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window = glfwCreateWindow(width, height, "bench_view", nullptr, nullptr);
    if (!window) return nullptr;
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    return window;
}

// The board comes first and the pieces follow in split order. The code below relies on lists[0]
// being the board.
std::vector<const Mesh*> handOverMeshes(const JobResult& result, const Mesh& board)
{
    std::vector<const Mesh*> meshes{&board};
    for (const Piece& p : result.split.pieces) meshes.push_back(&p.meshInBoard);
    return meshes;
}

} // namespace

int main(int argc, char** argv)
{
    // Width and height are read only when both are given, so a lone width is ignored.
    const std::string path = argc > 1 ? argv[1] : bench::realBoardPath();
    const int width = argc > 3 ? std::atoi(argv[2]) : 1600;
    const int height = argc > 3 ? std::atoi(argv[3]) : 950;
    if (!std::filesystem::exists(path)) {
        std::printf("no board at %s\n", path.c_str());
        return 0;
    }
    App app;
    app.window = openWindow(width, height);
    if (!app.window) {
        std::printf("no OpenGL window (run under xvfb-run)\n");
        return 1;
    }
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    auto result = std::make_shared<JobResult>();
    app.config.input = path;
    // The printer is set to a 256 mm build volume.
    app.config.split.printer = {"bambu_x1", 256, 256, 256};
    // Progress messages from the import and generate steps are dropped.
    const auto quiet = [](const std::string&) {};
    auto t = Clock::now();
    loadBoardStep(app.config, *result, quiet);
    generateStep(app.config, *result, quiet);
    std::printf("generate %.2fs: %zu pieces\n", since(t), result->split.pieces.size());
    app.current = result;

    // The board mesh lives in this local while meshes holds pointers to it and to the pieces in
    // result. Both must outlive every use of meshes.
    const Mesh board = boardMesh(result->board);
    const std::vector<const Mesh*> meshes = handOverMeshes(*result, board);
    size_t triangles = 0;
    for (const Mesh* m : meshes) triangles += m->triangles.size();

    std::vector<MeshDrawable> lists;
    // This times only the display geometry from displayMesh, with no OpenGL upload.
    const double geometryOnly = bench::best(3, [&] {
        for (const Mesh* m : meshes) displayMesh(*m);
    });
    // glFinish waits for the driver, so the time includes the upload and not just the calls that
    // queue it.
    const double oneByOne = bench::best(3, [&] {
        lists.resize(meshes.size());
        for (size_t i = 0; i < meshes.size(); ++i) buildDisplayList(lists[i], *meshes[i]);
        glFinish();
    });
    // This refills the same lists that the one-by-one run sized to one entry per mesh.
    const double allCores = bench::best(3, [&] {
        buildDisplayLists(lists, meshes);
        glFinish();
    });
    std::printf("display lists: %zu meshes, %zu triangles: geometry alone %.0f ms, "
                "one by one %.0f ms, geometry on all cores %.0f ms (target <= 150)\n",
                meshes.size(), triangles, geometryOnly * 1e3, oneByOne * 1e3, allCores * 1e3);

    // Index 0 is the board because of the order handOverMeshes gives.
    app.boardDrawable = lists[0];
    app.pieceDrawables.assign(lists.begin() + 1, lists.end());
    app.resetFraming();
    int fbw = 0, fbh = 0;
    glfwGetFramebufferSize(app.window, &fbw, &fbh);
    // The view fills the framebuffer, whose size is read instead of assuming the window size.
    app.viewRect = {0, 0, float(fbw), float(fbh)};

    // A turning camera draws every triangle each frame; a still one is
    // redrawn from the kept picture.
    struct Run {
        const char* name;
        float explode, turn;
        bool keep;
    };
    for (const Run& run : {Run{"turning, explode 0", 0, 0.5f, true}, Run{"turning, explode 1", 1, 0.5f, true},
                           Run{"turning, no kept picture", 0, 0.5f, false}, Run{"still, explode 0", 0, 0, true}}) {
        app.explode = run.explode;
        // Turning this off makes a turning camera redraw every triangle even where a kept picture
        // could serve.
        internal::sceneCacheEnabled = run.keep;
        std::vector<double> times;
        for (int i = 0; i < framesTimed + 5; ++i) {
            // The still run adds 0 here, so the camera never moves between frames.
            app.camera.yaw += run.turn;
            // The frame loop's own clear is not the view's time.
            glViewport(0, 0, fbw, fbh);
            glClearColor(0.075f, 0.09f, 0.11f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glFinish();
            t = Clock::now();
            app.drawScene(fbw, fbh, 1, 1);
            glFinish();
            // Only the drawScene call is timed. The buffer swap and event polling after it are
            // left out.
            if (i >= 5) times.push_back(since(t));   // the first frames warm up
            glfwSwapBuffers(app.window);
            glfwPollEvents();
        }
        std::printf("frame %dx%d, %s: median %.1f ms, worst %.1f ms over %d frames (target <= 16)\n", fbw, fbh,
                    run.name, median(times) * 1e3, *std::max_element(times.begin(), times.end()) * 1e3,
                    framesTimed);
    }
    // The lists are deleted first, then the app's copies of their handles are cleared before the
    // window and context are destroyed.
    for (MeshDrawable& d : lists) deleteDisplayList(d);
    app.pieceDrawables.clear();
    app.boardDrawable = {};
    glfwDestroyWindow(app.window);
    glfwTerminate();
    return 0;
}
