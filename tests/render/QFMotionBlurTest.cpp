// Motion blur: tiling, accumulation and average, the sub-frame context and
// the screen composite.

#include "ReferenceScenes.h"

#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFMotionBlur.h"
#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/gl/OGLFlag.h"
#include "render/pixels/QFBlend.h"
#include "render/radial/QFProfileBlock.h"
#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

/// A renderer whose hooks are the engine's own and a block to release.
class MotionBlur : public ::testing::Test {
protected:
    // The release hook gets its block as void*, and delete[] on a void* is undefined, so it casts
    // back to bytes first. Any block handed to freeMotionBlurBuffers has to come from a byte-array
    // new for this pair of hooks to match.
    MotionBlur()
    {
        renderer_.zeroAllocHook = zeroAllocHook;
        renderer_.freeHook = [](void* block) { delete[] static_cast<std::uint8_t*>(block); };
    }
    // Runs after every test, including those that have already released their buffers or got none,
    // so freeMotionBlurBuffers has to accept null pointers. It also catches the tests that an
    // ASSERT leaves early.
    ~MotionBlur() override { freeMotionBlurBuffers(renderer_, buffers_); }

    /// A frame context pointed at tile (column, row) of the buffers.
    QFRenderContext tileContext(int width, int height, int bitDepth, int column = 0, int row = 0)
    {
        // The buffers must be allocated before this is called, and the frame size must be in the
        // context before the clip is set, because the last tiles are cut at the frame edge. For a
        // 500 × 500 frame, tile (1, 1) gets the clip 256 to 500 both ways.
        QFRenderContext context{};
        initRenderContext(context);
        context.width = static_cast<std::int16_t>(width);
        context.height = static_cast<std::int16_t>(height);
        context.bitDepth = static_cast<std::int16_t>(bitDepth);
        clipToMotionBlurTile(context, buffers_, column, row);
        return context;
    }

    QFRenderer renderer_;
    // Value-initialised, so both pointers are null until an allocation succeeds; the
    // failed-allocation test and the destructor rely on that.
    QFMotionBlurBuffers buffers_{};
};

TEST_F(MotionBlur, FramesAboveAMegabyteAreCutInto256PixelTiles)
{
    // Rows come before width, as in allocMotionBlurBuffers; motionBlurTiles takes the width first.
    // The first line holds the inputs, the second the expected tile size and tile counts.
    struct Case {
        int rows, width, bytesPerPixel;
        int tileRows, tileWidth, tilesAcross, tilesDown;
    };
    // The byte totals are rows × width × bytesPerPixel × 3: one share for the frame tile and two
    // for the accumulation, whose rows are twice as wide. So 500 × 500 × 3 × 3 = 2,250,000. A side
    // shorter than 256 keeps its length, as in the one-row cases, and tile counts round up: 116509
    // / 256 = 455.1 gives 456.
    const Case cases[] = {
        {500, 500, 3, 256, 256, 2, 2},       // 2,250,000 bytes
        {300, 300, 3, 300, 300, 1, 1},       // 810,000 bytes: one tile
        // Either side of 0xFFFFF: 1,048,572 bytes is still one block,
        // 1,048,581 (one pixel more) and 1,048,608 are tiled.
        {1, 116508, 3, 1, 116508, 1, 1},
        {1, 116509, 3, 1, 256, 456, 1},
        {19, 1533, 12, 19, 1533, 1, 1},
        {8, 3641, 12, 8, 256, 15, 1},
        {1080, 1920, 12, 256, 256, 8, 5},
        {1, 349525, 3, 1, 256, 1366, 1},     // 3,145,725 bytes in one row
        {32768, 32768, 12, 256, 256, 128, 128}, // 36 × 2^30 bytes: 0 in 32 bits
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(allocMotionBlurBuffers(renderer_, buffers_, c.rows, c.width, c.bytesPerPixel));
        EXPECT_EQ(buffers_.tileRows, c.tileRows);
        EXPECT_EQ(buffers_.tileWidth, c.tileWidth);
        EXPECT_EQ(buffers_.bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(buffers_.frameRowBytes, c.bytesPerPixel * c.tileWidth);
        // Sums need twice the room of the values added. With 256-pixel tiles at 3 bytes per pixel
        // a frame row takes 768 bytes and an accumulation row 1536.
        EXPECT_EQ(buffers_.accumRowBytes, c.bytesPerPixel * c.tileWidth * 2);
        // Both parts share one block, the sums first. For a 256 × 256 tile at 3 bytes the frame
        // tile starts 2 × 3 × 256 × 256 = 393,216 bytes in.
        EXPECT_EQ(buffers_.frameTile - buffers_.accumulation, 2 * c.bytesPerPixel * c.tileWidth * c.tileRows);
        const QFMotionBlurTiles tiles = motionBlurTiles(buffers_, c.width, c.rows);
        EXPECT_EQ(tiles.columns, c.tilesAcross);
        EXPECT_EQ(tiles.rows, c.tilesDown);
        // Released in each round, since the next allocation overwrites the pointers in buffers_.
        freeMotionBlurBuffers(renderer_, buffers_);
    }
}

TEST_F(MotionBlur, TheLastTilesAreCutAtTheFrameEdge)
{
    ASSERT_TRUE(allocMotionBlurBuffers(renderer_, buffers_, 500, 500, 3));
    const QFRenderContext first = tileContext(500, 500, 8, 0, 0);
    EXPECT_EQ(first.clipLeft, 0);
    EXPECT_EQ(first.clipRight, 256);
    // The second tile starts at 256 and has 500 - 256 = 244 pixels left in each direction.
    const QFRenderContext last = tileContext(500, 500, 8, 1, 1);
    EXPECT_EQ(last.clipLeft, 256);
    EXPECT_EQ(last.clipTop, 256);
    EXPECT_EQ(last.clipRight - last.clipLeft, 244);
    EXPECT_EQ(last.clipBottom - last.clipTop, 244);
    // One tile's memory serves the whole frame, so the clip's top left corner, here (256, 256),
    // lies at the tile's first byte and not at an offset into a full frame.
    EXPECT_EQ(last.pixels, buffers_.frameTile);
    EXPECT_EQ(last.rowBytes, buffers_.frameRowBytes);
    EXPECT_EQ(last.bytesPerPixel, 3);
}

TEST_F(MotionBlur, BadSizesAndAFailedAllocationGiveNoBuffers)
{
    // No rows, a negative width and a pixel size of 4 are refused; the sizes accepted in these
    // tests are 3, 6 and 12, three values of 1, 2 or 4 bytes.
    EXPECT_FALSE(allocMotionBlurBuffers(renderer_, buffers_, 0, 500, 3));
    EXPECT_FALSE(allocMotionBlurBuffers(renderer_, buffers_, 500, -1, 3));
    EXPECT_FALSE(allocMotionBlurBuffers(renderer_, buffers_, 500, 500, 4));
    // A separate renderer whose allocation returns null, so the failure comes from the hook and
    // not from the sizes, which are valid here.
    QFRenderer starved;
    starved.zeroAllocHook = [](std::size_t) -> void* { return nullptr; };
    EXPECT_FALSE(allocMotionBlurBuffers(starved, buffers_, 500, 500, 3));
    // A failed call must leave null pointers behind, because the fixture's destructor releases
    // whatever buffers_ holds.
    EXPECT_EQ(buffers_.accumulation, nullptr);
    EXPECT_EQ(buffers_.frameTile, nullptr);
}

/// Fills every value of the context's part of the tile with `value`.
template <typename Value>
void fillTile(const QFMotionBlurBuffers& buffers, const QFRenderContext& context, Value value)
{
    // Rows count from the tile's top, not the frame's. A cut tile 244 pixels wide gets 732 values
    // per row, and the remainder of its 768-value row stays as it was. Value has to match the
    // depth the buffers were allocated for, or the rows run over.
    for (int r = 0; r < context.clipBottom - context.clipTop; ++r) {
        auto* row = reinterpret_cast<Value*>(buffers.frameTile + r * buffers.frameRowBytes);
        std::fill_n(row, 3 * (context.clipRight - context.clipLeft), value);
    }
}

// Reads one value from the frame tile. The index counts values, not pixels: in a row of 30 pixels,
// 89 is the third value of the last pixel. Copying by memcpy avoids assumptions about alignment.
template <typename Value>
Value tileValue(const QFMotionBlurBuffers& buffers, int row, int index)
{
    Value value{};
    std::memcpy(&value, buffers.frameTile + row * buffers.frameRowBytes + index * static_cast<int>(sizeof(Value)), sizeof value);
    return value;
}

TEST_F(MotionBlur, TheAverageTruncatesAtIntegerDepths)
{
    // 10, 11, 11 → 32 / 3 = 10 at 8 bits; the same in 16 bits; floats divide.
    ASSERT_TRUE(allocMotionBlurBuffers(renderer_, buffers_, 20, 30, 3));
    QFRenderContext context = tileContext(30, 20, 8);
    // The order used for each depth: clear the sums once, then for each sample clear the tile,
    // draw into it and add it, and at the end divide by the sample count. Clearing the sums inside
    // the loop would keep just the last sample.
    clearAccumulation(renderer_, buffers_);
    for (const std::uint8_t value : {std::uint8_t{10}, std::uint8_t{11}, std::uint8_t{11}}) {
        clearFrameTile(buffers_);
        fillTile<std::uint8_t>(buffers_, context, value);
        accumulateFrame(renderer_, buffers_, context);
    }
    // The average is written back into the frame tile, replacing the last sample; tileValue reads
    // it from there.
    resolveAccumulation(buffers_, 3, context);
    EXPECT_EQ(tileValue<std::uint8_t>(buffers_, 0, 0), 10);
    // Row 19, value 89 is the very last value of the 30 × 20 frame, so a loop that stops short
    // shows up here.
    EXPECT_EQ(tileValue<std::uint8_t>(buffers_, 19, 89), 10);
    freeMotionBlurBuffers(renderer_, buffers_);

    ASSERT_TRUE(allocMotionBlurBuffers(renderer_, buffers_, 20, 30, 6));
    context = tileContext(30, 20, 16);
    clearAccumulation(renderer_, buffers_);
    // The three values add up to 196604, which does not fit in 16 bits, so a sum kept at the
    // sample's own width would wrap and miss the expected average.
    for (const std::uint16_t value : {std::uint16_t{65535}, std::uint16_t{65535}, std::uint16_t{65534}}) {
        clearFrameTile(buffers_);
        fillTile<std::uint16_t>(buffers_, context, value);
        accumulateFrame(renderer_, buffers_, context);
    }
    resolveAccumulation(buffers_, 3, context);
    EXPECT_EQ(tileValue<std::uint16_t>(buffers_, 7, 50), 65534); // 196604 / 3 = 65534.67
    freeMotionBlurBuffers(renderer_, buffers_);

    ASSERT_TRUE(allocMotionBlurBuffers(renderer_, buffers_, 20, 30, 12));
    context = tileContext(30, 20, 32);
    clearAccumulation(renderer_, buffers_);
    // The samples add up to 2.25, giving 0.75; the value above 1 has to pass through the sum
    // unclamped.
    for (const float value : {0.25f, 0.5f, 1.5f}) {
        clearFrameTile(buffers_);
        fillTile<float>(buffers_, context, value);
        accumulateFrame(renderer_, buffers_, context);
    }
    resolveAccumulation(buffers_, 3, context);
    EXPECT_FLOAT_EQ(tileValue<float>(buffers_, 3, 3), 2.25f / 3.0f);
}

// The sums hold 40 while the tile holds 90, so a resolve that should do nothing leaves 90 visible,
// and one that takes effect shows 40.
TEST_F(MotionBlur, ResolvingNoSamplesOrAnotherDepthChangesNothing)
{
    ASSERT_TRUE(allocMotionBlurBuffers(renderer_, buffers_, 4, 4, 3));
    const QFRenderContext context = tileContext(4, 4, 8);
    clearAccumulation(renderer_, buffers_);
    fillTile<std::uint8_t>(buffers_, context, 40);
    accumulateFrame(renderer_, buffers_, context);
    fillTile<std::uint8_t>(buffers_, context, 90);
    resolveAccumulation(buffers_, 0, context);
    resolveAccumulation(buffers_, -2, context);
    // The buffers were allocated with 3 bytes per pixel, and 16 bits would need 6. Walking the
    // tile at that depth would read and write past its rows.
    QFRenderContext sixteen = context;
    sixteen.bitDepth = 16;
    resolveAccumulation(buffers_, 1, sixteen);
    EXPECT_EQ(tileValue<std::uint8_t>(buffers_, 3, 11), 90);
    // Depths that are none of 8, 16 and 32 are never walked, even where
    // depth / 8 × 3 happens to be the tile's pixel size.
    for (const int depth : {9, 12, 15}) {
        // Integer division makes 9, 12 and 15 all come to 1 × 3 = 3 bytes, the tile's own pixel
        // size, so a check of the size alone would let them through.
        QFRenderContext odd = context;
        odd.bitDepth = static_cast<std::int16_t>(depth);
        accumulateFrame(renderer_, buffers_, odd);
        resolveAccumulation(buffers_, 1, odd);
        EXPECT_EQ(tileValue<std::uint8_t>(buffers_, 3, 11), 90) << depth;
    }
    // A proper resolve at the end shows that the refused calls also left the sums alone: one
    // sample of 40, with none of the 90s added by the odd depths.
    resolveAccumulation(buffers_, 1, context);
    EXPECT_EQ(tileValue<std::uint8_t>(buffers_, 3, 11), 40);
}

TEST(MotionBlurInterpolation, MovesTheElevenLightFieldsAndKeepsTheRest)
{
    QFRenderContext open{};
    initRenderContext(open);
    open.width = 640;
    open.edgeReact = 0.5f;
    open.gpuProfileWidth = 11;
    QFRenderContext close = open;
    // The eleven fields that interpolation moves. Each gets 2 added in the closing context, so a
    // share t of the way should add 2t.
    float* const fields[] = {&close.lightX, &close.lightY, &close.angle, &close.scale, &close.brightness, &close.colorR,
                             &close.colorG, &close.colorB, &close.baseR, &close.baseG, &close.baseB};
    for (float* field : fields) {
        *field += 2.0f;
    }
    // These differ between the two contexts but are not interpolated; the result must take them
    // from the opening one.
    close.width = 1280;
    close.edgeReact = -1.0f;

    QFRenderContext out{};
    interpolateContext(open, close, out, 0.0f);
    // Compares eleven floats in one go, which depends on colorR through angle lying next to each
    // other in the context. A field inserted between them breaks this check.
    EXPECT_EQ(std::memcmp(&out.colorR, &open.colorR, 11 * sizeof(float)), 0); // colour .. angle
    interpolateContext(open, close, out, 1.0f);
    // Compared exactly, with no tolerance: at t = 1 the closing values have to come out bit for
    // bit.
    EXPECT_EQ(out.lightX, close.lightX);
    EXPECT_EQ(out.baseB, close.baseB);
    EXPECT_EQ(out.angle, close.angle);
    EXPECT_EQ(out.width, 640);
    EXPECT_EQ(out.edgeReact, 0.5f);
    interpolateContext(open, close, out, 0.25f);
    // A quarter of the way along a difference of 2 adds 0.5.
    EXPECT_EQ(out.scale, open.scale + 0.5f);
    EXPECT_EQ(out.gpuProfileWidth, 11);

    // With the GPU path on, the sub-frame keeps its own GPU scratch.
    out.gpuProfileWidth = 2048;
    // The switch is process-wide, so it is turned off straight after the call. While it is on, the
    // opening context's 11 must not overwrite the 2048 already in the result.
    oglEnable(kOglGpu);
    interpolateContext(open, close, out, 0.5f);
    oglDisable(kOglGpu);
    EXPECT_EQ(out.gpuProfileWidth, 2048);
}

/// A host layer of four-channel pixels whose alpha is a marker.
template <typename Value>
struct Layer {
    // Alpha comes first in each pixel, followed by the three colours, which all get the same
    // value.
    Layer(int width, int height, Value colour, Value alpha)
        : width(width), values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    {
        for (std::size_t i = 0; i < values.size(); i += 4) {
            values[i] = alpha;
            values[i + 1] = values[i + 2] = values[i + 3] = colour;
        }
    }
    Value at(int x, int y, int channel) const { return values[static_cast<std::size_t>((y * width + x) * 4 + channel)]; }
    // Counted in bytes, not values: a row of 500 pixels is 2000 bytes at 8 bits, a row of 8 float
    // pixels 128.
    int rowBytes() const { return width * 4 * static_cast<int>(sizeof(Value)); }

    int width;
    std::vector<Value> values;
};

TEST_F(MotionBlur, CompositeScreensTheTileOverTheLayerAtEachDepth)
{
    std::array<std::uint8_t, kScreenTableSize> table{};
    buildScreenTable(table);
    struct Case8 {
        std::uint8_t tile, layer, result;
    };
    // Screening 128 over 128 gives 255 - 127 × 127 / 255 = 191.75, rounded to 192. A black tile
    // leaves the layer as it is, and a full one gives full.
    for (const Case8 c : {Case8{0, 77, 77}, Case8{255, 3, 255}, Case8{128, 128, 192}}) {
        ASSERT_TRUE(allocMotionBlurBuffers(renderer_, buffers_, 500, 500, 3));
        // Tile (1, 1) covers x and y from 256 to 499, so the checks below take its first and last
        // pixel and one just left of it.
        QFRenderContext context = tileContext(500, 500, 8, 1, 1);
        context.globalTables = table.data();
        fillTile<std::uint8_t>(buffers_, context, c.tile);
        Layer<std::uint8_t> layer(500, 500, c.layer, 0x5A);
        // Takes no buffers: the tile reaches it through the context's pixels and rowBytes, which
        // is why the context has to be clipped to the tile first.
        compositeFlareScreen(renderer_, layer.values.data(), layer.rowBytes(), context);
        EXPECT_EQ(layer.at(256, 256, 1), c.result);
        EXPECT_EQ(layer.at(499, 499, 3), c.result);
        EXPECT_EQ(layer.at(499, 499, 0), 0x5A);
        EXPECT_EQ(layer.at(255, 499, 2), c.layer); // outside the tile
        freeMotionBlurBuffers(renderer_, buffers_);
    }

    ASSERT_TRUE(allocMotionBlurBuffers(renderer_, buffers_, 8, 8, 6));
    struct Case16 {
        std::uint16_t tile, layer, result;
    };
    // The results agree with 65535 - ((65535 - tile) × (65535 - layer) >> 16). Black over black is
    // 65535 - 65534 = 1, and half over half is 65535 - 16383 = 49152.
    for (const Case16 c : {Case16{0, 0, 1}, Case16{65535, 9, 65535}, Case16{32768, 32768, 49152}}) {
        const QFRenderContext context = tileContext(8, 8, 16);
        fillTile<std::uint16_t>(buffers_, context, c.tile);
        Layer<std::uint16_t> layer(8, 8, c.layer, 0x8000);
        compositeFlareScreen(renderer_, layer.values.data(), layer.rowBytes(), context);
        EXPECT_EQ(layer.at(5, 2, 2), c.result) << c.tile << " over " << c.layer;
        EXPECT_EQ(layer.at(5, 2, 0), 0x8000);
    }
    freeMotionBlurBuffers(renderer_, buffers_);

    ASSERT_TRUE(allocMotionBlurBuffers(renderer_, buffers_, 8, 8, 12));
    struct CaseFloat {
        float tile, layer, result;
    };
    // Floats follow 1 - (1 - tile) × (1 - layer) without clamping: 0.5 over 2.0 is 1 - 0.5 × -1 =
    // 1.5.
    for (const CaseFloat c : {CaseFloat{0.5f, 0.5f, 0.75f}, CaseFloat{0.5f, 2.0f, 1.5f}, CaseFloat{0.0f, 0.3f, 0.3f}}) {
        const QFRenderContext context = tileContext(8, 8, 32);
        fillTile<float>(buffers_, context, c.tile);
        Layer<float> layer(8, 8, c.layer, 1.0f);
        compositeFlareScreen(renderer_, layer.values.data(), layer.rowBytes(), context);
        EXPECT_FLOAT_EQ(layer.at(7, 7, 1), c.result) << c.tile << " over " << c.layer;
    }
}

/// The effect's loop over every tile of a 400 × 300 frame (2 × 2 tiles at
/// every depth), three samples of a Glow Ball moving between shutter open
/// and close, screened over a grey layer. With `freshBuffers` each tile gets
/// new, zero-filled buffers; otherwise one set serves every tile, as in the
/// effect.
template <typename Value>
std::vector<Value> blurredFrame(int depth, Value grey, bool freshBuffers)
{
    // Large enough to be tiled even at 8 bits: 400 × 300 × 3 × 3 = 1,080,000 bytes, above the
    // limit of 1,048,575.
    constexpr int kWidth = 400;
    constexpr int kHeight = 300;
    QFRenderer renderer;
    renderer.zeroAllocHook = zeroAllocHook;
    renderer.freeHook = [](void* block) { delete[] static_cast<std::uint8_t*>(block); };
    std::array<std::uint8_t, kScreenTableSize> table{};
    buildScreenTable(table);
    QFProfileBlock profiles;
    QFRenderContext open{};
    initRenderContext(open);
    open.width = kWidth;
    open.height = kHeight;
    open.bitDepth = static_cast<std::int16_t>(depth);
    open.globalTables = table.data();
    open.centreX = 200.0f;
    open.centreY = 150.0f;
    // Attached before the closing context is copied from this one, so both carry the same profile
    // block. A plain EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_TRUE(profiles.attach(open, kWidth, 1.0f));
    open.lightX = 150.0f;
    open.lightY = 120.0f;
    QFRenderContext close = open;
    // The light crosses x = 256, the border between the tile columns, so the tiles in both columns
    // have something to show.
    close.lightX = 260.0f;
    close.lightY = 180.0f;

    QFFlareRecord flare;
    flare.count = 1;
    setElementDefaults(kQFGlowBall, flare.elements[0]);
    flare.elements[0].textureId = 0;
    flare.elements[0].scale = 3.0f;
    setFlare(renderer, &flare);

    Layer<Value> layer(kWidth, kHeight, grey, grey);
    const int bytesPerPixel = depth / 8 * 3;
    QFMotionBlurBuffers buffers{};
    EXPECT_TRUE(allocMotionBlurBuffers(renderer, buffers, kHeight, kWidth, bytesPerPixel));
    const QFMotionBlurTiles tiles = motionBlurTiles(buffers, kWidth, kHeight);
    EXPECT_EQ(tiles.columns * tiles.rows, 4);
    for (int row = 0; row < tiles.rows; ++row) {
        for (int column = 0; column < tiles.columns; ++column) {
            // Each tile then starts from zero-filled memory, which gives the reference that the
            // reused buffers are compared with.
            if (freshBuffers) {
                freeMotionBlurBuffers(renderer, buffers);
                EXPECT_TRUE(allocMotionBlurBuffers(renderer, buffers, kHeight, kWidth, bytesPerPixel));
            }
            // Clipping the opening context is enough, since interpolateContext takes everything
            // but the light fields from it. The closing context's clip is not used.
            clipToMotionBlurTile(open, buffers, column, row);
            clearAccumulation(renderer, buffers);
            QFRenderContext sub{};
            for (int k = 0; k < 3; ++k) {
                clearFrameTile(buffers);
                // The samples sit at 0, 0.5 and 1, both ends included, so the light is at x = 150,
                // 205 and 260.
                interpolateContext(open, close, sub, static_cast<float>(k) / 2.0f);
                setRenderContext(renderer, &sub);
                EXPECT_TRUE(renderFlare(renderer, true, true));
                accumulateFrame(renderer, buffers, sub);
            }
            // Divides by the number of samples added above; the two counts have to change
            // together. The opening context holds the clip and the table that this step and the
            // composite need.
            resolveAccumulation(buffers, 3, open);
            compositeFlareScreen(renderer, layer.values.data(), layer.rowBytes(), open);
        }
    }
    freeMotionBlurBuffers(renderer, buffers);
    return layer.values;
}

TEST(MotionBlurReuse, TilesAfterTheFirstMatchFreshBuffers)
{
    // Tile sums and sub-frames must be cleared whole before the next tile:
    // the first tile's light must not reach the second, whose own rows and
    // columns differ (the last tiles are cut at the frame edge).
    const auto reused8 = blurredFrame<std::uint8_t>(8, 20, false);
    EXPECT_EQ(reused8, blurredFrame<std::uint8_t>(8, 20, true));
    // The layer starts at 20 in all four channels, so a value above 150 must come from the flare.
    // Without this, two frames with nothing drawn would also compare equal.
    EXPECT_GT(*std::max_element(reused8.begin(), reused8.end()), 150);
    EXPECT_EQ(blurredFrame<std::uint16_t>(16, 5000, false), blurredFrame<std::uint16_t>(16, 5000, true));
    EXPECT_EQ(blurredFrame<float>(32, 0.1f, false), blurredFrame<float>(32, 0.1f, true));
}

TEST_F(MotionBlur, APassIntoATileNeverPaintsTheEdgeBand)
{
    // The edge visualisation paints four-channel pixels; a tile has three.
    ASSERT_TRUE(allocMotionBlurBuffers(renderer_, buffers_, 500, 500, 3));
    QFRenderContext context = tileContext(500, 500, 8);
    // Asks for the edge band, so that an untouched tile shows the pass declined to paint it and
    // not that it was switched off.
    context.edgeVisualize = 1;
    context.edgeWidth = 0.25f;
    QFFlareRecord flare;
    setFlare(renderer_, &flare);
    setRenderContext(renderer_, &context);
    clearFrameTile(buffers_);
    ASSERT_TRUE(renderFlare(renderer_, true, true));
    // Covers the whole tile, 768 × 256 bytes, so a write beyond the visible part of a row would be
    // seen too.
    const std::vector<std::uint8_t> black(static_cast<std::size_t>(buffers_.frameRowBytes * buffers_.tileRows), 0);
    EXPECT_EQ(std::memcmp(buffers_.frameTile, black.data(), black.size()), 0);
}

TEST(MotionBlurTiles, AStarMeetsItselfAcrossTheTilesWithoutASeam)
{
    // Star Filter (new) blurs its layer as a whole in frame coordinates,
    // so the tiles of a motion-blurred frame give the frame drawn as one
    // tile (before, each tile blurred its own part and pulled zeros in at
    // its edges). Disc, which never depended on the tile, is the control.
    using reference_scenes::Mode;
    using reference_scenes::Scene;
    // If Disc fails along with the star, the difference lies in the tiling itself and not in the
    // star's blur.
    for (const std::int16_t type : {kQFStarNouveau, kQFDisc}) {
        for (const int depth : {8, 16, 32}) {
            const std::string name(elementInternalName(type));
            const Scene tiled{name, type, 1280, 720, depth, Mode::motionBlurTiles};
            const Scene whole{name, type, 1280, 720, depth, Mode::motionBlurUntiled};
            // Whole frames are compared byte for byte, with no tolerance at the tile borders.
            EXPECT_EQ(reference_scenes::renderFrame(tiled), reference_scenes::renderFrame(whole)) << tiled.key();
        }
    }
}

} // namespace
