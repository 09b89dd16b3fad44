// Dear ImGui 1.86 reads a key as held or not once a frame, so a press and its
// release that arrive between two frames (a quick tap sent by a remote
// desktop or an input tool) would never be seen. These hold such a release
// back until a frame has seen the key down.
#pragma once

struct GLFWwindow;

namespace cvl {

// Call after the interface back end installed its callbacks; it receives
// every key event, releases of keys pressed since the last frame late.
void keepQuickKeyTaps(GLFWwindow* window);

// After a frame, before the next events are read: passes on the releases
// held back.
void releaseHeldKeys();

} // namespace cvl
