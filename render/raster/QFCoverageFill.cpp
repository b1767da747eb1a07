/*
 * Blends a single pixel in three stages: a clip test, a cap on coverage, then the shared channel
 * blend in the context's depth.
 */
#include "render/raster/QFCoverageFill.h"

#include <algorithm>

void blendCoveragePixel(QFRenderContext& context, int mode, int x, int y, std::span<const std::uint8_t, 4> colour,
                        std::uint16_t coverage) noexcept
{
    if (x < context.clipLeft || x >= context.clipRight || y < context.clipTop || y >= context.clipBottom) {
        return;
    }
    // Uncapped, coverage 510 would give the fraction 2, and colour 255 would wrap from 510 to 254
    // as an 8-bit screen source.
    const int limited = std::min<int>(coverage, 255);
    // Only the type of `channel` matters; its value is never read.
    visitDepth(context, false, [&](auto channel) {
        using T = decltype(channel);
        QFOutputPixels<T> output;
        if (!outputPixels(context, output) || !hasScreenTable<T>(context, mode)) {
            return false;
        }
        blendCoverageChannels(output.colourAt(x, y), mode, colour, limited, context.globalTables);
        return true;
    });
}
