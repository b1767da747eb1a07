/*
 * Checks how the Solo and Hide toggles of the rows change element visibility. Each toggle call
 * gets two lists: the reference list keeps the lasting visibility, while the active list shows
 * what is drawn now, including a solo. Ending a solo brings the active list back to what the
 * reference list says. The cases compare both lists as short texts of 1 and 0.
 */
#include "editor/EditorTestSupport.h"

#include "editor/app/controllers/RowVisibility.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ORV::ElementList;
using ORV::RowVisibility;

ElementList elements(int count)
{
    ElementList list;
    ORV::storeTo(*editortest::numberedFlare(count), list, false);
    return list;
}

/// The visible bytes as text: '1' shown, '0' hidden.
std::string shown(const ElementList& list)
{
    std::string text;
    for (const auto& element : list) {
        text += element.record.visible != 0 ? '1' : '0';
    }
    return text;
}

std::string hideToggles(const RowVisibility& rows)
{
    std::string text;
    for (const auto& row : rows.rows) {
        text += row.hide ? 'H' : '-';
    }
    return text;
}

class SoloAndHide : public testing::Test {
protected:
    ElementList active = elements(4);
    ElementList reference = elements(4);
    // Built from active, so it must be declared after it: members are initialised in declaration
    // order.
    RowVisibility rows = RowVisibility::forElements(active);
};

TEST_F(SoloAndHide, SoloHidesTheOthersInTheActiveFlareOnly)
{
    rows.hideToggled(3, true, reference, active); // row 4 hidden for good
    EXPECT_EQ(shown(active), "1110");
    EXPECT_EQ(shown(reference), "1110");

    rows.soloToggled(1, true, reference, active);
    EXPECT_TRUE(rows.soloActive);
    EXPECT_EQ(shown(active), "0100");
    EXPECT_EQ(shown(reference), "1110");
    // During a solo the Hide toggles follow the active list, so the rows hidden by the solo show
    // as hidden too.
    EXPECT_EQ(hideToggles(rows), "H-HH");

    // The same call on the row already soloed ends the solo; row 3 stays hidden because the
    // reference list has it so.
    rows.soloToggled(1, true, reference, active);
    EXPECT_FALSE(rows.soloActive);
    EXPECT_EQ(shown(active), "1110");
    EXPECT_EQ(hideToggles(rows), "---H");
}

TEST_F(SoloAndHide, SoloMovesFromRowToRowAndReleasesTheOther)
{
    rows.soloToggled(0, true, reference, active);
    rows.soloToggled(2, true, reference, active);
    EXPECT_FALSE(rows.rows[0].solo);
    EXPECT_TRUE(rows.rows[2].solo);
    EXPECT_EQ(shown(active), "0010");
}

TEST_F(SoloAndHide, ASoloedPersistentlyHiddenRowIsHiddenAgainWhenTheSoloEnds)
{
    rows.hideToggled(2, true, reference, active);
    rows.soloToggled(2, true, reference, active);
    // The solo shows row 2 in the active list only; its lasting state stays hidden, which is what
    // the end of the solo returns to.
    EXPECT_EQ(shown(active), "0010");
    EXPECT_EQ(shown(reference), "1101");
    rows.soloToggled(2, true, reference, active);
    EXPECT_EQ(shown(active), "1101");
}

TEST_F(SoloAndHide, HidingTheSoloedRowOrShowingAnotherEndsTheSolo)
{
    rows.soloToggled(1, true, reference, active);
    rows.hideToggled(1, true, reference, active);
    EXPECT_FALSE(rows.soloActive);
    // The solo's end brings back all four rows, then row 1 is hidden for good: 1111 becomes 1011.
    EXPECT_EQ(shown(active), "1011");
    EXPECT_EQ(shown(reference), "1011");

    rows.soloToggled(0, true, reference, active);
    EXPECT_EQ(shown(active), "1000");
    rows.hideToggled(3, true, reference, active); // "Unhide" on a row the solo hid
    EXPECT_FALSE(rows.soloActive);
    EXPECT_FALSE(rows.rows[0].solo);
    // Row 3 was hidden only by the solo, so it comes back with the others; row 1 stays hidden from
    // the step before.
    EXPECT_EQ(shown(active), "1011");
    EXPECT_EQ(shown(reference), "1011");
}

TEST_F(SoloAndHide, AReloadedFlareWithOneVisibleElementShowsItSoloed)
{
    for (int i : {0, 1, 3}) {
        active[static_cast<std::size_t>(i)].record.visible = 0;
        reference[static_cast<std::size_t>(i)].record.visible = 0;
    }
    RowVisibility loaded = RowVisibility::forElements(active);
    // Stands for a solo that was on before the reload; reloaded() then decides whether the new
    // elements still fit it.
    loaded.soloActive = true;
    EXPECT_TRUE(loaded.reloaded(reference, active));
    EXPECT_TRUE(loaded.rows[2].solo);

    // Two visible: no solo, every row as the flare has it.
    active[0].record.visible = 1;
    reference[0].record.visible = 1;
    RowVisibility two = RowVisibility::forElements(active);
    two.soloActive = true;
    EXPECT_FALSE(two.reloaded(reference, active));
    EXPECT_FALSE(two.soloActive);
    EXPECT_EQ(shown(active), "1010");
}

} // namespace
