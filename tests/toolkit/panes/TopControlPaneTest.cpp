/*
 * Drives a root pane the way a window would and checks what reaches the panes below it: painting
 * in tiles, pointer input, hover, focus and keys, idle and update walks, popups and tooltips.
 * Recording panes write each call they receive into a shared journal, so a test compares both the
 * calls and their order. Time comes from a fake clock that the tests move by hand. Many tests
 * delete panes while the root still refers to them, then send more events to show that those
 * references are gone.
 */
#include "toolkit/PaneTestSupport.h"

#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/SimplePane.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/text/TextRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using pane_testing::FakeClock;
using pane_testing::FlagParameter;
using pane_testing::Journal;
using pane_testing::RecordingPane;
using pane_testing::TestContext;
using pane_testing::TestControl;

// Compared with whole pixels, alpha byte included, so painted background is expected to be opaque.
constexpr std::uint32_t kBackground = 0xFF232A2C;

/// A root whose blits are recorded with a copy of the tile they show.
class RecordingRoot : public TopControlPane {
public:
    using TopControlPane::TopControlPane;

    // One recorded copy to the window: the destination rectangle and the pixels shown there.
    struct Blit {
        Rect window;
        std::vector<std::uint32_t> pixels; ///< row by row
    };

    void blitToWindow(ImageBuffer* buffer, int srcX, int srcY, int width, int height, int dstX, int dstY,
                      WindowContext*) override
    {
        Blit blit{{dstX, dstY, dstX + width, dstY + height}, {}};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The pixels are copied at once because the root reuses the same buffer for the
                // next tile; a stored pointer would show only the last one.
                blit.pixels.push_back(buffer->pixel(srcX + x, srcY + y));
            }
        }
        blits.push_back(std::move(blit));
    }

    std::vector<Blit> blits;
};

/// A root with a window context and a fake clock, as inside a window message.
class RootTest : public ::testing::Test {
protected:
    // Presses are refused without a window context, so the fixture installs one before any test
    // body runs.
    RootTest() { root.setWindowContext(&tc.context); }

    /// One idle walk, past the 25 ms throttle.
    void idleAfter(std::uint32_t ms)
    {
        clock.advance(ms);
        root.idleTree();
    }

    // The frame is in the coordinates of the parent, and a null parent means the root. Siblings
    // keep the order in which they are added, with the first one in front.
    RecordingPane* addPane(const std::string& name, const Rect& frame, ControlPane* parent = nullptr)
    {
        auto* pane = new RecordingPane(name, frame, &journal);
        // Paint calls would otherwise mix with the input and idle entries that the tests compare
        // exactly.
        pane->notesPainting = false;
        (parent != nullptr ? parent : &root)->addChild(pane, false);
        return pane;
    }

    FakeClock clock{10000};
    Journal journal;
    TestContext tc;
    // Declared last and therefore destroyed first: the root and its panes still point to the
    // journal and the context while they go away.
    TopControlPane root{{0, 0, 200, 100}};
};

// Painting.

TEST(TopControlPanePainting, ADirtyAreaLargerThanTheBufferIsPaintedTileByTileRowByRow)
{
    TestContext tc;
    RecordingRoot root({0, 0, 150, 100});
    // An area of 150 by 100 needs three columns and two rows of 64 by 64 tiles. The last column is
    // 150 - 128 = 22 wide and the last row 100 - 64 = 36 high.
    root.createBackBuffer(64, 64);
    root.setWindowContext(&tc.context);
    // The child crosses both x = 64 and x = 128 as well as y = 64, so it has a part in all six
    // tiles and a wrong tile offset shows as a broken edge.
    const Rect childFrame{60, 30, 140, 90};
    root.addChild(new VY::SimplePane(childFrame, 0x00112233), false);

    root.redrawNow();

    const std::vector<Rect> tiles{{0, 0, 64, 64},   {64, 0, 128, 64},   {128, 0, 150, 64},
                                  {0, 64, 64, 100}, {64, 64, 128, 100}, {128, 64, 150, 100}};
    ASSERT_EQ(root.blits.size(), tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const RecordingRoot::Blit& blit = root.blits[i];
        // This has to be an ASSERT: the pixel index below is only valid if the tile has the
        // expected size.
        ASSERT_EQ(blit.window, tiles[i]);
        // Counts through the pixels in the order in which blitToWindow() stored them, row by row.
        std::size_t k = 0;
        for (int y = blit.window.top; y < blit.window.bottom; ++y) {
            for (int x = blit.window.left; x < blit.window.right; ++x, ++k) {
                const bool inChild =
                    x >= childFrame.left && x < childFrame.right && y >= childFrame.top && y < childFrame.bottom;
                // The pane was given a colour with alpha 0 but is expected to appear opaque.
                ASSERT_EQ(blit.pixels[k], inChild ? 0xFF112233u : kBackground) << "window (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(TopControlPanePainting, WithoutASurfaceThePaintedAreaCollectsInTheContext)
{
    TestContext tc;
    TopControlPane root({0, 0, 150, 100});
    root.createBackBuffer(64, 64);
    root.setWindowContext(&tc.context);
    root.redrawNow();
    // The buffer is again smaller than the root, so this rectangle is the union of several painted
    // tiles.
    EXPECT_EQ(tc.context.dirtyRect(), (Rect{0, 0, 150, 100}));

    root.setFrame({0, 0, 100, 120}); // the buffer grows to cover, never shrinks
    EXPECT_EQ(root.getBackBuffer()->width(), 100);
    EXPECT_EQ(root.getBackBuffer()->height(), 120);
}

// Pointer input.

TEST_F(RootTest, APressGoesToTheEnabledPaneUnderThePointerWhichThenTracksIt)
{
    RecordingPane* pane = addPane("pane", {10, 10, 60, 60});
    // This child covers root pixels 10 to 29 and so lies under the press at 15, 15. Being
    // disabled, it is passed over and its parent gets the press.
    addPane("disabled", {0, 0, 20, 20}, pane)->setState(ControlPane::kDisabled);

    EXPECT_TRUE(root.mouseDown({15, 15}, {}, false, 0));
    EXPECT_EQ(root.getTrackingPane(), pane);
    root.mouseDragged({100, 90}, 85.0f, 75.0f); // outside: the tracking pane still gets it
    root.mouseUp({100, 90});
    // Points arrive in the coordinates of the pane, whose origin is at 10, 10: the press at 15, 15
    // becomes 5, 5 and the drag to 100, 90 becomes 90, 80. They are not limited to its frame.
    EXPECT_EQ(journal, (Journal{"pane:down(5,5)", "pane:dragged(90,80)", "pane:up(90,80)", "pane:endTracking"}));
    EXPECT_EQ(root.getTrackingPane(), nullptr);
    float dx = 0.0f;
    float dy = 0.0f;
    // Returns the delta that was handed to mouseDragged().
    root.getLastMouseDelta(dx, dy);
    EXPECT_EQ(dx, 85.0f);
    EXPECT_EQ(dy, 75.0f);
}

TEST_F(RootTest, APaneThatStopsTrackingGetsNoDragsAndNoRelease)
{
    RecordingPane* pane = addPane("pane", {10, 10, 60, 60});
    root.mouseDown({15, 15}, {}, false, 0);
    // The pane opts out after it has received the press. From then on it hears neither drags nor
    // the release, and not even endTracking, yet the release still clears the tracking pane.
    pane->setTrackingMode(ControlPane::kNotTracking);
    root.mouseDragged({20, 20}, 5.0f, 5.0f);
    root.mouseUp({20, 20});
    EXPECT_EQ(journal, (Journal{"pane:down(5,5)"}));
    EXPECT_EQ(root.getTrackingPane(), nullptr);
}

TEST_F(RootTest, APressWithoutAContextIsRefusedAfterTakingTheFocusAway)
{
    RecordingPane* focus = addPane("focus", {100, 10, 150, 60});
    addPane("pane", {10, 10, 60, 60});
    root.setFocus(focus, true);
    root.clearWindowContext();
    // The focus is dropped before the context is checked, so even a refused press has this side
    // effect. "pane" lies under the point but hears nothing.
    EXPECT_FALSE(root.mouseDown({15, 15}, {}, false, 0));
    EXPECT_EQ(root.getFocus(), nullptr);
    EXPECT_EQ(journal, (Journal{"focus:focusGained", "focus:focusLost"}));

    root.setWindowContext(&tc.context);
    EXPECT_TRUE(root.mouseDown({190, 90}, {}, false, 0)); // empty background: the root tracks
    EXPECT_EQ(root.getTrackingPane(), &root);
}

TEST_F(RootTest, WheelAndRightPressesClimbFromTheHitPaneWithTheSamePoint)
{
    RecordingPane* outer = addPane("outer", {10, 10, 110, 90});
    RecordingPane* inner = addPane("inner", {10, 10, 50, 50}, outer);
    outer->takesWheel = true;
    root.mouseWheel({25, 25}, {}, 2.5, 1);
    // The inner pane starts at 20, 20 in the root, so 25, 25 is 5, 5 there. The outer pane
    // receives that same point, not its own 15, 15, so a handler must not assume that the point is
    // local to it.
    EXPECT_EQ(journal, (Journal{"inner:wheel(5,5)", "outer:wheel(5,5)"}));

    struct Menus {
        int shown = 0;
    } menus;
    // The callback is a plain function with a data pointer. The lambda may therefore capture
    // nothing, and the counter travels through the last argument.
    root.showMenuCallback = {[](TopControlPane*, const SharedRef<VY::Menu>*, const Point*, void* data) {
                                 ++static_cast<Menus*>(data)->shown;
                             },
                             &menus};
    // Only the outer pane has a menu, so the right press on the inner pane has to climb one level
    // to find it.
    outer->contextMenu = SharedRef<VY::Menu>(new VY::Menu);
    EXPECT_TRUE(root.rightMouseDown({25, 25}, {}, false));
    EXPECT_EQ(menus.shown, 1);
    EXPECT_FALSE(inner->contextMenu);
}

TEST_F(RootTest, TheReleaseShowsAHiddenPointerAgain)
{
    static int shows = 0;
    // The hook and the visibility flag are shared by the whole program, not held by the root, so
    // the hook is reset at the end to keep this lambda from running in later tests.
    showCursorFunction = [](bool show) { shows += show ? 1 : 0; };
    cursorVisible = false;
    root.mouseUp({1, 1});
    EXPECT_TRUE(cursorVisible);
    EXPECT_EQ(shows, 1);
    showCursorFunction = nullptr;
}

// Hover.

TEST_F(RootTest, AHoverPaneKeepsItsClaimAndIsToldWhenItLetsGo)
{
    RecordingPane* pane = addPane("pane", {20, 20, 70, 70});
    pane->hoverResult = -3;
    // A non-zero result claims the pointer. The root returns it unchanged and uses -3 as cursor
    // code 3.
    EXPECT_EQ(root.mouseHover({30, 30}, {}), -3);
    EXPECT_EQ(root.getCursorCode(), 3);
    // The pane is at 20, 20, so it hears 130, 70: a claim keeps the hover calls coming even when
    // the pointer is outside the frame.
    root.mouseHover({150, 90}, {}); // outside, still claimed

    pane->hide(); // a hidden hover pane keeps its claim but hears nothing
    EXPECT_EQ(root.mouseHover({150, 90}, {}), 0);
    pane->show();

    // Returning 0 gives up the claim. The pane first gets the hover call that yields the 0, then
    // the exit with the same point.
    pane->hoverResult = 0;
    root.mouseHover({120, 30}, {});
    EXPECT_EQ(journal, (Journal{"pane:hover(10,10)", "pane:hover(130,70)", "pane:hover(100,10)",
                                "pane:exited(100,10)"}));

    journal.clear();
    root.mouseHover({120, 30}, {}); // released: the root is under the pointer
    EXPECT_TRUE(journal.empty());
}

// Focus and keys.

struct TabCase {
    const char* name;
    bool bHidden;
    bool aDisabled;
    bool focusOnA;
    bool shift;
    const char* expectedFocus; // "a", "b" or "none"
    // True when the key is expected to pass through to the callback because no entry can take the
    // focus.
    bool reachesCallback;
};

std::ostream& operator<<(std::ostream& os, const TabCase& c)
{
    return os << c.name;
}

// WithParamInterface adds only the parameter, since RootTest already derives from the Test class;
// TestWithParam would bring in a second copy of it.
class TabOrder : public RootTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabOrder, MovesAlongTheChainSkippingEmptyHiddenAndDisabledEntries)
{
    const TabCase& c = GetParam();
    RecordingPane* a = addPane("a", {0, 0, 10, 10});
    RecordingPane* b = addPane("b", {20, 0, 30, 10});
    root.addToFocusChain(a);
    // An empty entry is allowed in the chain. It sits between the two panes so that each step from
    // one to the other has to skip it.
    root.addToFocusChain(nullptr);
    root.addToFocusChain(b);
    if (c.bHidden) {
        b->hide();
    }
    if (c.aDisabled) {
        a->setState(ControlPane::kDisabled);
    }
    if (c.focusOnA) {
        root.setFocus(a, true);
    }
    static int callbackCalls = 0;
    // The static outlives a single case, so it is cleared for each one. It is static because the
    // lambda may not capture a local.
    callbackCalls = 0;
    root.keyDownCallback.function = [](TopControlPane*, void*, int, const Modifiers*) {
        ++callbackCalls;
        return true;
    };

    Modifiers mods;
    mods.shift = c.shift;
    // True in all cases, for two different reasons: either the focus search consumes the key, or
    // the callback returns true. With b hidden and the focus on a, the search passes the empty
    // entry and b, comes back round to a and still consumes the key.
    EXPECT_TRUE(root.keyDown(TopControlPane::kTabKey, mods));

    const std::string expected = c.expectedFocus;
    EXPECT_EQ(root.getFocus(), expected == "a" ? a : expected == "b" ? b : nullptr);
    EXPECT_EQ(callbackCalls, c.reachesCallback ? 1 : 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:key9"), 0); // Tab never reaches the focus pane
}

INSTANTIATE_TEST_SUITE_P(
    Chain, TabOrder,
    ::testing::Values(TabCase{"WrapsBackToTheFocusAndConsumesTheKey", true, false, true, false, "a", false},
                      TabCase{"NextQualifyingEntry", false, false, true, false, "b", false},
                      TabCase{"ShiftWrapsBackwards", false, false, true, true, "b", false},
                      TabCase{"WithoutFocusShiftTakesTheLast", false, false, false, true, "b", false},
                      TabCase{"WithoutFocusTheFirst", false, false, false, false, "a", false},
                      TabCase{"NoQualifyingEntryGoesToTheCallback", true, true, false, false, "none", true}),
    [](const ::testing::TestParamInfo<TabCase>& p) { return std::string(p.param.name); });

TEST_F(RootTest, FocusMovesWithNotificationsAndKeysReachTheFocusPaneFirst)
{
    RecordingPane* a = addPane("a", {0, 0, 10, 10});
    RecordingPane* b = addPane("b", {20, 0, 30, 10});
    root.setFocus(a, true);
    // Adds no journal entry; setting the focus to the pane that has it must not send a lost and
    // gained pair.
    root.setFocus(a, true); // no change
    root.setFocus(b, true);
    EXPECT_EQ(journal, (Journal{"a:focusGained", "a:focusLost", "b:focusGained"}));

    static int callbackKeys = 0;
    root.keyDownCallback.function = [](TopControlPane*, void*, int key, const Modifiers*) {
        callbackKeys = key;
        return false;
    };
    journal.clear();
    EXPECT_TRUE(root.keyDown('x', {}));
    b->takesKeys = false;
    // The pane hears the key but declines it, so the callback gets it next and its false becomes
    // the result. For 'x' the pane took the key and the callback was not asked.
    EXPECT_FALSE(root.keyDown('y', {}));
    EXPECT_EQ(journal, (Journal{"b:key120", "b:key121"}));
    EXPECT_EQ(callbackKeys, 'y');

    journal.clear();
    EXPECT_FALSE(root.keyDown(TopControlPane::kTabKey, {})); // empty chain: straight to the callback
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(callbackKeys, TopControlPane::kTabKey);
}

/// A pane that closes its window, deleting the root, when it loses the focus
/// (as an editor that commits on leaving may do).
class RootClosingPane : public ControlPane {
public:
    // Takes the address of the test's own root pointer, so that the deletion can also clear it
    // there.
    RootClosingPane(const Rect& frame, TopControlPane** root) : ControlPane(nullptr, frame), root_(root) {}
    // The pointer is set to null before the deletion starts, so a second call would delete null,
    // which does nothing. The pane belongs to the root and is destroyed inside its own handler, so
    // nothing may follow the delete.
    void focusLost(bool) override { delete std::exchange(*root_, nullptr); }

private:
    TopControlPane** root_;
};

// Each trigger takes the focus away from the closing pane, which deletes the root in the middle of
// the call. The root must notice this and return without touching its members or the pane that was
// next in line.
TEST(RootDeletion, AFocusLossThatDeletesTheRootEndsThePressOrKeyThatCausedIt)
{
    enum class Trigger { Press, RightPress, Tab };
    for (const Trigger trigger : {Trigger::Press, Trigger::RightPress, Trigger::Tab}) {
        FakeClock clock;
        TestContext tc;
        Journal journal;
        auto* root = new TopControlPane({0, 0, 100, 100});
        root->setWindowContext(&tc.context);
        auto* closer = new RootClosingPane({0, 0, 10, 10}, &root);
        auto* other = new RecordingPane("other", {20, 0, 30, 10}, &journal);
        root->addChild(closer, false);
        root->addChild(other, false);
        root->addToFocusChain(closer);
        root->addToFocusChain(other);
        root->setFocus(closer, true);

        switch (trigger) {
        case Trigger::Press:
            // The press would hit the other pane, but it ends as not handled because there is no
            // root left to deliver it.
            EXPECT_FALSE(root->mouseDown({25, 5}, {}, false, 0));
            break;
        case Trigger::RightPress:
            EXPECT_FALSE(root->rightMouseDown({25, 5}, {}, false));
            break;
        case Trigger::Tab:
            // Tab counts as consumed even though the focus never arrives at the next pane.
            EXPECT_TRUE(root->keyDown(TopControlPane::kTabKey, {}));
            break;
        }
        EXPECT_EQ(root, nullptr);
        EXPECT_TRUE(journal.empty()) << journal.front(); // the pane went with the root, unheard
    }
}

TEST_F(RootTest, ARepeatedKeyIsDeliveredOncePerIdleWalkToTheFocusPaneAsItStands)
{
    RecordingPane* pane = addPane("pane", {0, 0, 10, 10});
    root.setFocus(pane, true);
    // Arms the repeat on every key, including the repeated one, which makes the test show that a
    // repeat cannot renew itself.
    pane->onKey = [this](int key) { root.setRepeatKey(key); };
    journal.clear();

    root.keyDown('a', {}); // the window's key message arms the repeat
    idleAfter(30);
    idleAfter(30); // the repeat itself does not keep it armed
    // Key 97 is 'a': once from the window and once from the first walk, after the idle call. The
    // second walk brings only the idle call.
    EXPECT_EQ(journal, (Journal{"pane:key97", "pane:idle", "pane:key97", "pane:idle"}));

    // Hidden or disabled, the focus pane still gets the repeat it armed;
    // keys from the window go past it.
    journal.clear();
    pane->hide();
    root.setRepeatKey('b');
    idleAfter(30);
    pane->show();
    pane->setEnabled(false);
    root.setRepeatKey('c');
    idleAfter(30);
    // This key comes from the window, so the disabled focus pane does not get it: the journal has
    // no key 100.
    root.keyDown('d', {});
    EXPECT_EQ(root.getFocus(), pane);
    // (A disabled pane has no idle work.)
    EXPECT_EQ(journal, (Journal{"pane:idle", "pane:key98", "pane:key99"}));

    // Without a focus pane the repeat is dropped.
    pane->setEnabled(true);
    root.clearFocus(true);
    root.setRepeatKey('e');
    journal.clear();
    idleAfter(30);
    root.setFocus(pane, true);
    idleAfter(30);
    // There is no key 101. The repeat was discarded by the walk that found no focus, not kept
    // until a pane had it again.
    EXPECT_EQ(journal, (Journal{"pane:idle", "pane:focusGained", "pane:idle"}));
}

TEST_F(RootTest, CommandsGoUpFromTheFocusPaneThenToTheCallbacks)
{
    RecordingPane* outer = addPane("outer", {0, 0, 100, 100});
    RecordingPane* inner = addPane("inner", {0, 0, 10, 10}, outer);
    // The outer pane handles command 1. The focus is on its child, which does not, so the request
    // has to go up one level.
    outer->commandHandled = 1;
    root.setFocus(inner, true);
    journal.clear();
    EXPECT_TRUE(root.canPerformCommand(1));
    root.performCommand(1);
    EXPECT_EQ(journal, (Journal{"outer:command1"}));

    // -1 means that no command has reached the callback yet.
    static int performed = -1;
    EXPECT_FALSE(root.canPerformCommand(2));
    root.canPerformCommandCallback.function = [](TopControlPane*, void*, int command) { return command == 2; };
    root.performCommandCallback.function = [](TopControlPane*, void*, int command) { performed = command; };
    EXPECT_TRUE(root.canPerformCommand(2));
    root.performCommand(3);
    // Command 3 was refused by the first callback, so the second was never called: performing a
    // command asks for permission again.
    EXPECT_EQ(performed, -1);
    root.performCommand(2);
    EXPECT_EQ(performed, 2);
}

// Idle walk, update walk and removal.

TEST_F(RootTest, TheIdleWalkRunsAtMostOncePer25Milliseconds)
{
    addPane("pane", {0, 0, 10, 10});
    idleAfter(30);
    // Exactly 25 ms since the last walk is enough, while the single millisecond after it is not.
    idleAfter(25);
    idleAfter(1);
    // The clock stood at 10056. If the difference were taken without regard to its sign, the next
    // walk could be held back for a very long time.
    clock.set(5000); // the clock went backwards: not blocked
    root.idleTree();
    EXPECT_EQ(journal, (Journal{"pane:idle", "pane:idle", "pane:idle"}));
}

TEST_F(RootTest, MarkedChildrenGoAtTheNextUpdateExceptTheTrackingPane)
{
    RecordingPane* gone = addPane("gone", {0, 0, 10, 10});
    RecordingPane* kept = addPane("kept", {20, 0, 30, 10});
    RecordingPane* tracking = addPane("tracking", {40, 0, 50, 10});
    RecordingPane* deep = addPane("deep", {0, 0, 5, 5}, kept);
    // Makes "tracking" the tracking pane, which shields it from removal until the release.
    root.mouseDown({45, 5}, {}, false, 0);
    gone->setMarkedForRemoval(true);
    tracking->setMarkedForRemoval(true);
    deep->setMarkedForRemoval(true);

    root.update();
    EXPECT_EQ(root.children(), (std::vector<ControlPane*>{kept, tracking}));
    // "deep" is marked as well but stays: the root removes its own direct children, not those
    // further down.
    EXPECT_EQ(kept->children(), (std::vector<ControlPane*>{deep}));
    root.mouseUp({45, 5});
    root.update();
    EXPECT_EQ(root.children(), (std::vector<ControlPane*>{kept}));
}

// The removed subtree holds the focus, the hover, the tracking, a focus-chain
// entry and a pending repeat key deep inside it; nothing of it may be touched
// again (the sanitizers watch every walk that follows).
TEST_F(RootTest, DeletingASubtreeForgetsEveryReferenceIntoIt)
{
    RecordingPane* container = addPane("container", {0, 0, 100, 100});
    RecordingPane* leaf = addPane("leaf", {10, 10, 50, 50}, container);
    RecordingPane* other = addPane("other", {120, 0, 180, 50});
    // Claims the pointer, so that the hover call below leaves the root holding a hover reference
    // to this pane.
    leaf->hoverResult = -1;
    root.addToFocusChain(leaf);
    root.addToFocusChain(other);
    root.setFocus(leaf, true);
    root.mouseDown({20, 20}, {}, false, 0);
    root.mouseHover({20, 20}, {});
    root.setRepeatKey('r');
    ASSERT_EQ(root.getTrackingPane(), leaf);

    root.deleteChild(container);

    EXPECT_EQ(root.getFocus(), nullptr);
    EXPECT_EQ(root.getTrackingPane(), nullptr);
    // The entry is emptied, not erased, so the others keep their positions and Tab has to skip it.
    EXPECT_EQ(root.focusChain(), (std::vector<ControlPane*>{nullptr, other}));
    journal.clear();
    root.mouseHover({130, 10}, {});
    // Neither this drag nor the release shows up in the journal, since the deleted leaf was the
    // tracking pane and no other pane takes its place.
    root.mouseDragged({131, 11}, 1.0f, 1.0f);
    root.mouseUp({131, 11});
    idleAfter(30);
    root.update();
    // With no focus left, Tab takes the first usable entry and passes over the emptied one.
    EXPECT_TRUE(root.keyDown(TopControlPane::kTabKey, {}));
    EXPECT_EQ(root.getFocus(), other);
    EXPECT_EQ(journal, (Journal{"other:hover(10,10)", "other:idle", "other:focusGained"}));
}

TEST_F(RootTest, RaisingAPaneForgetsOnlyItsOwnFocusAndTracking)
{
    RecordingPane* front = addPane("front", {120, 0, 180, 50});
    RecordingPane* back = addPane("back", {0, 0, 100, 100});
    RecordingPane* leaf = addPane("leaf", {10, 10, 50, 50}, back);
    root.addToFocusChain(leaf);
    root.setFocus(leaf, true);
    root.mouseDown({20, 20}, {}, false, 0);
    ASSERT_EQ(root.getTrackingPane(), leaf);

    // A reorder: nothing leaves the tree, so what lies inside keeps its state.
    back->bringToFront();
    // The first child is the front one, so raising a pane moves it to the start of the list.
    EXPECT_EQ(root.children(), (std::vector<ControlPane*>{back, front}));
    EXPECT_EQ(root.getFocus(), leaf);
    EXPECT_EQ(root.getTrackingPane(), leaf);
    EXPECT_EQ(root.focusChain(), (std::vector<ControlPane*>{leaf}));

    // The raised pane itself lets go of its focus, as it always has.
    root.mouseUp({20, 20});
    root.setFocus(front, true);
    front->bringToFront();
    EXPECT_EQ(root.children(), (std::vector<ControlPane*>{front, back}));
    // Only the raised pane loses the focus; when "back" was raised before, the focus of a leaf
    // inside it survived.
    EXPECT_EQ(root.getFocus(), nullptr);
}

TEST_F(RootTest, DeletingAnAttachedPaneDirectlyAlsoForgetsIt)
{
    RecordingPane* pane = addPane("pane", {10, 10, 50, 50});
    pane->hoverResult = -1;
    root.setFocus(pane, true);
    root.mouseDown({20, 20}, {}, false, 0);
    root.mouseHover({20, 20}, {});
    // Bypasses deleteChild(), so the destructor itself has to detach the pane and have the root
    // forget it.
    delete pane;
    EXPECT_TRUE(root.children().empty());
    EXPECT_EQ(root.getFocus(), nullptr);
    EXPECT_EQ(root.getTrackingPane(), nullptr);
    // These two calls have no expectation of their own: they would reach the deleted pane if its
    // hover or tracking reference were still held.
    root.mouseHover({21, 21}, {});
    root.mouseUp({21, 21});
}

TEST_F(RootTest, DeletingTheDragSourceEndsTheDrag)
{
    RecordingPane* source = addPane("source", {0, 0, 100, 100});
    auto* control = new TestControl({10, 10, 30, 30}, &journal);
    source->addChild(control, true);
    root.mouseDown({15, 15}, {}, false, 0);
    // The drag refers to two panes, the source and the control inside it, and deleting the source
    // destroys both at once.
    source->beginDrag(control);
    root.deleteChild(source);
    EXPECT_EQ(root.getDragSource(), nullptr);
    EXPECT_EQ(root.dragControl(), nullptr);
    // From here on each call is one that could use the drag: pointer move, idle walk, release and
    // repaint.
    root.mouseDragged({50, 50}, 1.0f, 1.0f);
    idleAfter(30);
    root.mouseUp({50, 50});
    root.redrawNow();
}

TEST_F(RootTest, WalksSurviveHandlersThatDeleteAndAddPanes)
{
    RecordingPane* first = addPane("first", {0, 0, 10, 10});
    RecordingPane* victim = addPane("victim", {20, 0, 30, 10});
    RecordingPane* self = addPane("self", {40, 0, 50, 10});
    bool victimGone = false;
    first->onIdle = [&](RecordingPane&) {
        // The handler runs again in the second walk, when victim already points to a deleted pane,
        // so the deletion must happen only once.
        if (!victimGone) {
            victimGone = true;
            root.deleteChild(victim);
        }
    };
    self->onIdle = [&](RecordingPane& me) {
        addPane("added", {60, 0, 70, 10});
        // This has to come last: it destroys the pane whose handler is running, and with it
        // whatever the pane holds.
        root.deleteChild(&me);
    };

    idleAfter(30);
    // The victim was deleted before its turn and is skipped. The pane added during the walk has to
    // wait for the next one.
    EXPECT_EQ(journal, (Journal{"first:idle", "self:idle"}));
    journal.clear();
    idleAfter(30);
    EXPECT_EQ(journal, (Journal{"first:idle", "added:idle"}));

    // The same in the update walk: a sync handler deletes its next sibling and
    // then itself.
    RecordingPane* syncing = addPane("syncing", {0, 20, 10, 30});
    RecordingPane* next = addPane("next", {20, 20, 30, 30});
    FlagParameter changed;
    // A bound parameter that reports a change is what makes update() call the sync handler.
    changed.changed = true;
    syncing->bindParameter(&changed);
    syncing->onSync = [&](RecordingPane& me) {
        root.deleteChild(next);
        root.deleteChild(&me);
        // The pane is already gone here, so only a constant may be returned.
        return true;
    };
    journal.clear();
    root.update();
    EXPECT_EQ(journal, (Journal{"syncing:sync"}));
    // What remains is "first" and "added".
    EXPECT_EQ(root.children().size(), 2u);
}

// Popups.

class PopupPane : public ControlPane {
public:
    using ControlPane::ControlPane;
    bool isPopup() const override { return true; }
};

TEST_F(RootTest, APopupIsShownOnceAndClosedByAPressOutsideIt)
{
    RecordingPane* pane = addPane("pane", {100, 50, 150, 90});
    PopupPane popup(nullptr, {0, 0, 50, 50});
    PopupPane second(nullptr, {0, 0, 50, 50});
    // Null means that the popup was accepted. While one is open, a further call returns the open
    // one and does not replace it.
    EXPECT_EQ(root.showPopup(&popup), nullptr);
    EXPECT_EQ(root.getPopup(), &popup);
    EXPECT_EQ(root.showPopup(&second), &popup);

    // Outside the popup but inside the pane. The same press closes the popup and still reaches the
    // pane, which then tracks.
    root.mouseDown({110, 60}, {}, false, 0);
    EXPECT_EQ(root.getPopup(), nullptr);
    EXPECT_EQ(popup.parent(), nullptr); // removed, not deleted: the caller owns it
    EXPECT_EQ(root.getTrackingPane(), pane);
}

// Tooltips.

class TooltipTest : public RootTest {
protected:
    TooltipTest()
    {
        tipped = addPane("tipped", {10, 10, 60, 40});
        tipped->setTooltip("Hello");
    }

    // Reads what was last painted, at root coordinates.
    std::uint32_t backBufferPixel(int x, int y) { return root.getBackBuffer()->pixel(x, y); }

    RecordingPane* tipped;
};

TEST_F(TooltipTest, ShowsOneSecondAfterThePointerStopsThenPausesAndFades)
{
    root.mouseHover({20, 15}, {});
    // 970 ms is just short of the delay, and the next 30 ms bring it to exactly 1000.
    idleAfter(970);
    EXPECT_EQ(root.overlayImage(), nullptr);
    idleAfter(30); // 1.0 s after the hover
    const ImageBuffer* image = root.overlayImage();
    ASSERT_NE(image, nullptr);

    VY::TextRenderer renderer(12.0f);
    renderer.useDefaultFont();
    int w = 0;
    int h = 0;
    renderer.measure("Hello", w, h);
    // The image is the measured text plus 10 pixels in width and 4 in height, so its last pixel
    // lies at w + 9 and h + 3.
    EXPECT_EQ(image->width(), w + 10);
    EXPECT_EQ(image->height(), h + 4);
    // 4 to the right of the pointer at 20, 15 and 20 below it.
    EXPECT_EQ(root.overlayPosition(), (Point{24, 35}));
    EXPECT_EQ(root.overlayAlpha(), 255);
    EXPECT_EQ(backBufferPixel(24, 35), 0xFFFFFFC8u);
    EXPECT_EQ(backBufferPixel(24 + w + 9, 35 + h + 3), 0xFFFFFFC8u);
    EXPECT_EQ(backBufferPixel(23, 35), kBackground);

    root.mouseHover({150, 80}, {}); // off the pane: pause 0.3 s, then fade 0.3 s
    idleAfter(150);
    EXPECT_EQ(root.overlayAlpha(), 255);
    idleAfter(160); // the pause is over: the fade starts
    idleAfter(150);
    // The fade is timed from the walk that found the pause over, at 310 ms, not from 300. At 460
    // ms, 150 of 300 ms have passed and half of 255 is cut to 127.
    EXPECT_EQ(root.overlayAlpha(), 127);
    ASSERT_NE(root.overlayImage(), nullptr);
    idleAfter(200);
    EXPECT_EQ(root.overlayImage(), nullptr);
    EXPECT_EQ(backBufferPixel(24, 35), kBackground);
}

TEST_F(TooltipTest, NearTheEdgesTheImageMovesInwardsToStayInsideTheRoot)
{
    root.setFrame({0, 0, 70, 50});
    // The usual offset would put the image at 59, 58, below the bottom edge at 50, so it is pushed
    // back until its far edges touch those of the root.
    root.mouseHover({55, 38}, {});
    idleAfter(1000);
    const ImageBuffer* image = root.overlayImage();
    ASSERT_NE(image, nullptr);
    const Point at = root.overlayPosition();
    EXPECT_EQ(at.x + image->width(), 70);
    EXPECT_EQ(at.y + image->height(), 50);
}

TEST_F(TooltipTest, PressesRemoveItAndDisabledTooltipsNeverShow)
{
    root.mouseHover({20, 15}, {});
    idleAfter(1000);
    ASSERT_NE(root.overlayImage(), nullptr);
    root.mouseDown({20, 15}, {}, false, 0);
    EXPECT_EQ(root.overlayImage(), nullptr);

    tooltipsEnabled = false;
    // A new text and a new hover point start a fresh attempt, so the switch is what has to keep
    // the tooltip away.
    tipped->setTooltip("Again");
    root.mouseHover({21, 15}, {});
    idleAfter(1000);
    idleAfter(1000);
    // The switch is shared by all roots and is turned on again before the check, so later tests
    // still get their tooltips.
    tooltipsEnabled = true;
    EXPECT_EQ(root.overlayImage(), nullptr);
}

} // namespace
