/*
 * Pins down how a light near the frame's edge changes in strength and how the edge band is painted
 * for viewing. The factor tests place a light in a context from frameContext and compare
 * edgeReactionFactor with values worked out by hand. The painting tests fill a Frame with a marker
 * value, take a context on it, call drawEdgeVisualization and read the buffer back, so that a
 * pixel still holding the marker counts as unpainted. Both halves also check that the band is
 * measured from the frame and not from the clip rectangle.
 */
#include "render/base/QFRenderContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

/// A context for a whole frame of the given size, clipped to the frame.
QFRenderContext frameContext(std::int16_t width, std::int16_t height)
{
    // Edge width and feather stay as initRenderContext leaves them; the expected numbers of tests
    // that set neither count on 0.25 and 0.5.
    QFRenderContext context{};
    initRenderContext(context);
    context.width = width;
    context.height = height;
    context.clipBottom = height;
    context.clipRight = width;
    context.bitDepth = 8;
    return context;
}

struct FactorCase {
    const char* what;
    float x;
    float y;
    float react;
    float feather;
    float factor;
};

// In the cases px and py are how far the light lies beyond the band's inner border: x = 75 gives
// 125 - 75 = 50. In a corner the two are joined by their hypotenuse, cut to a whole number before
// the ramp is applied. Reactions as small as 0.004 leave the factor at exactly 1.
TEST(EdgeReaction, FactorOnA1000By500Frame)
{
    // Band e = 125 (a quarter of 500), F = 62, start 31, end 93 at feather 0.5.
    const FactorCase cases[] = {
        {"centre", 500, 250, 1.0f, 0.5f, 1.0f},
        {"left edge", 0, 250, 1.0f, 0.5f, 2.0f},
        {"right edge", 1000, 250, 1.0f, 0.5f, 2.0f},
        {"top edge", 500, 0, 1.0f, 0.5f, 2.0f},
        {"bottom edge", 500, 500, 1.0f, 0.5f, 2.0f},
        {"far outside", -5000, 250, 1.0f, 0.5f, 2.0f},
        {"darkening", 0, 250, -1.0f, 0.5f, 0.0f},
        {"within the feather start", 100, 250, 1.0f, 0.5f, 1.0f},
        // px = 50: I = 1 - (50 - 31) / 62.
        {"in the feather", 75, 250, 1.0f, 0.5f, 1.0f + 19.0f / 62.0f},
        {"in the feather, darkening", 75, 250, -1.0f, 0.5f, 1.0f - 19.0f / 62.0f},
        // Corner: px = py = 65, hypot 91.9 -> 91, I = 1 - 60 / 62.
        {"corner", 60, 60, 1.0f, 0.5f, 1.0f + 60.0f / 62.0f},
        // px = py = 15, hypot 21.2 -> 21, below start.
        {"inner corner", 110, 110, 1.0f, 0.5f, 1.0f},
        // Feather below 0.1 halves the band: e = 62, F = 3, start 29, end 32;
        // px = 30 gives I = 2/3.
        {"thin feather", 32, 250, 1.0f, 0.05f, 1.0f + 1.0f / 3.0f},
        // Feather 1.5: F = 187, start 0, end trunc(93.5 + 62) = 155. The ramp
        // stops short of 0 at its end and drops there: both sides of it.
        {"wide feather, ramp's last step", -30, 250, 1.0f, 1.5f, 1.0f + 155.0f / 187.0f},
        {"wide feather, one past the ramp", -31, 250, 1.0f, 1.5f, 2.0f},
        // Feather above 3.9: H = -2 for negative reactions, 0 for positive ones.
        {"feather 4, negative", 0, 250, -0.5f, 4.0f, 0.0f},
        {"feather 4, barely in", 124, 250, -0.25f, 4.0f, 0.25f},
        {"feather 4, positive", 124, 250, 2.0f, 4.0f, 3.0f},
        {"below threshold", 0, 250, 0.004f, 0.5f, 1.0f},
        {"below threshold, negative", 0, 250, -0.004f, 4.0f, 1.0f},
    };
    for (const FactorCase& c : cases) {
        SCOPED_TRACE(c.what);
        QFRenderContext context = frameContext(1000, 500);
        context.lightX = c.x;
        context.lightY = c.y;
        context.edgeReact = c.react;
        context.edgeFeather = c.feather;
        // The expected fractions are rounded on their own, so a difference of a few units in the
        // last place is accepted.
        EXPECT_FLOAT_EQ(edgeReactionFactor(context), c.factor);
    }
}

// A light must get the same strength in each tile, or the tiles of one frame would show seams.
TEST(EdgeReaction, FactorDoesNotDependOnTheClipRectangle)
{
    struct Clip {
        std::int16_t top, bottom, left, right;
    };
    // Motion-blur tiles of 256 x 256 and the whole frame.
    const Clip clips[] = {{0, 500, 0, 1000}, {0, 256, 0, 256}, {256, 500, 256, 512}, {0, 256, 768, 1000},
                          {256, 500, 512, 768}};
    // The first three lights react fully, partly and in a corner. (520, 250) and (500, 300) lie
    // outside the frame's band but close to tile borders at 512 and 256, where a band measured
    // from the clip would catch them. (990, 490) is deep in the opposite corner.
    const std::array<float, 2> lights[] = {{0, 250}, {75, 250}, {60, 60}, {520, 250}, {500, 300}, {990, 490}};
    for (const auto& light : lights) {
        QFRenderContext whole = frameContext(1000, 500);
        whole.edgeReact = 1.0f;
        whole.lightX = light[0];
        whole.lightY = light[1];
        const float expected = edgeReactionFactor(whole);
        for (const Clip& clip : clips) {
            QFRenderContext tile = whole;
            tile.clipTop = clip.top;
            tile.clipBottom = clip.bottom;
            tile.clipLeft = clip.left;
            tile.clipRight = clip.right;
            // Exact equality is meant here: the clip must not enter the calculation at all.
            EXPECT_EQ(edgeReactionFactor(tile), expected)
                << "light " << light[0] << "," << light[1] << " clip " << clip.top << "," << clip.left;
        }
    }
    // Lights in the middle of the frame, near a tile's border, are unaffected.
    QFRenderContext tile = frameContext(1000, 500);
    // The loop above only compares results with each other; this one fixes the value itself. The
    // light is 8 pixels past the clip's right border and 44 below its top, but 200 from the
    // nearest frame edge, well clear of the 125-pixel band.
    tile.edgeReact = 1.0f;
    tile.clipTop = 256;
    tile.clipLeft = 256;
    tile.clipRight = 512;
    tile.lightX = 520;
    tile.lightY = 300;
    EXPECT_EQ(edgeReactionFactor(tile), 1.0f);
}

// ---- Visualisation ---------------------------------------------------------

/// A frame of four-channel pixels filled with a marker value, with a context
/// whose clip rectangle (and so `pixels`) may be a part of it.
template <typename Channel>
struct Frame {
    Frame(int w, int h, Channel marker) : width(w), height(h), data(static_cast<std::size_t>(w * h * 4), marker) {}

    // The clip is given in frame coordinates, with bottom and right exclusive. The context points
    // into `data`, so the frame must outlive it.
    QFRenderContext context(int depth, int top, int bottom, int left, int right)
    {
        QFRenderContext c = frameContext(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
        c.bitDepth = static_cast<std::int16_t>(depth);
        c.bytesPerPixel = static_cast<std::int16_t>(4 * sizeof(Channel));
        // The stride stays that of the whole frame, so stepping down a row inside a narrow clip
        // skips the pixels beside it.
        c.rowBytes = static_cast<std::int32_t>(width * 4 * sizeof(Channel));
        c.clipTop = static_cast<std::int16_t>(top);
        c.clipBottom = static_cast<std::int16_t>(bottom);
        c.clipLeft = static_cast<std::int16_t>(left);
        c.clipRight = static_cast<std::int16_t>(right);
        // `pixels` is the clip's first pixel, not the frame's: with top 5 and left 3 in an 8-bit
        // frame 40 wide it lies (5 * 40 + 3) * 4 = 812 bytes in.
        c.pixels = reinterpret_cast<std::uint8_t*>(&at(left, top)[0]);
        // Painting is asked for by default; the test that needs it off clears the flag afterwards.
        c.edgeVisualize = 1;
        return c;
    }
    QFRenderContext context(int depth) { return context(depth, 0, height, 0, width); }

    // The pixel's four channels, in the order alpha, red, green, blue. Coordinates are not checked
    // against the frame.
    Channel* at(int x, int y) { return &data[static_cast<std::size_t>((y * width + x) * 4)]; }

    int width;
    int height;
    std::vector<Channel> data;
};

TEST(EdgeVisualization, PaintsNothingWhenOffOrWithoutAlpha)
{
    struct Case {
        const char* what;
        float edgeWidth;
        std::uint8_t visualize;
        std::int16_t bytesPerPixel;
    };
    // Each case spoils just one of the conditions for painting, so each must be enough to prevent
    // it alone.
    const Case cases[] = {
        {"edge width 0", 0.0f, 1, 4},
        {"negative edge width", -0.25f, 1, 4},
        {"not asked for", 0.25f, 0, 4},
        {"three channels", 0.25f, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame<std::uint8_t> frame(40, 20, 7);
        QFRenderContext context = frame.context(8);
        context.edgeWidth = c.edgeWidth;
        context.edgeVisualize = c.visualize;
        context.bytesPerPixel = c.bytesPerPixel;
        drawEdgeVisualization(context, true);
        EXPECT_EQ(frame.data, std::vector<std::uint8_t>(40 * 20 * 4, 7));
    }
    // Three-channel buffers at 16 bits and in float are left alone too.
    Frame<std::uint16_t> frame16(40, 20, 7);
    // The storage keeps four channels and only the declared pixel size changes, to 3 * 2 bytes
    // here and 3 * 4 in float below, so a stray write would still show up in the comparison.
    QFRenderContext context16 = frame16.context(16);
    context16.bytesPerPixel = 6;
    drawEdgeVisualization(context16, false);
    EXPECT_EQ(frame16.data, std::vector<std::uint16_t>(40 * 20 * 4, 7));
    Frame<float> frameF(40, 20, 0.5f);
    QFRenderContext contextF = frameF.context(32);
    contextF.bytesPerPixel = 12;
    drawEdgeVisualization(contextF, false);
    EXPECT_EQ(frameF.data, std::vector<float>(40 * 20 * 4, 0.5f));
}

TEST(EdgeVisualization, FeatherFourPaintsTheWholeBandFullRed)
{
    // 40 x 20 frame, band b = 20 * 0.25 = 5 pixels.
    Frame<std::uint8_t> frame(40, 20, 7);
    QFRenderContext context = frame.context(8);
    context.edgeFeather = 4.0f;
    drawEdgeVisualization(context, true);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Both axes use the band taken from the shorter side. Columns 0 to 4 and 35 to 39 and
            // rows 0 to 4 and 15 to 19 are painted, and the 30 x 10 middle keeps the marker.
            const bool inBand = x < 5 || x >= 35 || y < 5 || y >= 15;
            const std::uint8_t* p = frame.at(x, y);
            const std::array<std::uint8_t, 4> expected =
                inBand ? std::array<std::uint8_t, 4>{255, 255, 0, 0} : std::array<std::uint8_t, 4>{7, 7, 7, 7};
            EXPECT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}), expected) << x << "," << y;
        }
    }
}

// Feather 4 removes the ramp, so any band pixel shows the full value of its depth. At 16 bits the
// second argument matters: true gives alpha 0x8000 beside red 0xFFFF, false gives 0xFFFF for both.
TEST(EdgeVisualization, FullValuesPerDepth)
{
    Frame<std::uint16_t> host(40, 20, 7);
    QFRenderContext hostContext = host.context(16);
    hostContext.edgeFeather = 4.0f;
    drawEdgeVisualization(hostContext, true);
    EXPECT_EQ(host.at(0, 0)[0], 0x8000);
    EXPECT_EQ(host.at(0, 0)[1], 0xFFFF);
    EXPECT_EQ(host.at(0, 0)[2], 0);
    EXPECT_EQ(host.at(20, 10)[0], 7);

    Frame<std::uint16_t> preview(40, 20, 7);
    QFRenderContext previewContext = preview.context(16);
    previewContext.edgeFeather = 4.0f;
    drawEdgeVisualization(previewContext, false);
    EXPECT_EQ(preview.at(39, 19)[0], 0xFFFF);
    EXPECT_EQ(preview.at(39, 19)[1], 0xFFFF);

    Frame<float> floats(40, 20, 0.5f);
    QFRenderContext floatContext = floats.context(32);
    floatContext.edgeFeather = 4.0f;
    drawEdgeVisualization(floatContext, true);
    EXPECT_EQ(floats.at(0, 19)[0], 1.0f);
    EXPECT_EQ(floats.at(0, 19)[1], 1.0f);
    EXPECT_EQ(floats.at(0, 19)[3], 0.0f);
    EXPECT_EQ(floats.at(20, 10)[1], 0.5f);
}

TEST(EdgeVisualization, RampFallsFromEachFrameEdge)
{
    // 40 x 40 frame, feather 0.5: b = 10, F = 5, start 2, end 7; entries
    // (1 - (j - 2) / 5) * 255 truncated in single precision.
    const std::uint8_t ramp[10] = {255, 255, 255, 204, 153, 101, 50, 0, 0, 0};
    Frame<std::uint8_t> frame(40, 40, 7);
    QFRenderContext context = frame.context(8);
    drawEdgeVisualization(context, true);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        // Row and column 20 lie outside the 10-pixel bands of the other axis, so each probe sees a
        // single ramp.
        EXPECT_EQ(frame.at(20, k)[1], ramp[k]);      // top
        EXPECT_EQ(frame.at(20, 39 - k)[1], ramp[k]); // bottom
        EXPECT_EQ(frame.at(k, 20)[1], ramp[k]);      // left
        EXPECT_EQ(frame.at(39 - k, 20)[1], ramp[k]); // right
        // Zero entries are painted too: full alpha, no green or blue.
        EXPECT_EQ(frame.at(20, k)[0], 255);
        EXPECT_EQ(frame.at(k, 20)[2], 0);
        EXPECT_EQ(frame.at(k, 20)[3], 0);
    }
    // Where bands cross the brighter one wins.
    EXPECT_EQ(frame.at(3, 6)[1], 204);
    // Distances 3 and 6 have entries 204 and 50, and 204 must win whichever axis it comes from.
    // (36, 33) is the same pair counted from the far edges.
    EXPECT_EQ(frame.at(6, 3)[1], 204);
    EXPECT_EQ(frame.at(36, 33)[1], 204);
    // (8, 8) is inside both bands where the ramp is 0, so its red is overwritten with 0, while
    // (10, 10) is the first pixel past both bands and keeps the marker.
    EXPECT_EQ(frame.at(8, 8)[1], 0);
    EXPECT_EQ(frame.at(20, 20)[0], 7);
    EXPECT_EQ(frame.at(10, 10)[1], 7);
}

TEST(EdgeVisualization, ClipRectangleGetsTheFramesBandAndNothingElse)
{
    // The whole frame painted in one go is the reference for the clipped runs.
    Frame<std::uint8_t> whole(40, 40, 7);
    QFRenderContext wholeContext = whole.context(8);
    drawEdgeVisualization(wholeContext, true);

    struct Clip {
        int top, bottom, left, right;
    };
    // The first three clips cut through bands at different sides. The last lies wholly inside the
    // 10-pixel bands, so nothing may be painted there.
    const Clip clips[] = {{5, 30, 3, 20}, {0, 20, 20, 40}, {25, 40, 0, 40}, {12, 28, 12, 28}};
    for (const Clip& clip : clips) {
        SCOPED_TRACE(::testing::Message() << clip.top << "," << clip.bottom << "," << clip.left << "," << clip.right);
        Frame<std::uint8_t> frame(40, 40, 7);
        QFRenderContext context = frame.context(8, clip.top, clip.bottom, clip.left, clip.right);
        drawEdgeVisualization(context, true);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inside = y >= clip.top && y < clip.bottom && x >= clip.left && x < clip.right;
                for (int channel = 0; channel < 4; ++channel) {
                    // Outside the clip the marker must survive, which catches writes past its
                    // borders as well as a band placed wrongly within it.
                    const std::uint8_t expected = inside ? whole.at(x, y)[channel] : 7;
                    // The assertion ends the test at the first wrong channel instead of reporting
                    // up to 6400 of them for one clip.
                    ASSERT_EQ(frame.at(x, y)[channel], expected) << x << "," << y << " channel " << channel;
                }
            }
        }
    }
}

} // namespace
