#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"

#include "render/RadialTestFrame.h"
#include "render/ShapeElementsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using radial_test::TestFrame;

QFElementRecord barrel(std::int16_t count, float position = 0.0f)
{
    QFElementRecord element = shape_test::defaults(kQFBarrel);
    element.count = count;
    element.position = position;
    return element;
}

std::unique_ptr<TestFrame> drawn(const QFElementRecord& element, float lightX = 480.0f, float lightY = 108.0f)
{
    auto frame = std::make_unique<TestFrame>(640, 360, 16);
    frame->context().lightX = lightX;
    frame->context().lightY = lightY;
    frame->snapshot();
    EXPECT_TRUE(renderBarrel(element, frame->context()));
    return frame;
}

TEST(Barrel, DrawsTwoToSixSlices)
{
    // The count is clamped to 2..6. Slice i of n sits at t = i / (n − 1) and
    // the last one (t = 1) has no size, so a count of 1 draws one visible
    // slice, as 2 does, and 9 draws what 6 draws.
    const auto two = drawn(barrel(2));
    EXPECT_GT(two->changedBytes(), 0u);
    for (const std::int16_t few : {std::int16_t{1}, std::int16_t{0}, std::int16_t{-32768}}) {
        EXPECT_TRUE(two->samePixels(*drawn(barrel(few)))) << few;
    }
    EXPECT_FALSE(two->samePixels(*drawn(barrel(3))));
    const auto six = drawn(barrel(6));
    EXPECT_FALSE(six->samePixels(*drawn(barrel(5))));
    for (const std::int16_t many : {std::int16_t{9}, std::int16_t{32767}}) {
        EXPECT_TRUE(six->samePixels(*drawn(barrel(many)))) << many;
    }
}

TEST(Barrel, FarLightsDrawNothing)
{
    // Position 0.75 starts the barrel on the flare centre (the light plus
    // the whole light-to-centre offset), whatever the light's distance. A
    // light 200 pixels away draws there; one 65,586 pixels away lies beyond
    // the visibility distance, also where 16-bit integer lengths would wrap
    // round to 50.
    EXPECT_GT(drawn(barrel(4, 0.75f), 120.0f, 170.0f)->changedBytes(), 0u);
    EXPECT_EQ(drawn(barrel(4, 0.75f), 320.0f - 65586.0f, 170.0f)->changedBytes(), 0u);
    EXPECT_EQ(drawn(barrel(4, 0.75f), 320.0f + 65586.0f, 180.0f + 65536.0f)->changedBytes(), 0u);
}

TEST(Barrel, ALightOnTheFlareCentreStillHasADirection)
{
    // Differences of exactly 0 count as 1; a light less than a thousandth of
    // a pixel off the centre has no direction and draws nothing.
    EXPECT_GT(drawn(barrel(4), 320.0f, 180.0f)->changedBytes(), 0u);
    EXPECT_EQ(drawn(barrel(4), 320.0001f, 180.0001f)->changedBytes(), 0u);
}

/// The farthest distance from (x, y) of a pixel that the barrel lifted
/// above the 16-bit screen's one-step lift.
double reachFrom(const TestFrame& frame, double x, double y)
{
    double reach = 0.0;
    for (int py = 0; py < frame.height(); ++py) {
        for (int px = 0; px < frame.width(); ++px) {
            if (frame.colour(px, py, 2) > 1) {
                reach = std::max(reach, std::hypot(px - x, py - y));
            }
        }
    }
    return reach;
}

TEST(Barrel, TheSkewsStepTheSlicesTowardsTheFlareCentre)
{
    // Without skew every slice stays at the light (480, 108): the first
    // slice's radius is 640 / 32 = 20 pixels and its second shape lies 12 × 1
    // pixels off. With the default skews the six slices step along the axis.
    QFElementRecord element = barrel(6);
    element.ext[0] = 0.0f;
    EXPECT_GT(reachFrom(*drawn(element), 480.0, 108.0), 60.0);
    element.ext[3] = 0.0f;
    element.ext[4] = 0.0f;
    const auto still = drawn(element);
    EXPECT_GT(still->changedBytes(), 0u);
    EXPECT_LT(reachFrom(*still, 480.0, 108.0), 40.0);
}

} // namespace
