#include "app/program/frame_rules.h"

#include <algorithm>
#include <cmath>

namespace cvl {

namespace {

// Frames keep coming for this many frames and this long after an event:
// Dear ImGui settles hover, pop-ups and auto-sized windows over the next few
// frames, and fades in a modal's dimming over a fraction of a second.
constexpr int kSettleFrames = 6;
constexpr double kSettleTime = 0.25;
// With nothing pending the loop still looks at its state this often, for a
// change that woke nobody; it draws only when something is due.
constexpr double kIdleWait = 0.5;
// A blinking caret is redrawn this often (Dear ImGui blinks it 0.8 s on, 0.4 s off).
constexpr double kCaretStep = 0.1;
// Refresh rates taken as reported; others fall back to the common 60 Hz.
constexpr int kMinRefreshRate = 24, kMaxRefreshRate = 240, kFallbackRefreshRate = 60;

// Mouse camera: degrees per pixel of orbit, distance share per pixel of pan,
// zoom factor per wheel step.
constexpr float kOrbitPerPixel = 0.35f;
constexpr float kPanPerPixel = 0.0012f;
constexpr float kZoomPerStep = 0.88f;
constexpr float kMinPitch = -180, kMaxPitch = 0;
constexpr float kMinDistance = 80, kMaxDistance = 20000;

// Framing after an import: a multiple of the board length, never closer than
// for a short board.
constexpr double kFramingFactor = 1.7;
constexpr double kFramingMinLength = 600;

// Shares of the layout, as fractions of the viewport.
constexpr float kLeftShare = 0.23f, kLeftTopShare = 0.37f;
constexpr float kRightShareOfRest = 0.25f, kRightTopShare = 0.42f;
constexpr float kLogShare = 0.16f;

} // namespace

bool shouldRegenerate(bool autoRegenerate, bool dirty, bool busy, bool hasResult, double now,
                      double lastEdit)
{
    return autoRegenerate && dirty && !busy && hasResult && now - lastEdit > kRegenerateDelay;
}

bool shouldOpenPending(const std::string& pendingFile, bool busy, bool blocked)
{
    return !pendingFile.empty() && !busy && !blocked;
}

double eventWait(const LoopState& s)
{
    if (s.inputHeld || s.fileWaiting) return 0;
    if (s.framesSinceEvent < kSettleFrames || s.now - s.lastEvent < kSettleTime) return 0;
    double due = s.now + kIdleWait;
    if (s.busy) due = std::min(due, (std::floor(s.lastFrame * kSpinnerRate) + 1) / kSpinnerRate);
    if (s.regenerationDue) due = std::min(due, s.lastEdit + kRegenerateDelay);
    if (s.textEditing) due = std::min(due, s.lastFrame + kCaretStep);
    return std::max(due - s.now, 0.0);
}

double paceDelay(double frameStart, double now, double period)
{
    return std::clamp(frameStart + period - now, 0.0, period);
}

double framePeriod(int refreshRate)
{
    if (refreshRate < kMinRefreshRate || refreshRate > kMaxRefreshRate) refreshRate = kFallbackRefreshRate;
    return 1.0 / refreshRate;
}

float framingDistance(double boardLength)
{
    return float(kFramingFactor * std::max(kFramingMinLength, boardLength));
}

CameraPose moveCamera(CameraPose pose, const MouseMove& move)
{
    if (move.orbit) {
        pose.yaw += kOrbitPerPixel * move.dx;
        pose.pitch = std::clamp(pose.pitch + kOrbitPerPixel * move.dy, kMinPitch, kMaxPitch);
        pose.ortho = false;
    }
    if (move.pan) {
        pose.panX -= kPanPerPixel * pose.distance * move.dx;
        pose.panY += kPanPerPixel * pose.distance * move.dy;
    }
    if (move.wheel != 0)
        pose.distance = std::clamp(pose.distance * std::pow(kZoomPerStep, move.wheel), kMinDistance, kMaxDistance);
    return pose;
}

LayoutRects layoutRects(float x, float y, float w, float h)
{
    const float leftW = std::round(kLeftShare * w);
    const float rightW = std::round(kRightShareOfRest * (w - leftW));
    const float centreW = w - leftW - rightW;
    const float leftTopH = std::round(kLeftTopShare * h);
    const float rightTopH = std::round(kRightTopShare * h);
    const float logH = std::round(kLogShare * h);
    const float rightX = x + leftW + centreW;

    LayoutRects r;
    r.areas[int(LayoutArea::LeftTop)] = {x, y, leftW, leftTopH};
    r.areas[int(LayoutArea::LeftBottom)] = {x, y + leftTopH, leftW, h - leftTopH};
    r.areas[int(LayoutArea::RightTop)] = {rightX, y, rightW, rightTopH};
    r.areas[int(LayoutArea::RightBottom)] = {rightX, y + rightTopH, rightW, h - rightTopH};
    r.areas[int(LayoutArea::LogStrip)] = {x + leftW, y + h - logH, centreW, logH};
    r.centre = {x + leftW, y, centreW, h - logH};
    return r;
}

} // namespace cvl
