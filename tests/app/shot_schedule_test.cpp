/*
 * Drives advanceShot once per frame on a single ShotRun and checks, frame by frame, when it sets
 * up, which frame index it captures, and when the run finishes or gives up on a small window.
 * runFrames folds a frame sequence into one event string, so each case is a single comparison. The
 * last test replays the captures with shotYawStep and shotExplode to check the yaw and explode
 * factor each written frame gets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/view/shot_schedule.h"

using namespace cvl;

namespace {

struct Frame {
    bool ready;
    int width, height;
};

// One letter per frame: '.' nothing, 'S' set-up, a digit the frame written,
// 'F' after the digit when that was the last one.
std::string runFrames(const std::vector<Frame>& frames, int frameCount)
{
    // One ShotRun is kept across all frames because the countdown and frame index stay in it
    // between calls.
    ShotRun run;
    std::string events;
    for (const Frame& f : frames) {
        const ShotTick t = advanceShot(run, frameCount, f.ready, f.width, f.height);
        if (t.setUp) events += 'S';
        if (t.capture >= 0) events += char('0' + t.capture);
        if (t.finished) events += 'F';
        // '.' marks a frame with neither set-up nor capture, while a capture that ends the run
        // writes two letters in one frame, such as "0F".
        if (!t.setUp && t.capture < 0) events += '.';
    }
    return events;
}

std::vector<Frame> repeat(int n, Frame f) { return std::vector<Frame>(size_t(n), f); }

// Takes the left side by value and appends to that copy, so cases can chain runs such as repeat(3,
// waiting) + repeat(7, ready).
std::vector<Frame> operator+(std::vector<Frame> a, const std::vector<Frame>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// tiny is too narrow and flat too low for a capture, and the expected strings below show the
// capture held back while they last.
constexpr Frame waiting{false, 800, 600}, ready{true, 800, 600}, tiny{true, 63, 600}, flat{true, 800, 10};

} // namespace

TEST(ShotCountdown, CapturesFiveFramesAfterSetUpThenEveryOtherFrame)
{
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        int count;
        const char* expected;
    };
    // In the "three frames" case, the first ready frame sets up, four frames pass, frame 0 is
    // written, and then one is written every other frame: "S....0.1.2F..". In the small-window
    // case the capture falls due on the first tiny frame and is written on the first full-size
    // frame after them.
    const Case cases[] = {
        {"waits for the model", repeat(3, waiting) + repeat(7, ready), 1, "...S....0F."},
        {"three frames", repeat(12, ready), 3, "S....0.1.2F.."},
        {"readiness is not asked again once set up", repeat(1, ready) + repeat(7, waiting), 1, "S....0F.."},
        {"a small window delays the capture", repeat(5, ready) + repeat(4, tiny) + repeat(3, ready), 1,
         "S........0F.."},
        {"a flat window too", repeat(5, ready) + repeat(1, flat) + repeat(2, ready), 1, "S......0F"},
        {"no frame count still writes one frame", repeat(7, ready), 0, "S....0F."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runFrames(c.frames, c.count), c.expected) << c.name;
}

TEST(ShotCountdown, NothingHappensAfterTheLastFrame)
{
    ShotRun run;
    // With a count of 1, these six frames are the set-up, four waits and the capture that
    // finishes, as in "S....0F".
    for (int i = 0; i < 6; ++i) advanceShot(run, 1, true, 800, 600);
    EXPECT_EQ(run.countdown, 0);
    EXPECT_EQ(run.frame, 1);
    for (int i = 0; i < 10; ++i) {
        const ShotTick t = advanceShot(run, 1, true, 800, 600);
        EXPECT_FALSE(t.setUp || t.finished || t.capture >= 0);
    }
}

TEST(ShotCountdown, AWindowThatStaysTooSmallEndsTheRunInsteadOfWaitingForever)
{
    ShotRun run;
    advanceShot(run, 1, true, 800, 600);   // set-up
    int frames = 0;
    for (;;) {
        // 50×50 is too small for a capture, so every call must hold the capture back until it
        // reports tooSmall.
        const ShotTick t = advanceShot(run, 1, true, 50, 50);
        ASSERT_LT(t.capture, 0);
        ++frames;
        if (t.tooSmall) break;
        // This bound makes a run that never gives up fail instead of looping forever.
        ASSERT_LT(frames, 10 * kMaxSmallWindowDelays) << "never gives up";
    }
    EXPECT_GE(frames, 2 * kMaxSmallWindowDelays) << "gives up before the window had its time";
    for (int i = 0; i < 10; ++i) {
        const ShotTick t = advanceShot(run, 1, true, 800, 600);
        EXPECT_FALSE(t.setUp || t.finished || t.tooSmall || t.capture >= 0) << "frame " << i << " after giving up";
    }
}

TEST(ShotCountdown, EachFrameMayWaitItsOwnWhileForASmallWindow)
{
    // Before each of two captures the window is small for most of the delays
    // one capture may take: together they are far more than that.
    ShotRun run;
    advanceShot(run, 2, true, 800, 600);
    std::string written;
    for (int k = 0; k < 2; ++k) {
        // 2*(kMaxSmallWindowDelays - 1) small frames before each capture stay under one capture's
        // allowance, yet the two together exceed it, so the allowance must start again for each
        // frame.
        for (int i = 0; i < 2 * (kMaxSmallWindowDelays - 1); ++i) {
            const ShotTick t = advanceShot(run, 2, true, 50, 50);
            ASSERT_FALSE(t.tooSmall) << "frame " << k << ", small frame " << i;
            ASSERT_LT(t.capture, 0);
        }
        for (int i = 0; i < 4; ++i) {
            const ShotTick t = advanceShot(run, 2, true, 800, 600);
            if (t.capture < 0) continue;
            written += char('0' + t.capture);
            break;
        }
    }
    EXPECT_EQ(written, "01");
}

TEST(ShotSchedule, YawAndExplodeOfEachWrittenFrame)
{
    struct Case {
        int frames;
        float spin, e0, e1;
        std::vector<float> yaw, explode;
    };
    // The expected yaw grows by spin over the frame count, so 360 over 4 gives 0, 90, 180, 270.
    // Explode runs from e0 to e1 in count−1 steps, so 0 to 1 over 3 frames gives 0, 0.5, 1. An e1
    // of −1 keeps e0 throughout.
    const Case cases[] = {
        {4, 360, 0, -1, {0, 90, 180, 270}, {0, 0, 0, 0}},
        {3, 90, 0, 1, {0, 30, 60}, {0, 0.5f, 1}},
        {3, 0, 0.4f, -1, {0, 0, 0}, {0.4f, 0.4f, 0.4f}},
        {2, -360, 1, 0, {0, -180}, {1, 0}},
        {1, 360, 0.25f, 1, {0}, {0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, spin " << c.spin);
        // As the screenshot step does: set-up values, then after each write
        // a turn and the explode factor of the next frame.
        float yaw = 0, explode = c.e0;
        std::vector<float> yaws, explodes;
        ShotRun run;
        for (int i = 0; i < 40; ++i) {
            const ShotTick t = advanceShot(run, c.frames, true, 800, 600);
            if (t.capture < 0) continue;
            yaws.push_back(yaw);
            explodes.push_back(explode);
            if (t.finished) break;
            yaw += shotYawStep(c.spin, c.frames);
            // At this point run.frame already counts the frame just written, so it indexes the
            // next one: after frame 0 of 3 it is 1, which gives 0.5.
            if (c.e1 >= 0) explode = shotExplode(c.e0, c.e1, c.frames, run.frame);
        }
        ASSERT_EQ(yaws.size(), c.yaw.size());
        for (size_t k = 0; k < yaws.size(); ++k) {
            EXPECT_FLOAT_EQ(yaws[k], c.yaw[k]) << "frame " << k;
            EXPECT_FLOAT_EQ(explodes[k], c.explode[k]) << "frame " << k;
        }
    }
}
