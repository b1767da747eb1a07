/*
 * Tests a scroll pane and its bar: layout as the content grows, wheel and thumb scrolling,
 * drawing, timed scrolling at an edge and bringing a rectangle into view. setContentHeight() sets
 * the scene for each test by resizing the content and laying the pane out again, which settles the
 * bar's state and the largest offset. Offsets are checked through scrollY(), and in places through
 * the content's top, which is its negative. Mouse points are window coordinates, so the pane's
 * origin of (10, 10) has to be added to positions inside it.
 */
#include "toolkit/controls/ControlsTestSupport.h"

#include "toolkit/controls/panes/ScrollBar.h"
#include "toolkit/controls/panes/ScrollPane.h"

#include <gtest/gtest.h>

namespace {

using controls_testing::RootFixture;

/// Counts the scrollability reports of a pane.
struct ScrollabilityCounter {
    // The flag is read during the report, so it shows that the new state is already in place when
    // listeners are called.
    void onChange(ScrollPane* pane)
    {
        ++count;
        lastFlag = pane->isVerticallyScrollable();
    }
    int count = 0;
    bool lastFlag = false;
};

/// A 200 x 100 scroll pane at (10, 10) with the list control's bar (width
/// 14, margin 4) and a content pane of the given height.
class ScrollPaneTest : public ::testing::Test {
protected:
    ScrollPaneTest()
    {
        fixture.root.addChild(scroll, false);
        scroll->scrollabilityAction = VY::makeAction(&counter, &ScrollabilityCounter::onChange);
    }

    // The first call creates the content, 200 - 14 = 186 wide; later ones change its height and
    // keep its position, so the scroll offset is not lost. Layout comes last because it works from
    // the new height.
    void setContentHeight(int height)
    {
        if (content == nullptr) {
            content = new ControlPane(nullptr, Rect{0, 0, 186, height});
            scroll->viewPane()->addChild(content, false);
        }
        content->setFrame(Rect{content->frame().left, content->frame().top, content->frame().left + 186,
                               content->frame().top + height});
        scroll->layoutChildren();
    }

    RootFixture fixture;
    ScrollPane* scroll = new ScrollPane(nullptr, Rect{10, 10, 210, 110}, 14, 4, 0x00780000u);
    // Stays null until the first setContentHeight().
    ControlPane* content = nullptr;
    ScrollabilityCounter counter;
};

// The pane begins unscrollable, so content of 60 in a view of 100 changes nothing and no report is
// due. The view also gets the bar's 14 pixels.
TEST_F(ScrollPaneTest, ContentShorterThanTheViewDisablesTheBar)
{
    setContentHeight(60);
    EXPECT_EQ(scroll->maxScrollY(), 0);
    EXPECT_EQ(scroll->verticalBar()->getState(), ControlPane::kDisabled);
    EXPECT_EQ(scroll->viewPane()->frame(), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(counter.count, 0);
    // The bar draws nothing: the window keeps its background there.
    fixture.paint();
    EXPECT_EQ(fixture.rgbAt(205, 50), TopControlPane::kBackgroundColour & 0xFFFFFFu);
}

// The view gives up 14 pixels: 10 for the bar and 4 for the margin to its right. The largest
// offset is 300 - 100 = 200. A further layout with the same sizes must not report again.
TEST_F(ScrollPaneTest, ContentGrowingPastTheViewNarrowsItAndReportsOnce)
{
    setContentHeight(60);
    setContentHeight(300);
    EXPECT_EQ(scroll->viewPane()->frame(), (Rect{0, 0, 186, 100}));
    EXPECT_EQ(scroll->verticalBar()->frame(), (Rect{186, 0, 196, 100}));
    EXPECT_EQ(scroll->maxScrollY(), 200);
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(counter.lastFlag);
    scroll->layoutChildren();
    EXPECT_EQ(counter.count, 1);
}

TEST_F(ScrollPaneTest, WheelNotchScrolls50AndCtrlNotch500NeverBelowZero)
{
    setContentHeight(2000);
    scroll->setScrollY(600);
    const Point inside{60, 60};
    fixture.root.mouseWheel(inside, Modifiers{}, 2.5, 1); // one notch forward
    EXPECT_EQ(scroll->scrollY(), 550);
    EXPECT_EQ(content->frame().top, -550);
    fixture.root.mouseWheel(inside, Modifiers{}, -2.5, 1);
    EXPECT_EQ(scroll->scrollY(), 600);
    Modifiers ctrl;
    ctrl.ctrl = true;
    fixture.root.mouseWheel(inside, ctrl, 2.5, 1);
    EXPECT_EQ(scroll->scrollY(), 100);
    // From 100 a step of 500 would lead to -400; the offset stops at 0.
    fixture.root.mouseWheel(inside, ctrl, 2.5, 1);
    EXPECT_EQ(scroll->scrollY(), 0);
    // A distance this large fits no integer, so it has to be limited before it is converted.
    fixture.root.mouseWheel(inside, ctrl, -1e300, 1);
    EXPECT_EQ(scroll->scrollY(), scroll->maxScrollY());
}

// A proportional thumb would be about a tenth of the track; 30 is what it gets instead. The
// thumb's centre travels from y = 18 to y = 81, so 63 pixels of dragging cover all 900 pixels of
// scrolling.
TEST_F(ScrollPaneTest, ThumbIsThirtyPixelsAndDragsToTheExactMaximum)
{
    setContentHeight(1000); // ten times the view
    ScrollBar* const bar = scroll->verticalBar();
    EXPECT_EQ(bar->thumbLength(), 30);
    EXPECT_EQ(bar->trackStart(), (Point{5, 18}));
    EXPECT_EQ(bar->trackEnd(), (Point{5, 81}));

    // Window x of the bar's middle column: 10 + 186 + 5.
    fixture.press(Point{201, 28});
    EXPECT_EQ(bar->getState(), ScrollBar::kDraggingState);
    fixture.drag(Point{201, 59});
    EXPECT_EQ(scroll->scrollY(), 443); // 900 x (49 - 18) / 63 + 0.5
    fixture.drag(Point{201, 91});
    EXPECT_EQ(scroll->scrollY(), 900);
    // Dragging far past the end keeps the offset at its maximum, and the bar goes on following the
    // pointer until the release.
    fixture.drag(Point{201, 400});
    EXPECT_EQ(scroll->scrollY(), 900);
    fixture.release(Point{201, 400});
    EXPECT_EQ(bar->getState(), ControlPane::kNormal);
}

// The press lands at y = 90 in the bar, well below the thumb. A drag that begins there moves
// nothing either.
TEST_F(ScrollPaneTest, PressBesideTheThumbDoesNotPage)
{
    setContentHeight(1000);
    fixture.press(Point{201, 100});
    fixture.drag(Point{201, 50});
    fixture.release(Point{201, 50});
    EXPECT_EQ(scroll->scrollY(), 0);
}

// The usual 30 pixels would not fit, so the thumb shrinks to the 8-pixel track. Its start and end
// must still differ, since the offset is found by dividing by the distance between them.
TEST_F(ScrollPaneTest, ThumbNeverOutgrowsAShortTrack)
{
    scroll->setFrame(Rect{10, 10, 210, 30}); // a 20-pixel bar: track 8
    setContentHeight(100);
    ScrollBar* const bar = scroll->verticalBar();
    EXPECT_EQ(bar->getState(), ControlPane::kNormal);
    EXPECT_EQ(bar->thumbLength(), 8);
    EXPECT_LT(bar->trackStart().y, bar->trackEnd().y);

    // A bar of 12 pixels has no track, so it is disabled although the content is taller than the
    // view.
    scroll->setFrame(Rect{10, 10, 210, 22}); // no track left
    scroll->layoutChildren();
    EXPECT_EQ(bar->getState(), ControlPane::kDisabled);
}

// In the window the bar covers x from 196 to 206, and the margin beyond it keeps the background.
// Pressing alone, without any movement, turns the thumb white.
TEST_F(ScrollPaneTest, BarDrawsABlackTrackAndAGreyThumbThatTurnsWhileDragged)
{
    setContentHeight(1000);
    fixture.paint();
    EXPECT_EQ(fixture.rgbAt(201, 28), 0x808080u); // the thumb's centre
    EXPECT_EQ(fixture.rgbAt(201, 70), 0x000000u); // the track
    EXPECT_EQ(fixture.rgbAt(197, 70), 0x000000u);
    EXPECT_EQ(fixture.rgbAt(207, 70), TopControlPane::kBackgroundColour & 0xFFFFFFu); // the margin

    fixture.press(Point{201, 28});
    fixture.paint();
    EXPECT_EQ(fixture.rgbAt(201, 28), 0xFFFFFFu);
    fixture.release(Point{201, 28});
}

TEST_F(ScrollPaneTest, EdgeAutoScrollStartsAfterHalfASecondAndStops300MsAfterTheLastReport)
{
    setContentHeight(2000);
    scroll->setScrollY(1000);
    std::vector<int> positions;
    for (int t = 0; t <= 600; t += 50) {
        fixture.clock.advance(50);
        // Each report renews the request and the idle pass after it does the scrolling, so the
        // order within the loop matters.
        scroll->autoScrollUp(10);
        fixture.root.idleTree();
        positions.push_back(scroll->scrollY());
    }
    // Reports at 0 ... 600 ms into the visit: scrolling starts once the
    // visit is longer than 500 ms (the reports at 550 and 600).
    EXPECT_EQ(positions, (std::vector<int>{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 990,
                                           980}));
    // No new report is needed yet: 100 ms after the last one, the idle pass still scrolls one
    // step, from 980 to 970.
    fixture.idleAfter(100);
    EXPECT_EQ(scroll->scrollY(), 970);
    fixture.idleAfter(250); // 350 ms after the last report
    EXPECT_EQ(scroll->scrollY(), 970);

    scroll->autoScrollDown(20); // a new visit waits again
    fixture.idleAfter(100);
    EXPECT_EQ(scroll->scrollY(), 970);
    // Stopping also puts the step back from the requested 20 to 10.
    scroll->stopAutoScroll();
    EXPECT_EQ(scroll->autoScrollStep(), 10);
}

// Rectangles are in content coordinates. A bottom edge at 170 needs an offset of 170 - 100 = 70.
// The next rectangle already lies within 70 to 170 and moves nothing, while a top edge at 40 pulls
// the offset back to 40.
TEST_F(ScrollPaneTest, ScrollRectToVisibleMovesTheLeastAndClamps)
{
    setContentHeight(1000);
    scroll->scrollRectToVisible(Rect{0, 150, 100, 170});
    EXPECT_EQ(scroll->scrollY(), 70);
    scroll->scrollRectToVisible(Rect{0, 100, 100, 120});
    EXPECT_EQ(scroll->scrollY(), 70);
    scroll->scrollRectToVisible(Rect{0, 40, 100, 60});
    EXPECT_EQ(scroll->scrollY(), 40);
    // Showing this one would take an offset of 1900, but 1000 - 100 = 900 is the limit.
    scroll->scrollRectToVisible(Rect{0, 1980, 100, 2000});
    EXPECT_EQ(scroll->scrollY(), 900);
    EXPECT_EQ(content->frame().top, -900);
}

} // namespace
