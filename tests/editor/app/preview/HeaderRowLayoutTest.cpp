#include "editor/app/preview/HeaderRowLayout.h"

#include <gtest/gtest.h>

namespace {

using ORV::HeaderRowLayout;

TEST(HeaderRowLayout, ThePreviewsFourControls)
{
    const HeaderRowLayout layout{62, 45, 6, 4};
    EXPECT_EQ(layout.size(), (Point{478, 20}));
    // The second control: label 113..174, a one-pixel gap, cell 176..219.
    EXPECT_EQ(layout.labelRect(1), (Rect{113, 0, 175, 20}));
    EXPECT_EQ(layout.cellRect(1), (Rect{176, 0, 220, 20}));
    // The last cell is 28 wider: 339 + 62 + 45 + 28 = 474, short of the
    // row's reported width.
    EXPECT_EQ(layout.cellRect(3), (Rect{402, 0, 474, 20}));
}

TEST(HeaderRowLayout, OnlyTheLastCellIsWidenedBy28)
{
    for (int count = 1; count <= 6; ++count) {
        const HeaderRowLayout layout{62, 45, 6, count};
        for (int i = 0; i < count; ++i) {
            const int extra = i == count - 1 ? 28 : 0;
            EXPECT_EQ(layout.cellRect(i).right, i * 113 + 62 + 45 + extra) << count << ", " << i;
        }
    }
    EXPECT_EQ((HeaderRowLayout{62, 45, 6, 0}).size(), (Point{22, 20}));
}

TEST(HeaderRowLayout, TheGapBeforeACellBelongsToItsCursorColumn)
{
    const HeaderRowLayout layout{62, 45, 6, 4};
    EXPECT_EQ(layout.columnAt(174), -1); // the label
    EXPECT_EQ(layout.columnAt(175), 1);  // the gap
    EXPECT_EQ(layout.columnAt(219), 1);
    EXPECT_EQ(layout.columnAt(220), -1); // the spacing
    EXPECT_EQ(layout.columnAt(401), 3); // the last gap
    EXPECT_EQ(layout.columnAt(473), 3);
    EXPECT_EQ(layout.columnAt(474), -1); // past the last cell, inside the row
    EXPECT_EQ(layout.columnAt(477), -1);
}

} // namespace
