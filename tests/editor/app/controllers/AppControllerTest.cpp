/*
 * Drives the editor through edits, keys, toggles and commands, and checks the resulting flare,
 * rows, selection and undo history. numberedFlare gives element i the brightness i, so the floats
 * from active() spell out the order of the elements. The fixture holds the controller and its
 * panels, and open() must hand over a flare, or null, before a test touches rows or history.
 * Visibility is checked in two forms: the active flare's bytes, which a solo changes, and the
 * bytes of the flare handed back, which keep every element's own setting. The menu test at the end
 * builds its own controller instead.
 */
#include "editor/EditorFixture.h"

#include "editor/app/controllers/FlareEdits.h"
#include "flare/QFElementType.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/lists/ListControl.h"
#include "toolkit/controls/panes/ScrollPane.h"
#include "toolkit/panes/Menu.h"

#include <gtest/gtest.h>

namespace {

using editortest::EditorFixture;
using editortest::numberedFlare;
using Floats = std::vector<float>;

class Editor : public EditorFixture {};

TEST_F(Editor, OpensOnTheFlareWithTheFirstRowSelectedAndNoHistory)
{
    open(numberedFlare(4));
    EXPECT_EQ(active(), (Floats{0, 1, 2, 3}));
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(properties->shown, rows()[0]->activeElement());
    // Opening is the baseline and not an edit, so there is nothing to undo yet.
    EXPECT_EQ(flares().history().size(), 0u);
    ASSERT_TRUE(controller->initialFlare());
    EXPECT_EQ(controller->initialFlare()->count, 4);
}

TEST_F(Editor, MoveElementCountsPositionsBeforeTheMoveAndIsUndoable)
{
    open(numberedFlare(4));
    // Position 3 is the gap before element 3. Taking element 0 out first shifts the rest down by
    // one, so it lands at index 2.
    ASSERT_TRUE(controller->moveElement(0, 3));
    EXPECT_EQ(active(), (Floats{1, 2, 0, 3}));
    EXPECT_EQ(reference(), (Floats{1, 2, 0, 3}));
    ASSERT_TRUE(controller->moveElement(3, 0));
    EXPECT_EQ(active(), (Floats{3, 1, 2, 0}));
    // With four elements the last valid source is 3. The refused move must add no snapshot, which
    // is why the size below is still 2.
    EXPECT_FALSE(controller->moveElement(4, 0));
    EXPECT_EQ(flares().history().size(), 2u);

    ASSERT_TRUE(shortcut(90, false)); // Ctrl+Z
    EXPECT_EQ(active(), (Floats{1, 2, 0, 3}));
    EXPECT_EQ(selected(), 3); // the row that was moved
}

TEST_F(Editor, AddingAppendsOrInsertsAndSelectsTheNewRow)
{
    open(numberedFlare(3));
    ORV::FlareElement glow(numberedFlare(10)->elements[9]);
    // A zero in ext[1] is what makes addElement fill in the extra values of a Glow Ball.
    glow.record.ext[1] = 0.0f;
    ASSERT_TRUE(controller->addElement(glow, -1));
    EXPECT_EQ(active(), (Floats{0, 1, 2, 9}));
    EXPECT_EQ(selected(), 3);
    // The added Glow Ball got extra values it can draw with.
    EXPECT_EQ(controller->activeFlare()->elements[3].ext[1], 1.0f);

    // Four elements are present by now, so 4 is the last valid position and has the same effect as
    // -1.
    ASSERT_TRUE(controller->addElement(glow, 4)); // the count: appends
    ASSERT_TRUE(controller->addElement(glow, 0));
    // The append gives 0 1 2 9 9, and the insertion at 0 then puts another 9 in front.
    EXPECT_EQ(active(), (Floats{9, 0, 1, 2, 9, 9}));
    EXPECT_EQ(selected(), 0);
}

TEST_F(Editor, AFullFlareTakesNoMoreAndRecordsNothing)
{
    open(numberedFlare(100));
    ORV::FlareElement glow(numberedFlare(1)->elements[0]);
    // Taken before the attempts, because a refusal has to come before the snapshot. Otherwise undo
    // would gain a step that changes nothing.
    const std::size_t snapshots = flares().history().size();
    EXPECT_FALSE(controller->addElement(glow, 0));
    EXPECT_FALSE(controller->duplicateElement(glow));
    EXPECT_EQ(controller->activeFlare()->count, 100);
    EXPECT_EQ(flares().history().size(), snapshots);
}

TEST_F(Editor, DuplicateCopiesTheElementExactly)
{
    auto flare = numberedFlare(2);
    // addElement would replace the extra values of a Glow Ball that has this zero. Duplicating
    // must bypass that step and keep both values as they are.
    flare->elements[1].ext[1] = 0.0f;
    flare->elements[1].ext[0] = 0.25f;
    open(std::move(flare));
    flares().selectRow(1);
    // Command 4 duplicates the selected row, and the copy goes to the end of the list, here index
    // 2.
    flares().performCommand(4);
    ASSERT_EQ(controller->activeFlare()->count, 3);
    EXPECT_TRUE(editortest::sameRecord(controller->activeFlare()->elements[2], controller->activeFlare()->elements[1]));
    EXPECT_EQ(controller->activeFlare()->elements[1].ext[1], 0.0f);
    EXPECT_EQ(selected(), 2);
}

TEST_F(Editor, DeleteRemovesTheSelectedRowAndSelectsTheOneAbove)
{
    open(numberedFlare(4));
    flares().selectRow(2);
    EXPECT_FALSE(controller->onKey(127)); // deletes, yet reported as not handled
    EXPECT_EQ(active(), (Floats{0, 1, 3}));
    EXPECT_EQ(selected(), 1);

    // There is no row above the first, so the selection stays at 0 and falls on the element that
    // moved up. Key 8 deletes just as 127 does.
    flares().selectRow(0);
    EXPECT_FALSE(controller->onKey(8));
    EXPECT_EQ(active(), (Floats{1, 3}));
    EXPECT_EQ(selected(), 0);

    EXPECT_TRUE(controller->canPerformCommand(3));
    // Command 3 deletes the selected row. Row 0 is still selected, so element 1 goes and 3
    // remains.
    controller->performCommand(3);
    EXPECT_EQ(active(), (Floats{3}));
}

TEST_F(Editor, UndoUndoRedoRedoReturnsTheStateAfterTheThirdEdit)
{
    open(numberedFlare(4));
    flares().selectRow(3);
    controller->removeElement(3);           // 0 1 2
    controller->moveElement(0, 3);          // 1 2 0
    flares().selectRow(1);
    controller->removeElement(1);           // 1 0
    // No later edit follows this state, so redo can only come back to it if the first undo kept it
    // along with its selection.
    const Floats third = active();
    const int thirdRow = selected();

    ASSERT_TRUE(shortcut(90, false));
    EXPECT_EQ(active(), (Floats{1, 2, 0}));
    ASSERT_TRUE(shortcut(90, false));
    EXPECT_EQ(active(), (Floats{0, 1, 2}));
    ASSERT_TRUE(shortcut(90, true)); // Shift+Ctrl+Z
    EXPECT_EQ(active(), (Floats{1, 2, 0}));
    ASSERT_TRUE(shortcut(90, true));
    EXPECT_EQ(active(), third);
    EXPECT_EQ(selected(), thirdRow);
    // Nothing is left to redo. The shortcut still counts as handled, and the flare stays as it is.
    ASSERT_TRUE(shortcut(90, true));
    EXPECT_EQ(active(), third);
}

TEST_F(Editor, ARefusedRemovalLeavesTheHistoryAsItWas)
{
    open(numberedFlare(3));
    controller->removeElement(0);                // 1 2
    // The undo leaves a redo waiting, which makes the test stricter: recording a snapshot for a
    // refused removal would throw that redo away.
    flares().undo();                             // 0 1 2, redo: 1 2
    const std::size_t steps = flares().history().size();
    // One index lies below the range, one equals the count and one is far beyond it.
    for (const std::int32_t index : {-1, 3, 99}) {
        EXPECT_FALSE(controller->removeElement(index)) << index;
    }
    EXPECT_EQ(flares().history().size(), steps);
    EXPECT_EQ(active(), (Floats{0, 1, 2}));
    // The size alone could match even if a new snapshot had replaced the waiting redo, so the redo
    // is carried out as well.
    flares().redo();
    EXPECT_EQ(active(), (Floats{1, 2}));
}

TEST_F(Editor, AMoveThatKeepsTheOrderLeavesTheHistoryAsItWas)
{
    open(numberedFlare(4));
    controller->removeElement(3);                // 0 1 2
    flares().undo();                             // 0 1 2 3, redo: 0 1 2
    const std::size_t steps = flares().history().size();
    // Positions count before the move: to `from` or `from + 1` is no move.
    for (const auto& [from, to] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{0, 1}, std::pair{3, 4}}) {
        // A move to the same place is valid and returns true, unlike an index out of range, but it
        // must not record a snapshot. The pair 3, 4 covers the end of the list, where from + 1
        // equals the count.
        EXPECT_TRUE(controller->moveElement(from, to)) << from << " to " << to;
    }
    // A row dropped just below itself, as the list reports it.
    flares().selectRow(2);
    // acceptDrop returns false here although the drop was dealt with, so its result does not tell
    // whether anything moved.
    EXPECT_FALSE(flares().acceptDrop(rows()[2], 3));
    EXPECT_EQ(active(), (Floats{0, 1, 2, 3}));
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(flares().history().size(), steps);
    flares().redo();
    EXPECT_EQ(active(), (Floats{0, 1, 2}));
}

TEST_F(Editor, AnEditAfterUndoEndsTheRedo)
{
    open(numberedFlare(3));
    controller->removeElement(0);
    controller->removeElement(0);
    // The removals gave 1 2 and then 2, so this goes back to 1 2 with a redo to 2 waiting.
    flares().undo();
    flares().selectRow(0);
    pressToggle(rows()[0]->hideToggle()); // hiding is an edit too
    // If hiding had not ended the redo, this would leave only element 2.
    flares().redo();
    EXPECT_EQ(active(), (Floats{1, 2}));
    EXPECT_EQ(visibleBytes(), (std::vector<std::uint8_t>{0, 1}));
}

TEST_F(Editor, ClearAllIsUndoneInTwoSteps)
{
    open(numberedFlare(3));
    flares().selectRow(2);
    flares().clearAll(nullptr);
    EXPECT_EQ(controller->activeFlare()->count, 0);
    EXPECT_TRUE(rows().empty());

    // The first step brings the elements back with no row selected, and the second restores the
    // selection. Anything that counts undo steps has to allow for both.
    flares().undo();
    EXPECT_EQ(active(), (Floats{0, 1, 2}));
    EXPECT_EQ(selected(), -1);
    flares().undo();
    EXPECT_EQ(active(), (Floats{0, 1, 2}));
    EXPECT_EQ(selected(), 2);
}

TEST_F(Editor, ClearAllOnAFlareWithoutElementsIsAnEditOfTwoStepsAllTheSame)
{
    open(numberedFlare(2));
    flares().clearAll(nullptr);
    ORV::FlareElement glow(numberedFlare(10)->elements[9]);
    ASSERT_TRUE(controller->addElement(glow, -1));
    flares().undo(); // no elements; redo: the Glow Ball
    // The list is already empty, yet this records two steps and drops the redo that held the Glow
    // Ball.
    flares().clearAll(nullptr);
    flares().redo(); // the redo ended with the edit
    EXPECT_TRUE(active().empty());
    // These two undos take back the second clearing, which leaves the list empty as before. The
    // third reaches into the first clearing and brings 0 1 back.
    flares().undo();
    flares().undo();
    EXPECT_TRUE(active().empty());
    flares().undo();
    EXPECT_EQ(active(), (Floats{0, 1}));
}

TEST_F(Editor, DeleteScrollsTheListToTheRowItSelects)
{
    open(numberedFlare(12));
    ScrollPane* const scroll = flares().list()->scrollPane();
    ASSERT_NE(scroll, nullptr);
    flares().selectRow(11);
    ASSERT_GT(scroll->scrollY(), 0); // more rows than the list shows
    // Scrolling back to the top puts row 10 out of view, so only a scroll made by the deletion can
    // satisfy the checks below.
    scroll->setScrollY(0);
    controller->onKey(127);
    ASSERT_EQ(selected(), 10);
    Rect view;
    scroll->viewRect(view);
    const Rect row = rows()[10]->frame();
    // The row's frame is measured in the scrolled content, so it is compared with the scroll
    // offset and not with zero.
    EXPECT_GE(row.top, scroll->scrollY());
    EXPECT_LE(row.bottom, scroll->scrollY() + view.height());
}

TEST_F(Editor, SoloHidesTheOtherRowsInTheActiveFlareOnlyAndIsNotHandedBack)
{
    open(numberedFlare(4));
    // Row 3 is hidden by the user before the solo starts. This separates an element's own
    // visibility from the one the solo imposes.
    pressToggle(rows()[3]->hideToggle());
    pressToggle(rows()[1]->soloToggle());
    EXPECT_EQ(visibleBytes(), (std::vector<std::uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(selected(), 1);
    EXPECT_TRUE(rows()[0]->hideToggle()->isSelected());

    const SharedRef<QFFlareRecord> handed = controller->handBackFlare();
    ASSERT_TRUE(handed);
    // Element 0 was hidden only by the solo and is handed back visible, while element 3 keeps the
    // user's setting.
    EXPECT_EQ(handed->elements[0].visible, 1);
    EXPECT_EQ(handed->elements[3].visible, 0);

    // A second press on the same toggle ends the solo and gives the rows their own visibility
    // again, so row 3 stays hidden.
    pressToggle(rows()[1]->soloToggle());
    EXPECT_EQ(visibleBytes(), (std::vector<std::uint8_t>{1, 1, 1, 0}));
    EXPECT_FALSE(rows()[0]->hideToggle()->isSelected());
    EXPECT_TRUE(rows()[3]->hideToggle()->isSelected());
}

TEST_F(Editor, ACopyOfARowASoloHidesIsAsVisibleAsTheRowItself)
{
    open(numberedFlare(4));
    pressToggle(rows()[3]->hideToggle());
    pressToggle(rows()[1]->soloToggle());
    for (const int row : {0, 3}) { // hidden by the solo; hidden by the user
        VY::ControlEventInfo onRow;
        // The row to copy is taken from the sender of the event, not from the selection, which
        // stays on the soloed row when this starts.
        onRow.sender = rows()[static_cast<std::size_t>(row)];
        flares().duplicateElement(&onRow);
    }
    EXPECT_EQ(active(), (Floats{0, 1, 2, 3, 0, 3}));
    EXPECT_TRUE(flares().soloActive());
    // Index 4 copies row 0 and index 5 copies row 3. Both are hidden while the solo lasts, but
    // only the copy of row 3 is also hidden in the flare handed back.
    EXPECT_EQ(visibleBytes(), (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0}));
    const SharedRef<QFFlareRecord> handed = controller->handBackFlare();
    ASSERT_TRUE(handed);
    EXPECT_EQ(visibleBytes(*handed), (std::vector<std::uint8_t>{1, 1, 1, 0, 1, 0}));

    pressToggle(rows()[1]->soloToggle());
    EXPECT_EQ(visibleBytes(), (std::vector<std::uint8_t>{1, 1, 1, 0, 1, 0}));
}

TEST_F(Editor, UndoAndRedoAfterASoloEndedShowEveryRowsOwnVisibility)
{
    open(numberedFlare(4));
    pressToggle(rows()[3]->hideToggle());
    pressToggle(rows()[1]->soloToggle());
    ASSERT_TRUE(controller->moveElement(3, 0)); // recorded under the solo
    EXPECT_EQ(active(), (Floats{3, 0, 1, 2}));
    // The soloed element 1 now sits in row 2, because the move put element 3 in front.
    pressToggle(rows()[2]->soloToggle());      // the solo ends
    ASSERT_FALSE(flares().soloActive());

    // Visibility has to agree in three places: the bytes of the active flare, the hide toggles of
    // the rows and the flare handed back.
    const auto shownAndHandedBack = [this](const std::vector<std::uint8_t>& visible) {
        EXPECT_FALSE(flares().soloActive());
        EXPECT_EQ(visibleBytes(), visible);
        std::vector<std::uint8_t> hidden;
        for (const ORV::FlareElementListItem* row : rows()) {
            hidden.push_back(row->hideToggle()->isSelected() ? 0 : 1);
        }
        EXPECT_EQ(hidden, visible);
        const SharedRef<QFFlareRecord> handed = controller->handBackFlare();
        ASSERT_TRUE(handed);
        EXPECT_EQ(visibleBytes(*handed), visible);
    };
    // The snapshot was recorded while the solo hid rows 0, 2 and 3. Restoring those bytes now
    // would leave rows hidden with no solo to bring them back.
    flares().undo();
    EXPECT_EQ(active(), (Floats{0, 1, 2, 3}));
    shownAndHandedBack({1, 1, 1, 0});
    flares().redo();
    EXPECT_EQ(active(), (Floats{3, 0, 1, 2}));
    // Element 3, hidden by the user, is in front after the redo, so the zero moves to index 0 with
    // it.
    shownAndHandedBack({0, 1, 1, 1});
}

TEST_F(Editor, DeletingTheSoloedRowEndsTheSoloFirst)
{
    open(numberedFlare(4));
    pressToggle(rows()[2]->soloToggle());
    // Pressing solo also selected row 2. If the solo outlived its row, the three remaining
    // elements would stay hidden.
    flares().deleteSelectedElement();
    EXPECT_EQ(active(), (Floats{0, 1, 3}));
    EXPECT_EQ(visibleBytes(), (std::vector<std::uint8_t>{1, 1, 1}));
    EXPECT_EQ(selected(), 1);
}

TEST_F(Editor, AFlareWithOneVisibleElementOpensSoloed)
{
    auto flare = numberedFlare(3);
    flare->elements[0].visible = 0;
    flare->elements[2].visible = 0;
    open(std::move(flare));
    EXPECT_TRUE(flares().soloActive());
    EXPECT_TRUE(rows()[1]->soloToggle()->isSelected());
}

TEST_F(Editor, ResetGoesBackToTheFirstFlareAndCanBeUndone)
{
    open(numberedFlare(3));
    controller->removeElement(0);
    currentModifiers.ctrl = true;
    // The button's title follows the modifiers only when this is called. What onCancel does
    // depends on Ctrl in currentModifiers.
    controller->onModifiersChanged(currentModifiers);
    EXPECT_EQ(controller->cancelButton()->title(), "Reset");
    controller->onCancel(nullptr);
    EXPECT_EQ(active(), (Floats{0, 1, 2}));
    // Editing and resetting a second time shows that the edits after a reset do not reach the
    // stored first flare.
    controller->removeElement(2);
    controller->onCancel(nullptr);
    EXPECT_EQ(active(), (Floats{0, 1, 2}));
    // This takes back only the second reset and so returns to the state just after element 2 was
    // removed.
    flares().undo();
    EXPECT_EQ(active(), (Floats{0, 1}));
    currentModifiers.ctrl = false;
    controller->onModifiersChanged(currentModifiers);
    EXPECT_EQ(controller->cancelButton()->title(), "Cancel");
}

TEST_F(Editor, ResetWithoutAFlareDoesNothing)
{
    open(nullptr);
    currentModifiers.ctrl = true;
    // Ctrl makes this a reset, but there is no first flare to return to, so not even a snapshot is
    // recorded.
    controller->onCancel(nullptr);
    EXPECT_FALSE(controller->activeFlare());
    EXPECT_EQ(flares().history().size(), 0u);
    EXPECT_FALSE(controller->accepted());
}

TEST_F(Editor, TheSecondFlareGivenIsUndoableTheFirstIsNot)
{
    open(numberedFlare(2));
    EXPECT_EQ(flares().history().size(), 0u);
    // release() passes ownership to the SharedRef. This flare replaces the active one as an
    // undoable edit, while initialFlare keeps the first with its two elements.
    controller->setActiveFlare(SharedRef<QFFlareRecord>(numberedFlare(5).release()));
    EXPECT_EQ(flares().history().size(), 1u);
    EXPECT_EQ(controller->initialFlare()->count, 2);
}

TEST_F(Editor, KeysReachThePanelsThatExist)
{
    open(numberedFlare(2));
    EXPECT_TRUE(controller->onKey('c')); // the clipboard toggle is disabled: handled, nothing done
    EXPECT_TRUE(controller->onKey('B'));
    EXPECT_TRUE(controller->onKey('i'));
    preview->clipboardEnabled = true;
    EXPECT_TRUE(controller->onKey('C'));
    // A count of one shows that only the press after enabling got through, and that upper and
    // lower case reach the same toggle.
    EXPECT_EQ(std::count(preview->calls.begin(), preview->calls.end(), "clipboard"), 1);
    EXPECT_EQ(std::count(preview->calls.begin(), preview->calls.end(), "plain"), 1);
    EXPECT_EQ(std::count(preview->calls.begin(), preview->calls.end(), "image"), 1);
    // No library panes: their keys are not handled.
    EXPECT_FALSE(controller->onKey(' '));
    EXPECT_FALSE(controller->onKey('e'));
    EXPECT_FALSE(controller->onKey('x'));
}

TEST_F(Editor, ReturnAndEscapeAreNotTheWindowsKeysOnlyTheButtonsEndTheRun)
{
    open(numberedFlare(2));
    for (const int key : {13, 27}) {
        EXPECT_FALSE(controller->onKey(key)) << key;
    }
    // Neither OK nor Cancel ran: nothing was saved on the way out.
    EXPECT_FALSE(controller->accepted());
    EXPECT_EQ(std::count(preview->calls.begin(), preview->calls.end(), "savePrefs"), 0);
    EXPECT_EQ(active(), (std::vector<float>{0.0f, 1.0f}));

    controller->onOk(nullptr);
    EXPECT_TRUE(controller->accepted());
    // Ctrl is not held, so this cancels and takes the acceptance back. Both buttons save the
    // preferences, hence the count of two below.
    controller->onCancel(nullptr);
    EXPECT_FALSE(controller->accepted());
    EXPECT_EQ(std::count(preview->calls.begin(), preview->calls.end(), "savePrefs"), 2);
}

TEST(EditorMenu, ShortcutsAndItemsInOrder)
{
    testing_support::TempDir config;
    // Preferences go to a temporary directory instead of the user's own. It is set before the
    // controller is built and outlives it.
    testing_support::ScopedEnv configHome("XDG_CONFIG_HOME", config.string());
    ORV::ApplicationFrame root(Rect{0, 0, 1000, 800});
    ORV::AppController controller(&root);
    SharedRef<VY::Menu> menu;
    ASSERT_TRUE(controller.buildMenu(menu));

    const struct {
        int key;
        bool shift;
        const char* title;
    } shortcuts[] = {{78, false, "New Lens Flare Preset..."}, {90, false, "Undo"}, {90, true, "Redo"}};
    for (const auto& s : shortcuts) {
        Modifiers modifiers;
        modifiers.ctrl = true;
        // A menu shortcut matches only with both ctrl and command set. The lookup further down,
        // with ctrl alone, finds nothing.
        modifiers.command = true;
        modifiers.shift = s.shift;
        SharedRef<VY::MenuItem> item;
        ASSERT_TRUE(menu->findByShortcut(KeyShortcut{s.key, modifiers}, item)) << s.title;
        EXPECT_EQ(item->title, s.title);
    }
    Modifiers ctrlOnly;
    ctrlOnly.ctrl = true;
    SharedRef<VY::MenuItem> none;
    EXPECT_FALSE(menu->findByShortcut(KeyShortcut{90, ctrlOnly}, none)); // Ctrl without command

    std::vector<std::string> titles;
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(menu->itemCount(true)); ++i) {
        titles.push_back(menu->itemAt(i, true)->title);
    }
    // The titles are compared exactly, including the blank at the end of the export item, and
    // separators appear as "---".
    const std::vector<std::string> expected = {
        "New Lens Flare Preset...", "---", "Import Lens Flare Preset...", "Export Lens Flare Preset... ", "---",
        "Exit", "Undo", "Redo", "---", "Cut", "Copy", "Paste", "Duplicate", "Delete", "Select All", "---",
        "Show Tool Tips", "Display Elements as a List", "---", "Show Lens Flare Presets", "Show Elements",
        "Getting Started Screen...", "---", "Zarnel Orvane Help..."};
    EXPECT_EQ(titles, expected);
}

} // namespace
