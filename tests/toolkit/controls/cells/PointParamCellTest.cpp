/*
 * Checks how one point cell, shared by several rows, edits the x or y of a row's point by dragging
 * and by typing. The tests add rows to a group, send presses, drags and keys through the fixture,
 * and read the outcome from the param, the cell or the painted pixels. A press has to come first,
 * since it picks the row and the half that later drags and keys act on.
 */
#include "toolkit/controls/ParamTestSupport.h"

#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/cells/PointParamCell.h"
#include "toolkit/params/PointParam.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using param_testing::GroupFixture;
using param_testing::HeldKeys;

constexpr int kEnter = 13;
constexpr int kUp = 30;

/// Point rows in a shared point cell. The value column is row x 125 to
/// 199: the x half [125, 162), the y half [163, 199).
class PointCellTest : public ::testing::Test {
protected:
    VY::PointParam* show(const char* key, Point value)
    {
        auto* const p = new VY::PointParam("Centre", key, value);
        g.addRow(SharedRef<VY::Param>(p), cellRef);
        return p;
    }

    GroupFixture g;
    VY::PointParamCell* cell = new VY::PointParamCell();
    // Built from the pointer above, so the cell has to be declared first; this reference is the
    // owner, the raw pointer only a shortcut.
    SharedRef<VY::ParamCell> cellRef{cell};
};

TEST_F(PointCellTest, TheHalvesSplitAtTheMiddleOfTheRowsCell)
{
    // (125 + 199) / 2 = 162. That pixel is the gap between the halves, yet a press on it edits x,
    // as the second entry below expects; y starts at 163.
    EXPECT_EQ(VY::PointParamCell::splitMiddle(Rect{125, 0, 199, 20}), 162);
    show("t.centre", Point{10, 20});
    const struct {
        int x;
        bool editsX;
        const char* text;
    } presses[] = {{125, true, "10"}, {162, true, "10"}, {163, false, "20"}, {198, false, "20"}};
    for (const auto& press : presses) {
        g.click(g.at(0, press.x));
        EXPECT_EQ(cell->editsX(), press.editsX) << "x " << press.x;
        EXPECT_EQ(cell->editText(), press.text) << "x " << press.x;
    }
}

TEST_F(PointCellTest, ThePressReadsItsOwnRowsPointNotTheOneDrawnLast)
{
    show("t.first", Point{10, 20});
    show("t.second", Point{30, 40});
    // Painting leaves the cell holding the last row's point; a press that did not reload it would
    // edit 30 and commit that into row 0.
    g.fixture.paint();
    EXPECT_EQ(cell->shown(), (Point{30, 40}));
    g.doubleClick(g.at(0, 130));
    EXPECT_EQ(cell->editText(), "10");
    g.key(kEnter);
    EXPECT_EQ(static_cast<VY::PointParam&>(*g.group->rowAt(0)->param).getPoint(), (Point{10, 20}));
}

TEST_F(PointCellTest, DraggingMovesOneCoordinateByThePixelsOrTenfoldWithShift)
{
    VY::PointParam* const centre = show("t.centre", Point{10, 20});
    centre->setLimits(Point{0, 0}, Point{15, 15}); // not a limit for dragging
    g.fixture.press(g.at(0, 130));
    EXPECT_FALSE(cursorVisible);
    {
        const HeldKeys shift({platform::kVkShift});
        // 3 pixels times 10 gives 30, so x goes from 10 to 40, past the limit of 15.
        g.fixture.drag(Point{300, 30}, 3.0f, 0.0f);
    }
    EXPECT_EQ(centre->getPoint(), (Point{40, 20}));
    // Without shift a pixel counts as one: 40 - 45 = -5. The vertical 7 has no effect.
    g.fixture.drag(Point{300, 30}, -45.0f, 7.0f);
    EXPECT_EQ(centre->getPoint(), (Point{-5, 20}));
    g.fixture.release(Point{300, 30});

    // The y half; a coordinate at the end of the 32-bit range stays there.
    centre->setPoint(Point{0, INT32_MAX - 5});
    g.fixture.press(g.at(0, 180));
    {
        const HeldKeys shift({platform::kVkShift});
        // Horizontal movement drives y as well. INT32_MAX - 5 + 30 does not fit in 32 bits, so the
        // sum has to be clamped before it is stored.
        g.fixture.drag(Point{300, 30}, 3.0f, 0.0f);
    }
    g.fixture.release(Point{300, 30});
    EXPECT_EQ(centre->getPoint(), (Point{0, INT32_MAX}));
    // One pair for each press and release, however many drags lie between.
    EXPECT_EQ(g.delegate.count("began"), 2);
    EXPECT_EQ(g.delegate.count("ended"), 2);
}

TEST_F(PointCellTest, TextEntryStoresANumberIntoTheEditedCoordinate)
{
    VY::PointParam* const centre = show("t.centre", Point{10, 20});
    g.doubleClick(g.at(0, 180));
    EXPECT_EQ(g.group->focusedRow(), 0);
    g.type("-42");
    EXPECT_FALSE(g.key('-'));
    g.key(kEnter);
    EXPECT_EQ(centre->getPoint(), (Point{10, -42}));

    // Up selects the whole text and changes nothing.
    g.doubleClick(g.at(0, 130));
    g.type("7");
    EXPECT_TRUE(g.key(kUp));
    // Typing replaced the old 10, so the whole text is the single character 7; the param keeps 10
    // until Enter.
    EXPECT_EQ(cell->selectionLength(), 1);
    EXPECT_EQ(centre->getPoint(), (Point{10, -42}));
    g.key(kEnter);
    EXPECT_EQ(centre->getPoint(), (Point{7, -42}));

    // A text without a number leaves the coordinate as it is.
    g.doubleClick(g.at(0, 130));
    g.key('-');
    g.key(kEnter);
    EXPECT_EQ(centre->getPoint(), (Point{7, -42}));
    EXPECT_EQ(g.delegate.count("began"), g.delegate.count("ended"));
}

TEST_F(PointCellTest, OtherParametersAreLeftAlone)
{
    auto* const amount = new VY::NumericParamImpl<float>("Amount", "t.amount");
    amount->setValue(0.5);
    g.addRow(SharedRef<VY::Param>(amount), cellRef);
    g.fixture.press(g.at(0, 130));
    g.fixture.drag(Point{300, 30}, 30.0f, 0.0f);
    g.fixture.release(Point{300, 30});
    EXPECT_EQ(amount->value(), 0.5f);
    // For a param that is not a point the commit reports success and stores nothing.
    EXPECT_TRUE(cell->commitEdit(amount));
    EXPECT_EQ(amount->value(), 0.5f);
}

TEST_F(PointCellTest, DrawsBothHalvesAndFramesTheEditedOne)
{
    show("t.centre", Point{10, 20});
    // The cell lies at window (135, 20) to (209, 40): x half to 172, y half
    // from 173.
    g.fixture.paint();
    EXPECT_EQ(g.fixture.rgbAt(135, 20), 0x101010u);
    EXPECT_EQ(g.fixture.rgbAt(172, 20), 0x232A2Cu); // the window between the halves
    EXPECT_EQ(g.fixture.rgbAt(173, 20), 0x101010u);
    g.doubleClick(g.at(0, 180));
    g.fixture.paint();
    EXPECT_EQ(g.fixture.rgbAt(173, 20), 0xFEBB24u);
    EXPECT_EQ(g.fixture.rgbAt(208, 39), 0xFEBB24u);
    EXPECT_EQ(g.fixture.rgbAt(175, 22), 0xFFFFFFu);
    EXPECT_EQ(g.fixture.rgbAt(135, 20), 0x101010u); // the x half is not framed
}

} // namespace
