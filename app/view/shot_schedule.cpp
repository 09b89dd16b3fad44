/*
 * Decides frame by frame when screenshot mode writes a picture, and how the yaw and explode factor
 * move between pictures. All state lives in the caller's ShotRun (countdown, frame index,
 * small-window delays), so the same run must be passed on every frame.
 */
#include "app/view/shot_schedule.h"

#include <algorithm>

namespace cvl {

namespace {

constexpr int kSetUpCountdown = 6;
constexpr int kNextFrameCountdown = 2;
constexpr int kSmallWindowCountdown = 3;

} // namespace

bool capturable(int width, int height) { return width >= kMinCaptureSize && height >= kMinCaptureSize; }

ShotTick advanceShot(ShotRun& run, int frameCount, bool ready, int framebufferWidth,
                     int framebufferHeight)
{
    ShotTick tick;
    if (run.countdown < 0) {
        if (!ready) return tick;
        tick.setUp = true;
        run.countdown = kSetUpCountdown;
    }
    // The size check runs only on the frame a capture is due (countdown 1), so a small framebuffer
    // between captures costs nothing; resetting to 3 is decremented at once to 2, giving the two
    // extra frames.
    if (run.countdown == 1 && !capturable(framebufferWidth, framebufferHeight)) {
        if (++run.smallDelays > kMaxSmallWindowDelays) {
            tick.tooSmall = true;
            run.countdown = 0;
            return tick;
        }
        run.countdown = kSmallWindowCountdown;
    }
    // A countdown of 0, after the last capture or after giving up, makes every later call return
    // an empty tick.
    if (run.countdown <= 0) return tick;
    if (--run.countdown != 0) return tick;
    // Cleared on each capture, so the delay limit counts per capture, not per run.
    run.smallDelays = 0;
    tick.capture = run.frame++;
    // For example, with frameCount 3 the captures are 0, 1 and 2; after the third, frame is 3 and
    // finished is set.
    if (run.frame < std::max(frameCount, 1))
        run.countdown = kNextFrameCountdown;
    else
        tick.finished = true;
    return tick;
}

float shotYawStep(float spin, int frameCount) { return spin / float(std::max(frameCount, 1)); }

float shotExplode(float e0, float e1, int frameCount, int k)
{
    // Dividing by frameCount - 1 makes frame 0 give e0 and the last frame give exactly e1, and the
    // guard keeps that divisor above zero; for example, e0 0, e1 1 and 5 frames give 0.5 at k = 2.
    if (e1 < 0 || frameCount < 2) return e0;
    return e0 + (e1 - e0) * float(k) / float(frameCount - 1);
}

} // namespace cvl
