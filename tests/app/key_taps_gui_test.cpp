// Quick key taps under a virtual display: a release that comes with its press
// reaches the interface only after a frame has seen the key down.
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

TEST(KeyTaps, AReleaseInTheSameBatchAsItsPressWaitsForTheNextFrame)
{
    ASSERT_TRUE(glfwInit());
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "keys", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    glfwSetKeyCallback(window, interfaceKey);
    keepQuickKeyTaps(window);
    // The events as GLFW would deliver them, straight to the installed callback.
    GLFWkeyfun deliver = glfwSetKeyCallback(window, nullptr);
    glfwSetKeyCallback(window, deliver);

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

    glfwDestroyWindow(window);
    glfwTerminate();
}

} // namespace
} // namespace cvl
