// When screenshot mode captures a frame, and how the camera turns and the
// pieces spread from one frame to the next. Pure functions over the run's
// countdown and frame index.
#pragma once

namespace cvl {

// Framebuffers smaller than this in either direction are not captured yet.
inline constexpr int kMinCaptureSize = 64;
// Delays of one capture for a small framebuffer before the run gives up:
// about ten seconds of frames, far more than a window takes to be restored.
inline constexpr int kMaxSmallWindowDelays = 300;

// Where a screenshot run stands, carried from frame to frame.
struct ShotRun {
    int countdown = -1;   // -1: not set up yet
    int frame = 0;
    int smallDelays = 0;  // delays of the next capture for a small framebuffer
    int exitCode = 0;     // 1 when the run failed
};

// What the screenshot step does in one frame.
struct ShotTick {
    bool setUp = false;   // apply the view options now
    int capture = -1;     // index of the frame to write now, -1 none
    bool finished = false;   // that was the last frame: close the window
    bool tooSmall = false;   // the framebuffer stayed too small: the run ends unwritten
};

// A framebuffer of this size can be captured.
bool capturable(int width, int height);

// One frame of the run. Before set-up (countdown < 0) nothing happens until
// `ready`; set-up starts the countdown at 6 and counts down in the same frame.
// The first frame is written five frames after set-up, each further one two
// frames after the one before; a capture due on a small framebuffer waits two
// frames more, up to kMaxSmallWindowDelays times, then the run gives up. After
// the last capture, or giving up, the countdown stays 0 and nothing happens.
ShotTick advanceShot(ShotRun& run, int frameCount, bool ready, int framebufferWidth,
                     int framebufferHeight);

// Yaw added after each frame, degrees: the spin spread over the frames.
float shotYawStep(float spin, int frameCount);

// Explode factor of frame k: e0 to e1 evenly over the frames, or e0 on every
// frame when e1 is negative (no interpolation) or there is one frame.
float shotExplode(float e0, float e1, int frameCount, int k);

} // namespace cvl
