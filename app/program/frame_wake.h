// What ends the frame loop's wait for events: the window's own events, and a
// job or update check that finished on another thread.
#pragma once

#include <cstdint>

struct GLFWwindow;

namespace cvl {

// Counts the window's input, focus, size and expose events. Call before the
// interface back end installs its callbacks: it passes events on to these.
void watchWindowEvents(GLFWwindow* window);

// Between these two calls wakeFrameLoop reaches the window; outside them
// (before the window exists, after it is gone, in tests without one) it only
// counts.
void startFrameWakes();
void stopFrameWakes();

// Any thread: counts a change the loop should show and ends its wait at once.
void wakeFrameLoop();

// Window events and wakes so far.
uint64_t frameWakeCount();

} // namespace cvl
