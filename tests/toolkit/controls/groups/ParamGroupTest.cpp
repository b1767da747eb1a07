/*
 * Builds groups of parameter rows and checks their stacking, hit testing, extended editors, text
 * entry and key search through the pixels, return values and journal lines that result. Heights
 * all follow from a row of 20 pixels plus a 1-pixel gap, with an open editor adding 50. The plain
 * tests share the helpers for parameters and cells, while two fixtures add cells that journal
 * their calls and a row already in text entry. Input goes through the root pane in window
 * coordinates, and the group sits at (10, 20) there, so a local y of 20 is 40 in the window.
 * Several tests keep a reference to a row, so its state can still be read after the group has let
 * go of it.
 */
#include "toolkit/controls/ParamTestSupport.h"

#include "toolkit/controls/cells/NumericParamCell.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/groups/ParamExtendedEditor.h"
#include "toolkit/controls/panes/ScrollPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using param_testing::GroupFixture;
using param_testing::JournalCell;
using pane_testing::EventRecorder;
using Journal = std::vector<std::string>;

using FloatParam = VY::NumericParamImpl<float>;
using LongParam = VY::NumericParamImpl<std::int32_t>;

// The returned reference owns the parameter. The usual 0.5 is away from the default; tests that
// need a parameter at its default pass 0.
SharedRef<VY::Param> floatParam(const std::string& key, float value = 0.5f)
{
    auto* const p = new FloatParam("Amount", key);
    p->setValue(value);
    return SharedRef<VY::Param>(p);
}

SharedRef<VY::ParamCell> numericCell()
{
    return SharedRef<VY::ParamCell>(new VY::NumericParamCell());
}

TEST(ParamGroup, StacksRowsWithMarginsAndOpenEditors)
{
    // The 12 is the margin around the rows; the tests that pass nothing get none, so a single row
    // there makes a group 21 high.
    GroupFixture g(12);
    const SharedRef<VY::ParamCell> cell = numericCell();
    g.addRow(floatParam("t.a"), cell);
    const SharedRef<VY::ParamRow> middle = g.addRow(floatParam("t.b"), cell);
    g.addRow(floatParam("t.c"), cell);
    g.group->layoutRows();
    EXPECT_EQ(g.group->frame().height(), 87); // 12 + 3 x 21 + 12

    // Toggling lays the group out again by itself: 87 + 50 = 137 without another layoutRows call.
    middle->toggleExtendedEditor(g.group, cell.get(), middle->param.get(), 1);
    ASSERT_TRUE(middle->isExtendedEditorOpen());
    EXPECT_EQ(g.group->frame().height(), 137); // and the 50-pixel editor
    auto* const editor = static_cast<ORV::ElementParamRow&>(*middle).extendedEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parent(), g.group);
    // The middle row covers y 33 to 52 and its gap is 53, so the editor starts at 54 and ends at
    // 54 + 50 = 104, where the third row begins.
    EXPECT_EQ(editor->frame(), (Rect{12, 54, 212, 104})); // right under the middle row's gap

    // Rows are hit by their own rectangles; gaps and the editor hit none.
    const struct {
        int y;
        int index;
    } hits[] = {{11, -1}, {12, 0}, {31, 0}, {32, -1}, {33, 1}, {52, 1}, {53, -1}, {54, -1}, {103, -1}, {104, 2},
                {123, 2}, {124, -1}};
    for (const auto& hit : hits) {
        // 7 is neither a row index nor -1, so a miss passes only if rowAtPoint writes -1 itself.
        int index = 7;
        const VY::ParamRow* const row = g.group->rowAtPoint(Point{100, hit.y}, &index);
        EXPECT_EQ(index, hit.index) << "y " << hit.y;
        EXPECT_EQ(row != nullptr, hit.index >= 0) << "y " << hit.y;
    }
    // The index pointer may be null. Here y 20 lies inside row 0 (12 to 31), so only x decides the
    // miss.
    EXPECT_EQ(g.group->rowAtPoint(Point{11, 20}, nullptr), nullptr); // left of the margin
    EXPECT_EQ(g.group->rowAtPoint(Point{250, 20}, nullptr), nullptr); // past the right edge
}

TEST(ParamGroup, TogglingOpensClosesAndMakesANewEditor)
{
    GroupFixture g;
    const SharedRef<VY::ParamCell> cell = numericCell();
    const SharedRef<VY::ParamRow> ref = g.addRow(floatParam("t.a"), cell);
    auto& row = static_cast<ORV::ElementParamRow&>(*ref);

    row.toggleExtendedEditor(g.group, cell.get(), row.param.get(), 1);
    // Watches the pane without owning it, so its destruction can be seen after the second toggle.
    const PaneRef<ControlPane> first(row.extendedEditor());
    ASSERT_TRUE(first.alive());
    row.toggleExtendedEditor(g.group, cell.get(), row.param.get(), 1);
    EXPECT_FALSE(first.alive()); // closed and destroyed
    EXPECT_FALSE(row.isExtendedEditorOpen());
    EXPECT_EQ(g.group->frame().height(), 21);
    row.toggleExtendedEditor(g.group, cell.get(), row.param.get(), 1);
    EXPECT_TRUE(row.isExtendedEditorOpen());
    // Comparing with the first editor's address would prove nothing, since the allocator may hand
    // out the same address again.
    EXPECT_NE(row.extendedEditor(), nullptr);
    EXPECT_EQ(g.group->frame().height(), 71);
}

TEST(ParamGroup, LayoutReachesTheEnclosingScrollPane)
{
    GroupFixture g;
    auto* const scroll = new ScrollPane(nullptr, Rect{0, 0, 260, 100}, 10, 0, 0u);
    g.fixture.root.addChild(scroll, false);
    // The height of 1 is only a start value; layoutRows sets the real one from the rows.
    auto* const group = new VY::ParamGroup(Rect{0, 0, 240, 1});
    scroll->viewPane()->addChild(group, false);
    for (int i = 0; i < 6; ++i) {
        auto* const row = new ORV::ElementParamRow(numericCell());
        row->param = floatParam("t.s" + std::to_string(i));
        group->addRow(SharedRef<VY::ParamRow>(row));
    }
    // The scroll pane is never told to update: six rows make 6 x 21 = 126, and laying out the
    // group alone must bring the scroll range to 126 - 100 = 26.
    group->layoutRows();
    EXPECT_EQ(group->frame().height(), 126);
    EXPECT_EQ(scroll->maxScrollY(), 26);
}

TEST(ParamGroup, FindParamTakesTheFirstRowWhoseKeyContainsTheText)
{
    GroupFixture g;
    const SharedRef<VY::ParamCell> cell = numericCell();
    // Sits at index 0, so each search below must step over a null parameter before it reaches a
    // key.
    g.addRow(SharedRef<VY::Param>{}, cell); // a row without parameter
    const SharedRef<VY::Param> scaleX = floatParam("flare.0.scale.x");
    const SharedRef<VY::Param> scale = floatParam("scale");
    g.addRow(scaleX, cell);
    g.addRow(scale, cell);

    SharedRef<VY::Param> found;
    // Both keys contain "scale" and the second equals it, yet the earlier row wins: order counts,
    // not the better match.
    ASSERT_TRUE(g.group->findParam("scale", found));
    EXPECT_EQ(found.get(), scaleX.get());
    // An empty text is contained in any key, so the first row that has a parameter is found, not
    // row 0.
    ASSERT_TRUE(g.group->findParam("", found));
    EXPECT_EQ(found.get(), scaleX.get());
    // A failed search also empties the result, which still held scaleX from the call before.
    EXPECT_FALSE(g.group->findParam("nothing", found));
    EXPECT_TRUE(found.empty());

    EXPECT_EQ(g.group->rowIndexOf(scale.get()), 2);
    EXPECT_EQ(g.group->rowIndexOf(nullptr), 0); // the row without parameter
    // An index outside 0 to 2 gives an empty reference on either side.
    EXPECT_TRUE(g.group->rowAt(3).empty());
    EXPECT_TRUE(g.group->rowAt(-1).empty());
}

/// An element row whose label, value and reset cells journal their calls.
class ElementRowTest : public ::testing::Test {
protected:
    // The label and reset cells are static members of the row class, so a second row added by a
    // test reports to the same journal. Only the value cell is passed in for each row.
    ElementRowTest()
    {
        ORV::ElementParamRow::labelCell = SharedRef<VY::ParamCell>(label);
        ORV::ElementParamRow::resetCell = SharedRef<VY::ParamCell>(reset);
        g.addRow(param, valueRef);
    }

    // Declared before the group fixture and so destroyed after it, because the cells held by the
    // rows keep a pointer to this journal.
    Journal journal;
    GroupFixture g;
    JournalCell* label = new JournalCell("label", &journal);
    JournalCell* value = new JournalCell("value", &journal);
    JournalCell* reset = new JournalCell("reset", &journal);
    // Has to follow `value`: members are initialised in declaration order, and this one takes over
    // that pointer.
    SharedRef<VY::ParamCell> valueRef{value};
    SharedRef<VY::Param> param = floatParam("t.row", 0.0f);
};

TEST_F(ElementRowTest, ColumnsHitTheirCellsAndTheResetAreaEvenWhenNotDrawn)
{
    // The pairs are the edges of the columns: label 0 to 124, value 125 to 199, a dead strip 200
    // to 205, reset 206 to 226. The parameter is at its default, so the reset cell takes presses
    // although it is not drawn.
    const struct {
        int x;
        const char* cell;
    } columns[] = {{0, "label"},   {124, "label"}, {125, "value"}, {199, "value"}, {200, nullptr}, {205, nullptr},
                   {206, "reset"}, {226, "reset"}, {227, nullptr}};
    for (const auto& column : columns) {
        journal.clear();
        g.fixture.press(g.at(0, column.x));
        g.fixture.release(g.at(0, column.x));
        if (column.cell == nullptr) {
            EXPECT_TRUE(journal.empty()) << "x " << column.x;
        } else {
            const std::string expected = std::string(column.cell) + ":down(" + std::to_string(column.x) + ",10)x1";
            ASSERT_FALSE(journal.empty()) << "x " << column.x;
            // Only the first line is compared, as the release adds one of its own. Clearing the
            // journal for each column makes the first line belong to this press.
            EXPECT_EQ(journal.front(), expected);
        }
    }
}

TEST_F(ElementRowTest, DrawsTheResetCellOnlyAwayFromTheDefault)
{
    g.fixture.paint();
    ASSERT_FALSE(label->drawn.empty());
    // Drawn rectangles are in window coordinates, so the group's origin (10, 20) is included,
    // while the journal's points are relative to the group.
    EXPECT_EQ(label->drawn.back(), (Rect{10, 20, 134, 40}));
    ASSERT_FALSE(value->drawn.empty());
    EXPECT_EQ(value->drawn.back(), (Rect{135, 20, 209, 40}));
    EXPECT_TRUE(reset->drawn.empty()); // at its default

    param->setValue(0.5);
    g.fixture.paint();
    ASSERT_FALSE(reset->drawn.empty());
    // 204 to 227 within the group: the cell is drawn from two pixels left of 206, where it starts
    // to take presses.
    EXPECT_EQ(reset->drawn.back(), (Rect{214, 20, 237, 40}));
}

TEST_F(ElementRowTest, DragsAndTheReleaseGoToTheCellUnderThePress)
{
    g.fixture.press(g.at(0, 150, 5));
    // The group has one row, so this point is on no row at all. The cell that took the press stays
    // the target until the release.
    g.fixture.drag(g.at(2, 20, 5), 4.0f, 40.0f); // far below, over the label column
    g.fixture.release(g.at(3, 20));
    // The drag and the release both report (150,5), the point of the press, not where the pointer
    // has gone.
    EXPECT_EQ(journal, (Journal{"value:down(150,5)x1", "value:dragged(150,5)", "value:up(150,5)"}));
    EXPECT_EQ(g.fixture.root.getFocus(), g.group);
}

TEST_F(ElementRowTest, APressOnTheGapFallsThroughToTheControl)
{
    // Shares the value cell with row 0, so only the y in the journal tells the two rows apart.
    auto* const second = new ORV::ElementParamRow(valueRef);
    second->param = floatParam("t.second");
    g.group->addRow(SharedRef<VY::ParamRow>(second));
    g.group->layoutRows();
    EventRecorder pressed;
    g.group->addEventAction(VY::kEventPressed, pressed.action());

    g.fixture.click(Point{160, 40}); // group-local y 20: the gap under row 0
    EXPECT_TRUE(journal.empty());
    // With no row under the point, the group acts as a plain control and fires its own pressed
    // event.
    EXPECT_EQ(pressed.events, (std::vector<std::uint32_t>{VY::kEventPressed}));
    g.fixture.click(Point{160, 41});
    // One pixel lower is the top of row 1. The cell gets y 21, counted from the top of the group
    // and not of its row.
    EXPECT_EQ(journal.front(), "value:down(150,21)x1");
    // The count is still 1: a press taken by a cell does not fire the group's event as well.
    EXPECT_EQ(pressed.events.size(), 1u);
}

TEST_F(ElementRowTest, HoverMarksTheHotRowAndAsksTheValueCellForTheCursor)
{
    value->cursor = 5;
    const SharedRef<VY::ParamRow> row = g.group->rowAt(0);
    EXPECT_EQ(g.fixture.hover(g.at(0, 150)), 5);
    EXPECT_EQ(g.group->hotRow(), 0);
    EXPECT_TRUE(row->isHot());
    EXPECT_EQ(g.fixture.hover(g.at(0, 50)), 0); // the label column
    value->cursor = -5;
    EXPECT_EQ(g.fixture.hover(g.at(0, 150)), 0); // never negative: the group does not keep the hover
    // One row makes the group 21 high, so local y 20 is still inside it but in the gap. That is
    // enough to clear the hot row.
    EXPECT_EQ(g.fixture.hover(Point{160, 40}), 0); // the group's last pixel row: no row
    EXPECT_FALSE(row->isHot());
    EXPECT_EQ(g.group->hotRow(), -1);
}

TEST_F(ElementRowTest, TooltipsComeFromTheCellUnderThePointer)
{
    std::string text;
    ASSERT_TRUE(g.group->getTooltip(Point{20, 5}, text));
    EXPECT_EQ(text, "label tip");
    ASSERT_TRUE(g.group->getTooltip(Point{130, 5}, text));
    EXPECT_EQ(text, "value tip");
    // Tooltip points are relative to the group; y 25 is below the only row, which ends with its
    // gap at 21.
    EXPECT_FALSE(g.group->getTooltip(Point{130, 25}, text));
}

/// A long parameter in a numeric cell, the row in text entry.
class TextEntryInGroupTest : public ::testing::Test {
protected:
    TextEntryInGroupTest()
    {
        param->setLimits(0, 1000);
        param->setValue(5);
        // The row shares ownership of the parameter. As the fixture keeps `row`, the raw `param`
        // pointer stays usable even after the group has dropped its rows.
        row = g.addRow(SharedRef<VY::Param>(param), numericCell());
        auto* const other = new pane_testing::RecordingPane("other", Rect{300, 300, 320, 320}, &journal);
        g.fixture.root.addChild(other, false);
        otherPane = other;
        // A double click on the value column starts text entry, so each test begins with row 0
        // being edited.
        g.doubleClick(g.at(0, 150));
    }

    Journal journal;
    GroupFixture g;
    LongParam* param = new LongParam("Count", "t.count");
    SharedRef<VY::ParamRow> row;
    ControlPane* otherPane = nullptr;
};

TEST_F(TextEntryInGroupTest, LosingTheFocusCommitsOnceAndEndsTextEntry)
{
    ASSERT_EQ(g.group->focusedRow(), 0);
    g.type("42");
    // Moving the focus away is the only commit signal here. The typed 42 replaces the old 5 and is
    // not appended to it.
    g.fixture.root.setFocus(otherPane, true);
    EXPECT_EQ(param->value(), 42);
    EXPECT_EQ(g.group->focusedRow(), -1);
    EXPECT_FALSE(row->isFocused());
    // Keys no longer reach the row that left text entry.
    g.fixture.root.setFocus(g.group, true);
    EXPECT_FALSE(g.key('7'));
    g.key(13);
    EXPECT_EQ(param->value(), 42);
    // Each edit that was begun must also be ended; the extra keys after the commit must not open
    // another.
    EXPECT_EQ(g.delegate.count("began"), g.delegate.count("ended"));
}

TEST_F(TextEntryInGroupTest, RemoveAllRowsDiscardsTheEditAndClearsEveryRowsState)
{
    g.type("42");
    auto& element = static_cast<ORV::ElementParamRow&>(*row);
    // Opens an editor while the text is still uncommitted, so the removal has both to clean up.
    element.toggleExtendedEditor(g.group, element.cell().get(), param, 1);
    ASSERT_TRUE(element.isExtendedEditorOpen());

    g.group->removeAllRows();
    EXPECT_EQ(param->value(), 5); // not committed
    EXPECT_EQ(g.group->rowCount(), 0);
    EXPECT_EQ(g.group->focusedRow(), -1);
    EXPECT_EQ(g.group->hotRow(), -1);
    EXPECT_FALSE(row->isFocused());
    EXPECT_FALSE(element.isExtendedEditorOpen());
    EXPECT_EQ(element.extendedEditor(), nullptr);
    // The editor was a child of the group, so emptying the rows must take it out as well.
    EXPECT_TRUE(g.group->children().empty());

    // The row, kept here, goes back in and opens a fresh editor.
    g.group->addRow(row);
    // If the row still thought its editor was open, this toggle would close it instead of opening
    // one.
    element.toggleExtendedEditor(g.group, element.cell().get(), param, 1);
    EXPECT_TRUE(element.isExtendedEditorOpen());
    ASSERT_NE(element.extendedEditor(), nullptr);
    EXPECT_EQ(element.extendedEditor()->parent(), g.group);
}

TEST(ParamGroup, RowsKeptByOthersForgetTheEditorsOfADestroyedGroup)
{
    GroupFixture g;
    const SharedRef<VY::ParamCell> cell = numericCell();
    const SharedRef<VY::ParamRow> ref = g.addRow(floatParam("t.kept"), cell);
    auto& row = static_cast<ORV::ElementParamRow&>(*ref);
    row.toggleExtendedEditor(g.group, cell.get(), row.param.get(), 1);
    // Destroys the editor along with the group. From here on only `row` may be read, and it must
    // not keep a pointer to the dead editor.
    g.fixture.root.deleteChild(g.group);
    EXPECT_FALSE(row.isExtendedEditorOpen());
    EXPECT_EQ(row.extendedEditor(), nullptr);
}

TEST(ParamGroup, KeysWithoutTextEntryFireTheKeyEvent)
{
    GroupFixture g;
    g.addRow(floatParam("t.k"), numericCell());
    EventRecorder keys;
    g.group->addEventAction(VY::kEventKeyDown, keys.action());
    g.fixture.root.setFocus(g.group, true);
    // False means the key was not consumed, yet the event has fired: the return value does not
    // tell whether a listener was called.
    EXPECT_FALSE(g.key('5'));
    EXPECT_EQ(keys.events, (std::vector<std::uint32_t>{VY::kEventKeyDown}));
}

} // namespace
