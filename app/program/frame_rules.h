// Rules the frame loop applies each frame, kept apart from the window so
// that they can be tested: when to regenerate, when a waiting file opens, when
// the next frame is drawn, how the mouse moves the camera, and where the
// fixed layout puts its areas.
#pragma once

#include <array>
#include <string>

#include "app/view/camera_pose.h"

namespace cvl {

// Seconds of quiet after the last parameter edit before regenerating.
inline constexpr double kRegenerateDelay = 0.6;

// Automatic regeneration: on, parameters changed, no job running, a result
// shown, and more than kRegenerateDelay since the last edit (`now` and
// `lastEdit` in interface seconds).
bool shouldRegenerate(bool autoRegenerate, bool dirty, bool busy, bool hasResult, double now,
                      double lastEdit);

// A dropped or command-line file opens only when no job runs and the program
// is not blocked; otherwise it waits.
bool shouldOpenPending(const std::string& pendingFile, bool busy, bool blocked);

// Steps a second of the busy spinner.
inline constexpr double kSpinnerRate = 8;

// What the loop knows, between frames, about what may change on screen
// without a new event. Times in interface seconds.
struct LoopState {
    double now = 0;
    double lastFrame = 0;      // when the last frame was drawn
    double lastEvent = 0;      // the last window event, wake from another thread, or job start
    int framesSinceEvent = 0;  // frames drawn since then
    bool inputHeld = false;    // a mouse button or key is down (held buttons repeat)
    bool textEditing = false;  // a text field is active: its caret blinks
    bool busy = false;         // a job runs: the spinner turns
    bool regenerationDue = false;   // parameters wait for the automatic regeneration
    double lastEdit = 0;
    bool fileWaiting = false;  // a dropped or named file can open now
};

// Seconds to wait for events before looking again, or 0 to draw a frame now.
// Frames follow one another for a few frames and a short while after an
// event (Dear ImGui needs a few to settle hover, pop-ups and new windows,
// and fades a modal's dimming in over time), while input is held
// and when a file can open; otherwise the next frame is drawn at the next
// spinner step, caret blink or regeneration time, and with none of these
// pending, not at all: the loop looks again every kIdleWait.
double eventWait(const LoopState& state);

// Seconds to sleep before the next frame so that frames start no closer than
// `period` apart; `frameStart` is when the last one started.
double paceDelay(double frameStart, double now, double period);

// Frame period for a display refresh rate in hertz; rates a driver reports
// that no display has (0 under some virtual displays) count as 60 Hz.
double framePeriod(int refreshRate);

// Camera distance after an import: mm, from the board length in mm.
float framingDistance(double boardLength);

// One frame of mouse input over the 3-D view, in interface pixels.
struct MouseMove {
    float dx = 0, dy = 0;
    bool orbit = false;    // left button dragging
    bool pan = false;      // right or middle button dragging
    float wheel = 0;       // wheel steps, up positive
};

// Orbit, pan, then zoom, in that order: pitch stays in [-180, 0], distance
// in [80, 20000] mm; orbiting leaves the orthographic view.
CameraPose moveCamera(CameraPose pose, const MouseMove& move);

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(float px, float py) const
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

// The areas of the fixed layout; panels of one area are tabs of one window.
enum class LayoutArea { LeftTop, LeftBottom, RightTop, RightBottom, LogStrip };
inline constexpr int kLayoutAreaCount = 5;

struct LayoutRects {
    std::array<Rect, kLayoutAreaCount> areas;   // by LayoutArea
    Rect centre;                               // the 3-D view
};

// Areas for a viewport at (x, y) of width w and height h: a left column of
// 0.23 w split at 0.37 h; a right column of 0.25 of the rest split at 0.42 h;
// a log strip of 0.16 h under the centre. Edges fall on whole pixels, so the
// six rectangles tile the viewport without gaps or overlaps.
LayoutRects layoutRects(float x, float y, float w, float h);

} // namespace cvl
