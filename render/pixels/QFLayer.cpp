/*
 * Gives drawing code a private three-channel buffer and later blends it onto the output.
 * createLayer validates the context, copies it and swaps in pixels of its own;
 * compositeLayerScreen turns the bit depth into a channel type for screenLayer, which does the
 * blending; freeLayer releases the pixels before the layer itself ends.
 */
#include "render/pixels/QFLayer.h"

#include "render/pixels/QFPixelTraits.h"

#include <algorithm>
#include <cstddef>

namespace {

template <typename T>
void screenLayer(const QFLayer& layer, QFRenderContext& context) noexcept
{
    QFOutputPixels<T> source;
    QFOutputPixels<T> target;
    if (!outputPixels(layer, source) || !outputPixels(context, target)) {
        return;
    }
    const std::uint8_t* const table = context.globalTables;
    // Only the 8-bit blend requires the tables; the other depths go on without them.
    if (QFPixelTraits<T>::kBitDepth == 8 && table == nullptr) {
        return;
    }
    // The layer's clip rectangle, cut to its size; the output's rectangle
    // bounds it too, so that a mismatched output is never overrun.
    const int columns = std::min({static_cast<int>(layer.width), layer.clipRight - layer.clipLeft,
                                  context.clipRight - context.clipLeft});
    // A negative extent simply leaves the loops with nothing to do.
    const int rows = std::min({static_cast<int>(layer.height), layer.clipBottom - layer.clipTop,
                               context.clipBottom - context.clipTop});
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const T* const from = source.colourAt(source.clipLeft + column, source.clipTop + row);
            T* const to = target.colourAt(target.clipLeft + column, target.clipTop + row);
            for (int channel = 0; channel < 3; ++channel) {
                to[channel] = QFPixelTraits<T>::screen(to[channel], from[channel], table);
            }
        }
    }
}

} // namespace

bool createLayer(const QFRenderContext* context, QFLayer* layer) noexcept
{
    if (context == nullptr || layer == nullptr) {
        return false;
    }
    const int depth = context->bitDepth;
    if (depth != 8 && depth != 16 && depth != 32) {
        return false;
    }
    const int width = context->width;
    const int height = context->height;
    if (width <= 0 || height <= 0 || context->clipRight - context->clipLeft > width ||
        context->clipBottom - context->clipTop > height) {
        return false;
    }
    // Three channels of depth / 8 bytes: 16-bit gives 6 bytes per pixel.
    const std::size_t pixelBytes = static_cast<std::size_t>(depth / 8 * 3);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * pixelBytes;
    // calloc zeroes the block and fails if the product overflows. The layer is still untouched at
    // this point.
    auto* const block = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(height), rowBytes));
    if (block == nullptr) {
        return false;
    }
    // The copy must come first: it also brings the context's pixel pointer and strides, which the
    // lines below replace. Done last, it would aim the layer at the output.
    static_cast<QFRenderContext&>(*layer) = *context;
    // Also frees the block of a layer being reused.
    layer->buffer.reset(block);
    layer->pixels = block;
    layer->bytesPerPixel = static_cast<std::int16_t>(pixelBytes);
    layer->rowBytes = static_cast<std::int32_t>(rowBytes);
    return true;
}

void compositeLayerScreen(const QFLayer& layer, QFRenderContext& context) noexcept
{
    if (layer.bitDepth != context.bitDepth) {
        return;
    }
    // The channel argument matters only for its type; the returned 0 is unused.
    visitDepth(layer, 0, [&](auto channel) {
        screenLayer<decltype(channel)>(layer, context);
        return 0;
    });
}

void freeLayer(QFLayer* layer, int release) noexcept
{
    // Only the low byte counts: 0x100 releases nothing.
    if (layer != nullptr && (release & 0xFF) != 0) {
        layer->buffer.reset();
        layer->pixels = nullptr;
    }
}
