/*
 * Drives a list control inside a root pane through reload, clicks, keys, drags, row removal,
 * in-place editing and painting, and compares the outcome with exact pixels and event ids. The
 * fixture wires a list to a text source and a selection journal; load() then fills the source,
 * reloads and empties the journal, so a test sees just the events it causes itself. A test that
 * needs other selection or drop behaviour installs a TestDelegate before load(), because the
 * reload already consults it. Time passes through the fixture's clock, so the scrolling test never
 * waits for real.
 */
#include "toolkit/controls/ControlsTestSupport.h"

#include "toolkit/controls/lists/ListControl.h"
#include "toolkit/controls/panes/ScrollPane.h"
#include "toolkit/controls/text/TextEditor.h"
#include "toolkit/controls/text/TextList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using controls_testing::RootFixture;
using pane_testing::EventRecorder;

/// Journals what the list asks of its delegate and answers as told.
struct TestDelegate : VY::ListControlDelegate {
    // The index is noted before the answer is given, so refused positions show up in asked as
    // well.
    bool canAcceptDrop(ControlPane*, int index) override
    {
        asked.push_back(index);
        return accepts;
    }
    bool acceptDrop(ControlPane*, int index) override
    {
        dropped.push_back(index);
        return true;
    }
    // With the default of true the first row gets selected, just as in a list that has no
    // delegate.
    void didReload(bool& selectFirst) override { selectFirst = selectFirstRow; }

    bool accepts = true;
    bool selectFirstRow = true;
    std::vector<int> asked;
    std::vector<int> dropped;
};

/// Notes the selected row each time the selection action fires.
struct SelectionJournal {
    // The selection is read while the event is being delivered, so a cleared selection is
    // journalled as nullptr. The cast relies on this handler being attached to a list's
    // selectionAction and to nothing else.
    void onSelect(VY::ControlEventInfo* info)
    {
        auto* const list = static_cast<VY::ListControl*>(info->sender);
        rows.push_back(list->selectedItem());
        ids.push_back(info->eventId);
    }
    // Plain pointers that keep no row alive; compare them with the list's current rows before
    // another reload replaces those.
    std::vector<VY::ListControlItem*> rows;
    std::vector<std::uint32_t> ids;
};

/// A 200 x 100 list at (0, 0) over text rows.
class ListControlTest : public ::testing::Test {
protected:
    // The source stays reachable through the raw pointer as long as a SharedRef holds it. A test
    // that assigns another dataSource can no longer count on load().
    ListControlTest()
    {
        list->createContent(0);
        fixture.root.addChild(list, false);
        list->dataSource = SharedRef<VY::ListControlDataSource>(source);
        list->selectionAction = VY::makeAction(&selections, &SelectionJournal::onSelect);
    }

    // Fills the list with "row 0", "row 1" and so on. The journal is emptied last because the
    // reload itself reports selections; assigning a fresh value keeps the object's address, which
    // the selection action points to.
    void load(int count)
    {
        std::vector<std::string> strings;
        for (int i = 0; i < count; ++i) {
            strings.push_back("row " + std::to_string(i));
        }
        source->setStrings(strings);
        list->reload();
        selections = SelectionJournal{};
    }

    RootFixture fixture;
    VY::ListControl* list = new VY::ListControl(Rect{0, 0, 200, 100});
    VY::TextListDataSource* source = new VY::TextListDataSource();
    SelectionJournal selections;
};

// Rects read left, top, right, bottom. Row i covers y from 20 x i to 20 x i + 20, so three rows
// give a content height of 60, and each is 198 wide in the 200-wide list.
TEST_F(ListControlTest, ReloadStacks20PixelRowsAndSelectsTheFirstReportingTwice)
{
    source->setStrings({"one", "two", "three"});
    EXPECT_TRUE(list->reload());
    ASSERT_EQ(list->content()->rowCount(), 3);
    EXPECT_EQ(list->itemAt(0)->frame(), (Rect{0, 0, 198, 20}));
    EXPECT_EQ(list->itemAt(2)->frame(), (Rect{0, 40, 198, 60}));
    EXPECT_EQ(list->content()->frame().height(), 60);
    // One past the last index gives nullptr, not an error.
    EXPECT_EQ(list->itemAt(3), nullptr);
    // The first report comes while nothing is selected, the second once row 0 is. Both carry the
    // same event id.
    EXPECT_EQ(selections.rows, (std::vector<VY::ListControlItem*>{nullptr, list->itemAt(0)}));
    EXPECT_EQ(selections.ids, (std::vector<std::uint32_t>{32, 32}));
    EXPECT_TRUE(list->itemAt(0)->isSelected());
    // The test never asks for the focus: selecting the first row during the reload brings it to
    // the list.
    EXPECT_EQ(fixture.root.getFocus(), list);
    EXPECT_EQ(list->backgroundColour(), 0x00FFFFFFu);
}

// The delegate has to be set before load(), since the question about the first row is asked during
// the reload.
TEST_F(ListControlTest, ADelegateCanLeaveTheReloadedListWithoutSelection)
{
    TestDelegate delegate;
    delegate.selectFirstRow = false;
    list->setDelegate(&delegate);
    load(3);
    EXPECT_EQ(list->selectedItem(), nullptr);
    EXPECT_FALSE(list->itemAt(0)->isSelected());
}

// A failing reload keeps what it has: an exception from the source must not escape, and rows
// fetched before it remain usable.
TEST_F(ListControlTest, ReloadWithoutSourceOrWithAThrowingSourceReportsFailure)
{
    struct Throwing : VY::ListControlDataSource {
        int getItemCountForListControl(VY::ListControl*) override { return 5; }
        bool getItemAtIdxForListControl(VY::ListControl*, int index, VY::ListControlItem*& out) override
        {
            // Five rows are announced but the third request throws, so rows 0 and 1 are what the
            // list ends up with. The first of them is still selected although reload() returns
            // false.
            if (index == 2) {
                throw std::runtime_error("disk gone");
            }
            out = new VY::TextListItem("x", nullptr);
            return true;
        }
    };
    list->dataSource = SharedRef<VY::ListControlDataSource>(new Throwing());
    EXPECT_FALSE(list->reload());
    EXPECT_EQ(list->content()->rowCount(), 2);
    EXPECT_EQ(list->selectedItem(), list->itemAt(0));

    list->dataSource = SharedRef<VY::ListControlDataSource>();
    EXPECT_FALSE(list->reload());
    EXPECT_EQ(list->content()->rowCount(), 2); // left as it was

    // Neither createContent() nor a source was given here, and reload() still has to answer false.
    VY::ListControl bare(Rect{0, 0, 10, 10});
    EXPECT_FALSE(bare.reload());
}

// y = 30 falls in row 1, which covers 20 to 40. The journal then holds a single entry: moving the
// selection by a click reports the new row alone, without the nullptr step a reload shows.
TEST_F(ListControlTest, ClickingARowSelectsItAndSelectionWorksOutsideATree)
{
    load(3);
    fixture.click(Point{50, 30});
    EXPECT_EQ(list->selectedItem(), list->itemAt(1));
    EXPECT_FALSE(list->itemAt(0)->isSelected());
    EXPECT_EQ(selections.rows, (std::vector<VY::ListControlItem*>{list->itemAt(1)}));

    // A list not yet in a window selects without asking for the focus.
    VY::ListControl detached(Rect{0, 0, 100, 100});
    detached.createContent(0);
    detached.dataSource = SharedRef<VY::ListControlDataSource>(new VY::TextListDataSource());
    // The strings arrive after the source was attached; the reload that follows is what turns them
    // into rows.
    static_cast<VY::TextListDataSource*>(detached.dataSource.get())->setStrings({"a", "b"});
    EXPECT_TRUE(detached.reload());
    detached.selectItem(detached.itemAt(1), true);
    EXPECT_EQ(detached.selectedItem(), detached.itemAt(1));
}

// Starts without a selection, so the first Backspace (8) finds nothing to delete and is returned
// as unhandled. Once row 1 is selected, both 8 and 127 (Delete) fire the action.
TEST_F(ListControlTest, DeleteAndBackspaceInvokeTheDeleteActionOnlyWithASelection)
{
    EventRecorder deletions;
    list->deleteAction = deletions.action();
    TestDelegate delegate;
    delegate.selectFirstRow = false;
    list->setDelegate(&delegate);
    load(3);
    // Keys go to the focused pane, and a reload that selects no row is not relied on to focus the
    // list.
    fixture.root.setFocus(list, false);
    EXPECT_FALSE(fixture.root.keyDown(8, Modifiers{}));
    EXPECT_TRUE(deletions.events.empty());

    list->selectItem(list->itemAt(1), false);
    EXPECT_TRUE(fixture.root.keyDown(8, Modifiers{}));
    EXPECT_TRUE(fixture.root.keyDown(127, Modifiers{}));
    EXPECT_EQ(deletions.events, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(deletions.senders.back(), list);

    // The Delete command and no other.
    EXPECT_TRUE(list->canPerformCommand(3));
    EXPECT_FALSE(list->canPerformCommand(0));
    // Commands 0 and 5 must pass without effect: the count stays at the two key presses until
    // command 3 makes it three.
    list->performCommand(0);
    list->performCommand(5);
    EXPECT_EQ(deletions.events.size(), 2u);
    list->performCommand(3);
    EXPECT_EQ(deletions.events.size(), 3u);
}

// load() leaves row 0 selected and y = 50 lies in row 2. Had the event come before the selection
// changed, the handler would have recorded row 0.
TEST_F(ListControlTest, ARightClickSelectsTheRowBeforeTheContextEvents)
{
    load(3);
    std::vector<VY::ListControlItem*> selectedAtEvent;
    EventRecorder rowEvents;
    EventRecorder listEvents;
    // The action is registered on the list, yet the sender is the row that was pressed.
    listEvents.onEach = [&](const VY::ControlEventInfo& info) {
        EXPECT_EQ(info.sender, list->itemAt(2));
        selectedAtEvent.push_back(list->selectedItem());
    };
    list->addEventAction(VY::ListControl::kEventRowRightPressed, listEvents.action());
    list->itemAt(2)->addEventAction(VY::kEventRightPressed, rowEvents.action());
    EXPECT_TRUE(fixture.root.rightMouseDown(Point{50, 50}, Modifiers{}, false));
    EXPECT_EQ(selectedAtEvent, (std::vector<VY::ListControlItem*>{list->itemAt(2)}));
    EXPECT_EQ(rowEvents.events, (std::vector<std::uint32_t>{260}));
}

// Follows one drag through acceptance, refusal, drop and exit. The gap is just a matter of layout:
// the delegate here moves no data, so the rows return to their old order each time.
TEST_F(ListControlTest, DragOverOpensAGapWhereTheDelegateAccepts)
{
    TestDelegate delegate;
    list->setDelegate(&delegate);
    load(5);
    VY::ListControlItem* const dragged = list->itemAt(0);
    EXPECT_TRUE(list->dragOver(dragged, &fixture.tc.context, Point{50, 50}));
    EXPECT_EQ(delegate.asked.back(), 3);
    EXPECT_EQ(list->dropIndex(), 3);
    // The dragged row 0 gives up its place, so rows 1 and 2 move up to 0 and 20. The gap takes 40
    // to 60 and row 3 follows at 60. The total stays 5 x 20 = 100, as the gap replaces the dragged
    // row.
    EXPECT_EQ(list->itemAt(1)->frame().top, 0);
    EXPECT_EQ(list->itemAt(2)->frame().top, 20);
    EXPECT_EQ(list->itemAt(3)->frame().top, 60); // after a 20-pixel gap
    EXPECT_TRUE(list->itemAt(3)->hasInsertionMark());
    EXPECT_FALSE(list->itemAt(4)->hasInsertionMark());
    EXPECT_EQ(list->content()->frame().height(), 100);

    delegate.accepts = false; // a refused position is no drop position
    EXPECT_FALSE(list->dragOver(dragged, &fixture.tc.context, Point{50, 70}));
    EXPECT_EQ(list->dropIndex(), -1);
    EXPECT_FALSE(list->itemAt(3)->hasInsertionMark());
    // With no drop position the drop is turned down before the delegate's acceptDrop is reached.
    EXPECT_FALSE(list->drop(dragged, &fixture.tc.context, Point{50, 70}));
    EXPECT_TRUE(delegate.dropped.empty());

    delegate.accepts = true;
    // The refusal cleared the drop index, so a new dragOver has to set it before a drop can
    // succeed.
    list->dragOver(dragged, &fixture.tc.context, Point{50, 50});
    EXPECT_TRUE(list->drop(dragged, &fixture.tc.context, Point{50, 50}));
    EXPECT_EQ(delegate.dropped, (std::vector<int>{3}));
    EXPECT_EQ(list->dropIndex(), -1); // reset after the drop
    EXPECT_EQ(list->itemAt(3)->frame().top, 60); // stacked again

    list->dragOver(dragged, &fixture.tc.context, Point{50, 50});
    // Leaving the list undoes the gap as a drop does: row 1 is back at 20, below row 0.
    list->dragExited(dragged, &fixture.tc.context);
    EXPECT_EQ(list->dropIndex(), -1);
    EXPECT_EQ(list->itemAt(1)->frame().top, 20);
}

// 30 rows make 600 pixels of content in a 100-pixel view, so there is room to scroll up from 200.
// Points are relative to the visible list: y = 10 is near its top edge whatever the offset.
TEST_F(ListControlTest, DraggingAtTheTopEdgeScrollsAfterHalfASecondAndStopsInTheMiddle)
{
    TestDelegate delegate;
    list->setDelegate(&delegate);
    load(30);
    ScrollPane* const scroll = list->scrollPane();
    scroll->setScrollY(200);
    VY::ListControlItem* const dragged = list->itemAt(12);
    // The report must precede the idle call, because dragOver merely requests scrolling and the
    // idle pass carries it out.
    auto hoverAt = [&](int y) {
        fixture.clock.advance(50);
        list->dragOver(dragged, &fixture.tc.context, Point{50, y});
        fixture.root.idleTree();
    };
    for (int i = 0; i < 10; ++i) {
        hoverAt(10); // up to 450 ms in the top zone
    }
    EXPECT_EQ(scroll->scrollY(), 200);
    hoverAt(10);
    // The report at exactly 500 ms does not scroll yet, the one at 550 does. That is why two calls
    // move the pane by one step of 10.
    hoverAt(10); // 550 ms
    EXPECT_EQ(scroll->scrollY(), 190);
    hoverAt(10);
    EXPECT_EQ(scroll->scrollY(), 180);
    // Without a report the scroll pane would go on for a while, so the stop within 30 ms has to
    // come from the list itself.
    hoverAt(50); // the middle: stops at once
    fixture.idleAfter(30);
    EXPECT_EQ(scroll->scrollY(), 180);
    EXPECT_EQ(scroll->autoScrollStep(), 10);
}

// A removed row is detached at once but kept in removedItems(), so pointers to it stay valid for a
// while. The next removeItems() call, even an empty one, deletes the earlier batch; row must not
// be used after that.
TEST_F(ListControlTest, RemovedRowsSurviveTheReloadUntilTheNextRemoval)
{
    load(3);
    VY::ListControlItem* const row = list->itemAt(0);
    // Tells whether the row still exists without keeping it alive.
    const PaneRef<VY::ListControlItem> ref(row);
    list->removeItems({row});
    EXPECT_EQ(list->selectedItem(), nullptr);
    EXPECT_EQ(row->parent(), nullptr);
    list->reload();
    EXPECT_TRUE(ref.alive());
    list->removeItems({});
    EXPECT_FALSE(ref.alive());

    // This row lives on the stack. If the list took it in, a later removal would delete an object
    // that was never allocated with new.
    VY::TextListItem foreign("elsewhere", nullptr);
    list->removeItems({&foreign}); // not a row of this list: left alone
    EXPECT_TRUE(list->removedItems().empty());
}

// Characters arrive on key down, whereas Enter (13) and Escape (27) end the edit on key up.
TEST_F(ListControlTest, EditingARowInPlaceStoresTheTextOnEnter)
{
    load(3);
    auto* const row = static_cast<VY::TextListItem*>(list->itemAt(0));
    source->beginEditing(row, list);
    ASSERT_NE(row->editor(), nullptr);
    EXPECT_TRUE(row->editor()->isVisible());
    EXPECT_EQ(fixture.root.getFocus(), row->editor());
    // All five characters of "row 0" are selected at the start, so the typed text replaces the old
    // one instead of being added to it.
    EXPECT_EQ(row->editor()->selectionLength(), 5);
    for (const char c : std::string("first")) {
        fixture.root.keyDown(c, Modifiers{});
    }
    fixture.root.keyUp(13, Modifiers{});
    EXPECT_EQ(source->strings()[0], "first");
    EXPECT_EQ(row->text(), "first");
    EXPECT_FALSE(row->editor()->isVisible());
    EXPECT_EQ(source->editingList(), nullptr);

    // Escape: the edit ends, nothing is stored, the field hides again.
    source->beginEditing(row, list);
    EXPECT_TRUE(row->editor()->isVisible());
    // Gives Escape a change to throw away; the stored text has to remain "first".
    fixture.root.keyDown('z', Modifiers{});
    fixture.root.keyUp(27, Modifiers{});
    EXPECT_FALSE(row->editor()->isVisible());
    EXPECT_EQ(source->strings()[0], "first");

    // An edit begun without a source calls none when it ends.
    row->beginEdit(nullptr);
    fixture.root.keyUp(13, Modifiers{});
    EXPECT_FALSE(row->isEditing());
}

// Each row's separator is drawn on the line just below its 20 pixels: row 0's at y = 20, row 1's
// at y = 40. The highlight of row 1 therefore shows from y = 21.
TEST_F(ListControlTest, RowsDrawSelectionSeparatorAndText)
{
    load(3);
    list->selectItem(list->itemAt(1), false);
    fixture.paint();
    EXPECT_EQ(fixture.rgbAt(100, 21), 0xFFBB24u); // inside the selected row
    EXPECT_EQ(fixture.rgbAt(100, 20), 0xEDEDEDu); // the separator under the row above
    EXPECT_EQ(fixture.rgbAt(100, 40), 0xEDEDEDu); // and its own
    EXPECT_EQ(fixture.rgbAt(100, 41), 0xFFFFFFu); // an unselected row
    // Glyph positions depend on the font, so any one pure black pixel within the first row's text
    // area is enough.
    bool textDrawn = false;
    for (int x = 4; x < 40 && !textDrawn; ++x) {
        for (int y = 2; y < 18; ++y) {
            textDrawn = textDrawn || fixture.rgbAt(x, y) == 0x000000u;
        }
    }
    EXPECT_TRUE(textDrawn);
    // The three rows end at y = 60, so this point lies below them.
    EXPECT_EQ(fixture.rgbAt(100, 80), 0xFFFFFFu); // the list's white background
}

} // namespace
