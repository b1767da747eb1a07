#include "render/elements/QFRadialElements.h"

#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"

#include "render/RadialTestFrame.h"
#include "render/RadialTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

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

/// Entry i of profile channel c (0 red, 1 green, 2 blue) at the frame's depth.
double profileEntry(const QFRenderContext& context, int c, int i)
{
    const auto k = static_cast<std::size_t>(c);
    switch (context.bitDepth) {
    case 8:
        return context.profile8[k][i];
    case 16:
        return context.profile16[k][i];
    default:
        return context.profileF[k][i];
    }
}

/// An element at the flare centre (so k = 0), under a light whose three
/// channels differ.
void lightAtThreeLevels(QFRenderContext& context, float red, float green, float blue)
{
    context.brightness = 1.0f;
    context.colorR = red;
    context.colorG = green;
    context.colorB = blue;
}

struct ChannelCase {
    int depth;
    int entry;
    std::array<double, 3> expected;
};

TEST(GlowBall, RingWeighsTheLightsChannelsFortyFiveSixAndOne)
{
    // 200 × 120 frame, ring on, inner and outer colours black, "Ramp Scale"
    // 0.05 keeps the grey glows within 3 pixels. Ring: r = 1 × |50 / 25| ×
    // 200 / 10 = 40 px, h = 160 entries, width (200 div 50) × 2 = 8, peak
    // d = 152. Light (1, 0.5, 1), "Ring Brightness" 4: ring colour
    // (trunc(1 × 45 × 4), trunc(0.5 × 6 × 4), trunc(4 × 1)) = (180, 12, 4).
    // Peak: 8-bit c × 255 / 256; 16-bit c × 65535 / 256, screened onto 0
    // (+1); float c / 256. Entry 148 (s = 4): levels 127, 32767 and 0.5.
    const ChannelCase cases[] = {
        {8, 152, {179, 11, 3}},
        {8, 148, {89, 5, 1}},
        {16, 152, {46080, 3072, 1024}},
        {16, 148, {23040, 1536, 512}},
        {32, 152, {0.703125, 0.046875, 0.015625}},
        {32, 148, {0.3515625, 0.0234375, 0.0078125}},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " bits, entry " + std::to_string(c.entry));
        TestFrame frame(200, 120, c.depth);
        QFRenderContext& context = frame.context();
        lightAtThreeLevels(context, 1.0f, 0.5f, 1.0f);
        QFElementRecord glow = defaults(kQFGlowBall);
        glow.position = 0.0f;
        glow.scale = 0.05f;
        glow.ext[1] = 0.0f;
        glow.brightness = 4.0f;
        glow.angle = 50.0f;
        glow.softness = 2.0f;
        glow.check1 = 0; // round
        glow.check2 = 1;
        glow.seed3 = 300; // no gamma
        glow.color1 = {0, 0, 0, 255};
        glow.color2 = {0, 0, 0, 255};
        ASSERT_TRUE(renderGlowBall(glow, context));
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(profileEntry(context, channel, c.entry), c.expected[static_cast<std::size_t>(channel)])
                << channel;
        }
        // The sweep puts entry 4 × 38 on the pixel 38 to the right of the
        // centre (100, 60), screened onto black.
        if (c.entry == 152 && c.depth != 16) {
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_EQ(frame.colour(138, 60, channel), c.expected[static_cast<std::size_t>(channel)]) << channel;
            }
        }
    }
}

TEST(FadedRing, OuterRingTakesOneHundredSeventyFiftyAndFive)
{
    // 120 × 80 frame (W div 130 = 0: no blur), element on the flare centre:
    // g = 0.5, R = 30 px. Light (1, 0.8, 0.6). The outer ring (h = 120,
    // width 4, peak 116) has colour (trunc(170 g), trunc(0.8 × 50 g),
    // trunc(0.6 × 5 g)) = (85, 20, 1); the two inner rings end below entry
    // 117.6, so entries 118 (s = 2) and 119 (s = 3) are the outer ring's
    // alone: c × level / 256 with levels 127, 63 (8-bit), 32767, 16383
    // (16-bit), 0.5, 0.25 (float).
    const ChannelCase cases[] = {
        {8, 118, {42, 9, 0}},
        {8, 119, {20, 4, 0}},
        {16, 118, {10879, 2559, 127}},
        {16, 119, {5439, 1279, 63}},
        {32, 118, {0.166015625, 0.0390625, 0.001953125}},
        {32, 119, {0.0830078125, 0.01953125, 0.0009765625}},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " bits, entry " + std::to_string(c.entry));
        TestFrame frame(120, 80, c.depth);
        QFRenderContext& context = frame.context();
        lightAtThreeLevels(context, 1.0f, 0.8f, 0.6f);
        QFElementRecord ring = defaults(kQFFadedRing);
        ring.position = 0.0f;
        ring.brightness = 1.0f;
        ring.scale = 1.0f;
        ASSERT_TRUE(renderFadedRing(ring, context));
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(profileEntry(context, channel, c.entry), c.expected[static_cast<std::size_t>(channel)])
                << channel;
        }
    }
}

TEST(EllipticalCaustic, RimLayersTakeTheirOwnChannelWeights)
{
    // 120 × 80 frame (no blur), element on the flare centre: g = 0.5, rim
    // N = 15 px, light (1, 0.8, 0.6), white colour. Rim colours: rising disc
    // (10, 8, 9), fade disc (15, 12, 12), ring (10, 6, 15); fade and ring
    // peak at entry 56 with width 4, the soft rim starts at 52.
    //   Entry 56: soft level 127 → (4, 3, 4); fade level 255 → (14, 11, 11),
    //   screened → (18, 14, 15); ring level 255 → (9, 5, 14), screened →
    //   (27, 19, 29).
    //   Entry 59: soft level 31 → (1, 0, 1); fade level 63 → (3, 2, 2) →
    //   (4, 2, 3); ring level 63 → (2, 1, 3) → (6, 3, 6).
    const ChannelCase cases[] = {
        {8, 56, {27, 19, 29}},
        {8, 59, {6, 3, 6}},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.entry));
        TestFrame frame(120, 80, c.depth);
        QFRenderContext& context = frame.context();
        lightAtThreeLevels(context, 1.0f, 0.8f, 0.6f);
        QFElementRecord caustic = defaults(kQFEllipticalCaustic);
        caustic.position = 0.0f;
        caustic.brightness = 1.0f;
        caustic.scale = 1.0f;
        caustic.color1 = {255, 255, 255, 255};
        ASSERT_TRUE(renderEllipticalCaustic(caustic, context));
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(profileEntry(context, channel, c.entry), c.expected[static_cast<std::size_t>(channel)])
                << channel;
        }
    }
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
