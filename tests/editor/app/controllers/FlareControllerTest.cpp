/*
 * Exercises the element list from the user's side: arrow keys, drops, context menus, the compact
 * mode and parameter changes, along with the preview frame and the tool tips. Gestures go in
 * through flares() or the controller, and the results are read from active(), the selection, the
 * history and the calls the preview noted. Some tests also read the preference store to show that
 * a setting was kept.
 */
#include "editor/EditorFixture.h"
#include "toolkit/TextParam.h"

#include "core/PrefManager.h"
#include "flare/QFElementType.h"
#include "host/state/ORVBufferDesc.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/panes/Menu.h"

#include <gtest/gtest.h>

namespace {

using editortest::EditorFixture;
using editortest::numberedFlare;
using Floats = std::vector<float>;

class ListGestures : public EditorFixture {};

TEST_F(ListGestures, ArrowKeysMoveTheSelectedElementWithinTheList)
{
    open(numberedFlare(3));
    flares().selectRow(1);
    // The element moves one place and the selection goes with it, so repeated presses keep moving
    // the same element.
    EXPECT_TRUE(flares().handleKeyDown(nullptr, 31, Modifiers{})); // Down
    EXPECT_EQ(active(), (Floats{0, 2, 1}));
    EXPECT_EQ(selected(), 2);
    // False means the key was not used: the element has no place further down to go to.
    EXPECT_FALSE(flares().handleKeyDown(nullptr, 31, Modifiers{})); // on the last row
    EXPECT_TRUE(flares().handleKeyDown(nullptr, 30, Modifiers{}));  // Up
    EXPECT_EQ(active(), (Floats{0, 1, 2}));
    EXPECT_EQ(selected(), 1);
    flares().selectRow(0);
    EXPECT_FALSE(flares().handleKeyDown(nullptr, 30, Modifiers{})); // on the first row
    EXPECT_FALSE(flares().handleKeyDown(nullptr, 'x', Modifiers{}));
    EXPECT_EQ(active(), (Floats{0, 1, 2}));
}

TEST_F(ListGestures, DroppingARowMovesItAndOntoItselfOnlyReloads)
{
    open(numberedFlare(4));
    const std::size_t snapshots = flares().history().size();
    EXPECT_TRUE(flares().canAcceptDrop(rows()[1], 1));
    EXPECT_FALSE(flares().acceptDrop(rows()[1], 1));
    EXPECT_EQ(active(), (Floats{0, 1, 2, 3}));
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(flares().history().size(), snapshots);

    // Gap 3 is counted before the move, so element 0 lands at index 2. The result is false even
    // for a real move.
    EXPECT_FALSE(flares().acceptDrop(rows()[0], 3));
    EXPECT_EQ(active(), (Floats{1, 2, 0, 3}));
    EXPECT_EQ(selected(), 2);
    // Rows are accepted as drops, but the list itself is not.
    EXPECT_FALSE(flares().canAcceptDrop(flares().list(), 0));
}

TEST_F(ListGestures, ContextMenusNameTheirItemsWithTheirStates)
{
    open(numberedFlare(2));
    // The solo is on before the menu is built, so that "Solo" carries a check mark while "Hide"
    // does not.
    pressToggle(rows()[1]->soloToggle());
    ORV::FlareElementListItem* row = rows()[1];
    VY::ControlEventInfo onRow;
    onRow.sender = row;
    flares().showItemMenu(&onRow);
    ASSERT_TRUE(row->contextMenu);
    std::vector<std::string> titles;
    std::vector<std::int32_t> flags;
    for (const auto& item : row->contextMenu->items()) {
        titles.push_back(item->title);
        flags.push_back(item->flags);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Solo", "Hide", "---", "Duplicate", "Remove"}));
    EXPECT_EQ(flags[0], VY::MenuItem::kChecked);
    EXPECT_EQ(flags[1], 0);

    // "Remove" from the row's menu removes that row, not the selected one.
    flares().selectRow(0);
    // Item 4 is "Remove". Row 0 is selected, but the menu belongs to row 1, so element 0 is the
    // one that stays.
    row->contextMenu->items()[4]->invoke();
    EXPECT_EQ(active(), (Floats{0}));

    // The list is emptied first because "Clear All" is disabled only when there is nothing to
    // clear.
    flares().clearAll(nullptr);
    VY::ControlEventInfo onList;
    onList.sender = flares().list();
    flares().showBackgroundMenu(&onList);
    const auto& items = flares().list()->contextMenu->items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->title, "Clear All");
    EXPECT_TRUE(items[0]->isDisabled());
    EXPECT_TRUE(items[1]->isDisabled());
    EXPECT_TRUE(items[3]->isChecked()); // "Show Previews": rows with previews
}

TEST_F(ListGestures, CompactRowsAreRememberedAndKeepTheSelection)
{
    open(numberedFlare(3));
    flares().selectRow(2);
    flares().setMiniMode(nullptr);
    // Switching the mode builds rows of another type, so row pointers taken earlier must not be
    // used after it.
    EXPECT_NE(dynamic_cast<ORV::CompressedFlareElementListItem*>(rows()[0]), nullptr);
    EXPECT_EQ(selected(), 2);
    EXPECT_TRUE(flares().listModeToggle()->isSelected());
    std::int32_t stored = 0;
    EXPECT_TRUE(VY::PrefManager::instance().getInt("pref.flare.mini", stored));
    EXPECT_EQ(stored, 1);
}

TEST_F(ListGestures, ParameterChangesWriteTheListsBackUnlessTheyAreTheColourRows)
{
    open(numberedFlare(2));
    preview->calls.clear();
    // This changes the row's own element only. The active flare keeps brightness 0 until a
    // parameter change writes the list back.
    rows()[0]->activeElement()->record.brightness = 7.0f;
    testing_support::TextParam colourRow("R", "u.clr.rgb.red");
    colourRow.setText("1");
    // A colour row's parameter must not trigger the write, so the 7 has not arrived yet.
    EXPECT_EQ(active(), (Floats{0, 1}));
    testing_support::TextParam brightness("Brightness", "flare.0.brightness");
    brightness.setText("7");
    EXPECT_EQ(active(), (Floats{7, 1}));
    EXPECT_EQ(std::count(preview->calls.begin(), preview->calls.end(), "refresh"), 1);
    testing_support::TextParam canvas("Brightness", "canvas.flare.brightness");
    canvas.setText("2");
    // A canvas parameter refreshes the preview as well, which brings the count from one to two.
    EXPECT_EQ(std::count(preview->calls.begin(), preview->calls.end(), "refresh"), 2);
}

TEST_F(ListGestures, TheHostFrameBecomesThePreviewsBackground)
{
    open(numberedFlare(1));
    // Eight by two pixels at four bytes each make 64 bytes. The stride below equals the width, so
    // it counts pixels and not bytes.
    std::vector<std::uint8_t> pixels(8 * 2 * 4, 0xFF);
    ORVBufferDesc frame;
    frame.format = ORVBufferDesc::kArgb8;
    frame.pixels = pixels.data();
    frame.width = 8;
    frame.height = 2;
    frame.stride = 8;
    frame.pixelAspect = 2.0f;
    controller->setPreviewFrame(&frame, true);
    ASSERT_TRUE(preview->hostFrame);
    // A pixel aspect of 2 stretches the width from 8 to 16, giving the preview square pixels.
    EXPECT_EQ(preview->hostFrame->width(), 16);
    EXPECT_EQ(controller->hostFrameImage().get(), preview->hostFrame.get());
}

TEST_F(ListGestures, ToolTipsAreSwitchedAndRemembered)
{
    open(numberedFlare(1));
    controller->toggleToolTips();
    EXPECT_FALSE(tooltipsEnabled);
    // It starts at 1 so that the 0 below can only have come from the store.
    std::int32_t stored = 1;
    EXPECT_TRUE(VY::PrefManager::instance().getInt("pref.tooltips.enabled", stored));
    EXPECT_EQ(stored, 0);
    controller->toggleToolTips();
    EXPECT_TRUE(tooltipsEnabled);
}

} // namespace
