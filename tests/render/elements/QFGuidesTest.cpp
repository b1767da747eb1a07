#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFGuides.h"

#include "render/RadialTestFrame.h"
#include "render/ShapeElementsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

namespace {

using radial_test::TestFrame;

/// Guides with only the grid (colour 91, 108, 173, the type's default).
QFElementRecord gridOnly(std::int16_t divisions)
{
    QFElementRecord element = shape_test::defaults(kQFGuides);
    element.check2 = 0;
    element.count = divisions;
    return element;
}

/// The rows whose pixel in `column` changed, with their red values.
std::map<int, double> changedRows(const TestFrame& frame, int column)
{
    std::map<int, double> rows;
    for (int y = 0; y < frame.height(); ++y) {
        if (frame.colour(column, y, 0) != 0 || frame.colour(column, y, 2) != 0) {
            rows[y] = frame.colour(column, y, 0);
        }
    }
    return rows;
}

TEST(Guides, SevenDivisionsOf1080RowsAlternateFaintAndStrongLines)
{
    // Row step 1080 / 7 = 154: lines at k × 154 for k = 1 .. 7, the last
    // (1078) just above the bottom edge. More than 6 divisions: odd k have
    // alpha 10, even k alpha 50. A fully covered pixel of the linear 8-bit
    // blend over black is trunc(c × h) with h = ((alpha × 255) >> 8) / 255:
    // alpha 50 gives h = 49/255 and red 91 × 49/255 = 17.49 → 17, green 20,
    // blue 33; alpha 10 gives 9/255 and 3, 3, 6. Column 4 lies between the
    // vertical lines (64 / 7 = 9: columns 8-9, 17-18, ...).
    const shape_test::ScopedGuides guides(true);
    TestFrame frame(64, 1080, 8);
    ASSERT_TRUE(renderGuides(gridOnly(7), frame.context()));
    std::map<int, double> expected;
    for (int k = 1; k <= 7; ++k) {
        expected[k * 154] = k % 2 == 1 ? 3 : 17;
    }
    EXPECT_EQ(changedRows(frame, 4), expected);
    EXPECT_EQ(frame.colour(4, 308, 1), 20);
    EXPECT_EQ(frame.colour(4, 308, 2), 33);
    EXPECT_EQ(frame.colour(4, 154, 1), 3);
    EXPECT_EQ(frame.colour(4, 154, 2), 6);
}

TEST(Guides, GridRowsAreTheSameAtEveryDepth)
{
    // 16-bit: trunc((91 << 8) × 49/255) = 4476 screened onto 0 is 4477 (the
    // screen's shift lifts it by one); alpha 10: 822 → 823. The row below
    // each line lies in the line's fill box with coverage 0, which the
    // 16-bit screen lifts by one.
    const shape_test::ScopedGuides guides(true);
    for (const int depth : {16, 32}) {
        TestFrame frame(64, 1080, depth);
        ASSERT_TRUE(renderGuides(gridOnly(7), frame.context()));
        std::set<int> rows;
        for (const auto& [row, red] : changedRows(frame, 4)) {
            if (red > (depth == 16 ? 1 : 0)) {
                rows.insert(row);
            }
        }
        EXPECT_EQ(rows, (std::set<int>{154, 308, 462, 616, 770, 924, 1078})) << depth;
        if (depth == 16) {
            EXPECT_EQ(frame.colour(4, 308, 0), 4477);
            EXPECT_EQ(frame.colour(4, 309, 0), 1);
            EXPECT_EQ(frame.colour(4, 154, 0), 823);
        } else {
            EXPECT_FLOAT_EQ(static_cast<float>(frame.colour(4, 308, 0)), 91.0f * (49.0f / 255.0f) / 255.0f);
        }
    }
}

TEST(Guides, FewDivisionsCountAsTwo)
{
    // Row step 361 / 2 = 180: rows 180 and 360 (the odd height's last row),
    // both at alpha 50: trunc(91 × 49/255) = 17.
    const shape_test::ScopedGuides guides(true);
    for (const std::int16_t divisions : {std::int16_t{0}, std::int16_t{1}, std::int16_t{-5}, std::int16_t{2}}) {
        TestFrame frame(64, 361, 8);
        ASSERT_TRUE(renderGuides(gridOnly(divisions), frame.context()));
        EXPECT_EQ(changedRows(frame, 4), (std::map<int, double>{{180, 17}, {360, 17}})) << divisions;
    }
}

TEST(Guides, TheGridStaysOnTheFrameWhenTheClipIsATile)
{
    // The tile from row 100 to 1000 shows the frame's lines 154 .. 924, not
    // lines moved down by the tile's top.
    const shape_test::ScopedGuides guides(true);
    TestFrame frame(64, 1080, 8);
    frame.setClip(0, 100, 64, 1000);
    frame.snapshot();
    ASSERT_TRUE(renderGuides(gridOnly(7), frame.context()));
    std::set<int> rows;
    for (const auto& [row, red] : changedRows(frame, 4)) {
        rows.insert(row);
    }
    EXPECT_EQ(rows, (std::set<int>{154, 308, 462, 616, 770, 924}));
    EXPECT_TRUE(frame.changesStayInClipColours());
    // Vertical lines at 9, 18, ... cover the column before theirs too.
    EXPECT_NE(frame.colour(9, 500, 0), 0);
    EXPECT_NE(frame.colour(8, 500, 0), 0);
    EXPECT_EQ(frame.colour(10, 500, 0), 0);
}

TEST(Guides, MoreDivisionsThanPixelsDrawNoLines)
{
    // 40 / 100 and 64 / 100 are 0: a step of 0 draws nothing (instead of one
    // line drawn over and over at the edge).
    const shape_test::ScopedGuides guides(true);
    for (const std::int16_t divisions : {std::int16_t{100}, std::int16_t{32767}}) {
        TestFrame frame(64, 40, 8);
        frame.snapshot();
        ASSERT_TRUE(renderGuides(gridOnly(divisions), frame.context()));
        EXPECT_EQ(frame.changedBytes(), 0u) << divisions;
    }
}

TEST(Guides, NothingWithoutGridAndMarkersOrWhileSwitchedOff)
{
    TestFrame frame(160, 90, 8);
    frame.snapshot();
    QFElementRecord element = shape_test::defaults(kQFGuides);
    {
        const shape_test::ScopedGuides guides(false);
        ASSERT_TRUE(renderGuides(element, frame.context()));
        EXPECT_EQ(frame.changedBytes(), 0u);
    }
    const shape_test::ScopedGuides guides(true);
    element.check1 = 0;
    element.check2 = 0;
    ASSERT_TRUE(renderGuides(element, frame.context()));
    EXPECT_EQ(frame.changedBytes(), 0u);
}

TEST(Guides, MarkersSitAtTheLightAndTheFlareCentre)
{
    // Light at (480, 108), flare centre at (320, 180): the cross reaches 12
    // pixels from the light, the triangle 5 from the centre, and the axis
    // joins them.
    const shape_test::ScopedGuides guides(true);
    TestFrame frame(640, 360, 8);
    frame.snapshot();
    QFElementRecord element = shape_test::defaults(kQFGuides);
    element.check1 = 0;
    ASSERT_TRUE(renderGuides(element, frame.context()));
    EXPECT_NE(frame.colour(490, 108, 0), 0); // horizontal stroke
    EXPECT_NE(frame.colour(480, 98, 0), 0);  // vertical stroke
    EXPECT_EQ(frame.colour(493, 100, 0), 0); // beyond the cross
    EXPECT_NE(frame.colour(320, 185, 0) + frame.colour(320, 184, 0), 0); // the triangle's base
    bool axis = false;
    for (int y = 142; y <= 146; ++y) {
        for (int x = 398; x <= 402; ++x) {
            axis = axis || frame.colour(x, y, 0) != 0;
        }
    }
    EXPECT_TRUE(axis);
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool nearMarkers = x >= 320 - 8 && x <= 480 + 14 && y >= 108 - 14 && y <= 180 + 8;
            if (!nearMarkers) {
                ASSERT_EQ(frame.colour(x, y, 0), 0) << x << "," << y;
            }
        }
    }
}

TEST(Guides, FarLightsKeepTheMarkersAndTheGridBounded)
{
    const shape_test::ScopedGuides guides(true);
    for (const float far : {3e9f, -1e30f}) {
        TestFrame frame(160, 90, 16);
        frame.setClip(4, 3, 156, 87);
        frame.context().lightX = far;
        frame.context().lightY = 40.0f;
        frame.snapshot();
        ASSERT_TRUE(renderGuides(shape_test::defaults(kQFGuides), frame.context()));
        EXPECT_TRUE(frame.changesStayInClipColours());
        // The axis still runs from the flare centre towards the light.
        EXPECT_NE(frame.colour(far > 0 ? 150 : 10, 40, 0), 0) << far;
    }
}

} // namespace
