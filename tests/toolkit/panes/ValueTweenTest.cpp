/*
 * Drives the tweens with a fake clock and checks how far each step moves and when it reports the
 * end. A tween is started, the clock is moved by hand, and step() recomputes the current value
 * from the time passed, returning true on the step that lands on the target and clears running.
 * The clock counts milliseconds, while durations are seconds and speeds are units per second.
 * RectTween applies the same rules to four edges and ends only once all of them have arrived.
 */
#include "toolkit/PaneTestSupport.h"

#include "toolkit/panes/RectTween.h"
#include "toolkit/panes/ValueTween.h"

#include <gtest/gtest.h>

namespace {

using pane_testing::FakeClock;

TEST(ValueTween, MovesLinearlyOverItsDurationAndReportsTheEndOnce)
{
    FakeClock clock(1000);
    ValueTween tween;
    // Arguments are start, target and duration. After 500 of 2000 ms the value is 2 + 8 × 0.25 =
    // 4.
    tween.start(2.0, 10.0, 2.0);
    EXPECT_TRUE(tween.running);
    EXPECT_EQ(tween.current, 2.0);

    clock.advance(500);
    EXPECT_FALSE(tween.step());
    EXPECT_DOUBLE_EQ(tween.current, 4.0);
    clock.advance(500);
    EXPECT_FALSE(tween.step());
    EXPECT_DOUBLE_EQ(tween.current, 6.0);

    clock.advance(1000);
    EXPECT_TRUE(tween.step());
    EXPECT_EQ(tween.current, 10.0);
    EXPECT_FALSE(tween.running);
}

TEST(ValueTween, ConstantSpeedMovesTowardTheTargetWhateverTheSpeedsSign)
{
    FakeClock clock(1000);
    ValueTween down;
    down.constantSpeed = true;
    // The sign of the speed is dropped and the direction comes from the target: one second at 4
    // takes 10 down to 6.
    down.start(10.0, 0.0, -4.0);
    clock.advance(1000);
    EXPECT_FALSE(down.step());
    EXPECT_DOUBLE_EQ(down.current, 6.0);
    clock.advance(1500); // 10 units at 4 per second: arrived
    EXPECT_TRUE(down.step());
    EXPECT_EQ(down.current, 0.0);
    EXPECT_FALSE(down.running);
}

// Each of these would leave the animation running forever or stepping away
// from its target: all end at the first step on the target.
TEST(ValueTween, DegenerateAnimationsEndAtTheFirstStep)
{
    struct Case {
        const char* name;
        bool constantSpeed;
        // Read as a speed when constantSpeed is set, otherwise as a duration.
        double durationOrSpeed;
        int clockShiftMs;
    };
    // Infinite speed with no time elapsed is the subtle row: infinity times zero is NaN, which
    // compares false with everything and so could never count as arrived.
    const Case cases[] = {
        {"zero duration", false, 0.0, 0},
        {"negative duration", false, -1.0, 10},
        {"clock went backwards", false, 5.0, -100},
        {"zero speed", true, 0.0, 100},
        {"infinite speed", true, std::numeric_limits<double>::infinity(), 0},
        {"speed with the clock backwards", true, 1.0, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock(5000);
        ValueTween tween;
        tween.constantSpeed = c.constantSpeed;
        tween.start(1.0, 3.0, c.durationOrSpeed);
        clock.set(static_cast<std::uint32_t>(5000 + c.clockShiftMs));
        EXPECT_TRUE(tween.step());
        EXPECT_EQ(tween.current, 3.0);
        EXPECT_FALSE(tween.running);
    }
}

TEST(RectTween, EdgesMoveTogetherAndFinishTogether)
{
    FakeClock clock(1000);
    RectTween tween;
    tween.start({0, 0, 10, 10}, {100, 0, 110, 10}, 1.0);
    clock.advance(500);
    EXPECT_FALSE(tween.step());
    EXPECT_EQ(tween.currentRect(), (Rect{50, 0, 60, 10}));
    EXPECT_EQ(tween.targetRect(), (Rect{100, 0, 110, 10}));
    clock.advance(500);
    EXPECT_TRUE(tween.step());
    EXPECT_EQ(tween.currentRect(), (Rect{100, 0, 110, 10}));
    EXPECT_FALSE(tween.running);
}

TEST(RectTween, ConstantSpeedFinishesWhenTheLastEdgeArrives)
{
    FakeClock clock(1000);
    RectTween tween;
    tween.constantSpeed = true;
    // The left edge needs 0.5 s for its 5 units and the right edge 2 s for its 20, so after one
    // second only the left has arrived.
    tween.start({0, 0, 10, 10}, {5, 0, 30, 10}, 10.0);
    clock.advance(1000);
    EXPECT_FALSE(tween.step());
    EXPECT_EQ(tween.currentRect(), (Rect{5, 0, 20, 10})); // the left edge waits on its target
    clock.advance(1000);
    EXPECT_TRUE(tween.step());
    EXPECT_EQ(tween.currentRect(), (Rect{5, 0, 30, 10}));
}

// The running frame and the announced target round alike (half away from
// zero), so an animation ends on the frame it announced.
TEST(RectTween, CurrentAndTargetRoundHalfAwayFromZero)
{
    RectTween tween;
    const double values[4] = {10.5, -0.6, -0.5, 0.4};
    for (std::size_t i = 0; i < 4; ++i) {
        tween.channels[i] = RectTween::Channel{0.0, values[i], values[i]};
    }
    // Truncation would give 10, 0, 0, 0 instead, so the first three values tell the two apart.
    const Rect expected{11, -1, -1, 0};
    EXPECT_EQ(tween.currentRect(), expected);
    EXPECT_EQ(tween.targetRect(), expected);
}

} // namespace
