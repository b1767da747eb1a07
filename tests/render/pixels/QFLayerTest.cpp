/*
 * Checks the layer's life from creation through compositing to release on small frames of 8, 16
 * and 32 bits per channel. A typical test has createLayer copy a frame's context into a layer with
 * pixels of its own, then screens the layer back onto a frame with compositeLayerScreen. The
 * frame's snapshot is taken after setup and before the first composite, because the change checks
 * are about what compositing alone did.
 */
#include "render/pixels/QFLayer.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using radial_test::TestFrame;

/// Fills the colour channels of every layer pixel with `value` (the layer's
/// three channels of its depth).
template <typename T>
void fillLayer(QFLayer& layer, T value)
{
    for (int y = 0; y < layer.height; ++y) {
        // rowBytes counts bytes, so the row offset is added to the byte pointer before the cast to
        // T. T has to match the layer's depth.
        auto* row = reinterpret_cast<T*>(layer.pixels + static_cast<std::ptrdiff_t>(y) * layer.rowBytes);
        for (int i = 0; i < layer.width * 3; ++i) {
            row[i] = value;
        }
    }
}

TEST(QFLayer, CopiesTheContextWithItsOwnZeroedThreeChannelPixels)
{
    EXPECT_FALSE(createLayer(nullptr, nullptr));
    const struct {
        int depth;
        int pixelBytes;
    } cases[] = {{8, 3}, {16, 6}, {32, 12}};
    for (const auto& c : cases) {
        TestFrame frame(7, 5, c.depth);
        QFLayer layer;
        EXPECT_FALSE(createLayer(&frame.context(), nullptr));
        EXPECT_FALSE(createLayer(nullptr, &layer));
        ASSERT_TRUE(createLayer(&frame.context(), &layer));
        EXPECT_EQ(layer.bytesPerPixel, c.pixelBytes);
        // Rows are packed without padding: at 16 bits, 7 pixels of 6 bytes make 42.
        EXPECT_EQ(layer.rowBytes, 7 * c.pixelBytes);
        EXPECT_EQ(layer.bitDepth, c.depth);
        EXPECT_EQ(layer.width, 7);
        EXPECT_EQ(layer.clipRight, 7);
        EXPECT_EQ(layer.globalTables, frame.context().globalTables);
        EXPECT_EQ(layer.profile8[0], frame.context().profile8[0]);
        EXPECT_NE(layer.pixels, frame.context().pixels);
        for (int i = 0; i < 5 * layer.rowBytes; ++i) {
            ASSERT_EQ(layer.pixels[i], 0);
        }
    }
}

TEST(QFLayer, RefusesContextsItCannotMirror)
{
    // One field is spoiled at a time and put back before the next, so each refusal has a single
    // cause.
    TestFrame frame(4, 4, 8);
    QFLayer layer;
    frame.context().bitDepth = 12;
    EXPECT_FALSE(createLayer(&frame.context(), &layer));
    frame.context().bitDepth = 8;
    frame.context().clipRight = 9; // wider than the frame
    EXPECT_FALSE(createLayer(&frame.context(), &layer));
    frame.context().clipRight = 4;
    frame.context().height = 0;
    EXPECT_FALSE(createLayer(&frame.context(), &layer));
}

TEST(QFLayer, ZeroLayerLeavesEightBitAndFloatOutputAndLiftsSixteenBitByOne)
{
    for (const int depth : {8, 16, 32}) {
        TestFrame frame(6, 4, depth);
        QFLayer layer;
        ASSERT_TRUE(createLayer(&frame.context(), &layer));
        frame.snapshot();
        compositeLayerScreen(layer, frame.context());
        EXPECT_TRUE(frame.changesStayInClipColours());
        // The 16-bit screen divides by 65536: black over black gives 1.
        const double expected = depth == 16 ? 1.0 : 0.0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(frame.colour(x, y, c), expected) << depth;
                }
            }
        }
    }
}

TEST(QFLayer, FullClipCompositeCoversTheWholeFrameAndKeepsAlpha)
{
    TestFrame frame(9, 6, 8);
    QFLayer layer;
    ASSERT_TRUE(createLayer(&frame.context(), &layer));
    fillLayer<std::uint8_t>(layer, 100);
    frame.snapshot();
    compositeLayerScreen(layer, frame.context());
    EXPECT_TRUE(frame.changesStayInClipColours());
    // All 54 pixels change in their three colour bytes, 162 in total; a changed alpha byte would
    // raise the count.
    EXPECT_EQ(frame.changedBytes(), 9u * 6u * 3u);
    EXPECT_EQ(frame.colour(0, 0, 0), 100);
    EXPECT_EQ(frame.colour(8, 5, 2), 100);

    // A second time screens 100 over 100: 255 − ⌊155 × 155 / 255⌋ = 161.
    compositeLayerScreen(layer, frame.context());
    EXPECT_EQ(frame.colour(4, 3, 1), 161);
}

TEST(QFLayer, FourChannelLayerOntoThreeChannelOutputStaysInItsPixels)
{
    TestFrame output(5, 3, 16, 3);
    TestFrame source(5, 3, 16, 4);
    QFLayer layer;
    ASSERT_TRUE(createLayer(&source.context(), &layer));
    // Make the layer look like a four-channel buffer: A, R, G, B.
    std::uint16_t pixels[3][5][4] = {};
    for (auto& row : pixels) {
        for (auto& pixel : row) {
            // Full, zero, full makes a channel slip visible: if alpha were taken for the first
            // colour, the second output channel would get 65535 instead of 1.
            pixel[0] = 0xFFFF;
            pixel[1] = 65535;
            pixel[2] = 0;
            pixel[3] = 65535;
        }
    }
    layer.pixels = reinterpret_cast<std::uint8_t*>(pixels);
    layer.bytesPerPixel = 8;
    layer.rowBytes = 5 * 8;
    output.snapshot();
    compositeLayerScreen(layer, output.context());
    EXPECT_TRUE(output.changesStayInClipColours());
    EXPECT_EQ(output.colour(4, 2, 0), 65535);
    // Zero over black at 16 bits: 65535 − ⌊65535 × 65535 / 65536⌋ = 65535 − 65534 = 1.
    EXPECT_EQ(output.colour(4, 2, 1), 1);
    EXPECT_EQ(output.colour(4, 2, 2), 65535);
    // The local array is declared after the layer and so is destroyed first; clearing the pointer
    // keeps the layer from holding a dangling address.
    layer.pixels = nullptr;
}

TEST(QFLayer, FreeOnlyWithAReleaseLowByte)
{
    TestFrame frame(4, 4, 32);
    QFLayer layer;
    ASSERT_TRUE(createLayer(&frame.context(), &layer));
    // 0x100 is nonzero but its low byte is 0, so the layer keeps its pixels; 1 has the low byte
    // set and releases them.
    freeLayer(&layer, 0x100);
    EXPECT_NE(layer.pixels, nullptr);
    freeLayer(&layer, 1);
    EXPECT_EQ(layer.pixels, nullptr);
    EXPECT_EQ(layer.buffer, nullptr);
    freeLayer(nullptr, 1);
}

} // namespace
