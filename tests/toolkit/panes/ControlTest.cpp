/*
 * Drives a control through its root with presses, releases, keys, hovers and idle walks, and
 * checks which events reach the bound actions. One EventRecorder serves the bound ids, so its
 * lists show the order across different events, with each event's point and sender. Redraw
 * requests are read from the context's dirty rectangle or the control's redraw mark. The last
 * tests cover render actions: a plain control refuses one, while a SimplePane runs it after
 * filling its background in the root's back buffer.
 */
#include "toolkit/PaneTestSupport.h"

#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/Control.h"
#include "toolkit/panes/SimplePane.h"
#include "toolkit/panes/TopControlPane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using pane_testing::EventRecorder;
using pane_testing::FakeClock;
using pane_testing::Journal;
using pane_testing::RecordingPane;
using pane_testing::TestContext;
using pane_testing::TestControl;
using pane_testing::TimerTick;
using Events = std::vector<std::uint32_t>;

/// A control at (10, 10) of size 30 x 20 in a root inside a window message.
class ControlTest : public ::testing::Test {
protected:
    ControlTest()
    {
        root.setWindowContext(&tc.context);
        root.addChild(control, false);
    }

    void bind(std::initializer_list<std::uint32_t> ids)
    {
        for (const std::uint32_t id : ids) {
            control->addEventAction(id, recorder.action());
        }
    }

    // Both points are in window coordinates and go through the root, so the control is found by
    // hit testing as with a real press.
    void click(Point pressWindow, Point releaseWindow)
    {
        root.mouseDown(pressWindow, {}, false, 0);
        root.mouseUp(releaseWindow);
    }

    void idleWalk()
    {
        clock.advance(30);
        root.idleTree();
    }

    // Declared first, so the clock is in place before the panes are built and remains until they
    // are gone.
    FakeClock clock{10000};
    TestContext tc;
    TopControlPane root{{0, 0, 200, 100}};
    TestControl* control = new TestControl({10, 10, 40, 30});
    EventRecorder recorder;
};

TEST_F(ControlTest, AReleaseSendsReleasedThenClickedOnlyInsideTheControl)
{
    bind({VY::kEventPressed, VY::kEventReleased, VY::kEventClicked});
    struct Case {
        Point release; // window coordinates
        Events expected;
    };
    // The control covers window x 10 to 39 and y 10 to 29. A release at (39, 29) is local (29, 19)
    // and still clicks; x = 40 is local 30, equal to the width, and only releases.
    const Case cases[] = {
        {{15, 15}, {32, 64, 128}},
        {{39, 29}, {32, 64, 128}}, // the last pixel
        {{40, 15}, {32, 64}},      // x = width
        {{15, 30}, {32, 64}},      // y = height
        {{9, 15}, {32, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "release at (" << c.release.x << ", " << c.release.y << ")");
        recorder.events.clear();
        recorder.points.clear();
        click({15, 15}, c.release);
        EXPECT_EQ(recorder.events, c.expected);
        // The point stays relative to the control even outside it: a release at (9, 15) is
        // reported as (-1, 5).
        const Point local{c.release.x - 10, c.release.y - 10};
        EXPECT_EQ(recorder.points.back(), local);
        EXPECT_EQ(recorder.senders.back(), control);
        EXPECT_EQ(control->visualState(), VY::Control::kVisualNormal);
    }
}

TEST_F(ControlTest, DeferredClicksArriveAtTheNextIdleWalkAndOnlyTheLastOne)
{
    bind({VY::kEventReleased, VY::kEventClicked});
    control->setDeferClicks(true);
    // Each release is sent at once, but both clicks come before an idle walk. The second replaces
    // the first, so a single click arrives with the point (14, 14) - (10, 10) = (4, 4).
    click({12, 12}, {13, 13});
    click({12, 12}, {14, 14});
    EXPECT_EQ(recorder.events, (Events{64, 64}));
    EXPECT_TRUE(control->clickPending());

    idleWalk();
    EXPECT_EQ(recorder.events, (Events{64, 64, 128}));
    EXPECT_EQ(recorder.points.back(), (Point{4, 4}));
    EXPECT_FALSE(control->clickPending());
    // The pending click was used up by the first walk, so this one sends nothing.
    idleWalk();
    EXPECT_EQ(recorder.events.size(), 3u);
}

TEST_F(ControlTest, OnlySingleBitIdsSetMaskBitsAndUnboundEventsAreNotSent)
{
    // 3 is 1 | 2, 6 is 2 | 4, 96 is 32 | 64 and 255 has eight bits set, while 0 has none. None of
    // them is a single bit, so the mask stays empty.
    bind({3, 6, 96, 255, 0});
    EXPECT_EQ(control->eventMask(), 0);
    // Without the fix ids 3 and 6 would have claimed the bits of 2 and 4,
    // and hover and exit would have called actions that do not exist.
    control->mouseHover(&tc.context, {1, 1}, {});
    control->mouseExited(&tc.context, {1, 1}, {});
    control->fireEvent(VY::ControlEventInfo{0, VY::kEventTrackMoved, {}, 0, control});
    EXPECT_TRUE(recorder.events.empty());

    bind({VY::kEventPointerEntered, VY::kEventPointerLeft});
    EXPECT_EQ(control->eventMask(), 2 | 4);
    control->mouseHover(&tc.context, {1, 1}, {});
    control->mouseHover(&tc.context, {2, 1}, {}); // already hovering: nothing more
    control->mouseExited(&tc.context, {3, 1}, {});
    control->mouseExited(&tc.context, {3, 1}, {}); // no longer hovering
    EXPECT_EQ(recorder.events, (Events{2, 4}));

    // An empty action must not replace the one already bound; the hover that follows still reaches
    // the recorder.
    control->addEventAction(VY::kEventPointerEntered, VY::Control::EventAction{}); // ignored
    control->mouseHover(&tc.context, {1, 1}, {});
    EXPECT_EQ(recorder.events, (Events{2, 4, 2}));
}

TEST_F(ControlTest, EventsWithoutAPointAndTheirAnswers)
{
    // These events do not depend on a mask bit: the id 255 set none in the test above, yet gaining
    // the focus is delivered under it.
    bind({VY::kEventFocusGained, VY::kEventFocusLost, VY::kEventKeyDown, VY::kEventKeyUp, VY::kEventLayoutChanged,
          VY::kEventRightPressed});
    // Static, so that the lambda can use it without a capture.
    static int offeredToCallback = 0;
    root.keyDownCallback.function = [](TopControlPane*, void*, int key, const Modifiers*) {
        offeredToCallback = key;
        return true;
    };
    root.setFocus(control, true);
    // The true comes from the root's callback, not from the control. No callback is set for keyUp,
    // so the same key returns false there.
    EXPECT_TRUE(root.keyDown('k', {})); // the control sends its event and lets the key go on
    EXPECT_EQ(offeredToCallback, 'k');
    EXPECT_FALSE(root.keyUp('k', {}));
    root.clearFocus(true);
    // Each call sends the event, even when nothing has changed since the last one.
    control->layoutChildren();
    control->layoutChildren();
    EXPECT_FALSE(root.rightMouseDown({15, 15}, {}, false)); // no context menu
    EXPECT_EQ(recorder.events, (Events{255, 257, 258, 256, 259, 259, 260}));
    // The right press carries no position either, although it was made at local (5, 5).
    for (const Point& p : recorder.points) {
        EXPECT_EQ(p, (Point{0, 0}));
    }
}

TEST_F(ControlTest, EnablingAnEnabledControlDoesNotRedrawIt)
{
    control->setEnabled(true);
    EXPECT_TRUE(tc.context.dirtyRect().isEmpty());
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), ControlPane::kDisabled);
    EXPECT_EQ(tc.context.dirtyRect(), (Rect{10, 10, 40, 30}));
}

TEST_F(ControlTest, InsideTheTimerTickARedrawWaitsForTheUpdateWalk)
{
    {
        // While this object lives, a request only marks the control; the update walk then turns
        // the mark into a dirty rectangle and clears it.
        const TimerTick tick;
        control->requestRedraw();
        EXPECT_TRUE(control->needsRedraw());
        EXPECT_TRUE(tc.context.dirtyRect().isEmpty());
        root.update();
        EXPECT_EQ(tc.context.dirtyRect(), (Rect{10, 10, 40, 30}));
        EXPECT_FALSE(control->needsRedraw());
    }
    // Without this the rectangle left by the update would satisfy the next check even if the
    // request did nothing.
    tc.context.clearDirtyRect();
    control->requestRedraw();
    EXPECT_EQ(tc.context.dirtyRect(), (Rect{10, 10, 40, 30}));
    EXPECT_FALSE(control->needsRedraw());
}

TEST_F(ControlTest, AControlWithChildrenOffersTheHoverToTheChildFirst)
{
    Journal journal;
    auto* child = new RecordingPane("child", {5, 5, 15, 15}, &journal);
    control->addChild(child, false);
    bind({VY::kEventPointerEntered});
    child->hoverResult = -2;
    // The point (6, 7) is (1, 2) in the child at (5, 5). A nonzero answer from the child is passed
    // on, and the control neither sends its event nor changes its look.
    EXPECT_EQ(control->mouseHover(&tc.context, {6, 7}, {}), -2);
    EXPECT_EQ(journal, (Journal{"child:hover(1,2)"}));
    EXPECT_TRUE(recorder.events.empty());

    child->hoverResult = 0;
    // With 0 the child declines and the control handles the hover itself.
    EXPECT_EQ(control->mouseHover(&tc.context, {6, 7}, {}), 0);
    EXPECT_EQ(recorder.events, (Events{2}));
    EXPECT_EQ(control->visualState(), VY::Control::kVisualHover);
}

// Actions that delete the control that sent the event: the sanitizers check
// that the control touches nothing of itself afterwards.
TEST_F(ControlTest, AnActionMayDeleteItsControl)
{
    struct Case {
        std::uint32_t deletingEvent;
        bool deferClicks;
    };
    const Case cases[] = {{VY::kEventPressed, false},
                          {VY::kEventReleased, false},
                          {VY::kEventClicked, false},
                          {VY::kEventClicked, true}};
    // Empties the root, so that each case starts with one new control and can end with no
    // children.
    root.deleteChild(control);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << c.deletingEvent << " deferred " << c.deferClicks);
        control = new TestControl({10, 10, 40, 30});
        root.addChild(control, false);
        control->setDeferClicks(c.deferClicks);
        recorder.events.clear();
        // All three are bound so that an event sent after the deletion would be recorded last and
        // fail the check below.
        bind({VY::kEventPressed, VY::kEventReleased, VY::kEventClicked});
        recorder.onEach = [&](const VY::ControlEventInfo& info) {
            if (info.eventId == c.deletingEvent) {
                root.deleteChild(info.sender);
            }
        };
        click({15, 15}, {16, 16});
        // The deferred click, and with it the deletion, happens only in this walk.
        idleWalk();
        EXPECT_EQ(recorder.events.back(), c.deletingEvent);
        EXPECT_TRUE(root.children().empty());
        // The lambda refers to this round's case, so it must not outlive the round.
        recorder.onEach = nullptr;
    }
}

TEST(ControlRenderAction, APlainControlRefusesIt)
{
    TestControl control({0, 0, 10, 10});
    // The exception is a plain string and not a std::exception, so it is caught by hand in order
    // to compare its text.
    try {
        control.setRenderAction(VY::Control::RenderAction{});
        FAIL() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Not supported");
    }
}

class RenderRecorder {
public:
    // Copies the rectangle and the point out of the info for the checks after painting. Here at is
    // where the corner of rect lies in the buffer, so the pane's (2, 3) is painted at (10 + 2 - 0,
    // 5 + 3 - 0) = (12, 8).
    void onRender(VY::ControlRenderInfo* info)
    {
        pane = info->pane;
        rect = *info->rect;
        at = *info->at;
        // Paint one pixel over the background, where the pane's (2, 3) lies.
        info->buffer->setPixel(at.x + 2 - rect.left, at.y + 3 - rect.top, 0xFF0000FF);
    }

    ControlPane* pane = nullptr;
    Rect rect;
    Point at;
};

TEST(SimplePane, FillsItsBoundsOpaquelyThenRunsItsRenderAction)
{
    TestContext tc;
    TopControlPane root({0, 0, 50, 40});
    root.setWindowContext(&tc.context);
    // The colour's alpha is 0, yet the buffer must hold it with alpha FF: the fill is opaque
    // whatever alpha is given.
    auto* pane = new VY::SimplePane({10, 5, 30, 25}, 0x00262829);
    root.addChild(pane, false);
    EXPECT_STREQ(pane->getClassId(), "com.vy.pane.simple");
    RenderRecorder recorder;
    pane->setRenderAction(VY::makeAction(&recorder, &RenderRecorder::onRender));

    root.redrawNow();

    const ImageBuffer& buffer = *root.getBackBuffer();
    EXPECT_EQ(buffer.pixel(10, 5), 0xFF262829u);
    EXPECT_EQ(buffer.pixel(29, 24), 0xFF262829u);
    // One column past the pane's last pixel at x = 29, so the fill must not have reached it.
    EXPECT_EQ(buffer.pixel(30, 24), 0xFF232A2Cu);
    // The action has to run after the fill, or the background would have covered this pixel.
    EXPECT_EQ(buffer.pixel(12, 8), 0xFF0000FFu);
    EXPECT_EQ(recorder.pane, pane);
    EXPECT_EQ(recorder.rect, (Rect{0, 0, 20, 20}));
    EXPECT_EQ(recorder.at, (Point{10, 5}));
}

} // namespace
