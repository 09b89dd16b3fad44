// Rules the frame loop applies each frame, kept apart from the window so
// that they can be tested: when to regenerate, when a waiting file opens, how
// the mouse moves the camera, and where the fixed layout puts its areas.
#pragma once

#include <array>
#include <string>

namespace cvl {

// Seconds of quiet after the last parameter edit before regenerating.
inline constexpr double regenerateDelay = 0.6;

// Automatic regeneration: on, parameters changed, no job running, a result
// shown, and more than regenerateDelay since the last edit (`now` and
// `lastEdit` in interface seconds).
bool shouldRegenerate(bool autoRegenerate, bool dirty, bool busy, bool hasResult, double now,
                      double lastEdit);

// A dropped or command-line file opens only when no job runs and the program
// is not blocked; otherwise it waits.
bool shouldOpenPending(const std::string& pendingFile, bool busy, bool blocked);

// Camera distance after an import: mm, from the board length in mm.
float framingDistance(double boardLength);

struct CameraPose {
    float yaw = -35, pitch = -62;   // degrees
    float distance = 2400;          // mm
    float panX = 0, panY = 0;       // mm
    bool ortho = false;
};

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
inline constexpr int layoutAreaCount = 5;

struct LayoutRects {
    std::array<Rect, layoutAreaCount> areas;   // by LayoutArea
    Rect centre;                               // the 3-D view
};

// Areas for a viewport at (x, y) of width w and height h: a left column of
// 0.23 w split at 0.37 h; a right column of 0.25 of the rest split at 0.42 h;
// a log strip of 0.16 h under the centre. Edges fall on whole pixels, so the
// six rectangles tile the viewport without gaps or overlaps.
LayoutRects layoutRects(float x, float y, float w, float h);

} // namespace cvl
