#include "render/elements/QFRadialElements.h"

#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"

#include "render/RadialTestFrame.h"
#include "render/RadialTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using radial_test::RecordingAllocHook;
using radial_test::TestFrame;

QFElementRecord defaults(std::int16_t type)
{
    QFElementRecord element;
    setElementDefaults(type, element);
    element.textureId = 0;
    return element;
}

// A white Disc of "Middle Ramp Width" 1000 at the centre of a black 100 × 100
// 8-bit frame, worked out from the Disc and ramp rules:
//   m = scale 1 × Scale 1 × W 100 × 0.5 = 50; offset (1 − 1) / 100 × m = 0,
//   inside 0, middle 1000 / 1000 × 50 = 50, outside 0; T = 50.
//   Colour trunc(1 × 1 × 255) = 255; power (90 + 180) / 90 = 3.
//   Entries: A = 0, D = 0, C = 200, B = max(0, 4) = 4. Band 0..199 = 255.
//   Outer ramp 200..203, u = powerLookup(4096 × (1 − s / 4), 270, 90) / 4096:
//     s = 0: target (0 + 45) / 90 = 0 < 2 → 4096 → 255;
//     s = 1: t[3072] = 2092, target (270 × 2092 + 45) / 90 = 6276, between
//            t[1728] = 6277 and t[1729] = 6273, nearer 1728 → 255 × 0.421875 = 107;
//     s = 2: t[2048] = 5041, target 15123, t[512] = 15124 → 512 → 31;
//     s = 3: t[1024] = 10082, target 30246, t[64] = 30247 → 64 → 3.
//   No softness, so no blur. The sweep covers R = 52 around (50, 50): the
//   whole frame; pixel (c, r) reads entry approxLength(200 − 4c, 200 − 4r).
//     (50, 50): 0 → 255.          (0, 50): 200 → 255.
//     (0, 43): (200, 28), slope ⌊7168 / 200⌋ = 35, T[35] = 16536,
//              200 × 16536 >> 14 = 201 → 107.
//     (0, 42): (200, 32), T[40] = 16583 → 202 → 31.
//     (0, 40): (200, 40), T[51] = 16706 → 203 → 3.
//     (0, 39): (200, 44), T[56] = 16771 → 204 → 0.   (0, 0): 282 → 0.
TEST(DiscElement, GoldenWhiteBandAtTheCentre)
{
    TestFrame frame(100, 100, 8);
    QFRenderContext& context = frame.context();
    QFElementRecord disc = defaults(kQFDisc);
    disc.position = 0.0f;
    disc.brightness = 1.0f;
    disc.softness = 0.0f;
    disc.count = 1;
    disc.seed1 = 0;
    disc.seed2 = 1000;
    disc.seed3 = 0;
    disc.color1 = {255, 255, 255, 255};
    disc.check1 = 0;
    frame.snapshot();
    ASSERT_TRUE(renderDisc(disc, context));

    const std::uint8_t* red = context.profile8[0];
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[199], 255);
    EXPECT_EQ(red[200], 255);
    EXPECT_EQ(red[201], 107);
    EXPECT_EQ(red[202], 31);
    EXPECT_EQ(red[203], 3);
    EXPECT_EQ(red[204], 0);

    const struct {
        int x;
        int y;
        double value;
    } pixels[] = {{50, 50, 255}, {0, 50, 255}, {0, 43, 107}, {0, 42, 31}, {0, 40, 3}, {0, 39, 0}, {0, 0, 0}};
    for (const auto& p : pixels) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(frame.colour(p.x, p.y, c), p.value) << p.x << ", " << p.y;
        }
    }
    EXPECT_TRUE(frame.changesStayInClipColours());
}

TEST(ElementPosition, FollowsTheTrackingModeThenTheOffsets)
{
    TestFrame frame(200, 100, 8);
    QFRenderContext& context = frame.context();
    context.centreX = 100.0f;
    context.centreY = 50.0f;
    context.lightX = 180.0f;
    context.lightY = 10.0f;
    QFElementRecord element = defaults(kQFDisc);
    element.position = 0.5f;
    const struct {
        float tracking;
        float x;
        float y;
    } cases[] = {
        {0.0f, 140.0f, 30.0f},  {0.9f, 140.0f, 30.0f}, {1.0f, 180.0f, 50.0f},  {2.5f, 100.0f, 10.0f},
        {3.0f, 100.0f, 50.0f},  {7.0f, 100.0f, 50.0f}, {-2.0f, 140.0f, 30.0f},
        {std::numeric_limits<float>::quiet_NaN(), 140.0f, 30.0f},
    };
    for (const auto& c : cases) {
        element.ext[2] = c.tracking;
        const QFCentre centre = elementPosition(element, context);
        EXPECT_FLOAT_EQ(centre.x, c.x) << c.tracking;
        EXPECT_FLOAT_EQ(centre.y, c.y) << c.tracking;
    }
    element.ext[2] = 3.0f;
    element.ext[3] = 0.25f;
    element.ext[4] = -0.5f;
    const QFCentre moved = elementPosition(element, context);
    EXPECT_FLOAT_EQ(moved.x, 150.0f);
    EXPECT_FLOAT_EQ(moved.y, 0.0f);

    const QFCentre atLight = axisPosition(context, 1.0f);
    EXPECT_FLOAT_EQ(atLight.x, 180.0f);
    EXPECT_FLOAT_EQ(axisPosition(context, 0.0f).y, 50.0f);
}

TEST(DiscElement, TrackingOneIgnoresPositionAndCenterOffsetMakesARing)
{
    TestFrame near(120, 80, 8);
    TestFrame far(120, 80, 8);
    QFElementRecord disc = defaults(kQFDisc);
    disc.ext[2] = 1.0f;
    disc.position = 0.1f;
    ASSERT_TRUE(renderDisc(disc, near.context()));
    disc.position = 0.9f;
    ASSERT_TRUE(renderDisc(disc, far.context()));
    EXPECT_TRUE(near.samePixels(far));

    // At (lightX, centreY) = (90, 40): lit with offset 1. With offset 60
    // the ring starts 59 / 100 × 60 = 35.4 pixels out, so its middle is
    // dark and 45 pixels out is lit.
    TestFrame ring(120, 80, 8);
    disc.count = 60;
    ASSERT_TRUE(renderDisc(disc, ring.context()));
    EXPECT_GT(near.colour(90, 40, 0), 0.0);
    EXPECT_EQ(ring.colour(90, 40, 0), 0.0);
    EXPECT_EQ(ring.colour(90 - 20, 40, 0), 0.0);
    EXPECT_GT(ring.colour(90 - 45, 40, 0), 0.0);
}

TEST(CircleSpread, FarLightDrawsNoDiscAndSeedsRepeat)
{
    TestFrame far(80, 60, 16);
    far.context().lightX = 500.0f; // D > max(W, H)
    far.snapshot();
    ASSERT_TRUE(renderCircleSpread(defaults(kQFCircleSpread), far.context()));
    EXPECT_EQ(far.changedBytes(), 0u);

    TestFrame first(80, 60, 16);
    TestFrame second(80, 60, 16);
    const QFElementRecord spread = defaults(kQFCircleSpread);
    ASSERT_TRUE(renderCircleSpread(spread, first.context()));
    ASSERT_TRUE(renderCircleSpread(spread, second.context()));
    EXPECT_TRUE(first.samePixels(second));
}

TEST(EllipticalCaustic, AFailedPartFailsTheElement)
{
    // The caustic's tables come first, then the rim's.
    for (const int failAt : {1, 2, 3}) {
        TestFrame frame(80, 60, 8);
        RecordingAllocHook hook(failAt);
        EXPECT_FALSE(renderEllipticalCaustic(defaults(kQFEllipticalCaustic), frame.context())) << failAt;
    }
    TestFrame frame(80, 60, 8);
    RecordingAllocHook hook;
    EXPECT_TRUE(renderEllipticalCaustic(defaults(kQFEllipticalCaustic), frame.context()));
    EXPECT_EQ(hook.requests(), 3);
}

TEST(GlowBall, TotalScaleCountsOnlyWhenSwitchedOn)
{
    TestFrame zeroTotal(100, 80, 8);
    TestFrame oneTotal(100, 80, 8);
    QFElementRecord glow = defaults(kQFGlowBall);
    glow.ext[1] = 0.0f;
    glow.ext[0] = 0.0f;
    ASSERT_TRUE(renderGlowBall(glow, zeroTotal.context()));
    glow.ext[0] = 3.0f;
    ASSERT_TRUE(renderGlowBall(glow, oneTotal.context()));
    EXPECT_TRUE(zeroTotal.samePixels(oneTotal));

    // Switched on with a total of 0 the radii are 0: the glows still span
    // their minimum of 2 pixels, so the light's own pixel is lit.
    TestFrame tiny(100, 80, 8);
    glow.ext[1] = 1.0f;
    glow.ext[0] = 0.0f;
    tiny.snapshot();
    ASSERT_TRUE(renderGlowBall(glow, tiny.context()));
    EXPECT_GT(tiny.colour(75, 24, 0), 0.0);
    EXPECT_EQ(tiny.colour(75, 40, 0), 0.0);
}

TEST(RadialElements, LeaveNoTextureBehind)
{
    const std::uint8_t stale[4] = {};
    for (const std::int16_t type : {kQFGlowBall, kQFCircleSpread, kQFEllipticalCaustic, kQFFadedRing, kQFDisc,
                                    kQFEllipse, kQFLensTexture}) {
        TestFrame frame(40, 30, 8);
        frame.context().texturePixels = stale;
        QFElementRecord element = defaults(type);
        element.textureId = 2; // no texture cache: nothing is found
        switch (type) {
        case kQFGlowBall:
            renderGlowBall(element, frame.context());
            break;
        case kQFCircleSpread:
            renderCircleSpread(element, frame.context());
            break;
        case kQFEllipticalCaustic:
            renderEllipticalCaustic(element, frame.context());
            break;
        case kQFFadedRing:
            renderFadedRing(element, frame.context());
            break;
        case kQFDisc:
            renderDisc(element, frame.context());
            break;
        case kQFEllipse:
            renderEllipse(element, frame.context());
            break;
        default:
            renderLensTexture(element, frame.context());
            break;
        }
        EXPECT_EQ(frame.context().texturePixels, nullptr) << type;
    }
}

} // namespace
