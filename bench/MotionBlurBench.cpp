// A motion-blurred full HD frame of three sub-frames: per tile the sums are
// cleared, three sub-frames accumulated, averaged and screened over the
// layer. The sub-frames themselves are not drawn (their flare rendering is
// measured with the elements), only filled once so the sums carry values.

#include "render/QFMotionBlur.h"
#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFBlend.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::int16_t kSamples = 3;

void motionBlurredFrame(benchmark::State& state)
{
    const int bitDepth = static_cast<int>(state.range(0));
    // Gives 1, 2 or 4 bytes for depths of 8, 16 and 32 bits.
    const int channelBytes = bitDepth / 8;
    std::array<std::uint8_t, kScreenTableSize> screen{};
    buildScreenTable(screen);
    std::vector<std::uint8_t> layer(static_cast<std::size_t>(kWidth) * kHeight * 4 * static_cast<std::size_t>(channelBytes));
    QFRenderer renderer;
    renderer.zeroAllocHook = zeroAllocHook;
    // The hook must release blocks in the way that matches zeroAllocHook, which allocates them.
    renderer.freeHook = [](void* block) { delete[] static_cast<std::uint8_t*>(block); };
    QFMotionBlurBuffers buffers{};
    // Height comes before width here. The sub-frames have three channels, so 3, 6 or 12 bytes per
    // pixel, while the layer has four.
    if (!allocMotionBlurBuffers(renderer, buffers, kHeight, kWidth, 3 * channelBytes)) {
        state.SkipWithError("no motion-blur buffers");
        return;
    }
    QFRenderContext context{};
    // Called before the fields below are set, so that its defaults cannot replace them.
    initRenderContext(context);
    context.width = kWidth;
    context.height = kHeight;
    context.bitDepth = static_cast<std::int16_t>(bitDepth);
    context.globalTables = screen.data();
    const QFMotionBlurTiles tiles = motionBlurTiles(buffers, kWidth, kHeight);
    for (auto _ : state) {
        for (int row = 0; row < tiles.rows; ++row) {
            for (int column = 0; column < tiles.columns; ++column) {
                // The same buffers serve every tile in turn, so the clip is moved and the sums are
                // cleared before anything is added; otherwise the previous tile's sums would carry
                // over.
                clipToMotionBlurTile(context, buffers, column, row);
                clearAccumulation(renderer, buffers);
                for (int k = 0; k < kSamples; ++k) {
                    clearFrameTile(buffers);
                    // Fills 16 rows with the bytes 0x11, 0x22 and 0x33 for k = 0, 1 and 2. At 8
                    // bits that is 17 + 34 + 51 = 102, which averages to 34 over three samples.
                    std::memset(buffers.frameTile, 0x11 * (k + 1), static_cast<std::size_t>(buffers.frameRowBytes) * 16);
                    accumulateFrame(renderer, buffers, context);
                }
                // The divisor must equal the number of accumulateFrame calls above, hence the
                // shared kSamples.
                resolveAccumulation(buffers, kSamples, context);
                compositeFlareScreen(renderer, layer.data(), kWidth * 4 * channelBytes, context);
            }
        }
        benchmark::DoNotOptimize(layer.data());
    }
    // Goes through the renderer's hooks, so it has to run while the renderer still exists.
    freeMotionBlurBuffers(renderer, buffers);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(motionBlurredFrame)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
