/*
 * Builds small trees of panes and checks how they order, show, convert, hit, drag, animate, paint
 * and synchronise themselves. Most tests put panes made with new under a parent on the stack, act
 * through one entry point and compare frames, dirty rectangles or a journal. Recording panes
 * append each call they receive to a shared Journal, so one comparison covers both which calls
 * were made and their order. Tests that need a window attach a TestContext to the root, and panes
 * below reach it through their parents. Child lists run from front to back: hit testing reads them
 * forwards and painting backwards.
 */
#include "toolkit/PaneTestSupport.h"

#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/ControlPane.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/TopControlPane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using pane_testing::FakeClock;
using pane_testing::FlagParameter;
using pane_testing::Journal;
using pane_testing::RecordingPane;
using pane_testing::TestContext;
using pane_testing::TestControl;

// Tree.

TEST(ControlPaneTree, FrontChildIsHitFirstAndPaintedLast)
{
    // The journal comes before the panes that hold its address, so it is destroyed after them.
    Journal journal;
    RecordingPane parent("p", {0, 0, 100, 100}, &journal);
    auto* c = new RecordingPane("c", {0, 0, 50, 50}, &journal);
    auto* d = new RecordingPane("d", {0, 0, 50, 50}, &journal);
    auto* e = new RecordingPane("e", {0, 0, 50, 50}, &journal);
    auto* f = new RecordingPane("f", {0, 0, 50, 50}, &journal);
    parent.addChild(c, true);
    parent.addChild(d, false);
    parent.insertChild(e, 0);
    // An index past the end appends: the list holds three panes here, so f lands at the back
    // instead of at position 99.
    parent.insertChild(f, 99);
    EXPECT_EQ(parent.children(), (std::vector<ControlPane*>{e, c, d, f}));
    EXPECT_EQ(c->parent(), &parent);

    // The four children overlap at this point, so only their order in the list can decide the hit.
    EXPECT_EQ(parent.paneAt({10, 10}, false), e);

    ImageBuffer buffer;
    buffer.allocate(100, 100, false);
    parent.renderTree({0, 0, 100, 100}, {0, 0}, &buffer);
    // A parent draws before its children and lays its overlay after them, which is why p opens and
    // closes the list.
    EXPECT_EQ(journal, (Journal{"p:draw", "f:draw", "f:overlay", "d:draw", "d:overlay", "c:draw", "c:overlay",
                                "e:draw", "e:overlay", "p:overlay"}));
}

TEST(ControlPaneTree, RaisingAPaneKeepsTheOrderOfTheOthers)
{
    // Front to back; the raised pane comes first and the rest keep their
    // order behind it (not the front one swapped into its place).
    const struct {
        const char* order;
        char raised;
        const char* expected;
    } cases[] = {
        {"cab", 'b', "bca"}, {"cab", 'a', "acb"}, {"cab", 'c', "cab"},
        {"cabd", 'd', "dcab"}, {"cabd", 'b', "bcad"}, {"cab", 'x', "cab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.order) + " raising " + c.raised);
        ControlPane parent(nullptr, {0, 0, 100, 100});
        // Stands in for a name that is not in the order string. Raising it must leave the list as
        // it was, as the 'x' case expects.
        ControlPane stranger(nullptr, {0, 0, 10, 10});
        std::vector<ControlPane*> panes;
        for (const char* name = c.order; *name != '\0'; ++name) {
            panes.push_back(new ControlPane(nullptr, {0, 0, 50, 50}));
            parent.addChild(panes.back(), false);
        }
        // Maps a letter to the pane created for it by its position in the order string: in "cabd",
        // 'b' is at index 2 and gives panes[2]. The expected order "bcad" therefore becomes panes
        // 2, 0, 1, 3.
        const auto paneNamed = [&](char name) -> ControlPane* {
            const char* at = std::strchr(c.order, name);
            return at != nullptr ? panes[static_cast<std::size_t>(at - c.order)] : &stranger;
        };
        parent.bringChildToFront(paneNamed(c.raised));
        std::vector<ControlPane*> expected;
        for (const char* name = c.expected; *name != '\0'; ++name) {
            expected.push_back(paneNamed(*name));
        }
        EXPECT_EQ(parent.children(), expected);
        // The panes share one frame, so the hit also shows that hit testing follows the new order.
        EXPECT_EQ(parent.paneAt({10, 10}, false), expected.front());
    }
}

TEST(ControlPaneTree, RemoveTakesEveryOccurrenceAndAlwaysClearsTheParent)
{
    // Adding the same child twice stores two entries. Removing just the first would leave a
    // pointer in the list to a pane whose parent is already cleared.
    ControlPane parent(nullptr, {0, 0, 100, 100});
    auto* child = new ControlPane(nullptr, {0, 0, 10, 10});
    parent.addChild(child, false);
    parent.addChild(child, false);
    parent.removeChild(child);
    EXPECT_TRUE(parent.children().empty());
    EXPECT_EQ(child->parent(), nullptr);

    ControlPane stranger(&parent, {0, 0, 10, 10}); // knows its parent, not in its list
    parent.removeChild(&stranger);
    EXPECT_EQ(stranger.parent(), nullptr);
    // removeChild detaches without deleting, so the pane has to be deleted here.
    delete child;
}

TEST(ControlPaneTree, DeletingAnAttachedPaneTakesItOutOfItsParent)
{
    ControlPane parent(nullptr, {0, 0, 100, 100});
    auto* child = new ControlPane(nullptr, {0, 0, 10, 10});
    parent.addChild(child, false);
    // A grandchild makes the deletion cover a subtree and not just a single leaf.
    child->addChild(new ControlPane(nullptr, {0, 0, 5, 5}), false);
    delete child;
    EXPECT_TRUE(parent.children().empty());
    parent.deleteAllChildren(); // no stale pointer left to delete twice
}

TEST(ControlPaneTree, FindsDescendantsDepthFirst)
{
    // Two panes carry the id 7: deep, two levels down inside a, and b, directly under the root.
    // The search finishes a's subtree before it looks at b, so deep wins although b is nearer to
    // the root. A search level by level would return b.
    ControlPane root(nullptr, {0, 0, 100, 100});
    auto* a = new ControlPane(nullptr, {});
    auto* deep = new ControlPane(nullptr, {});
    auto* b = new ControlPane(nullptr, {});
    root.addChild(a, false);
    root.addChild(b, false);
    a->addChild(deep, false);
    deep->setId(7);
    b->setId(7);
    EXPECT_EQ(root.findDescendantById(7), deep);
    EXPECT_EQ(root.findDescendantById(8), nullptr);
    EXPECT_TRUE(root.isAncestorOf(deep));
    EXPECT_FALSE(a->isAncestorOf(b));
    // A pane does not count as its own ancestor.
    EXPECT_FALSE(deep->isAncestorOf(deep));
}

// State.

TEST(ControlPaneState, VisibilityAndEnablementByStateAndRemovalMark)
{
    struct Case {
        int state;
        bool marked;
        bool visible;
        bool enabled;
    };
    // State and removal mark are independent inputs. The mark alone makes a pane both invisible
    // and disabled, whatever its state, while state 3 takes away only enablement and state 4 only
    // visibility.
    const Case cases[] = {
        {0, false, true, true},
        {3, false, true, false},
        {4, false, false, true}, // hidden still counts as enabled
        {0, true, false, false},
        {4, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " marked " << c.marked);
        ControlPane pane(nullptr, {});
        pane.setState(c.state);
        pane.setMarkedForRemoval(c.marked);
        EXPECT_EQ(pane.isVisible(), c.visible);
        EXPECT_EQ(pane.isEnabled(), c.enabled);
    }
}

TEST(ControlPaneState, ShowOnAVisiblePaneLeavesHiddenChildrenHidden)
{
    ControlPane parent(nullptr, {});
    auto* child = new ControlPane(nullptr, {});
    parent.addChild(child, false);
    child->hide();
    // The parent is already visible, so this call must not reach the children.
    parent.show();
    EXPECT_FALSE(child->isVisible());

    // A real change from hidden to visible does reach them, and it also shows the child that had
    // been hidden on its own. The earlier separate hide is not remembered.
    parent.hide();
    parent.show();
    EXPECT_TRUE(child->isVisible());

    // Changes the children but not the pane it is called on.
    parent.setChildrenEnabled(false);
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_FALSE(child->isEnabled());
}

// Geometry.

TEST(ControlPaneGeometry, ConvertsBetweenLocalParentAndWindow)
{
    ControlPane root(nullptr, {0, 0, 400, 300});
    auto* pane = new ControlPane(nullptr, {10, 20, 110, 70});
    auto* child = new ControlPane(nullptr, {5, 5, 25, 25});
    root.addChild(pane, false);
    pane->addChild(child, false);

    // Bounds are the frame moved to the origin: {10, 20, 110, 70} has width 100 and height 50.
    Rect bounds;
    pane->getBounds(bounds);
    EXPECT_EQ(bounds, (Rect{0, 0, 100, 50}));

    Point p{0, 0};
    // Each level adds its frame's origin: (0, 0) + (5, 5) for child + (10, 20) for pane gives (15,
    // 25). The way back subtracts the same offsets.
    child->localToWindow(p);
    EXPECT_EQ(p, (Point{15, 25}));
    child->windowToLocal(p);
    EXPECT_EQ(p, (Point{0, 0}));

    Rect inWindow;
    child->getFrameInWindow(inWindow);
    EXPECT_EQ(inWindow, (Rect{15, 25, 35, 45}));
}

TEST(ControlPaneGeometry, ClipToVisibleCutsToEveryAncestor)
{
    ControlPane root(nullptr, {0, 0, 400, 300});
    auto* pane = new ControlPane(nullptr, {10, 20, 110, 70});
    auto* child = new ControlPane(nullptr, {80, 30, 180, 130}); // sticks out of pane
    root.addChild(pane, false);
    pane->addChild(child, false);

    // The rectangle is given and returned in child's own coordinates. The pane is 100 x 50 and the
    // child starts at (80, 30) in it, so 100 - 80 = 20 columns and 50 - 30 = 20 rows remain
    // visible.
    Rect r{0, 0, 100, 100};
    child->clipToVisible(r);
    EXPECT_EQ(r, (Rect{0, 0, 20, 20}));

    // Starts beyond the visible 20 x 20 corner, so nothing is left of it.
    Rect outside{50, 50, 60, 60};
    child->clipToVisible(outside);
    EXPECT_TRUE(outside.isEmpty());
}

// Hit testing.

TEST(ControlPaneHitTest, DisabledAndHiddenChildrenAndExclusiveEdges)
{
    ControlPane root(nullptr, {0, 0, 200, 200});
    auto* disabled = new ControlPane(nullptr, {10, 10, 50, 50});
    auto* hidden = new ControlPane(nullptr, {100, 100, 150, 150});
    root.addChild(disabled, false);
    root.addChild(hidden, false);
    disabled->setState(ControlPane::kDisabled);
    hidden->hide();

    // The second argument decides whether disabled panes can be hit. Without it the point falls
    // through to the pane behind, here the root. A hidden pane is not hit even when the argument
    // is true.
    EXPECT_EQ(root.paneAt({20, 20}, false), &root);
    EXPECT_EQ(root.paneAt({20, 20}, true), disabled);
    EXPECT_EQ(root.paneAt({120, 120}, true), &root);
    EXPECT_EQ(root.paneAt({49, 49}, true), disabled);
    EXPECT_EQ(root.paneAt({50, 20}, true), &root); // right edge is outside
    // The root's own right edge is exclusive too, and outside the root there is no pane to fall
    // back on.
    EXPECT_EQ(root.paneAt({200, 20}, true), nullptr);
}

TEST(ControlPaneHitTest, ResizeZonesOfAHundredByFiftyPane)
{
    const ControlPane pane(nullptr, {0, 0, 100, 50});
    struct Case {
        Point p;
        int zone; // -1: none
    };
    // Zones 0 to 3 are the left, top, right and bottom edges, 4 to 7 the top-left, top-right,
    // bottom-left and bottom-right corners. With a border of 4, x = 97 is at or past 100 - 4 and y
    // = 3 is below 4, so the point is in corner 5 and not on an edge. The point (0, 46) just
    // reaches the bottom border, since 50 - 4 = 46.
    const Case cases[] = {
        {{0, 10}, 0}, {{50, 0}, 1}, {{99, 25}, 2}, {{50, 49}, 3},
        {{2, 2}, 4},  {{97, 3}, 5}, {{0, 46}, 6},  {{99, 49}, 7},
        {{50, 25}, -1}, {{100, 49}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.p.x << ", " << c.p.y << ")");
        // Preset to -1, which a miss must leave in place.
        int zone = -1;
        EXPECT_EQ(pane.hitResizeZone(c.p, 4, zone), c.zone >= 0);
        EXPECT_EQ(zone, c.zone);
    }
}

// Tracking.

class TrackingTest : public ::testing::Test {
protected:
    TrackingTest()
    {
        // Set on the root only; the panes below find the context through the tree.
        root.setWindowContext(&tc.context);
        root.addChild(parent, false);
    }

    // Declared before root so that the context outlives the tree that was given its address.
    TestContext tc;
    TopControlPane root{{0, 0, 300, 300}};
    // 200 x 100 in size with its origin at window (20, 20). The tests below derive their limits
    // and window coordinates from these numbers.
    ControlPane* parent = new ControlPane(nullptr, {20, 20, 220, 120});
};

TEST_F(TrackingTest, MoveFollowsThePointerInsideTheParent)
{
    auto* pane = new ControlPane(nullptr, {10, 10, 50, 40});
    parent->addChild(pane, false);
    // The press is given in window coordinates, while the moves that follow are given in the
    // pane's own coordinates. The pane starts at window (30, 30), hence the local (15, 15).
    pane->beginTracking(&tc.context, {45, 45}, {}, false, 0); // local (15, 15)

    pane->trackMove(&tc.context, {25, 20}); // pointer 10 right, 5 down
    EXPECT_EQ(pane->frame(), (Rect{20, 15, 60, 45}));
    // The old frame is {30, 30, 70, 60} and the new one {40, 35, 80, 65} in the window. Both must
    // be repainted, or the pane would leave its old image behind.
    EXPECT_EQ(tc.context.dirtyRect(), (Rect{30, 30, 80, 65})); // both frames, in window coordinates

    // Far outside on both axes, so each is limited separately: left stops at 200 - 40 = 160 and
    // top at 0, with the size unchanged.
    pane->trackMove(&tc.context, {500, -500});
    EXPECT_EQ(pane->frame(), (Rect{160, 0, 200, 30}));
}

TEST_F(TrackingTest, APaneWiderThanItsParentEndsFlushRight)
{
    auto* wide = new ControlPane(nullptr, {0, 0, 250, 20});
    parent->addChild(wide, false);
    wide->beginTracking(&tc.context, {20, 20}, {}, false, 0);
    // The pane cannot fit, so the two limits contradict each other. The right one wins: left
    // becomes 200 - 250 = -50, although the pointer moved only 30 to the left.
    wide->trackMove(&tc.context, {-30, 0});
    EXPECT_EQ(wide->frame(), (Rect{-50, 0, 200, 20}));
}

// Sets the zone and the minimum sizes directly, because these fields are within reach of a
// subclass. This lets a resize start without a press on the border.
class ResizablePane : public ControlPane {
public:
    ResizablePane(const Rect& frame, int zone) : ControlPane(nullptr, frame)
    {
        resizeZone_ = zone;
        minWidth_ = 30;
        minHeight_ = 10;
    }
};

TEST_F(TrackingTest, ResizeMovesTheZonesEdgesByThePointersDisplacementWithinTheSizeLimits)
{
    auto* pane = new ResizablePane({50, 20, 150, 70}, 4); // top-left corner
    parent->addChild(pane, false);
    // The press lies exactly on the pane's top-left corner: the parent's (20, 20) plus (50, 20).
    pane->beginTracking(&tc.context, {70, 40}, {}, false, 0);

    pane->trackResize(&tc.context, {10, 5}); // window (80, 45): 10 right, 5 down
    EXPECT_EQ(pane->frame(), (Rect{60, 25, 150, 70}));

    Point far{200, 200}; // window (280, 245): the width would be negative
    // The pane's origin has moved since the press, so the local point has to be converted to the
    // window before it is compared with the press. The right and bottom edges stay put, and the
    // minimum sizes hold left at 150 - 30 = 120 and top at 70 - 10 = 60.
    pane->trackResize(&tc.context, far);
    EXPECT_EQ(pane->frame(), (Rect{120, 60, 150, 70}));
}

// Painting.

TEST(ControlPanePainting, ACoveringChildHidesItsParentAndTheSiblingsBehindIt)
{
    Journal journal;
    RecordingPane parent("p", {0, 0, 100, 100}, &journal);
    auto* front = new RecordingPane("front", {0, 0, 100, 100}, &journal);
    auto* cover = new RecordingPane("cover", {0, 0, 100, 100}, &journal);
    auto* behind = new RecordingPane("behind", {0, 0, 100, 100}, &journal);
    parent.addChild(front, false);
    parent.addChild(cover, false);
    parent.addChild(behind, false);
    // Painting can start at this pane, since it hides whatever lies behind it. That drops the
    // parent's draw and the whole of behind, but not the parent's overlay, which lies over the
    // children.
    cover->covers = true;

    ImageBuffer buffer;
    buffer.allocate(100, 100, false);
    parent.renderTree({0, 0, 100, 100}, {0, 0}, &buffer);
    EXPECT_EQ(journal, (Journal{"cover:draw", "cover:overlay", "front:draw", "front:overlay", "p:overlay"}));
}

TEST(ControlPanePainting, NothingIsPaintedWithoutAContextOrARootBuffer)
{
    Journal journal;
    TopControlPane root({0, 0, 100, 100});
    auto* pane = new RecordingPane("pane", {0, 0, 50, 50}, &journal);
    root.addChild(pane, false);
    // The pane has a root here but no context; the orphan below has neither a parent nor a root.
    // Each call must return without drawing.
    pane->redrawNow(); // no window context
    EXPECT_TRUE(journal.empty());

    RecordingPane orphan("orphan", {0, 0, 50, 50}, &journal);
    TestContext tc;
    root.setWindowContext(&tc.context);
    orphan.redrawNow(); // not in a tree with a root
    EXPECT_TRUE(journal.empty());
    // With both a root and a context in place the same call paints, which shows that the empty
    // journals above were not due to the pane itself.
    pane->redrawNow();
    EXPECT_EQ(journal, (Journal{"pane:draw", "pane:overlay"}));
}

// Animation.

TEST(ControlPaneAnimation, FrameAnimationRedrawsTheUnionOfBothPositions)
{
    FakeClock clock(2000);
    Journal journal;
    TestContext tc;
    TopControlPane root({0, 0, 200, 100});
    root.setWindowContext(&tc.context);
    auto* pane = new RecordingPane("pane", {0, 0, 10, 10}, &journal);
    root.addChild(pane, false);

    pane->animateFrameTo({100, 0, 110, 10}, 1.0);
    Rect target;
    // Reports where the animation is heading, while frame() still gives the current position.
    pane->getAnimatedFrame(target);
    EXPECT_EQ(target, (Rect{100, 0, 110, 10}));

    // The clock counts milliseconds and the duration is in seconds, so 500 is half of 1.0 and left
    // goes from 0 to 50.
    clock.advance(500);
    pane->stepAnimations();
    EXPECT_EQ(pane->frame(), (Rect{50, 0, 60, 10}));
    // Covers the starting frame {0, 0, 10, 10} and the new {50, 0, 60, 10}, so the old image is
    // erased as well.
    EXPECT_EQ(tc.context.dirtyRect(), (Rect{0, 0, 60, 10}));

    clock.advance(500);
    pane->stepAnimations();
    EXPECT_EQ(pane->frame(), (Rect{100, 0, 110, 10}));
    // The end is reported after the step that reaches the target, not when the animation starts.
    EXPECT_EQ(journal.back(), "pane:frameEnded");
}

TEST(ControlPaneAnimation, LevelAnimationStepsTheLevel)
{
    FakeClock clock(2000);
    ControlPane pane(nullptr, {0, 0, 10, 10});
    pane.animateLevelTo(0.0, 2.0);
    EXPECT_EQ(pane.getLevelTarget(), 0.0);
    clock.advance(500);
    // update() also advances animations, and it needs neither a parent nor a context for that.
    // After 500 of 2000 milliseconds a quarter of the way from 1 to 0 is done, which gives 0.75.
    pane.update();
    EXPECT_DOUBLE_EQ(pane.getLevel(), 0.75);
}

// Bound parameters and the update walk.

TEST(ControlPaneUpdate, RedrawsMarkedPanesOnceAndSyncsChangedParameters)
{
    Journal journal;
    TestContext tc;
    TopControlPane root({0, 0, 200, 100});
    root.setWindowContext(&tc.context);
    auto* marked = new RecordingPane("marked", {0, 0, 50, 50}, &journal);
    auto* inner = new RecordingPane("inner", {0, 0, 10, 10}, &journal);
    auto* bound = new RecordingPane("bound", {100, 0, 150, 50}, &journal);
    root.addChild(marked, false);
    root.addChild(bound, false);
    marked->addChild(inner, false);
    // Both the pane and its child are marked. Painting the outer one paints the inner one with it
    // and must clear its mark too, or the walk would draw inner a second time.
    marked->setNeedsRedraw(true);
    inner->setNeedsRedraw(true);

    FlagParameter parameter;
    bound->bindParameter(&parameter);
    EXPECT_EQ(bound->boundParameter(0), &parameter);
    // An index past the bound parameters gives null.
    EXPECT_EQ(bound->boundParameter(1), nullptr);
    parameter.changed = true;
    // Returning true is followed by a redraw of the pane, so bound is painted after its sync
    // without having been marked.
    bound->onSync = [](RecordingPane&) { return true; };

    root.update();
    EXPECT_EQ(journal, (Journal{"marked:draw", "inner:draw", "inner:overlay", "marked:overlay", "bound:sync",
                                "bound:draw", "bound:overlay"}));
    EXPECT_FALSE(inner->needsRedraw());
}

TEST(ControlPaneUpdate, ASyncThatDeletesItsPaneEndsRefreshAndEnabling)
{
    Journal journal;
    TestContext tc;
    TopControlPane root({0, 0, 200, 100});
    root.setWindowContext(&tc.context);
    // The lambda is stored in the pane that it deletes, so its captures must not be used after
    // deleteChild. It still returns true, which would normally lead to a redraw of a pane that no
    // longer exists.
    const auto deleteItself = [&root](RecordingPane& me) {
        root.deleteChild(&me);
        return true;
    };

    auto* refreshed = new RecordingPane("refreshed", {0, 0, 50, 50}, &journal);
    root.addChild(refreshed, false);
    refreshed->onSync = deleteItself;
    refreshed->refresh();

    auto* enabled = new RecordingPane("enabled", {0, 0, 50, 50}, &journal);
    enabled->setId(7);
    root.addChild(enabled, false);
    enabled->onSync = deleteItself;
    // Enabling by id also syncs the pane it finds, so that pane can vanish in the middle of the
    // call. The journal must end with the sync, with no drawing after it.
    root.setDescendantEnabled(7, true, true, true);

    EXPECT_TRUE(root.children().empty());
    EXPECT_EQ(journal, (Journal{"refreshed:sync", "enabled:sync"}));
}

// Context menu.

TEST(ControlPaneContextMenu, HandsItsMenuToTheRootsCallback)
{
    struct Shown {
        const VY::Menu* menu = nullptr;
        bool atPointer = false;
        int calls = 0;
    } shown;
    TopControlPane root({0, 0, 100, 100});
    root.showMenuCallback.userData = &shown;
    // The lambda captures nothing and gets its state through userData instead. A null point is how
    // the callback learns that no explicit position was given.
    root.showMenuCallback.function = [](TopControlPane*, const SharedRef<VY::Menu>* menu, const Point* at, void* data) {
        auto* s = static_cast<Shown*>(data);
        s->menu = menu->get();
        s->atPointer = at == nullptr;
        ++s->calls;
    };
    auto* pane = new ControlPane(nullptr, {0, 0, 10, 10});
    root.addChild(pane, false);
    // Without a menu the press is refused and the callback stays silent, which the count of one
    // call further down confirms.
    EXPECT_FALSE(pane->rightMouseDown(nullptr, {1, 1}, {}));

    pane->contextMenu = SharedRef<VY::Menu>(new VY::Menu);
    EXPECT_TRUE(pane->rightMouseDown(nullptr, {1, 1}, {}));
    EXPECT_EQ(shown.calls, 1);
    EXPECT_EQ(shown.menu, pane->contextMenu.get());
    EXPECT_TRUE(shown.atPointer);
}

// Drag and drop between panes.

class DragDropTest : public ::testing::Test {
protected:
    // The target and the control are siblings inside source, which runs the drag. Only the target
    // accepts drops, and painting is left out of the journal so that it lists just the drag calls.
    DragDropTest()
    {
        root.setWindowContext(&tc.context);
        root.addChild(source, false);
        source->addChild(target, true);
        source->addChild(control, true);
        target->acceptsDrop = true;
        source->notesPainting = false;
        target->notesPainting = false;
    }

    Journal journal;
    TestContext tc;
    TopControlPane root{{0, 0, 200, 200}};
    RecordingPane* source = new RecordingPane("source", {0, 0, 200, 200}, &journal);
    RecordingPane* target = new RecordingPane("target", {100, 100, 180, 180}, &journal);
    TestControl* control = new TestControl({10, 10, 30, 30}, &journal);
};

TEST_F(DragDropTest, AControlDroppedOnAnAcceptingPaneIsToldWhereItLanded)
{
    // beginDrag takes no point, so the grab offset comes from this cursor: the control's origin
    // (10, 10) minus (15, 15) gives (-5, -5). It must be set before the drag begins.
    tc.pointer.cursor = {15, 15};
    ASSERT_TRUE(root.mouseDown({15, 15}, {}, false, 0));
    source->beginDrag(control);
    EXPECT_EQ(root.getDragSource(), source);
    EXPECT_EQ(root.dragControl(), control);

    tc.pointer.cursor = {140, 140};
    root.mouseDragged({140, 140}, 125.0f, 125.0f);
    // Drag point: pointer + grab offset (-5, -5) + half the control (10, 10).
    EXPECT_EQ(source->dropTarget(), target);
    // The release looks for the target once more before it drops, hence the second dragOver. Its
    // point is 140 - 5 + 10 = 145 in source, and minus the target's origin of 100 that is 45.
    root.mouseUp({140, 140});

    EXPECT_EQ(journal, (Journal{"control:dragBegan", "target:dragOver(45,45)", "target:dragOver(45,45)",
                                "target:drop(45,45)", "control:dropped"}));
    EXPECT_EQ(root.getDragSource(), nullptr);
    EXPECT_EQ(root.dragControl(), nullptr);
    EXPECT_EQ(source->dropTarget(), nullptr);
}

TEST_F(DragDropTest, ARefusedDropCancelsTheDragAndTheLeftTargetHearsOfIt)
{
    root.mouseDown({15, 15}, {}, false, 0);
    tc.pointer.cursor = {15, 15};
    source->beginDrag(control);
    root.mouseDragged({140, 140}, 0.0f, 0.0f);
    target->acceptsDrop = false;
    // The search asks target first and then source, which does not accept either. Only after that
    // is the former target told that the drag has left it.
    root.mouseDragged({141, 141}, 0.0f, 0.0f); // the target now refuses: no target
    // The release repeats the search, finds no taker and cancels. The target hears no second
    // dragExited, because it had already been left.
    root.mouseUp({141, 141});
    EXPECT_EQ(journal, (Journal{"control:dragBegan", "target:dragOver(45,45)", "target:dragOver(46,46)",
                                "source:dragOver(146,146)", "target:dragExited", "target:dragOver(46,46)",
                                "source:dragOver(146,146)", "control:dragCancelled"}));
}

TEST_F(DragDropTest, DragPointIsHeldInsideTheSourceWithItsEdgesIncluded)
{
    tc.pointer.cursor = {20, 20};
    source->beginDrag(control); // grab offset (-10, -10)
    // The offset of -10 and half the control's size of 10 cancel out, so the drag point equals the
    // pointer before it is limited. The result may be 200, the width itself, whereas hit testing
    // treats that edge as outside.
    EXPECT_EQ(source->dragPoint({300, -50}), (Point{200, 0}));
    EXPECT_EQ(source->dragPoint({50, 60}), (Point{50, 60}));
}

} // namespace
