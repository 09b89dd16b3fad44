#include "app/program/key_taps.h"

#include <algorithm>
#include <vector>

#include <GLFW/glfw3.h>

namespace cvl {

namespace {

struct KeyEvent {
    int key, scancode, mods;
};

// Interface thread only, like every GLFW callback.
GLFWkeyfun interfaceKeys = nullptr;
GLFWwindow* tapWindow = nullptr;
std::vector<int> pressedSinceFrame;
std::vector<KeyEvent> heldReleases;

void onKey(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    const auto pressed = std::find(pressedSinceFrame.begin(), pressedSinceFrame.end(), key);
    if (action == GLFW_RELEASE && pressed != pressedSinceFrame.end()) {
        heldReleases.push_back({key, scancode, mods});
        return;
    }
    if (action == GLFW_PRESS) pressedSinceFrame.push_back(key);
    if (interfaceKeys) interfaceKeys(window, key, scancode, action, mods);
}

} // namespace

void keepQuickKeyTaps(GLFWwindow* window)
{
    tapWindow = window;
    pressedSinceFrame.clear();
    heldReleases.clear();
    interfaceKeys = glfwSetKeyCallback(window, onKey);
}

void releaseHeldKeys()
{
    pressedSinceFrame.clear();
    const std::vector<KeyEvent> releases = std::move(heldReleases);
    heldReleases.clear();
    if (!interfaceKeys) return;
    for (const KeyEvent& e : releases)
        interfaceKeys(tapWindow, e.key, e.scancode, GLFW_RELEASE, e.mods);
}

} // namespace cvl
