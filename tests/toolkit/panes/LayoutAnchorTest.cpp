/*
 * Checks where anchors place a child pane along each axis. A table of cases drives one
 * parameterised test that sets four anchors on a child, lays out its parent and compares the
 * resulting frame. Two plain tests cover what the table cannot: when a layout passes on to the
 * child's own children, and what happens when an edge leaves the integer range.
 */
#include "toolkit/PaneTestSupport.h"

#include "toolkit/panes/ControlPane.h"
#include "toolkit/panes/LayoutAnchor.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>

namespace {

using pane_testing::Journal;
using pane_testing::RecordingPane;

// An edge with this anchor has no position of its own: it stays put, or moves with an anchored
// opposite edge so that the size is kept.
constexpr LayoutAnchor none{};
// In the table below, kind 1 is an absolute position, 2 an offset from the parent's edge on the
// same side, 3 a signed fraction of the parent's size, 4 an offset from the child's opposite edge,
// 5 a fraction of the span between the margins, and 6 centres.
constexpr LayoutAnchor anchor(std::int32_t kind, double value, std::int32_t nearMargin = 0, std::int32_t farMargin = 0)
{
    return LayoutAnchor{kind, value, nearMargin, farMargin};
}

struct AnchorCase {
    const char* name;
    Rect parentFrame;
    Rect frame;
    LayoutAnchor left, top, right, bottom;
    Rect expected;
};

std::ostream& operator<<(std::ostream& os, const AnchorCase& c)
{
    return os << c.name;
}

class AnchorLayout : public ::testing::TestWithParam<AnchorCase> {};

// Fractions are cut toward zero. In CentredRoundsTowardZero the child is 41 wide in a parent of
// 100, so (100 - 41) / 2 = 29.5 gives a left edge of 29 and a right edge of 70. With margins 10
// and -30 the span is 10 to 70, and a child of 20 starts at 10 + 40 / 2 = 30.
TEST_P(AnchorLayout, PlacesTheFrameInsideTheParentsBounds)
{
    const AnchorCase& c = GetParam();
    ControlPane parent(nullptr, c.parentFrame);
    auto* child = new ControlPane(nullptr, c.frame);
    parent.addChild(child, false);
    child->leftAnchor() = c.left;
    child->topAnchor() = c.top;
    child->rightAnchor() = c.right;
    child->bottomAnchor() = c.bottom;

    parent.layoutChildren();

    EXPECT_EQ(child->frame(), c.expected);
}

// The parent's frame sits away from the origin: anchors measure from its
// bounds {0, 0, width, height}, not from its frame.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AnchorLayout,
    ::testing::Values(
        AnchorCase{"OffsetsFromBothEdges", {30, 40, 230, 140}, {50, 20, 90, 60},
                   anchor(2, 10), none, anchor(2, -10), none, {10, 20, 190, 60}},
        AnchorCase{"AbsoluteRightCarriesTheLeftEdge", {0, 0, 200, 100}, {0, 0, 40, 30},
                   none, none, anchor(1, 150), none, {110, 0, 150, 30}},
        AnchorCase{"AbsoluteTruncatesTowardZero", {0, 0, 200, 100}, {0, 0, 40, 30},
                   anchor(1, 7.9), anchor(1, -7.9), none, none, {7, -7, 47, 23}},
        AnchorCase{"CentredRoundsTowardZero", {0, 0, 100, 100}, {3, 0, 44, 10},
                   anchor(6, 0), none, none, none, {29, 0, 70, 10}},
        AnchorCase{"CentredLeavesACentredRightAlone", {0, 0, 100, 100}, {3, 0, 44, 10},
                   anchor(6, 0), none, anchor(6, 0), none, {29, 0, 70, 10}},
        AnchorCase{"CentredBetweenMargins", {0, 0, 100, 100}, {0, 0, 20, 10},
                   anchor(6, 0, 10, -30), none, none, none, {30, 0, 50, 10}},
        AnchorCase{"RelativeLeftFollowsTheRight", {0, 0, 200, 100}, {0, 0, 50, 10},
                   anchor(4, -30), none, anchor(2, -5), none, {165, 0, 195, 10}},
        AnchorCase{"RelativeBottomIsAFixedHeight", {0, 0, 200, 100}, {0, 0, 10, 10},
                   none, anchor(2, 5), none, anchor(4, 30), {0, 5, 10, 35}},
        AnchorCase{"FractionOfTheParent", {0, 0, 200, 100}, {0, 0, 10, 10},
                   anchor(3, 0.25), anchor(3, 0.5), anchor(3, -0.25), anchor(3, -0.1), {50, 50, 150, 90}},
        AnchorCase{"FractionBetweenMarginsOnTheLeft", {0, 0, 200, 100}, {0, 0, 10, 10},
                   anchor(5, 0.5, 10, -10), none, none, none, {100, 0, 110, 10}},
        AnchorCase{"FractionBetweenMarginsMovesARightEdgeInward", {0, 0, 200, 100}, {0, 0, 10, 10},
                   none, none, anchor(5, -0.25), none, {140, 0, 150, 10}},
        AnchorCase{"FractionBetweenMarginsCanLeaveTheParent", {0, 0, 200, 100}, {0, 0, 10, 10},
                   none, none, anchor(5, 0.25), none, {240, 0, 250, 10}},
        AnchorCase{"NoAnchorsKeepTheFrame", {0, 0, 200, 100}, {-5, 7, 300, 8},
                   none, none, none, none, {-5, 7, 300, 8}}),
    [](const ::testing::TestParamInfo<AnchorCase>& p) { return std::string(p.param.name); });

TEST(AnchorLayout, AChangedFrameLaysOutTheChildrenAndAnUnchangedOneStops)
{
    Journal journal;
    ControlPane parent(nullptr, {0, 0, 200, 100});
    auto* child = new RecordingPane("child", {0, 0, 50, 50}, &journal);
    parent.addChild(child, false);
    child->addChild(new RecordingPane("grandchild", {0, 0, 10, 10}, &journal), false);
    child->leftAnchor() = anchor(2, 0);
    child->rightAnchor() = anchor(2, 0);

    parent.layoutChildren();
    // Both horizontal edges are pinned at offset 0, so the width grows from 50 to 200 while the
    // unanchored height stays 50.
    EXPECT_EQ(child->frame(), (Rect{0, 0, 200, 50}));
    EXPECT_EQ(journal, (Journal{"child:layout"}));

    journal.clear();
    parent.layoutChildren(); // the anchors reproduce the present frame
    EXPECT_TRUE(journal.empty());
}

TEST(AnchorLayout, AFrameBeyondTheIntegerRangeIsHeldAtItsEnd)
{
    std::int32_t nearEdge = 0;
    std::int32_t farEdge = 10;
    // The far edge would be 100 + 4e9, beyond 2147483647; converting such a double to a 32-bit
    // integer without a range check is undefined behaviour.
    layoutAxis(anchor(2, 0), anchor(2, 4e9), nearEdge, farEdge, 0, 100);
    EXPECT_EQ(nearEdge, 0);
    EXPECT_EQ(farEdge, std::numeric_limits<std::int32_t>::max());
}

} // namespace
