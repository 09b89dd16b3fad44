#include "app/program/key_taps.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <GLFW/glfw3.h>

namespace cvl {

namespace {

// A key event or a typed character, as GLFW delivered it.
struct InputEvent {
    bool character = false;
    int key = 0, scancode = 0, action = 0, mods = 0;
    unsigned codepoint = 0;
};

// Interface thread only, like every GLFW callback.
GLFWkeyfun interfaceKeys = nullptr;
GLFWcharfun interfaceChars = nullptr;
GLFWwindow* tapWindow = nullptr;
std::vector<int> pressedSinceFrame;
// Events held back, in the order they came.
std::vector<InputEvent> held;

void pass(const InputEvent& e)
{
    if (e.character) {
        if (interfaceChars) interfaceChars(tapWindow, e.codepoint);
    } else if (interfaceKeys) {
        interfaceKeys(tapWindow, e.key, e.scancode, e.action, e.mods);
    }
}

// Holds back the release of a key pressed since the last frame and, so that
// the interface sees keys and text in the order they were typed, everything
// after it: text typed after Ctrl+A must not reach a frame that still sees
// Ctrl down, which would drop it.
void take(const InputEvent& e)
{
    if (!held.empty()) {
        held.push_back(e);
        return;
    }
    if (!e.character) {
        const bool pressedNow = std::find(pressedSinceFrame.begin(), pressedSinceFrame.end(), e.key) !=
                                pressedSinceFrame.end();
        if (e.action == GLFW_RELEASE && pressedNow) {
            held.push_back(e);
            return;
        }
        if (e.action == GLFW_PRESS) pressedSinceFrame.push_back(e.key);
    }
    pass(e);
}

void onKey(GLFWwindow*, int key, int scancode, int action, int mods)
{
    InputEvent e;
    e.key = key;
    e.scancode = scancode;
    e.action = action;
    e.mods = mods;
    take(e);
}

void onChar(GLFWwindow*, unsigned codepoint)
{
    InputEvent e;
    e.character = true;
    e.codepoint = codepoint;
    take(e);
}

} // namespace

void keepQuickKeyTaps(GLFWwindow* window)
{
    tapWindow = window;
    pressedSinceFrame.clear();
    held.clear();
    interfaceKeys = glfwSetKeyCallback(window, onKey);
    interfaceChars = glfwSetCharCallback(window, onChar);
}

void releaseHeldKeys()
{
    pressedSinceFrame.clear();
    // Passed on as if they came now: a tap among them waits for the next frame again.
    for (const InputEvent& e : std::exchange(held, {})) take(e);
}

} // namespace cvl
