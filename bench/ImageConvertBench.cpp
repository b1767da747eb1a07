// Per-pixel passes over a full HD frame: un-multiply and the host frame
// conversion, and the rescale of a noise texture to a full HD output.

#include "flare/QFElementRecord.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFImageConvert.h"
#include "render/pixels/QFTextureCache.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Describes the caller's pixels without copying them, so the buffer must outlive the context. Rows
// are taken as tightly packed: 1920 × 4 = 7680 bytes for 8-bit pixels and 1920 × 16 = 30720 for
// float ones.
QFRenderContext frameContext(std::uint8_t* pixels, int bytesPerPixel)
{
    QFRenderContext context{};
    context.pixels = pixels;
    context.rowBytes = kWidth * bytesPerPixel;
    context.width = kWidth;
    context.height = kHeight;
    context.bytesPerPixel = static_cast<std::int16_t>(bytesPerPixel);
    context.clipBottom = kHeight;
    context.clipRight = kWidth;
    return context;
}

void unMultiply8(benchmark::State& state)
{
    std::vector<std::uint8_t> table(65536);
    // Only a pointer is passed, so the table must already have its full 65536 bytes.
    buildDivideTable(table.data());
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        // The cast keeps the low byte, so i = 7 gives 259 - 256 = 3. A pixel's first byte moves on
        // by 148 from pixel to pixel and repeats after 64 pixels, which gives the pass varied
        // values to work on.
        frame[i] = static_cast<std::uint8_t>(i * 37);
    }
    const QFRenderContext context = frameContext(frame.data(), 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(unMultiply(context, table.data(), 0));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(unMultiply8);

void unMultiplyFloat(benchmark::State& state)
{
    std::vector<float> frame(static_cast<std::size_t>(kWidth) * kHeight * 4, 0.5f);
    // Four floats make 16 bytes per pixel. The float case passes no divide table, and 2 instead of
    // 0 as the last argument.
    const QFRenderContext context = frameContext(reinterpret_cast<std::uint8_t*>(frame.data()), 16);
    for (auto _ : state) {
        benchmark::DoNotOptimize(unMultiply(context, nullptr, 2));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(unMultiplyFloat);

void convertArgb16(benchmark::State& state)
{
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 4, 0x4000);
    for (auto _ : state) {
        // The converter hands back a new block through this pointer. It is freed in the same
        // iteration, so the release is part of the measured time and frames do not pile up.
        std::uint8_t* out = nullptr;
        benchmark::DoNotOptimize(convertFrameToRgba(kFrameArgb16, kWidth, kHeight, kWidth * 8, frame.data(), &out, true));
        std::free(out);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(convertArgb16);

/// Scaling the noise texture for a full HD output (enlarged to span twice
/// the width); the file is loaded once, in the first iteration.
void scaleNoiseTexture(benchmark::State& state)
{
    // Lives across all iterations, so what the first one loads is still there for the later ones.
    QFTextureCache cache;
    QFRenderContext context{};
    context.width = kWidth;
    context.bitDepth = static_cast<std::int16_t>(state.range(0));
    QFElementRecord element;
    element.textureId = kTextureNoise;
    element.textureScale = 1.0f;
    for (auto _ : state) {
        if (!getElementTexture(cache, element, context)) {
            state.SkipWithError("the noise texture is missing: set ORVANE_SHARED_DATA to the build's share folder");
            break;
        }
    }
}
BENCHMARK(scaleNoiseTexture)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
