#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFSpreadRandoms.h"

#include "render/RadialTestFrame.h"
#include "render/ShapeElementsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using radial_test::TestFrame;

/// One white sub-element on the flare centre (320, 180) of a 640 × 360
/// frame, seeded so that its sizes and colour can be worked out by hand:
/// spreadSizeRandoms(0, 0) gives p = 0.940895, q = 0.0105115, so w1 =
/// (640 / 6) × p = 99.73 and w2 = w1 × q = 1.048; seed2 and seed3 below 0
/// make every channel's factor 1 − |hashNoise(0)| = 0.718209.
QFElementRecord onCentre(std::int16_t type)
{
    QFElementRecord element = shape_test::defaults(type);
    element.count = 1;
    element.seed1 = 0;
    element.seed2 = -1;
    element.seed3 = -1;
    element.color1 = {255, 255, 255, 255};
    element.brightness = 1.0f;
    element.scale = 1.0f;
    element.position = 0.0f;
    element.softness = 0.0f;
    element.ext[0] = 0.0f;
    return element;
}

std::unique_ptr<TestFrame> drawn(const QFElementRecord& element, int mode, int depth = 8)
{
    auto frame = std::make_unique<TestFrame>(640, 360, depth);
    frame->snapshot();
    EXPECT_TRUE(renderSpread(element, frame->context(), mode));
    return frame;
}

TEST(Spread, ColourIsTheElementColourTimesAThirdOfTheLight)
{
    // red = trunc(255 × 0.35 × 1 × 0.718209) = trunc(64.10) = 64, screened
    // fully onto black: 64 at 8 bits, 64 << 8 = 16384 lifted by one at 16,
    // 64 / 255 in float. rx = 99.73, ry = 1.048 × 20 = 20.97 cover the centre.
    QFElementRecord element = onCentre(kQFHorizontalSpread);
    element.aux1 = 20.0f;
    for (const int mode : {0, 1}) {
        EXPECT_EQ(drawn(element, mode, 8)->colour(320, 180, 0), 64) << mode;
        EXPECT_EQ(drawn(element, mode, 16)->colour(320, 180, 1), 16385) << mode;
        EXPECT_FLOAT_EQ(static_cast<float>(drawn(element, mode, 32)->colour(320, 180, 2)), 64.0f / 255.0f) << mode;
    }
}

TEST(Spread, EachChannelTakesItsOwnColourJitter)
{
    // A colour seed of 0 or more gives each channel its own factor; the
    // centre pixel then holds trunc(colour × 0.35 × factor) per channel.
    // The three hash indices never all differ: seed 1 shares red's with
    // blue, seed 2 green's with blue, so between them every pair of
    // channels meets different factors.
    for (const std::int16_t colourSeed : {std::int16_t{1}, std::int16_t{2}}) {
        QFElementRecord element = onCentre(kQFHorizontalSpread);
        element.aux1 = 20.0f;
        element.seed3 = colourSeed;
        element.color1 = {250, 120, 30, 255};
        const QFSpreadColour f = spreadColourFactors(0, 0, -1, colourSeed);
        ASSERT_TRUE(f.red != f.green || f.green != f.blue) << colourSeed;
        const auto frame = drawn(element, 0);
        EXPECT_EQ(frame->colour(320, 180, 0), static_cast<int>(250.0f * 0.35f * f.red)) << colourSeed;
        EXPECT_EQ(frame->colour(320, 180, 1), static_cast<int>(120.0f * 0.35f * f.green)) << colourSeed;
        EXPECT_EQ(frame->colour(320, 180, 2), static_cast<int>(30.0f * 0.35f * f.blue)) << colourSeed;
    }
}

TEST(Spread, SoftnessZeroKeepsAHardEdge)
{
    // The top edge at x = 320 lies at 180 − 20.97 = 159.03. Without softness
    // nothing is drawn above row 159; softness 50 blurs by max(640 × 0.0045,
    // (1920 / 100) × g² × |hashNoise(520)|) = 8.0 pixels.
    QFElementRecord element = onCentre(kQFHorizontalSpread);
    element.aux1 = 20.0f;
    const auto hard = drawn(element, 0);
    EXPECT_EQ(hard->colour(320, 158, 0), 0);
    EXPECT_EQ(hard->colour(320, 157, 0), 0);
    element.softness = 50.0f;
    const auto soft = drawn(element, 0);
    EXPECT_GT(soft->colour(320, 157, 0), 0);
}

TEST(Spread, RectanglesRoundTheirCornersByAQuarterOfTheirHeight)
{
    // rx = 99.73 × 0.4 = 39.89, ry = 1.048 × 38 = 39.84, corner radius
    // min(max(1, 39.84 / 4), 39.89) = 9.96: the rectangle spans 280.1 ..
    // 359.9 × 140.2 .. 219.8, and the pixel (281, 141) lies beyond its
    // top-left arc (centred at 290.1, 150.1) while the top edge is covered.
    QFElementRecord element = onCentre(kQFRectangularSpread);
    element.angle = 0.4f;
    element.aux1 = 38.0f;
    const auto frame = drawn(element, 1);
    EXPECT_EQ(frame->colour(281, 141, 0), 0);
    EXPECT_EQ(frame->colour(320, 141, 0), 64);
    EXPECT_EQ(frame->colour(281, 180, 0), 64);
    EXPECT_EQ(frame->colour(358, 218, 0), 0);
}

TEST(Spread, TrackingHidesSubElementsFarFromTheFlareCentre)
{
    // The anchor sits on the light (position 1); the flare centre is two
    // frame widths to its right, beyond M = 640. Without spread tracking
    // (blend 0) every sub-element is drawn; with it none is.
    for (const std::int16_t type : {kQFHorizontalSpread, kQFRectangularSpread}) {
        QFElementRecord element = shape_test::defaults(type);
        element.position = 1.0f;
        for (const float blend : {0.0f, 1.0f}) {
            element.blend = blend;
            TestFrame frame(640, 360, 8);
            frame.context().lightX = 320.0f;
            frame.context().lightY = 180.0f;
            frame.context().centreX = 320.0f + 1280.0f;
            frame.snapshot();
            ASSERT_TRUE(renderSpread(element, frame.context(), type == kQFRectangularSpread ? 1 : 0));
            EXPECT_EQ(frame.changedBytes() > 0, blend == 0.0f) << type << " blend " << blend;
        }
    }
}

TEST(VerticalPolySpread, ALightOnTheFlareCentreDrawsEveryEllipseThereAtAQuarterLevel)
{
    // D = 0, so near = 0 and every ellipse's level is 0.25. One ellipse:
    // red = trunc(0.25 × 1 × 1 × 255 × 0.718209) = trunc(45.79) = 45, its
    // radius (0.5073 × 640 × 5 / 100 + 32 × 0.1537²) = 16.99.
    QFElementRecord element = onCentre(kQFVerticalPolySpread);
    element.angle = 1.0f;
    element.aux1 = 1.0f;
    TestFrame single(640, 360, 8);
    single.context().lightX = 320.0f;
    single.context().lightY = 180.0f;
    ASSERT_TRUE(renderVerticalPolySpread(element, single.context()));
    EXPECT_EQ(single.colour(320, 180, 0), 45);
    EXPECT_EQ(single.colour(320, 180, 2), 45);
    EXPECT_EQ(single.colour(320, 180 + 18, 0), 0);

    // Eleven ellipses, whatever their places along the axis would be, all
    // centre on the flare centre: what they cover is symmetric about it.
    element.count = 11;
    element.softness = 30.0f;
    TestFrame many(640, 360, 8);
    many.context().lightX = 320.0f;
    many.context().lightY = 180.0f;
    ASSERT_TRUE(renderVerticalPolySpread(element, many.context()));
    int left = 640;
    int right = 0;
    int top = 360;
    int bottom = 0;
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (many.colour(x, y, 0) != 0) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    ASSERT_LT(left, right);
    EXPECT_LE(std::abs(left + right - 640), 2);
    EXPECT_LE(std::abs(top + bottom - 360), 2);
}

TEST(VerticalPolySpread, EllipsesVanishOneByOneAsTheLightLeavesTheCentre)
{
    // Ellipse i shows while the light is nearer the flare centre than
    // 640 × (1 − 0.25 × |hashNoise(i)|): 594.91 for i = 0, 603.78 for i = 1.
    // Without spread the ellipses sit on the flare centre (t = position = 0).
    QFElementRecord element = onCentre(kQFVerticalPolySpread);
    element.angle = 1.0f;
    element.aux1 = 1.0f;
    const auto changedWith = [&](std::int16_t count, float distance) {
        TestFrame frame(640, 360, 8);
        frame.context().lightX = 320.0f - distance;
        frame.context().lightY = 180.0f;
        frame.context().centreY = 180.0f;
        frame.snapshot();
        element.count = count;
        EXPECT_TRUE(renderVerticalPolySpread(element, frame.context()));
        return frame.changedBytes();
    };
    EXPECT_GT(changedWith(1, 594.0f), 0u);
    EXPECT_EQ(changedWith(1, 596.0f), 0u);
    EXPECT_GT(changedWith(2, 596.0f), 0u);
    EXPECT_EQ(changedWith(2, 604.0f), 0u);
}

} // namespace
