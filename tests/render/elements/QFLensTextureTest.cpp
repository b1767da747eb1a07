/*
 * Checks a lens texture, a picture fixed to the frame and revealed through a mask around the
 * light, at two levels. The lower tests put a profile and a hand-made texture straight into the
 * render context and call drawLensTexture, so exact texel values can be predicted. The others call
 * renderLensTexture, which first rewrites texture fields in the element record; those using the
 * fixture supply a texture file through a cache, and they compare pixels or read the profile left
 * in the context. Tests that count changed bytes need snapshot() before the render, since it sets
 * the baseline.
 */
#include "render/elements/QFLensTexture.h"

#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"
#include "render/pixels/QFResourceFolder.h"
#include "render/pixels/QFTextureCache.h"

#include "render/RadialTestFrame.h"
#include "render/RadialTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using radial_test::fillProfile;
using radial_test::TestFrame;

// Each call gives a fresh record. Rendering writes into the record it is given, so sharing one
// between cases would carry rewritten fields over.
QFElementRecord lensTexture()
{
    QFElementRecord element;
    setElementDefaults(kQFLensTexture, element);
    return element;
}

TEST(LensTexture, RewritesItsTextureBlock)
{
    // The expected id is the texture choice plus 4 (11 gives 15). The expected scales fit 2.0 −
    // 0.2 × density with a floor of 0.1: density 6 gives 0.8, while 10 and 20 would give 0 and −2
    // and both end at 0.1.
    const struct {
        std::int16_t texture;
        float density;
        float brightness;
        std::int32_t id;
        float scale;
    } cases[] = {
        {0, 6.0f, 0.4f, 4, 0.8f}, {11, 10.0f, 1.5f, 15, 0.1f}, {3, 0.0f, 0.0f, 7, 2.0f}, {5, 20.0f, 0.7f, 9, 0.1f},
    };
    for (const auto& c : cases) {
        TestFrame frame(32, 24, 8); // no texture cache: nothing is drawn
        QFElementRecord element = lensTexture();
        element.count = c.texture;
        element.ext[0] = c.density;
        element.brightness = c.brightness;
        // Starts away from zero so that the check for 0 below proves the renderer resets it.
        element.noisePosition = 0.8f;
        frame.snapshot();
        EXPECT_TRUE(renderLensTexture(element, frame.context()));
        EXPECT_EQ(frame.changedBytes(), 0u);
        EXPECT_EQ(element.textureId, c.id);
        EXPECT_FLOAT_EQ(element.textureScale, c.scale);
        EXPECT_EQ(element.noiseAmount, c.brightness);
        EXPECT_EQ(element.noisePosition, 0.0f);
    }
}

/// A context texture of one channel at the frame's depth whose texel at
/// (x, y) is 8-bit value(x, y) on the depth's scale.
struct HandTexture {
    // Fills the texels in the frame's own depth and then points the context at them. The context
    // only borrows the memory, so this object must stay in scope until the draw has returned.
    HandTexture(QFRenderContext& context, int width, int height, int (*value)(int, int))
        : bytes(static_cast<std::size_t>(width * height) * static_cast<std::size_t>(context.bitDepth / 8))
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * width + x);
                const int v = value(x, y);
                switch (context.bitDepth) {
                case 8:
                    bytes[i] = static_cast<std::uint8_t>(v);
                    break;
                case 16:
                    // 257 maps the byte range exactly onto 16 bits: 255 becomes 65535 and 100
                    // becomes 25700.
                    reinterpret_cast<std::uint16_t*>(bytes.data())[i] = static_cast<std::uint16_t>(v * 257);
                    break;
                default:
                    reinterpret_cast<float*>(bytes.data())[i] = static_cast<float>(v) / 255.0f;
                    break;
                }
            }
        }
        context.texturePixels = bytes.data();
        context.textureWidth = width;
        context.textureHeight = height;
        context.textureRowBytes = width * context.bitDepth / 8;
        context.textureDepth = context.bitDepth;
    }
    std::vector<std::uint8_t> bytes;
};

// For coordinates from zero up the result lies in 20 to 219, so it fits a byte and a texel that is
// shown can't be mistaken for the black background.
int texelPattern(int x, int y)
{
    return (x * 37 + y * 11) % 200 + 20;
}

TEST(DrawLensTexture, TheTextureStaysOnTheFrameWhileTheMaskMoves)
{
    // A full mask shows each texel as it is: texel row (y − clipTop) mod 6
    // and column (x − clipLeft) mod 8 of a 9 × 7 texture.
    QFElementRecord block = lensTexture();
    block.noiseAmount = 1.0f;
    // The expected texels below don't depend on centreX, so a texture that moved with the mask
    // would fail for at least one of the two centres.
    for (const float centreX : {20.0f, 31.5f}) {
        TestFrame frame(60, 40, 8);
        QFRenderContext& context = frame.context();
        // A clip origin away from (0, 0) makes the test notice if texels were counted from the
        // frame's corner instead of the clip's.
        frame.setClip(5, 3, 60, 40);
        fillProfile(context, 255);
        const HandTexture texture(context, 9, 7, &texelPattern);
        frame.snapshot();
        EXPECT_TRUE(drawLensTexture(centreX, 20.0f, 10.0f, context, &block));
        EXPECT_TRUE(frame.changesStayInClipColours());
        // This block lies within 10 pixels of both centres, so the mask covers it in both passes.
        // It also crosses the repeat in both directions.
        for (int y = 15; y < 25; ++y) {
            for (int x = 25; x < 30; ++x) {
                // The repeat is one less than the texture's size each way. Pixel (29, 15) is 24
                // columns and 12 rows from the clip corner, giving texel (0, 0) and the value 20;
                // a repeat of 9 columns would give column 6 and the value 42.
                const int texel = texelPattern((x - 5) % 8, (y - 3) % 6);
                ASSERT_EQ(frame.colour(x, y, 0), texel) << x << ", " << y;
                ASSERT_EQ(frame.colour(x, y, 2), texel);
            }
        }
        EXPECT_EQ(frame.colour(45, 20, 0), 0); // beyond the mask's square
    }
    TestFrame frame(20, 20, 8);
    frame.snapshot();
    // Having no block to draw from counts as success, not as an error.
    EXPECT_TRUE(drawLensTexture(10.0f, 10.0f, 5.0f, frame.context(), nullptr));
    EXPECT_TRUE(drawLensTexture(10.0f, 10.0f, 5.0f, frame.context(), &block)); // no texture pixels
    EXPECT_EQ(frame.changedBytes(), 0u);
}

TEST(DrawLensTexture, AmountScalesTheTexelsUpToWhite)
{
    QFElementRecord block = lensTexture();
    for (const int depth : {8, 16, 32}) {
        // The amounts cover zero, a plain scale, an overflow and a negative value. At 8 bits, 100
        // × 0.5 gives 50, while 100 × 5 passes 255 and must stop at white instead of wrapping
        // round.
        for (const float amount : {0.0f, 0.5f, 5.0f, -2.0f}) {
            TestFrame frame(30, 30, depth);
            QFRenderContext& context = frame.context();
            fillProfile(context, 255);
            const HandTexture texture(context, 4, 4, [](int, int) { return 100; });
            block.noiseAmount = amount;
            frame.snapshot();
            EXPECT_TRUE(drawLensTexture(15.0f, 15.0f, 8.0f, context, &block));
            const double white = depth == 8 ? 255.0 : depth == 16 ? 65535.0 : 1.0;
            const double texel = depth == 8 ? 100.0 : depth == 16 ? 25700.0 : 100.0f / 255.0f;
            const double shown = frame.colour(15, 15, 1);
            if (amount <= 0.0f) {
                // Nothing but the 16-bit screen's lift of one.
                EXPECT_EQ(shown, depth == 16 ? 1.0 : 0.0) << depth << " " << amount;
            } else if (amount > 1.0f) {
                EXPECT_EQ(shown, white) << depth;
            } else {
                // The integer depths may be off by one through rounding and the screen's lift;
                // float has neither, so its tolerance is far tighter.
                EXPECT_NEAR(shown, texel * amount, depth == 32 ? 1e-6 : 1.0) << depth;
            }
        }
    }
}

// Provides a real texture file in a temporary folder and a cache that reads from it, for tests
// that go through the whole renderer.
class LensTextureElement : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Index 4 matches the textureId that RewritesItsTextureBlock expects for a count of 0.
        const QFTextureFile& file = kTextureFiles[4];
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without its texture.
        ASSERT_TRUE(radial_test::writeGreyTiff16(dir / std::string(file.subFolder) / std::string(file.fileName), 64, 64,
                                                 [](int x, int y) {
                                                     // Makes a checkerboard of 4 × 4 pixel squares: (0,
                                                     // 0) gives 2000 and (4, 0) gives 62000. Both fit 16
                                                     // bits, and even the dark squares are above zero.
                                                     return static_cast<std::uint16_t>(((x / 4 + y / 4) % 2) * 60000 + 2000);
                                                 }));
    }

    // The frame's context keeps a plain pointer to the fixture's cache, so a frame must not
    // outlive the test that made it.
    std::unique_ptr<TestFrame> frameAt(int depth)
    {
        auto frame = std::make_unique<TestFrame>(80, 60, depth);
        frame->context().textureCache = &cache;
        return frame;
    }

    // The order of these three members matters: folder is built from dir's path and cache from
    // folder, and members are constructed in the order they are declared.
    testing_support::TempDir dir;
    QFResourceFolder folder{"", dir.string() + "/"};
    QFTextureCache cache{folder};
};

TEST_F(LensTextureElement, ShowsTheTextureAroundTheLight)
{
    for (const int depth : {8, 16, 32}) {
        const auto frame = frameAt(depth);
        QFElementRecord element = lensTexture();
        element.brightness = 1.0f;
        frame->snapshot();
        EXPECT_TRUE(renderLensTexture(element, frame->context()));
        EXPECT_TRUE(frame->changesStayInClipColours());
        // The light sits at (60, 18): lit there, dark far from it.
        EXPECT_GT(frame->colour(60, 18, 0), frame->colour(5, 55, 0)) << depth;
        // The texture is grey, so red and blue must agree.
        EXPECT_EQ(frame->colour(60, 18, 0), frame->colour(60, 18, 2));
        // The renderer must not leave its texture behind in the context, where a later draw could
        // pick it up.
        EXPECT_EQ(frame->context().texturePixels, nullptr);
    }
}

TEST_F(LensTextureElement, NoBrightnessOrNoRedShowsNothing)
{
    // Zero brightness becomes a zero amount. The byte count can only be zero at 8 bits, because
    // the 16-bit screen lifts black to 1 even then.
    const auto dark = frameAt(8);
    QFElementRecord element = lensTexture();
    element.brightness = 0.0f;
    dark->snapshot();
    EXPECT_TRUE(renderLensTexture(element, dark->context()));
    EXPECT_EQ(dark->changedBytes(), 0u);

    // The mask is the profile's red channel: a light without red reveals
    // nothing.
    const auto blue = frameAt(8);
    blue->context().colorR = 0.0f;
    // The record is reused, so brightness goes back up; otherwise the missing red would not be
    // what keeps this frame black.
    element.brightness = 1.0f;
    blue->snapshot();
    EXPECT_TRUE(renderLensTexture(element, blue->context()));
    EXPECT_EQ(blue->changedBytes(), 0u);
}

TEST_F(LensTextureElement, ShowMaskDrawsTheColouredGlow)
{
    const auto frame = frameAt(8);
    // Lowering green alone tells the coloured glow from the grey texture. The 63 expected below is
    // 0.5 × 0.5 × 255 = 63.75, truncated.
    frame->context().colorG = 0.5f;
    QFElementRecord element = lensTexture();
    element.check2 = 1;
    EXPECT_TRUE(renderLensTexture(element, frame->context()));
    // A glow of colour (255, 63, 255): green well below red at the light.
    EXPECT_GT(frame->colour(60, 18, 0), 0.0);
    EXPECT_LT(frame->colour(60, 18, 1), frame->colour(60, 18, 0));
    EXPECT_EQ(frame->colour(60, 18, 0), frame->colour(60, 18, 2));
}

TEST_F(LensTextureElement, SoftnessBelowOneGivesAHardMaskOnlyAtEightBits)
{
    for (const int depth : {8, 16}) {
        const auto frame = frameAt(depth);
        QFElementRecord element = lensTexture();
        element.softness = 0.5f;
        EXPECT_TRUE(renderLensTexture(element, frame->context()));
        // Exponent 0 turns every lit entry of the (blurred) mask white at 8
        // bits; 16 bits use 1 / 25, which leaves a soft edge.
        const QFRenderContext& context = frame->context();
        int between = 0;
        for (int i = 0; i < 400; ++i) {
            // Dividing by 257 brings 16-bit entries back to 0 to 255, so one pair of limits serves
            // both depths.
            const int entry = depth == 8 ? context.profile8[0][i] : context.profile16[0][i] / 257;
            // Counts entries that are neither black nor nearly white. With exponent 1 / 25 a
            // half-level entry becomes about 0.973, or 248 of 255, which still counts as soft
            // edge.
            between += entry > 0 && entry < 250 ? 1 : 0;
        }
        if (depth == 8) {
            EXPECT_EQ(context.profile8[0][0], 255);
            EXPECT_LT(between, 20);
        } else {
            EXPECT_GT(between, 20);
        }
    }
}

} // namespace
