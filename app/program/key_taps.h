// Dear ImGui 1.86 reads a key as held or not once a frame, so a press and its
// release that arrive between two frames (a quick tap sent by a remote
// desktop or an input tool) would never be seen. These hold such a release
// back until a frame has seen the key down, with the keys and text typed
// after it, so that the interface still gets them in order.
#pragma once

struct GLFWwindow;

namespace cvl {

// Call after the interface back end installed its callbacks; it receives
// every key event and typed character, from the release of a key pressed
// since the last frame on late.
void keepQuickKeyTaps(GLFWwindow* window);

// After a frame, before the next events are read: passes on the events
// held back.
void releaseHeldKeys();

} // namespace cvl
