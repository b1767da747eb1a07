// The float pixel loops screen without a limit, so a value an element hands
// them outside 0..1 runs on into the frame: negative light, and after a few
// overlapping draws infinities and NaN. Values a preset can hold (the
// editor keeps them in range) must not get there.
#include "flare/QFElementType.h"
#include "render/elements/QFElementDispatch.h"
#include "render/pixels/QFTextureCache.h"
#include "render/pixels/QFTextureSampler.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using radial_test::TestFrame;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(FloatNoiseMix, AFactorOutsideTheUnitRangeKeepsTheMixInsideIt)
{
    // Hard light of p over n: 2pn up to p = 0.5, (1 − p) / 0.5 × n + 2p − 1
    // above; the mix is (1 − a) × p + a × that.
    const struct {
        float p;
        float n;
        float amount;
        float expected;
    } cases[] = {
        {0.25f, 1.0f, 0.5f, 0.375f}, // inside the range: the mix itself
        {0.25f, 1.0f, 1.0f, 0.5f},
        {0.25f, 0.0f, 5.0f, 0.0f},   // −1 unlimited
        {0.75f, 1.0f, 5.0f, 1.0f},   // 2 unlimited
        {0.25f, 1.0f, -3.0f, 0.0f},  // −0.5 unlimited
        {0.5f, 0.5f, kNaN, 0.0f},
        {0.5f, 0.5f, kInf, 0.0f},    // −inf + inf
        {0.75f, 1.0f, 1e30f, 1.0f},
        {0.75f, 1.0f, -1e30f, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mixNoise<float>(c.p, c.n, c.amount), c.expected) << c.p << " " << c.n << " " << c.amount;
    }
}

/// One element over a black float frame, drawn by its type's renderer with
/// the generated textures.
struct Drawn {
    bool ok;
    std::size_t changed;
    bool inRange;
};

Drawn drawOverBlack(const QFElementRecord& element)
{
    TestFrame frame(64, 48, 32);
    QFTextureCache cache;
    frame.context().textureCache = &cache;
    frame.snapshot();
    QFElementRecord copy = element;
    const bool ok = drawElementByType(copy, frame.context());
    bool inRange = true;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                const double value = frame.colour(x, y, c);
                inRange = inRange && value >= 0.0 && value <= 1.0;
            }
        }
    }
    return {ok, frame.changedBytes(), inRange};
}

std::string typeLabel(int type)
{
    std::string name;
    elementTypeName(type, name);
    return name;
}

TEST(FloatChannels, NoiseFactorsFromAPresetStayInsideZeroToOne)
{
    for (const std::int16_t type : {kQFGlowBall, kQFPolySpread, kQFCircleSpread, kQFSinglePoly, kQFDisc, kQFEllipse}) {
        QFElementRecord element;
        setElementDefaults(type, element);
        element.textureId = kTextureNoise;
        element.noiseAmount = 1.0f;
        // The fixture draws with the texture at all.
        ASSERT_GT(drawOverBlack(element).changed, 0u) << typeLabel(type);
        for (const float amount : {5.0f, -3.0f, 1e30f, -1e30f, 3e38f, kNaN, kInf, -kInf}) {
            element.noiseAmount = amount;
            const Drawn drawn = drawOverBlack(element);
            EXPECT_TRUE(drawn.ok) << typeLabel(type) << " " << amount;
            EXPECT_TRUE(drawn.inRange) << typeLabel(type) << " " << amount;
            if (std::isnan(amount)) {
                // As at 8 bits, where a NaN mix converts to 0.
                EXPECT_EQ(drawn.changed, 0u) << typeLabel(type);
            }
        }
    }
}

TEST(FloatChannels, ALensTextureWhoseBrightnessIsNotANumberDrawsNothing)
{
    // Its brightness is the strength of its texture.
    QFElementRecord element;
    setElementDefaults(kQFLensTexture, element);
    element.brightness = 1.0f;
    ASSERT_GT(drawOverBlack(element).changed, 0u);
    element.brightness = kNaN;
    const Drawn drawn = drawOverBlack(element);
    EXPECT_TRUE(drawn.ok);
    EXPECT_TRUE(drawn.inRange);
    // As at 8 and 16 bits, where the texel times NaN converts to 0.
    EXPECT_EQ(drawn.changed, 0u);
}

} // namespace
