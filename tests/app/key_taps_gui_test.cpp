// Quick key taps under a virtual display: a release that comes with its press
// reaches the interface only after a frame has seen the key down, and what
// was typed after it no sooner, in the order it was typed.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <string>
#include <vector>

#include "app/program/key_taps.h"

namespace cvl {
namespace {

std::vector<std::string> seen;

void interfaceKey(GLFWwindow*, int key, int, int action, int)
{
    const char* what = action == GLFW_PRESS ? "press" : action == GLFW_RELEASE ? "release" : "repeat";
    seen.push_back(std::string(what) + " " + std::to_string(key));
}

void interfaceChar(GLFWwindow*, unsigned codepoint)
{
    seen.push_back(std::string("char ") + char(codepoint));
}

TEST(KeyTaps, AReleaseInTheSameBatchAsItsPressWaitsForTheNextFrame)
{
    ASSERT_TRUE(glfwInit());
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "keys", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    glfwSetKeyCallback(window, interfaceKey);
    glfwSetCharCallback(window, interfaceChar);
    keepQuickKeyTaps(window);
    // The events as GLFW would deliver them, straight to the installed callbacks.
    GLFWkeyfun deliver = glfwSetKeyCallback(window, nullptr);
    glfwSetKeyCallback(window, deliver);
    GLFWcharfun type = glfwSetCharCallback(window, nullptr);
    glfwSetCharCallback(window, type);

    deliver(window, GLFW_KEY_ENTER, 0, GLFW_PRESS, 0);
    deliver(window, GLFW_KEY_ENTER, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"press 257"}));
    releaseHeldKeys();   // a frame has seen it down
    EXPECT_EQ(seen, (std::vector<std::string>{"press 257", "release 257"}));

    // A key held over a frame is released at once; repeats pass as they come.
    seen.clear();
    deliver(window, GLFW_KEY_A, 0, GLFW_PRESS, 0);
    releaseHeldKeys();
    deliver(window, GLFW_KEY_A, 0, GLFW_REPEAT, 0);
    deliver(window, GLFW_KEY_A, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"press 65", "repeat 65", "release 65"}));
    releaseHeldKeys();
    EXPECT_EQ(seen.size(), 3u);

    // Ctrl+A, a value and Return in one batch: the value must not reach the
    // frame that sees Ctrl down (it would be dropped), nor Return a frame
    // before the value.
    seen.clear();
    deliver(window, GLFW_KEY_LEFT_CONTROL, 0, GLFW_PRESS, 0);
    deliver(window, GLFW_KEY_A, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    deliver(window, GLFW_KEY_A, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
    deliver(window, GLFW_KEY_LEFT_CONTROL, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
    type(window, '8');
    type(window, '0');
    deliver(window, GLFW_KEY_ENTER, 0, GLFW_PRESS, 0);
    deliver(window, GLFW_KEY_ENTER, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"press 341", "press 65"}));
    seen.clear();
    releaseHeldKeys();
    EXPECT_EQ(seen, (std::vector<std::string>{"release 65", "release 341", "char 8", "char 0", "press 257"}));
    seen.clear();
    releaseHeldKeys();
    EXPECT_EQ(seen, (std::vector<std::string>{"release 257"}));

    glfwDestroyWindow(window);
    glfwTerminate();
}

} // namespace
} // namespace cvl
