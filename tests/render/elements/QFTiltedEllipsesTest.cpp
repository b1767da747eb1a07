#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"

#include "render/RadialTestFrame.h"
#include "render/ShapeElementsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using radial_test::TestFrame;

/// Tilted Ellipses starting on the flare centre (320, 180) of a 640 × 360
/// frame, without blur.
QFElementRecord sharpChain(std::int16_t count)
{
    QFElementRecord element = shape_test::defaults(kQFTiltedEllipses);
    element.position = 0.0f;
    element.ext[0] = 0.0f;
    element.count = count;
    return element;
}

std::unique_ptr<TestFrame> drawn(const QFElementRecord& element, int depth = 8, float lightRed = 1.0f)
{
    auto frame = std::make_unique<TestFrame>(640, 360, depth);
    frame->context().colorR = lightRed;
    frame->snapshot();
    EXPECT_TRUE(renderTiltedEllipses(element, frame->context()));
    return frame;
}

TEST(TiltedEllipses, BrightnessIsAnOpacityCappedAtFull)
{
    // alpha = trunc(min(brightness / 10 × 1, 1) × 255): 127 for 5, 255 for
    // 20. A fully covered pixel screens colour × ((alpha × 255) >> 8) / 255
    // onto black: 200 × 126/255 = 98.8 → 98 and 200 × 254/255 = 199.2 → 199.
    // The colour is the element's own, not tinted by the light colour.
    struct Case {
        float brightness;
        double expected8;
        double expected16; // trunc(51200 × h), lifted by one by the 16-bit screen
    };
    for (const Case& c : {Case{5.0f, 98, 25299}, Case{20.0f, 199, 51000}, Case{1000.0f, 199, 51000}}) {
        QFElementRecord element = sharpChain(1);
        element.color1 = {200, 200, 200, 255};
        element.brightness = c.brightness;
        for (const int depth : {8, 16}) {
            const auto frame = drawn(element, depth, 0.1f);
            EXPECT_EQ(frame->colour(320, 180, 0), depth == 8 ? c.expected8 : c.expected16)
                << c.brightness << " at " << depth;
            EXPECT_EQ(frame->colour(320, 180, 2), frame->colour(320, 180, 0));
        }
    }
}

TEST(TiltedEllipses, AtMostTenEllipsesAndEccentricityUpTo95Percent)
{
    const auto ten = drawn(sharpChain(10));
    EXPECT_FALSE(ten->samePixels(*drawn(sharpChain(9))));
    EXPECT_TRUE(ten->samePixels(*drawn(sharpChain(12))));
    EXPECT_TRUE(ten->samePixels(*drawn(sharpChain(32767))));

    QFElementRecord flat = sharpChain(3);
    flat.angle = 0.95f;
    const auto limit = drawn(flat);
    for (const float beyond : {1.0f, 7.0f}) {
        flat.angle = beyond;
        EXPECT_TRUE(limit->samePixels(*drawn(flat))) << beyond;
    }
    flat.angle = 0.9f;
    EXPECT_FALSE(limit->samePixels(*drawn(flat)));
}

TEST(TiltedEllipses, TheWholeChainVanishesBeyondTheVisibilityDistance)
{
    // M × (1 − 0.25 × |hashNoise(0)|) = 640 × (1 − 0.25 × 0.2817910) = 594.91.
    // The light sits left of the centre on its row; the 0 vertical
    // difference counts as 1, which moves the distance by less than 0.001.
    for (const auto& [offset, visible] : {std::pair{594.0f, true}, std::pair{595.0f, false}}) {
        TestFrame frame(640, 360, 8);
        frame.context().lightX = 320.0f - offset;
        frame.context().lightY = 180.0f;
        frame.snapshot();
        ASSERT_TRUE(renderTiltedEllipses(sharpChain(3), frame.context()));
        EXPECT_EQ(frame.changedBytes() > 0, visible) << offset;
    }
}

TEST(TiltedEllipses, ALightOnTheFlareCentreStillHasADirection)
{
    // Differences of exactly 0 count as 1; a light less than a thousandth of
    // a pixel off the centre has no direction and draws nothing.
    TestFrame onCentre(640, 360, 8);
    onCentre.context().lightX = 320.0f;
    onCentre.context().lightY = 180.0f;
    onCentre.snapshot();
    ASSERT_TRUE(renderTiltedEllipses(sharpChain(3), onCentre.context()));
    EXPECT_GT(onCentre.changedBytes(), 0u);

    TestFrame nearCentre(640, 360, 32);
    nearCentre.context().lightX = 320.0001f;
    nearCentre.context().lightY = 180.0001f;
    nearCentre.snapshot();
    ASSERT_TRUE(renderTiltedEllipses(sharpChain(3), nearCentre.context()));
    EXPECT_EQ(nearCentre.changedBytes(), 0u);
}

} // namespace
