// Throughput of the toolkit's per-pixel drawing: blended fills, alpha
// composites, shape fills and text into a window-sized back buffer.
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/graphics/Rasterizer.h"
#include "toolkit/graphics/VectorPath.h"
#include "toolkit/text/BuiltinLabelFont.h"
#include "toolkit/text/Labeler.h"
#include "toolkit/text/TextRenderer.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 600;

// Each benchmark takes its own freshly filled buffer, so what one draws never changes the starting
// pixels of another.
ImageBuffer backBuffer()
{
    ImageBuffer b;
    b.allocate(kWidth, kHeight, false);
    b.fill(0x80303030);
    return b;
}

void BM_FillRectBlended(benchmark::State& state)
{
    ImageBuffer b = backBuffer();
    for (auto _ : state) {
        // Made anew in each pass, so every call starts from the full bounds whatever the previous
        // call did to its rectangle.
        Rect area = b.bounds();
        b.fillRect(area, 0x00FF8040, 128, nullptr);
        benchmark::DoNotOptimize(b.pixels());
    }
    // An item is one pixel, 1200 × 600 = 720,000 in each iteration, so the reported rate reads as
    // pixels per second.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FillRectBlended);

void BM_CompositeTo(benchmark::State& state)
{
    ImageBuffer target = backBuffer();
    ImageBuffer icon;
    icon.allocate(kWidth, kHeight, false);
    icon.fill(0x7FC08040);
    for (auto _ : state) {
        Rect area = icon.bounds();
        // Both buffers have the same size and the offset is 0, 0, so the icon covers the whole
        // target.
        icon.compositeTo(area, target, 0, 0, 256, nullptr);
        benchmark::DoNotOptimize(target.pixels());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_CompositeTo);

void BM_RoundedRectShape(benchmark::State& state)
{
    ImageBuffer b = backBuffer();
    for (auto _ : state) {
        // The three calls hand nothing to each other through arguments or results, so their order
        // matters: the path is built, then rasterized at the buffer's size, then filled. All three
        // are inside the measured time.
        pathRoundedRectSides({10, 10, 210, 40}, 4, true, true);
        rasterizePath(kWidth, kHeight, 0.0);
        b.fillShape(0x00D0D0D0, 256, false, nullptr);
        benchmark::DoNotOptimize(b.pixels());
    }
}
BENCHMARK(BM_RoundedRectShape);

void BM_LabelText(benchmark::State& state)
{
    ImageBuffer b = backBuffer();
    // The font is set before the loop, so the timing covers drawing alone.
    globalLabeler().font = builtinLabelFont();
    for (auto _ : state) {
        b.drawLabelText("Brightness 100.0 %", 20, 20, false, 0x00FFFFFF, 0, nullptr, 256);
        benchmark::DoNotOptimize(b.pixels());
    }
}
BENCHMARK(BM_LabelText);

void BM_TextRendererDraw(benchmark::State& state)
{
    ImageBuffer b = backBuffer();
    VY::TextRenderer renderer(12.0f);
    renderer.useDefaultFont();
    // Kept in a named variable because draw takes the colour by pointer.
    const std::uint32_t white = 0xFFFFFFFF;
    for (auto _ : state) {
        renderer.draw(b, "Brightness 100.0 %", 20, 20, &white, nullptr);
        benchmark::DoNotOptimize(b.pixels());
    }
}
BENCHMARK(BM_TextRendererDraw);

} // namespace

BENCHMARK_MAIN();
