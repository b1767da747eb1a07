/*
 * Checks panels that fold to a narrow strip, and the small arrow button that turns when clicked.
 * The panel's widths are first tested without any parent; the fixture then puts a folded panel in
 * a root with free space on both sides, so that the pointer can leave it either way. Hover tests
 * advance a fake clock and then hover again, since it is the next hover that shows whether a delay
 * has run out. The arrow's tests look at its prepared frames and at a turn that is reversed
 * midway.
 */
#include "toolkit/controls/ControlsTestSupport.h"

#include "toolkit/controls/buttons/Twirly.h"
#include "toolkit/controls/panes/CollapsablePane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using controls_testing::RootFixture;
using pane_testing::Journal;
using pane_testing::RecordingPane;

// Keeps the notifications in order, whether a click, a hover or a direct expand() caused them.
struct DelegateJournal : VY::CollapsablePaneDelegate {
    void paneCollapsed(VY::CollapsablePane*) override { calls.push_back("collapsed"); }
    void paneExpanded(VY::CollapsablePane*) override { calls.push_back("expanded"); }
    std::vector<std::string> calls;
};

// A folded panel is 30 wide whatever it holds. Open, it measures 30 + 260 = 290, and a second
// strip adds 30 more for 320. Without content there is nothing to open, so the width stays 30 even
// with two strips.
TEST(CollapsablePaneWidth, FoldedThirtyOpenContentPlusOneOrTwoStrips)
{
    struct Case {
        bool withContent;
        bool twoStrips;
        bool expanded;
        int width;
    };
    const Case cases[] = {
        {true, false, false, 30}, {true, false, true, 290}, {true, true, true, 320},
        {false, true, true, 30},  {true, true, false, 30},
    };
    for (const Case& c : cases) {
        // Made, filled and opened without any parent or root. The pane that
        // folds to the left keeps its left edge, its mirror image its right
        // one (a pane at a window's right edge opens into the window).
        VY::CollapsablePane pane(Rect{100, 0, 500, 300});
        VY::LeftCollapsablePane mirror(Rect{100, 0, 500, 300});
        // The cast gives both list elements the same pointer type, which the braced list needs for
        // its type to be deduced.
        for (VY::CollapsablePane* each : {&pane, static_cast<VY::CollapsablePane*>(&mirror)}) {
            each->setContentSize(260);
            each->setTwoStrips(c.twoStrips);
            if (c.withContent) {
                // Each panel needs a content pane of its own, because it takes the pane over and
                // deletes it when it is replaced.
                each->setContent(new ControlPane(nullptr, Rect{0, 0, 260, 300}));
            }
            if (c.expanded) {
                each->expand();
            }
        }
        // The initial width of 400 does not survive; just the anchored edge does. At width 290
        // this panel covers 100 to 390 and the mirrored one 210 to 500.
        EXPECT_EQ(pane.frame(), (Rect{100, 0, 100 + c.width, 300}))
            << c.withContent << c.twoStrips << c.expanded;
        EXPECT_EQ(mirror.frame(), (Rect{500 - c.width, 0, 500, 300}))
            << c.withContent << c.twoStrips << c.expanded;
    }
}

/// A collapsible pane at x = 100 with a 260-wide recording content, in a
/// root of 800 x 300.
class CollapsablePaneTest : public ::testing::Test {
protected:
    // The content is handed over while the panel is folded and not yet in the root, so it starts
    // out hidden. Painting is kept out of the journal, which one test compares entry by entry.
    CollapsablePaneTest() : fixture(Rect{0, 0, 800, 300})
    {
        pane->setContentSize(260);
        pane->setDelegate(&delegate);
        pane->setContent(content);
        fixture.root.addChild(pane, false);
        content->notesPainting = false;
    }

    RootFixture fixture;
    Journal journal;
    VY::CollapsablePane* pane = new VY::CollapsablePane(Rect{100, 0, 130, 300});
    RecordingPane* content = new RecordingPane("content", Rect{0, 0, 260, 300}, &journal);
    DelegateJournal delegate;
};

// The strip covers x from 100 to 130 and keeps its place when the panel opens, so the same point
// both unfolds and folds it.
TEST_F(CollapsablePaneTest, ClickOnTheStripTogglesAndTellsTheDelegate)
{
    fixture.click(Point{110, 50});
    EXPECT_TRUE(pane->isExpanded());
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(pane->frame().width(), 290);
    // The content begins after the 30-pixel strip and stops one pixel short of the panel's width
    // of 290.
    EXPECT_EQ(content->frame(), (Rect{30, 0, 289, 300}));
    fixture.click(Point{110, 50});
    EXPECT_FALSE(pane->isExpanded());
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"expanded", "collapsed"}));
}

// The old content is deleted, not merely detached, so callers must not keep pointers to it. The
// replacement is hidden because the panel is folded.
TEST_F(CollapsablePaneTest, SetContentReplacesAndDeletesTheOldContent)
{
    const PaneRef<ControlPane> old(content);
    auto* replacement = new ControlPane(nullptr, Rect{0, 0, 10, 10});
    pane->setContent(replacement);
    EXPECT_FALSE(old.alive());
    EXPECT_EQ(pane->content(), replacement);
    EXPECT_EQ(pane->children(), (std::vector<ControlPane*>{replacement}));
    EXPECT_FALSE(replacement->isVisible());

    // Content goes in through setContent() alone. The parent must still be null after the throw: a
    // stack object left among the children would be deleted by its parent.
    ControlPane stray(nullptr, Rect{});
    EXPECT_THROW(pane->addChild(&stray, false), const char*);
    EXPECT_EQ(stray.parent(), nullptr);
}

// The panel is still folded after 100 ms and open after 160, so the delay lies between the two.
// Moving by one pixel on the strip does not restart the wait.
TEST_F(CollapsablePaneTest, RestingOnAFoldedPanelOpensItAfterAShortDelay)
{
    // -2 is the answer to the hover that begins a wait.
    EXPECT_EQ(fixture.hover(Point{110, 50}), -2);
    fixture.clock.advance(100);
    fixture.hover(Point{111, 50});
    EXPECT_FALSE(pane->isExpanded());
    fixture.clock.advance(60);
    fixture.hover(Point{111, 50});
    EXPECT_TRUE(pane->isExpanded());
}

// Without the hold, a panel folded by a click would open again under the resting pointer. Here
// even 500 ms do nothing, until a hover at x = 50, outside the panel, releases the hold.
TEST_F(CollapsablePaneTest, AClickThatFoldsItHoldsTheHoverOpeningOffUntilThePointerLeaves)
{
    pane->expand();
    fixture.click(Point{110, 50});
    EXPECT_FALSE(pane->isExpanded());
    fixture.hover(Point{110, 50});
    fixture.clock.advance(500);
    fixture.hover(Point{110, 50});
    EXPECT_FALSE(pane->isExpanded());
    fixture.hover(Point{50, 50}); // out
    fixture.hover(Point{110, 50});
    fixture.clock.advance(200);
    fixture.hover(Point{110, 50});
    EXPECT_TRUE(pane->isExpanded());
}

// The open panel covers x from 100 to 390. Leaving to the left never starts the folding here, even
// after 1000 ms; leaving to the right folds it somewhere between 200 and 350 ms.
TEST_F(CollapsablePaneTest, LeavingOnTheContentSideFoldsAfterADelayButNotThroughTheStripSide)
{
    pane->expand();
    fixture.hover(Point{110, 50});
    fixture.hover(Point{50, 50}); // the strip side: hover goes back to the panes there
    fixture.clock.advance(1000);
    fixture.hover(Point{50, 50});
    EXPECT_TRUE(pane->isExpanded());

    fixture.hover(Point{110, 50});
    EXPECT_EQ(fixture.hover(Point{395, 50}), -2); // beyond the content
    fixture.clock.advance(200);
    fixture.hover(Point{395, 50});
    EXPECT_TRUE(pane->isExpanded());
    fixture.clock.advance(150);
    // The hover that folds the panel returns 0, no longer the -2 seen during the wait.
    EXPECT_EQ(fixture.hover(Point{395, 50}), 0);
    EXPECT_FALSE(pane->isExpanded());
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"expanded", "collapsed"}));
}

// Points reach the content in its own coordinates: x = 200 becomes 200 - 100 - 30 = 70. Back on
// the strip, x = 110 becomes -20, which is outside, so the content is told the pointer has left.
TEST_F(CollapsablePaneTest, HoverInsideAnOpenPanelReachesTheContent)
{
    pane->expand();
    content->hoverResult = 1;
    fixture.hover(Point{110, 50}); // the pane starts following the pointer
    // Drops whatever the first hover noted, so that the comparison covers the two later moves
    // alone.
    journal.clear();
    EXPECT_EQ(fixture.hover(Point{200, 60}), -1); // kept, with the content's cursor
    EXPECT_EQ(fixture.root.getCursorCode(), 1);
    fixture.hover(Point{110, 60});
    EXPECT_EQ(journal, (Journal{"content:hover(70,60)", "content:exited(-20,60)"}));
}

TEST_F(CollapsablePaneTest, DrawsItsStripsLinesAndArrow)
{
    ImageBuffer& buffer = fixture.paint();
    EXPECT_EQ(fixture.rgbAt(105, 5), 0x4C4C4Cu);
    // The last column of the folded panel has the strip's own colour; the black lines are checked
    // on the open panel.
    EXPECT_EQ(fixture.rgbAt(129, 5), 0x4C4C4Cu);
    // The folded arrow sits centred: (100 + 10, (300 - 12) / 2) is its
    // top-left; its middle row is bright grey inside the triangle.
    const std::uint32_t arrow = buffer.pixel(112, 150) & 0xFFFFFFu;
    // Equal low bytes mean a grey tone, tested as a lower bound since the exact shade is not fixed
    // here.
    EXPECT_EQ(arrow & 0xFF, (arrow >> 8) & 0xFF);
    EXPECT_GT(arrow & 0xFF, 0x99u);

    pane->setTwoStrips(true);
    pane->expand();
    fixture.paint();
    EXPECT_EQ(fixture.rgbAt(100 + 30, 5), 0x000000u);  // the line after the first strip
    // The open panel ends at 100 + 320 = 420, so the second strip lies between black lines at x =
    // 389 and x = 419.
    EXPECT_EQ(fixture.rgbAt(100 + 320 - 31, 5), 0x000000u);
    EXPECT_EQ(fixture.rgbAt(100 + 320 - 15, 5), 0x4C4C4Cu);
    EXPECT_EQ(fixture.rgbAt(100 + 320 - 1, 5), 0x000000u);
}

// Acts as the arrow's parent and notes both kinds of notification in one list, so their order can
// be checked; code 0 is noted as "activated0".
class ChildWatcher : public ControlPane {
public:
    ChildWatcher() : ControlPane(nullptr, Rect{0, 0, 100, 100}) {}
    void childActivated(ControlPane*, int code) override { calls.push_back("activated" + std::to_string(code)); }
    void childChanged(ControlPane*) override { calls.push_back("changed"); }
    std::vector<std::string> calls;
};

// The frames exist without a parent or root. A 17 x 12 arrow has 20 of them stacked in one image,
// hence a height of 240, with the last starting at y = 19 x 12 = 228.
TEST(Twirly, FramesTurnFromRightToDown)
{
    const Twirly twirly(nullptr, Rect{1, 4, 18, 16}, 0xFFB3B3B3u, 0xFF999999u);
    const ImageBuffer& frames = twirly.frames();
    ASSERT_EQ(frames.width(), 17);
    ASSERT_EQ(frames.height(), 240);
    // The top byte of a pixel is its alpha; y counts within the chosen frame.
    auto alpha = [&](int frame, int x, int y) { return frames.pixel(x, frame * 12 + y) >> 24; };
    EXPECT_GT(alpha(0, 12, 6), 200u); // pointing right
    EXPECT_EQ(alpha(0, 4, 6), 0u);
    EXPECT_GT(alpha(19, 8, 9), 200u); // pointing down
    EXPECT_EQ(alpha(19, 8, 2), 0u);
}

// isOpen() switches at the click while position() follows over time. Each click is reported at
// once, but "changed" comes when a turn finishes, so the interrupted first turn contributes none.
TEST(Twirly, ASecondPressDuringTheTurnTurnsBackFromTheCurrentAngle)
{
    RootFixture fixture;
    auto* watcher = new ChildWatcher();
    fixture.root.addChild(watcher, false);
    auto* twirly = new Twirly(nullptr, Rect{1, 4, 18, 16}, 0xFFB3B3B3u, 0xFF999999u);
    watcher->addChild(twirly, false);

    fixture.click(Point{5, 8});
    EXPECT_TRUE(twirly->isOpen());
    fixture.idleAfter(60);
    const double halfway = twirly->position();
    EXPECT_GT(halfway, 0.3);
    EXPECT_LT(halfway, 0.5);
    fixture.click(Point{5, 8});
    EXPECT_FALSE(twirly->isOpen());
    fixture.idleAfter(30);
    // Below the halfway value but above zero: the arrow runs back from where it was and does not
    // jump to either end.
    EXPECT_LT(twirly->position(), halfway);
    EXPECT_GT(twirly->position(), 0.0);
    fixture.idleAfter(200);
    // Compared exactly, so the turn has to end on 0.0 and may not overshoot.
    EXPECT_EQ(twirly->position(), 0.0);
    EXPECT_EQ(twirly->frameIndex(), 0);
    EXPECT_EQ(watcher->calls, (std::vector<std::string>{"activated0", "activated0", "changed"}));
}

} // namespace
