/*
 * Tests the pure frame-loop and view rules. These cover when an edited structure regenerates, when
 * a pending file opens, how long the loop may wait for the next frame, pacing against the display
 * period, camera orbit, pan and zoom, framing distance and the panel layout. Each function takes
 * plain values, a LoopState, a CameraPose or a MouseMove and returns a value, so every case runs
 * without a window. Most tests are case tables under SCOPED_TRACE, so a failure names its case.
 */
#include "app/program/frame_rules.h"

#include <gtest/gtest.h>

namespace cvl {
namespace {

TEST(FrameRules, RegenerationWaitsForQuietWithNoJobAndAShownResult)
{
    struct Case {
        const char* name;
        bool automatic, dirty, busy, hasResult;
        double now, lastEdit;
        bool expected;
    };
    // The boundary rows fix the delay. 10.0 - 9.3 = 0.7 regenerates and 10.0 - 9.4 = 0.6 does not,
    // so the elapsed time must strictly exceed it, and every flag must also allow it.
    const Case cases[] = {
        {"edited long enough ago", true, true, false, true, 10.0, 9.3, true},
        {"exactly the delay is not enough", true, true, false, true, 10.0, 9.4, false},
        {"still editing", true, true, false, true, 10.0, 9.8, false},
        {"a job runs", true, true, true, true, 10.0, 1.0, false},
        {"nothing shown yet", true, true, false, false, 10.0, 1.0, false},
        {"automatic regeneration off", false, true, false, true, 10.0, 1.0, false},
        {"nothing changed", true, false, false, true, 10.0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shouldRegenerate(c.automatic, c.dirty, c.busy, c.hasResult, c.now, c.lastEdit), c.expected);
    }
}

TEST(FrameRules, APendingFileWaitsWhileBusyOrBlocked)
{
    // A file opens only when a path waits and neither busy nor blocked is set; an empty path never
    // opens.
    EXPECT_TRUE(shouldOpenPending("a.stl", false, false));
    EXPECT_FALSE(shouldOpenPending("a.stl", true, false));
    EXPECT_FALSE(shouldOpenPending("a.stl", false, true));
    EXPECT_FALSE(shouldOpenPending("", false, false));
}

TEST(FrameRules, TheLoopDrawsWhenSomethingMovesAndOtherwiseWaitsForTheNextDueChange)
{
    // A quiet window: last frame at 10.0, last event long before, now 10.05.
    LoopState quiet;
    // The base keeps events long past and many frames since them, so only each row's change can
    // ask for a frame. From the rows, an event 0.25 s back no longer forces a frame, but one 1.05
    // s back still does if only two frames followed it.
    quiet.now = 10.05;
    quiet.lastFrame = 10.0;
    quiet.lastEvent = 2.0;
    quiet.framesSinceEvent = 100;
    struct Case {
        const char* name;
        void (*change)(LoopState&);
        double expected;   // seconds to wait; 0 draws now
    };
    // Nothing pending caps the wait at 0.5 s. Spinner steps fall every 0.125 s: 10.05 is in step
    // 80, so the next begins at 10.125, 0.075 away, and at 10.13 a step has passed since the 10.0
    // frame. A regeneration 0.6 s after the 9.7 edit is due at 10.3, 0.25 away. With several
    // reasons, the smallest wait wins.
    const Case cases[] = {
        {"nothing pending: look again later, draw nothing", [](LoopState&) {}, 0.5},
        {"an event just came", [](LoopState& s) { s.lastEvent = 10.04; }, 0},
        {"the settling spell after an event is over", [](LoopState& s) { s.lastEvent = 9.8; }, 0.5},
        {"slow frames: too few since the event", [](LoopState& s) { s.lastEvent = 9.0; s.framesSinceEvent = 2; }, 0},
        {"a button is held", [](LoopState& s) { s.inputHeld = true; }, 0},
        {"a file can open", [](LoopState& s) { s.fileWaiting = true; }, 0},
        {"spinner: next step at 10.125", [](LoopState& s) { s.busy = true; }, 0.075},
        {"spinner: a step passed since the last frame", [](LoopState& s) { s.busy = true; s.now = 10.13; }, 0},
        {"regeneration due at 10.3", [](LoopState& s) { s.regenerationDue = true; s.lastEdit = 9.7; }, 0.25},
        {"regeneration overdue", [](LoopState& s) { s.regenerationDue = true; s.lastEdit = 9.0; }, 0},
        {"caret blinks", [](LoopState& s) { s.textEditing = true; }, 0.05},
        {"the earliest of several", [](LoopState& s) { s.busy = true; s.textEditing = true; }, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a fresh copy, so no change carries over.
        LoopState state = quiet;
        c.change(state);
        EXPECT_NEAR(eventWait(state), c.expected, 1e-9);
    }
}

TEST(FrameRules, FramesStartNoCloserThanTheDisplayPeriod)
{
    const double period = 1.0 / 60;
    // With 0.004 s since the last frame, period - 0.004 remains to sleep. At 0.02 s the 1/60
    // period is past, which gives 0. A now before the last frame waits exactly one period.
    EXPECT_NEAR(paceDelay(5.0, 5.004, period), period - 0.004, 1e-12);   // early: sleep the rest
    EXPECT_EQ(paceDelay(5.0, 5.02, period), 0);                         // late: at once
    EXPECT_EQ(paceDelay(5.0, 4.0, period), period);                     // a clock that went back
    EXPECT_DOUBLE_EQ(framePeriod(144), 1.0 / 144);
    EXPECT_DOUBLE_EQ(framePeriod(60), period);
    // A reported rate of 0 or 1000 falls back to the 60 Hz period, while 144 is kept.
    EXPECT_DOUBLE_EQ(framePeriod(0), period);       // a virtual display reports none
    EXPECT_DOUBLE_EQ(framePeriod(1000), period);
}

TEST(FrameRules, OrbitClampsPitchAndLeavesTheOrthographicView)
{
    CameraPose pose;
    pose.ortho = true;
    MouseMove down{0, 1000, true, false, 0};
    // A 1000 px drag down or up runs pitch into its bounds, 0 and -180, and any orbit leaves the
    // orthographic view.
    CameraPose moved = moveCamera(pose, down);
    EXPECT_FLOAT_EQ(moved.pitch, 0);
    EXPECT_FALSE(moved.ortho);
    MouseMove up{100, -1000, true, false, 0};
    moved = moveCamera(pose, up);
    EXPECT_FLOAT_EQ(moved.pitch, -180);
    // The expected yaw, written as -35 + 35, comes from the 100-pixel sideways drag.
    EXPECT_FLOAT_EQ(moved.yaw, -35 + 35);
}

TEST(FrameRules, PanScalesWithDistanceAndZoomClampsDistance)
{
    CameraPose pose;
    pose.distance = 1000;
    // Pan moves 0.0012 of the distance per pixel: 10 px at distance 1000 gives 12 with x reversed,
    // and 20 px gives 24.
    const CameraPose panned = moveCamera(pose, MouseMove{10, 20, false, true, 0});
    EXPECT_FLOAT_EQ(panned.panX, -12);
    EXPECT_FLOAT_EQ(panned.panY, 24);
    EXPECT_FALSE(panned.ortho);

    // One wheel step scales distance by 0.88, so 1000 becomes 880; 100 steps either way hit the 80
    // and 20000 bounds.
    EXPECT_NEAR(moveCamera(pose, MouseMove{0, 0, false, false, 1}).distance, 880, 1e-3);
    EXPECT_FLOAT_EQ(moveCamera(pose, MouseMove{0, 0, false, false, 100}).distance, 80);
    EXPECT_FLOAT_EQ(moveCamera(pose, MouseMove{0, 0, false, false, -100}).distance, 20000);
}

TEST(FrameRules, FramingKeepsAShortBoardAtTheMinimumDistance)
{
    // 2000 frames at 3400, while 300 is held at the 1020 minimum.
    EXPECT_FLOAT_EQ(framingDistance(300), 1020);
    EXPECT_FLOAT_EQ(framingDistance(2000), 3400);
}

TEST(FrameRules, LayoutRectanglesTileTheViewport)
{
    const float sizes[][2] = {{1600, 950}, {1917, 1033}, {801, 599}, {64, 48}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        const float x0 = 5, y0 = 7;
        // The sizes go down to 64 x 48 and are laid out from an offset origin, so each rectangle
        // must be placed relative to x0 and y0.
        const LayoutRects r = layoutRects(x0, y0, size[0], size[1]);
        std::vector<Rect> all(r.areas.begin(), r.areas.end());
        all.push_back(r.centre);
        double area = 0;
        for (const Rect& a : all) {
            EXPECT_GE(a.width, 0);
            EXPECT_GE(a.height, 0);
            EXPECT_GE(a.x, x0);
            EXPECT_GE(a.y, y0);
            EXPECT_LE(a.x + a.width, x0 + size[0]);
            EXPECT_LE(a.y + a.height, y0 + size[1]);
            area += double(a.width) * a.height;
        }
        // Areas that sum exactly to the viewport, with the one-hit sampling below, mean the
        // rectangles cover it with no overlap.
        EXPECT_DOUBLE_EQ(area, double(size[0]) * size[1]);
        // Whole-pixel centres of neighbouring pixels never fall in two rectangles.
        for (float px = x0 + 0.5f; px < x0 + size[0]; px += 7) {
            for (float py = y0 + 0.5f; py < y0 + size[1]; py += 5) {
                int hits = 0;
                for (const Rect& a : all)
                    hits += a.contains(px, py);
                ASSERT_EQ(hits, 1) << px << "," << py;
            }
        }
    }
}

TEST(FrameRules, LayoutFollowsTheShares)
{
    // At 2000 x 1000 the log strip is 160 high under the centre, leaving the centre 840 tall, and
    // it spans exactly the centre's x and width.
    const LayoutRects r = layoutRects(0, 0, 2000, 1000);
    const Rect& leftTop = r.areas[int(LayoutArea::LeftTop)];
    const Rect& rightTop = r.areas[int(LayoutArea::RightTop)];
    const Rect& log = r.areas[int(LayoutArea::LogStrip)];
    EXPECT_FLOAT_EQ(leftTop.width, 460);
    EXPECT_FLOAT_EQ(leftTop.height, 370);
    EXPECT_FLOAT_EQ(rightTop.width, 385);
    EXPECT_FLOAT_EQ(rightTop.height, 420);
    EXPECT_FLOAT_EQ(log.height, 160);
    EXPECT_FLOAT_EQ(log.x, r.centre.x);
    EXPECT_FLOAT_EQ(log.width, r.centre.width);
    EXPECT_FLOAT_EQ(r.centre.height, 840);
}

} // namespace
} // namespace cvl
