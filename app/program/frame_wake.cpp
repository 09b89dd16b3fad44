/*
 * Every window event and every wakeFrameLoop call add one to a shared atomic counter, which the
 * frame loop compares with the value it last saw to tell that something happened. wakeFrameLoop
 * also posts an empty GLFW event to end the loop's wait, but only between startFrameWakes and
 * stopFrameWakes, checked under a mutex.
 */
#include "app/program/frame_wake.h"

#include <atomic>
#include <mutex>

#include <GLFW/glfw3.h>

namespace cvl {

namespace {

// Only changes matter, not the value; atomic because wakeFrameLoop may run on any thread.
std::atomic<uint64_t> wakes{0};
// Guards `reachable`, so that no empty event is posted while GLFW ends.
std::mutex wakeMutex;
bool reachable = false;

void count() { wakes.fetch_add(1); }

void onCursorPos(GLFWwindow*, double, double) { count(); }
void onMouseButton(GLFWwindow*, int, int, int) { count(); }
void onScroll(GLFWwindow*, double, double) { count(); }
void onKey(GLFWwindow*, int, int, int, int) { count(); }
void onChar(GLFWwindow*, unsigned) { count(); }
void onCursorEnter(GLFWwindow*, int) { count(); }
void onFocus(GLFWwindow*, int) { count(); }
void onSize(GLFWwindow*, int, int) { count(); }
void onRefresh(GLFWwindow*) { count(); }
void onFlag(GLFWwindow*, int) { count(); }
void onScale(GLFWwindow*, float, float) { count(); }

} // namespace

void watchWindowEvents(GLFWwindow* window)
{
    glfwSetCursorPosCallback(window, onCursorPos);
    glfwSetMouseButtonCallback(window, onMouseButton);
    glfwSetScrollCallback(window, onScroll);
    glfwSetKeyCallback(window, onKey);
    glfwSetCharCallback(window, onChar);
    glfwSetCursorEnterCallback(window, onCursorEnter);
    glfwSetWindowFocusCallback(window, onFocus);
    glfwSetFramebufferSizeCallback(window, onSize);
    glfwSetWindowRefreshCallback(window, onRefresh);
    // Iconify and maximize share one handler since both are only counted.
    glfwSetWindowIconifyCallback(window, onFlag);
    glfwSetWindowMaximizeCallback(window, onFlag);
    glfwSetWindowContentScaleCallback(window, onScale);
}

void startFrameWakes()
{
    std::lock_guard<std::mutex> lock(wakeMutex);
    reachable = true;
}

void stopFrameWakes()
{
    std::lock_guard<std::mutex> lock(wakeMutex);
    reachable = false;
}

void wakeFrameLoop()
{
    // Counted before the lock, so a wake outside the window's lifetime still shows in
    // frameWakeCount.
    count();
    std::lock_guard<std::mutex> lock(wakeMutex);
    if (reachable) glfwPostEmptyEvent();
}

uint64_t frameWakeCount() { return wakes.load(); }

} // namespace cvl
