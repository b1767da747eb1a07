/*
 * Drives a grid of items grouped in sections through clicks, keys, commands and reloads, and
 * compares the resulting frames, selection and reports. The two layout tests use a section alone,
 * while the rest use a complete grid fed by a source whose sections the test edits before calling
 * reload. Each reload makes new item objects, so items are told apart by id and must be looked up
 * again afterwards. The grid reports through actions that write to a journal, which tests clear
 * before the step they examine. Most expected numbers come from items of 100 by 60 in sections 242
 * wide, which gives two columns.
 */
#include "toolkit/controls/ParamTestSupport.h"

#include "toolkit/controls/buttons/Twirly.h"
#include "toolkit/controls/lists/GridContentHolder.h"
#include "toolkit/controls/lists/GridPane.h"
#include "toolkit/controls/lists/GridPaneItem.h"
#include "toolkit/controls/panes/ScrollPane.h"
#include "toolkit/graphics/BlendTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using controls_testing::RootFixture;
using pane_testing::EventRecorder;
using Journal = std::vector<std::string>;

/// An item with an id and a size of its own.
class TestItem : public VY::GridPaneItem {
public:
    // Keeps the size apart from the frame, so that sizeToFit can restore it whatever a layout has
    // done to the frame.
    TestItem(int id, int width = 100, int height = 60)
        : GridPaneItem(Rect{0, 0, width, height}), id(id), width_(width), height_(height)
    {
    }
    void sizeToFit() override
    {
        // Moves nothing: the top left corner stays and only the width and height return to the
        // item's own.
        const Rect f = frame();
        setFrame(Rect{f.left, f.top, f.left + width_, f.top + height_});
    }

    const int id;

private:
    int width_;
    int height_;
};

int idOf(const VY::Control* control)
{
    // Gives -1 for null as well as for a control of another type, so a wrong sender shows up in
    // the journal as "-1" and does not crash the test.
    const auto* const item = dynamic_cast<const TestItem*>(control);
    return item != nullptr ? item->id : -1;
}

/// Sections of item ids; items with the same id are the same item.
struct TestSource : VY::GridPaneDataSource {
    struct Section {
        std::string title;
        bool expanded = true;
        std::vector<int> ids;
    };

    bool hasSections(VY::GridPane*) override { return titled; }
    std::int32_t numberOfSections(VY::GridPane*) override { return static_cast<std::int32_t>(sections.size()); }
    // An empty title is reported as no title. The section index is not checked here or in the
    // calls below; it must be less than numberOfSections.
    bool titleForSection(VY::GridPane*, std::int32_t section, std::string& title) override
    {
        title = sections[static_cast<std::size_t>(section)].title;
        return !title.empty();
    }
    bool isSectionExpanded(VY::GridPane*, std::int32_t section) override
    {
        return sections[static_cast<std::size_t>(section)].expanded;
    }
    std::int32_t numberOfItemsInSection(VY::GridPane*, std::int32_t section) override
    {
        return static_cast<std::int32_t>(sections[static_cast<std::size_t>(section)].ids.size());
    }
    // Has three outcomes, chosen by id: the `throwAt` id throws, another negative id returns false
    // and leaves `item` untouched, and the rest yield a new object on each call.
    bool itemAt(VY::GridPane*, std::int32_t section, std::int32_t index, VY::GridPaneItem*& item) override
    {
        const int id = sections[static_cast<std::size_t>(section)].ids[static_cast<std::size_t>(index)];
        // Tested before the sign, so the default of -100 would throw rather than be skipped if a
        // test used it as an id.
        if (id == throwAt) {
            throw std::runtime_error("no such preset");
        }
        if (id < 0) {
            return false;
        }
        item = new TestItem(id, itemWidth, itemHeight);
        return true;
    }
    bool isSameItem(VY::GridPane*, VY::GridPaneItem* newItem, VY::GridPaneItem* oldItem) override
    {
        // Compares ids because a reload offers new objects: the pointers differ even when the item
        // is the same.
        return idOf(newItem) == idOf(oldItem);
    }

    bool titled = true;
    std::vector<Section> sections;
    int itemWidth = 100;
    int itemHeight = 60;
    int throwAt = -100;
};

/// Writes every action of a grid into a journal as "action:id".
struct ActionJournal {
    void selected(VY::ControlEventInfo* info) { note("selected", info); }
    void deselected(VY::ControlEventInfo* info) { note("deselected", info); }
    void clicked(VY::ControlEventInfo* info) { note("clicked", info); }
    void doubleClicked(VY::ControlEventInfo* info) { note("double", info); }
    void toggled(VY::ControlEventInfo* info)
    {
        // The sender of this action is the section, not an item, so it cannot go through note().
        const auto* const section = static_cast<VY::CategorizedContentHolder*>(info->sender);
        lines.push_back("toggled:" + std::to_string(section->sectionIndex));
    }
    void deleted(VY::ControlEventInfo*) { lines.push_back("delete"); }
    void note(const char* what, VY::ControlEventInfo* info)
    {
        // Checked on each selected, deselected, clicked and double report, so tests that only look
        // at the lines cover these fields too.
        EXPECT_EQ(info->eventId, 0u);
        EXPECT_GT(info->reserved, 0); // the time in seconds
        lines.push_back(std::string(what) + ":" + std::to_string(idOf(info->sender)));
    }

    Journal lines;
};

/// The layout of one section, alone.
std::vector<Rect> layOut(VY::GridContentHolder& section, int count, int itemWidth)
{
    // The content has to exist before items are added. The layout runs once, in the state the
    // section is made in, which for a titled section is closed.
    section.createContent();
    for (int i = 0; i < count; ++i) {
        section.addItem(new TestItem(i, itemWidth, 60));
    }
    section.layoutItems();
    std::vector<Rect> frames;
    for (const VY::GridPaneItem* item : section.items()) {
        frames.push_back(item->frame());
    }
    return frames;
}

TEST(GridLayout, TitledSectionsFitColumnsWithTwelvePixelGaps)
{
    // 200-pixel items in 630: 3 columns at 0, 212, 424; rows from 33, each
    // 12 below the previous one.
    VY::CategorizedContentHolder wide(Rect{0, 0, 630, 32});
    const std::vector<Rect> frames = layOut(wide, 4, 200);
    // The frames were taken while the section was closed; the height needs a second layout, since
    // only an open section grows to hold its items.
    wide.twirly()->setOpen(true);
    wide.layoutItems();
    EXPECT_EQ(frames, (std::vector<Rect>{{0, 33, 200, 93}, {212, 33, 412, 93}, {424, 33, 624, 93}, {0, 105, 200, 165}}));
    // The second row ends at 165 and 12 more follow: 33 + 2 x (60 + 12) = 177.
    EXPECT_EQ(wide.frame().height(), 177);

    // 100-pixel items in 260: (260 + 12 - 24) / 100 = 2 columns.
    VY::CategorizedContentHolder narrow(Rect{0, 0, 260, 32});
    const std::vector<Rect> two = layOut(narrow, 3, 100);
    // One item and one gap: 100 + 12. The third item no longer fits and starts the second row at
    // 33 + 72 = 105.
    EXPECT_EQ(two[1].left, 112);
    EXPECT_EQ(two[2], (Rect{0, 105, 100, 165}));
    // Closed (as made) it stays 24 high; its items keep their places.
    EXPECT_EQ(narrow.frame().height(), 24);

    // Narrower than one item: one column.
    VY::CategorizedContentHolder thin(Rect{0, 0, 50, 32});
    // (50 + 12 - 24) / 100 gives 0 columns, so the layout has to hold the count at one; the items
    // overhang the section and are not shrunk.
    const std::vector<Rect> stacked = layOut(thin, 2, 100);
    EXPECT_EQ(stacked, (std::vector<Rect>{{0, 33, 100, 93}, {0, 105, 100, 165}}));

    VY::CategorizedContentHolder empty(Rect{0, 0, 260, 32});
    EXPECT_TRUE(layOut(empty, 0, 100).empty());
    EXPECT_EQ(empty.frame().height(), 24);
    empty.twirly()->setOpen(true);
    empty.layoutItems();
    // With no items an open section is as high as a closed one; neither the offset to 33 nor the
    // gap below is added.
    EXPECT_EQ(empty.frame().height(), 24);
}

TEST(GridLayout, TheFlatSectionCentresItemsInEvenPitches)
{
    // 100-pixel items in 260: 2 columns, pitch 134, inset 17.
    VY::FlatContentHolder flat(Rect{0, 0, 260, 32});
    // A pitch of 134 leaves 34 around each item, half of it on the left: the columns start at 17
    // and 17 + 134 = 151. Rows start at 7 and are 68 apart, 60 for the item and 8 between.
    const std::vector<Rect> frames = layOut(flat, 3, 100);
    EXPECT_EQ(frames, (std::vector<Rect>{{17, 7, 117, 67}, {151, 7, 251, 67}, {17, 75, 117, 135}}));
    // 7 + 2 x 68 = 143, so the 8 below the last row is counted too.
    EXPECT_EQ(flat.frame().height(), 143);

    VY::FlatContentHolder thin(Rect{0, 0, 50, 32});
    const std::vector<Rect> stacked = layOut(thin, 2, 100);
    EXPECT_EQ(stacked[1].top, 75); // one column
    VY::FlatContentHolder empty(Rect{0, 0, 260, 32});
    layOut(empty, 0, 100);
    // A case of its own: the formula for rows would give 7 with none.
    EXPECT_EQ(empty.frame().height(), 2);
}

/// A grid 283 wide (content 260) and 300 high at (0, 0), laid out, with
/// journalled actions.
class GridPaneTest : public ::testing::Test {
protected:
    // The content must be created before the first reload can fill it, and the source set before
    // it can be asked. The actions are connected before the reload as well, so a report sent
    // during it would land in the journal.
    GridPaneTest()
    {
        fixture.root.addChild(grid, false);
        grid->createContent();
        grid->layoutChildren();
        // The grid now shares ownership of the source; the fixture's raw pointer stays only for
        // editing it between reloads.
        grid->dataSource = SharedRef<VY::GridPaneDataSource>(source);
        grid->itemSelectedAction = VY::makeAction(&journal, &ActionJournal::selected);
        grid->itemDeselectedAction = VY::makeAction(&journal, &ActionJournal::deselected);
        grid->itemClickedAction = VY::makeAction(&journal, &ActionJournal::clicked);
        grid->itemDoubleClickedAction = VY::makeAction(&journal, &ActionJournal::doubleClicked);
        grid->sectionToggledAction = VY::makeAction(&journal, &ActionJournal::toggled);
        grid->deleteAction = VY::makeAction(&journal, &ActionJournal::deleted);
        source->sections = {{"Glows", true, {1, 2, 3, 4}}, {"Rings", false, {5, 6}}};
        grid->reload();
    }

    // Also finds items of closed sections. The pointer holds until the next reload, which replaces
    // the items; an id that is absent gives null.
    TestItem* item(int id)
    {
        std::vector<VY::GridPaneItem*> items;
        grid->content()->collectItems(items);
        for (VY::GridPaneItem* i : items) {
            if (idOf(i) == id) {
                return static_cast<TestItem*>(i);
            }
        }
        return nullptr;
    }
    Point centreOf(ControlPane* pane)
    {
        Rect r;
        pane->getFrameInWindow(r);
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    /// A click with the window's modifiers set to `keys` (Ctrl stands for
    /// command as well).
    void click(int id, const std::vector<int>& keys = {})
    {
        auto held = [&](int key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
        // The click helper takes no modifiers, so they are handed over in this global.
        currentModifiers = Modifiers{held(platform::kVkShift), held(platform::kVkControl), false,
                                     held(platform::kVkControl), false};
        fixture.click(centreOf(item(id)));
        // Reset at once, or the next click would still count as a Ctrl or Shift click.
        currentModifiers = Modifiers{};
    }
    std::vector<int> selectedIds() const
    {
        std::vector<int> ids;
        for (const VY::GridPaneItem* i : grid->selection()) {
            ids.push_back(idOf(i));
        }
        return ids;
    }

    RootFixture fixture{Rect{0, 0, 400, 320}};
    VY::GridPane* grid = new VY::GridPane(Rect{0, 0, 283, 300});
    TestSource* source = new TestSource();
    ActionJournal journal;
};

TEST_F(GridPaneTest, BuildsTheContentInsideTheScrollPane)
{
    EXPECT_STREQ(grid->getClassId(), "com.vy.pane.grid");
    // A margin of 12 at the top, right and bottom, none on the left: 283 - 12 = 271 and 300 - 12 =
    // 288.
    EXPECT_EQ(grid->scrollPane()->frame(), (Rect{0, 12, 271, 288}));
    EXPECT_EQ(grid->scrollPane()->barWidth(), 10);
    // The bar takes 10 of the 271, and the content is one pixel narrower than what is left.
    EXPECT_EQ(grid->content()->frame().width(), 260);
    // Two sections stacked without a gap: 8 to 250, the open one 177 high.
    const std::vector<ControlPane*>& sections = grid->content()->children();
    ASSERT_EQ(sections.size(), 2u);
    // 242 wide, so (242 + 12 - 24) / 100 = 2 columns. Four items make two rows and the height of
    // 177; the closed section below adds 24 to reach 201.
    EXPECT_EQ(sections[0]->frame(), (Rect{8, 0, 250, 177}));
    EXPECT_EQ(sections[1]->frame(), (Rect{8, 177, 250, 201}));
    EXPECT_EQ(grid->content()->frame().height(), 201);
    auto* const first = static_cast<VY::CategorizedContentHolder*>(sections[0]);
    EXPECT_EQ(first->title, "Glows");
    EXPECT_TRUE(first->twirly()->isOpen());
    EXPECT_EQ(first->twirly()->frame(), (Rect{1, 4, 18, 16}));
    EXPECT_EQ(first->twirly()->getId(), 0);
    EXPECT_EQ(first->items().size(), 4u);

    source->sections.clear();
    // A source without sections is a valid result, not a failure: the grid empties and reload
    // still returns true.
    EXPECT_TRUE(grid->reload());
    EXPECT_EQ(grid->content()->frame().height(), 0);
}

TEST_F(GridPaneTest, PlainCtrlAndRepeatedClicksSelectInOrder)
{
    click(1);
    // The selection is reported before the click, so a click handler already sees the new
    // selection.
    EXPECT_EQ(journal.lines, (Journal{"selected:1", "clicked:1"}));
    EXPECT_EQ(fixture.root.getFocus(), grid);
    journal.lines.clear();
    click(1); // the only selected item: deselected
    EXPECT_EQ(journal.lines, (Journal{"deselected:1", "clicked:1"}));
    EXPECT_TRUE(grid->selection().empty());

    click(1);
    click(3, {platform::kVkControl});
    EXPECT_EQ(selectedIds(), (std::vector<int>{1, 3}));
    journal.lines.clear();
    click(3); // one of several: all are reported deselected, then it alone
    EXPECT_EQ(journal.lines, (Journal{"deselected:1", "deselected:3", "selected:3", "clicked:3"}));
    EXPECT_EQ(selectedIds(), (std::vector<int>{3}));
    EXPECT_TRUE(item(3)->isSelected());
    EXPECT_FALSE(item(1)->isSelected());
    // With Ctrl the pressed item is switched on its own, here from selected to not selected.
    click(3, {platform::kVkControl});
    EXPECT_TRUE(grid->selection().empty());
}

TEST_F(GridPaneTest, ShiftSelectsTheRangeFromTheAnchorAndNeverDeselects)
{
    click(2, {platform::kVkShift}); // no anchor: just the item
    EXPECT_EQ(selectedIds(), (std::vector<int>{2}));
    // A plain click drops the 2 and starts over; the Ctrl click then adds 3, which becomes the
    // anchor.
    click(4);
    click(3, {platform::kVkControl});
    click(1, {platform::kVkShift}); // from the anchor 3 back to 1
    // The range is added in grid order whatever the direction of the click, so 1 comes before 2.
    // In both range clicks the anchor is the last entry of the selection: 3 here, 2 in the next.
    EXPECT_EQ(selectedIds(), (std::vector<int>{4, 3, 1, 2}));
    journal.lines.clear();
    click(4, {platform::kVkShift}); // anchor 2 to 4: all selected already
    EXPECT_EQ(journal.lines, (Journal{"clicked:4"}));
}

TEST_F(GridPaneTest, DoubleAndRightPresses)
{
    fixture.press(centreOf(item(2)), Modifiers{}, true);
    fixture.release(centreOf(item(2)));
    // A double press neither selects nor counts as a click; the release after it adds nothing.
    EXPECT_EQ(journal.lines, (Journal{"double:2"}));

    EventRecorder rightPresses;
    grid->addEventAction(VY::GridPane::kEventItemRightPressed, rightPresses.action());
    click(1);
    journal.lines.clear();
    // Although nothing is reported through the actions, the event with the item as its sender is
    // still fired.
    fixture.root.rightMouseDown(centreOf(item(1)), Modifiers{}, false);
    EXPECT_TRUE(journal.lines.empty()); // selected already: unchanged
    ASSERT_EQ(rightPresses.senders.size(), 1u);
    EXPECT_EQ(idOf(rightPresses.senders[0]), 1);
    fixture.root.rightMouseDown(centreOf(item(2)), Modifiers{}, false);
    // On an item that is not selected, a right press acts like a plain click first and replaces
    // the selection.
    EXPECT_EQ(journal.lines, (Journal{"deselected:1", "selected:2", "clicked:2"}));
    EXPECT_EQ(idOf(rightPresses.senders.back()), 2);
}

TEST_F(GridPaneTest, APressBesideTheItemsClearsTheSelection)
{
    click(1);
    click(2, {platform::kVkControl});
    const Rect section = grid->content()->children()[0]->frame();
    // x is 245, right of the second column, which ends at 8 + 212 = 220. y is 160 in the content,
    // level with the second row (105 to 165), so the point is in the section but on no item.
    const Point beside{section.right - 5 + 0, 12 + 160};
    fixture.press(beside, Modifiers{}, true); // a double press does nothing
    fixture.release(beside);
    EXPECT_EQ(selectedIds(), (std::vector<int>{1, 2}));
    fixture.click(beside);
    EXPECT_TRUE(grid->selection().empty());
}

TEST_F(GridPaneTest, TheTwirlyFoldsASectionAndTheGridRestacks)
{
    auto* const rings = static_cast<VY::CategorizedContentHolder*>(grid->content()->children()[1]);
    fixture.click(centreOf(rings->twirly()));
    // The report comes with the click, before the twirly has finished turning and before the
    // section changes its height.
    EXPECT_EQ(journal.lines, (Journal{"toggled:1"}));
    EXPECT_EQ(rings->frame().height(), 24); // until the turn ends
    // The turn advances with idle time; after these two passes it is over, and the section and the
    // grid take their new heights.
    fixture.idleAfter(100);
    fixture.idleAfter(100);
    EXPECT_FALSE(rings->twirly()->isTurning());
    EXPECT_EQ(rings->frame().height(), 105); // 24 + 9 + 60 + 12
    EXPECT_EQ(grid->content()->frame().height(), 177 + 105);

    // A double press on the header toggles too; a single one does not.
    const Point header{100, 12 + 177 + 10};
    fixture.click(header);
    EXPECT_TRUE(rings->twirly()->isOpen());
    fixture.press(header, Modifiers{}, true);
    fixture.release(header);
    EXPECT_FALSE(rings->twirly()->isOpen());
}

TEST_F(GridPaneTest, AReloadKeepsTheSameItemsSelectedWithoutReports)
{
    click(2);
    // Items in a closed section can be selected from code although they cannot be clicked.
    grid->addToSelection(item(5)); // in the closed section
    journal.lines.clear();
    source->sections[0].ids = {1, 2, 3};
    source->sections[1].ids = {6};
    ASSERT_TRUE(grid->reload());
    // Item 5 is gone from the source, so its loss is reported, and it must still exist at that
    // moment because the journal reads its id. Item 2 survives and is not mentioned.
    EXPECT_EQ(journal.lines, (Journal{"deselected:5"}));
    EXPECT_EQ(selectedIds(), (std::vector<int>{2}));
    EXPECT_TRUE(item(2)->isSelected());
    // The selection must point at the replacement; keeping the old pointer would leave it naming
    // an object the reload has replaced.
    EXPECT_EQ(grid->selection()[0], item(2)); // the new item
}

TEST_F(GridPaneTest, DeleteIsOfferedOnlyWithASelectionAndOnlyForTheDeleteCommand)
{
    EventRecorder keys;
    grid->addEventAction(VY::kEventKeyDown, keys.action());
    fixture.root.setFocus(grid, true);
    // With nothing selected the key is not consumed and goes on as an ordinary key event.
    EXPECT_FALSE(grid->keyDown(nullptr, 127, Modifiers{}));
    EXPECT_EQ(keys.events.size(), 1u);
    EXPECT_FALSE(grid->canPerformCommand(3));

    click(1);
    // Now the same kind of key is consumed and becomes a delete request. The grid only reports it;
    // removing the items is left to whoever handles the action.
    EXPECT_TRUE(grid->keyDown(nullptr, 8, Modifiers{}));
    EXPECT_EQ(journal.lines.back(), "delete");
    EXPECT_TRUE(grid->canPerformCommand(3));
    EXPECT_FALSE(grid->canPerformCommand(1));
    journal.lines.clear();
    // The selection still holds item 1 here, so it is the command number alone that keeps these
    // from deleting.
    for (int command : {0, 1, 2, 4, 5}) {
        grid->performCommand(command);
    }
    EXPECT_TRUE(journal.lines.empty());
    grid->performCommand(3);
    EXPECT_EQ(journal.lines, (Journal{"delete"}));
}

TEST_F(GridPaneTest, RemovedItemsLeaveTheirSectionAndLiveUntilTheNextRemoval)
{
    click(2);
    TestItem* const two = item(2);
    TestItem* const three = item(3);
    // Follows the life of the item; once it reports false, `two` must not be used any more.
    const PaneRef<ControlPane> twoAlive(two);
    journal.lines.clear();
    grid->removeItems({two, three});
    // Both items are removed, but only 2 was selected, so 3 leaves without a report.
    EXPECT_EQ(journal.lines, (Journal{"deselected:2"}));
    EXPECT_EQ(two->parent(), nullptr);
    auto* const glows = static_cast<VY::CategorizedContentHolder*>(grid->content()->children()[0]);
    EXPECT_EQ(glows->items().size(), 2u);
    std::vector<VY::GridPaneItem*> all;
    grid->content()->collectItems(all);
    // Items 1 and 4 remain in the first section, 5 and 6 in the closed one.
    EXPECT_EQ(all.size(), 4u);
    glows->layoutItems(); // lays out the rest without a gap
    // Item 4 moves up from the second row into the place that 2 had.
    EXPECT_EQ(item(4)->frame(), (Rect{112, 33, 212, 93}));

    // Handed in again, an item stays alive; the next removal of others
    // destroys it.
    grid->removeItems(grid->removedItems());
    // The argument here comes from the grid's own list of removed items, so items handed in again
    // must be kept and not destroyed with the old list.
    EXPECT_TRUE(twoAlive.alive());
    grid->removeItems({two});
    EXPECT_TRUE(twoAlive.alive());
    // An empty removal is enough to let go of the previous one.
    grid->removeItems({});
    EXPECT_FALSE(twoAlive.alive());
}

TEST_F(GridPaneTest, SelectItemScrollsTheItemIntoViewInContentCoordinates)
{
    source->sections = {{"Many", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    grid->reload();
    ScrollPane* const scroll = grid->scrollPane();
    ASSERT_EQ(grid->content()->frame().height(), 24 + 9 + 5 * 72);
    // Moves down first, so that item 1, whose top is at 33, lies above the visible part and has to
    // be scrolled back to.
    scroll->scrollTo(0, 200);
    grid->selectItem(item(1));
    EXPECT_EQ(selectedIds(), (std::vector<int>{1}));
    EXPECT_EQ(scroll->scrollY(), 33); // the item's top at the view's top
    grid->selectItem(item(10));
    EXPECT_EQ(selectedIds(), (std::vector<int>{10}));
    // Item 10 is in the fifth row, from 321 to 381, and the view is 276 high: 381 - 276 = 105. The
    // grid scrolls just far enough to show the item, to the nearer edge of the view.
    EXPECT_EQ(scroll->scrollY(), 24 + 9 + 4 * 72 + 60 - 276); // its bottom at the view's bottom
}

TEST_F(GridPaneTest, ReloadsThatCannotRunAreLoggedAndLeaveTheGrid)
{
    auto* const bare = new VY::GridPane(Rect{0, 0, 100, 100});
    fixture.root.addChild(bare, false);
    // Holds standard output until it is fetched below, so the log of all three failing reloads
    // ends up in one string.
    testing::internal::CaptureStdout();
    // Fails because the content has not been created; the next call has the content but no source,
    // and logs a different message.
    EXPECT_FALSE(bare->reload());
    bare->createContent();
    EXPECT_FALSE(bare->reload());
    source->sections = {{"A", true, {1, 2}}, {"B", true, {3, 7, 4}}};
    source->throwAt = 7;
    // Section A is complete when the source throws at 7 in section B. The exception must not leave
    // reload, which logs its text and returns false.
    EXPECT_FALSE(grid->reload());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[CRT] data: GridPaneContent is invalid"), std::string::npos);
    EXPECT_NE(log.find("[WRN] data: GridPane has not been connected to a datasource. Ignoring load request"),
              std::string::npos);
    EXPECT_NE(log.find("[ERR] data: Exception caught while populating datasource: no such preset"),
              std::string::npos);
    // The sections built before the failure stay.
    EXPECT_EQ(grid->content()->children().size(), 1u);
    source->throwAt = -100;
    source->sections = {{"A", true, {1, -1, 2}}};
    // An item the source declines is skipped and does not make the reload fail: ids 1 and 2
    // remain.
    EXPECT_TRUE(grid->reload());
    EXPECT_EQ(static_cast<VY::GridContentHolder*>(grid->content()->children()[0])->items().size(), 2u);
}

TEST_F(GridPaneTest, AFlatGridAndItsBackground)
{
    // The kind of section is chosen during a reload, so the flag must be set before it.
    source->titled = false;
    source->sections = {{"", true, {1, 2, 3}}};
    ASSERT_TRUE(grid->reload());
    const ControlPane* const flat = grid->content()->children()[0];
    EXPECT_STREQ(static_cast<const VY::Control*>(flat)->getClassId(), "com.vy.grid.flat.holder");
    // Three items in two columns make two rows: 7 + 2 x 68 = 143, in the same 8 to 250 as a titled
    // section.
    EXPECT_EQ(flat->frame(), (Rect{8, 0, 250, 143}));

    fixture.paint();
    // Bare items are green; the grid's margin shows 0x0A0A0A at 210.
    EXPECT_EQ(fixture.rgbAt(centreOf(item(1)).x, centreOf(item(1)).y), 0x00FF00u);
    std::uint8_t margin[4] = {0x2C, 0x2A, 0x23, 0xFF};
    // Works out the expected colour with the same blend routine, so its rounding need not be
    // repeated here. The result is put together from margin[2] down to margin[0], the lowest
    // colour byte being first in the array.
    blendPixel(0xFF0A0A0Au, margin, 210);
    // y 5 is above the scroll pane, which starts at 12, so this pixel shows the grid's own
    // background.
    EXPECT_EQ(fixture.rgbAt(100, 5), std::uint32_t{margin[2]} << 16 | std::uint32_t{margin[1]} << 8 | margin[0]);
    grid->translucentBackground = false;
    fixture.paint();
    // Without translucency the same pixel no longer depends on what lies behind the grid.
    EXPECT_EQ(fixture.rgbAt(100, 5), 0x080808u);
}

} // namespace
