#include "render/QFMotionBlur.h"

#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/gl/OGLFlag.h"

#include <algorithm>
#include <cstring>

namespace {

/// Blocks above this many bytes are cut into tiles.
constexpr std::uint64_t kLargestSingleBlock = 0xFFFFF;
constexpr std::int32_t kTileSide = 256;

/// Bytes of a tile's sub-frame.
std::size_t frameTileBytes(const QFMotionBlurBuffers& buffers) noexcept
{
    if (buffers.frameTile == nullptr) {
        return 0;
    }
    return static_cast<std::size_t>(buffers.frameRowBytes) * static_cast<std::size_t>(buffers.tileRows);
}

/// The part of the tile that the context's clip rectangle covers: rows and
/// values (three per pixel) per row, never more than the tile holds.
struct TileExtent {
    int rows;
    int values;
};

TileExtent tileExtent(const QFMotionBlurBuffers& buffers, const QFRenderContext& context) noexcept
{
    const int rows = std::clamp(context.clipBottom - context.clipTop, 0, buffers.tileRows);
    const int columns = std::clamp(context.clipRight - context.clipLeft, 0, buffers.tileWidth);
    return {rows, 3 * columns};
}

/// True when the context's bit depth is the one the buffers were made for.
/// Only 8, 16 and 32 count: the walks pick their value type by the depth,
/// and depth / 8 × 3 alone also matches depths such as 12.
bool depthFits(const QFMotionBlurBuffers& buffers, const QFRenderContext& context) noexcept
{
    const bool knownDepth = context.bitDepth == 8 || context.bitDepth == 16 || context.bitDepth == 32;
    return buffers.frameTile != nullptr && knownDepth && buffers.bytesPerPixel == context.bitDepth / 8 * 3;
}

template <typename Value, typename Sum>
void addTile(const QFMotionBlurBuffers& buffers, TileExtent extent) noexcept
{
    for (int r = 0; r < extent.rows; ++r) {
        const auto* frame = reinterpret_cast<const Value*>(buffers.frameTile + std::ptrdiff_t{r} * buffers.frameRowBytes);
        auto* sum = reinterpret_cast<Sum*>(buffers.accumulation + std::ptrdiff_t{r} * buffers.accumRowBytes);
        for (int i = 0; i < extent.values; ++i) {
            // 16-bit sums of 8-bit values are exact up to 257 samples.
            sum[i] = static_cast<Sum>(sum[i] + frame[i]);
        }
    }
}

template <typename Value, typename Sum>
void averageTile(const QFMotionBlurBuffers& buffers, TileExtent extent, std::int16_t samples) noexcept
{
    const Sum divisor = static_cast<Sum>(samples);
    for (int r = 0; r < extent.rows; ++r) {
        auto* frame = reinterpret_cast<Value*>(buffers.frameTile + std::ptrdiff_t{r} * buffers.frameRowBytes);
        const auto* sum = reinterpret_cast<const Sum*>(buffers.accumulation + std::ptrdiff_t{r} * buffers.accumRowBytes);
        for (int i = 0; i < extent.values; ++i) {
            frame[i] = static_cast<Value>(sum[i] / divisor);
        }
    }
}

/// The 8-bit screen of two values: the table's entry, or its formula when
/// the context carries no table.
std::uint8_t screen8(const std::uint8_t* table, unsigned tile, unsigned layer) noexcept
{
    if (table != nullptr) {
        return table[tile * 256u + layer];
    }
    return static_cast<std::uint8_t>(255u - (255u - tile) * (255u - layer) / 255u);
}

std::uint16_t screen16(std::uint32_t tile, std::uint32_t layer) noexcept
{
    return static_cast<std::uint16_t>(0xFFFFu - (((0xFFFFu - layer) * (0xFFFFu - tile)) >> 16));
}

float screenFloat(float tile, float layer) noexcept
{
    return 1.0f - (1.0f - layer) * (1.0f - tile);
}

template <typename Value, typename Screen>
void screenTile(std::uint8_t* layerPixels, int layerRowBytes, const QFRenderContext& context, Screen screen) noexcept
{
    const int rows = std::max(0, context.clipBottom - context.clipTop);
    const int columns = std::max(0, context.clipRight - context.clipLeft);
    for (int i = 0; i < rows; ++i) {
        auto* layer = reinterpret_cast<Value*>(layerPixels + std::ptrdiff_t{context.clipTop + i} * layerRowBytes) +
                      std::ptrdiff_t{context.clipLeft} * 4;
        const auto* tile = reinterpret_cast<const Value*>(context.pixels + std::ptrdiff_t{i} * context.rowBytes);
        for (int j = 0; j < columns; ++j, layer += 4, tile += 3) {
            layer[1] = screen(tile[0], layer[1]);
            layer[2] = screen(tile[1], layer[2]);
            layer[3] = screen(tile[2], layer[3]);
        }
    }
}

} // namespace

bool allocMotionBlurBuffers(QFRenderer& renderer, QFMotionBlurBuffers& buffers, int rows, int width,
                            int bytesPerPixel) noexcept
{
    buffers = {};
    if (rows <= 0 || width <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 6 && bytesPerPixel != 12)) {
        return false;
    }
    // 64-bit: in 32 bits the product wraps for large frames and would ask
    // for one tiny tile of the whole frame.
    const std::uint64_t frameBytes = std::uint64_t(rows) * std::uint64_t(width) * std::uint64_t(bytesPerPixel) * 3u;
    const bool tiled = frameBytes > kLargestSingleBlock;
    const std::int32_t tileRows = tiled ? std::min(rows, kTileSide) : rows;
    const std::int32_t tileWidth = tiled ? std::min(width, kTileSide) : width;
    const std::size_t tileBytes = std::size_t(bytesPerPixel) * std::size_t(tileRows) * std::size_t(tileWidth);
    const QFAllocHook allocate = renderer.zeroAllocHook != nullptr ? renderer.zeroAllocHook : zeroAllocViaHook;
    auto* const block = static_cast<std::uint8_t*>(allocate(tileBytes * 3));
    if (block == nullptr) {
        return false;
    }
    buffers.accumulation = block;
    buffers.frameTile = block + tileBytes * 2;
    buffers.tileRows = tileRows;
    buffers.tileWidth = tileWidth;
    buffers.bytesPerPixel = bytesPerPixel;
    buffers.accumRowBytes = bytesPerPixel * tileWidth * 2;
    buffers.frameRowBytes = bytesPerPixel * tileWidth;
    return true;
}

void freeMotionBlurBuffers(QFRenderer& renderer, QFMotionBlurBuffers& buffers) noexcept
{
    if (renderer.freeHook != nullptr) {
        renderer.freeHook(buffers.accumulation);
    } else {
        freeViaHook(buffers.accumulation);
    }
    buffers = {};
}

QFMotionBlurTiles motionBlurTiles(const QFMotionBlurBuffers& buffers, int frameWidth, int frameHeight) noexcept
{
    if (buffers.tileWidth <= 0 || buffers.tileRows <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        return {0, 0};
    }
    return {(frameWidth + buffers.tileWidth - 1) / buffers.tileWidth,
            (frameHeight + buffers.tileRows - 1) / buffers.tileRows};
}

void clipToMotionBlurTile(QFRenderContext& context, const QFMotionBlurBuffers& buffers, int column, int row) noexcept
{
    const int left = column * buffers.tileWidth;
    const int top = row * buffers.tileRows;
    context.clipLeft = static_cast<std::int16_t>(std::min<int>(left, context.width));
    context.clipTop = static_cast<std::int16_t>(std::min<int>(top, context.height));
    context.clipRight = static_cast<std::int16_t>(std::min<int>(left + buffers.tileWidth, context.width));
    context.clipBottom = static_cast<std::int16_t>(std::min<int>(top + buffers.tileRows, context.height));
    context.pixels = buffers.frameTile;
    context.rowBytes = buffers.frameRowBytes;
    context.bytesPerPixel = static_cast<std::int16_t>(buffers.bytesPerPixel);
}

void clearAccumulation(QFRenderer&, QFMotionBlurBuffers& buffers) noexcept
{
    if (buffers.accumulation != nullptr) {
        std::memset(buffers.accumulation, 0, frameTileBytes(buffers) * 2);
    }
}

void clearFrameTile(QFMotionBlurBuffers& buffers) noexcept
{
    if (buffers.frameTile != nullptr) {
        std::memset(buffers.frameTile, 0, frameTileBytes(buffers));
    }
}

void interpolateContext(const QFRenderContext& open, const QFRenderContext& close, QFRenderContext& out,
                        float t) noexcept
{
    const std::int32_t gpuProfileWidth = out.gpuProfileWidth;
    void* const gpuScratch = out.gpuScratch;
    out = open;
    if (oglIsEnabled(kOglGpu)) {
        out.gpuProfileWidth = gpuProfileWidth;
        out.gpuScratch = gpuScratch;
    }
    const auto between = [t](float from, float to) { return from + (to - from) * t; };
    out.lightX = between(open.lightX, close.lightX);
    out.lightY = between(open.lightY, close.lightY);
    out.angle = between(open.angle, close.angle);
    out.scale = between(open.scale, close.scale);
    out.brightness = between(open.brightness, close.brightness);
    out.colorR = between(open.colorR, close.colorR);
    out.colorG = between(open.colorG, close.colorG);
    out.colorB = between(open.colorB, close.colorB);
    out.baseR = between(open.baseR, close.baseR);
    out.baseG = between(open.baseG, close.baseG);
    out.baseB = between(open.baseB, close.baseB);
}

void accumulateFrame(QFRenderer&, QFMotionBlurBuffers& buffers, const QFRenderContext& tileContext) noexcept
{
    if (!depthFits(buffers, tileContext)) {
        return;
    }
    const TileExtent extent = tileExtent(buffers, tileContext);
    switch (tileContext.bitDepth) {
    case 8: addTile<std::uint8_t, std::uint16_t>(buffers, extent); break;
    case 16: addTile<std::uint16_t, std::uint32_t>(buffers, extent); break;
    default: addTile<float, float>(buffers, extent); break;
    }
}

void resolveAccumulation(QFMotionBlurBuffers& buffers, std::int16_t samples, const QFRenderContext& tileContext) noexcept
{
    if (samples < 1 || !depthFits(buffers, tileContext)) {
        return;
    }
    const TileExtent extent = tileExtent(buffers, tileContext);
    switch (tileContext.bitDepth) {
    case 8: averageTile<std::uint8_t, std::uint16_t>(buffers, extent, samples); break;
    case 16: averageTile<std::uint16_t, std::uint32_t>(buffers, extent, samples); break;
    default: averageTile<float, float>(buffers, extent, samples); break;
    }
}

void compositeFlareScreen(QFRenderer&, void* layerPixels, int layerRowBytes, const QFRenderContext& tileContext) noexcept
{
    if (layerPixels == nullptr || tileContext.pixels == nullptr) {
        return;
    }
    auto* const layer = static_cast<std::uint8_t*>(layerPixels);
    switch (tileContext.bitDepth) {
    case 8: {
        const std::uint8_t* const table = tileContext.globalTables;
        screenTile<std::uint8_t>(layer, layerRowBytes, tileContext,
                                 [table](unsigned tile, unsigned value) { return screen8(table, tile, value); });
        break;
    }
    case 16: screenTile<std::uint16_t>(layer, layerRowBytes, tileContext, screen16); break;
    case 32: screenTile<float>(layer, layerRowBytes, tileContext, screenFloat); break;
    default: break;
    }
}
