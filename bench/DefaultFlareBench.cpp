// The built-in default flare on the CPU, single-threaded: the whole flare at
// 1920 × 1080 and 3840 × 2160, each of its elements alone (so the slowest
// element type shows), and the flare motion-blurred over three sub-frames,
// at 8, 16 and 32 bits per channel.
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFBlend.h"
#include "render/QFMotionBlur.h"
#include "render/QFProfileBlock.h"
#include "render/QFRenderContext.h"
#include "render/QFRenderer.h"
#include "render/QFTextureCache.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

/// A black four-channel frame with its context, screen table, profile block
/// and a renderer holding the default flare, the light up and to the right
/// of the centre.
class DefaultFlareFrame {
public:
    DefaultFlareFrame(int width, int height, int depth)
        : width_(width), height_(height),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(depth / 2))
    {
        buildScreenTable(screen_);
        initRenderContext(context_);
        context_.width = static_cast<std::int16_t>(width);
        context_.height = static_cast<std::int16_t>(height);
        context_.bitDepth = static_cast<std::int16_t>(depth);
        context_.bytesPerPixel = static_cast<std::int16_t>(depth / 2);
        context_.rowBytes = width * depth / 2;
        context_.clipRight = static_cast<std::int16_t>(width);
        context_.clipBottom = static_cast<std::int16_t>(height);
        context_.pixels = pixels_.data();
        context_.globalTables = screen_.data();
        context_.lightX = static_cast<float>(width) * 0.65f;
        context_.lightY = static_cast<float>(height) * 0.35f;
        if (!profiles_.attach(context_, width, 1.0f)) {
            throw std::bad_alloc();
        }
        renderer_.textureCache = &cache_;
        setFlare(renderer_, flare_.get());
        setRenderContext(renderer_, &context_);
        if (!loadDefaultFlare(renderer_)) {
            throw std::bad_alloc();
        }
    }

    QFRenderer& renderer() noexcept { return renderer_; }
    QFRenderContext& context() noexcept { return context_; }
    const QFFlareRecord& flare() const noexcept { return *flare_; }
    std::uint8_t* pixels() noexcept { return pixels_.data(); }
    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::array<std::uint8_t, kScreenTableSize> screen_{};
    QFProfileBlock profiles_;
    QFTextureCache cache_;
    std::unique_ptr<QFFlareRecord> flare_ = std::make_unique<QFFlareRecord>();
    QFRenderer renderer_;
    QFRenderContext context_{};
};

void reportFrames(benchmark::State& state, int width, int height)
{
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(width) * height / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void wholeFlare(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    DefaultFlareFrame frame(width, height, static_cast<int>(state.range(2)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderFlare(frame.renderer(), true, true));
        benchmark::ClobberMemory();
    }
    reportFrames(state, width, height);
}

void oneElement(benchmark::State& state, std::int16_t slot)
{
    DefaultFlareFrame frame(1920, 1080, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderElementAt(frame.renderer(), slot));
        benchmark::ClobberMemory();
    }
    reportFrames(state, 1920, 1080);
}

/// Three sub-frames between a light at the open shutter and one 40 px
/// further right at the close, rendered tile by tile into alpha-less tiles,
/// averaged and screened over the frame, as a motion-blurred host pass does.
void motionBlurredFlare(benchmark::State& state)
{
    constexpr std::int16_t kSamples = 3;
    const int depth = static_cast<int>(state.range(0));
    DefaultFlareFrame frame(1920, 1080, depth);
    QFRenderer& renderer = frame.renderer();
    const QFRenderContext open = frame.context();
    QFRenderContext close = open;
    close.lightX += 40.0f;
    QFMotionBlurBuffers buffers{};
    if (!allocMotionBlurBuffers(renderer, buffers, frame.height(), frame.width(), depth / 8 * 3)) {
        state.SkipWithError("no motion-blur buffers");
        return;
    }
    const QFMotionBlurTiles tiles = motionBlurTiles(buffers, frame.width(), frame.height());
    QFRenderContext tile{};
    setRenderContext(renderer, &tile);
    for (auto _ : state) {
        for (int row = 0; row < tiles.rows; ++row) {
            for (int column = 0; column < tiles.columns; ++column) {
                clearAccumulation(renderer, buffers);
                for (std::int16_t sample = 0; sample < kSamples; ++sample) {
                    interpolateContext(open, close, tile, static_cast<float>(sample) / (kSamples - 1));
                    clipToMotionBlurTile(tile, buffers, column, row);
                    clearFrameTile(buffers);
                    benchmark::DoNotOptimize(renderFlare(renderer, true, true));
                    accumulateFrame(renderer, buffers, tile);
                }
                resolveAccumulation(buffers, kSamples, tile);
                compositeFlareScreen(renderer, frame.pixels(), open.rowBytes, tile);
            }
        }
        benchmark::ClobberMemory();
    }
    setRenderContext(renderer, &frame.context());
    freeMotionBlurBuffers(renderer, buffers);
    reportFrames(state, frame.width(), frame.height());
}

void registerElementBenchmarks()
{
    const DefaultFlareFrame probe(64, 64, 8);
    for (std::int16_t slot = 0; slot < probe.flare().count; ++slot) {
        std::string type;
        elementTypeName(probe.flare().elements[slot].type, type);
        const std::string name = "DefaultFlareElement/" + std::to_string(slot) + " " + type;
        benchmark::RegisterBenchmark(name.c_str(), oneElement, slot)
            ->Arg(8)
            ->Arg(16)
            ->Arg(32)
            ->Unit(benchmark::kMillisecond);
    }
}

BENCHMARK(wholeFlare)
    ->Args({1920, 1080, 8})
    ->Args({1920, 1080, 16})
    ->Args({1920, 1080, 32})
    ->Args({3840, 2160, 8})
    ->Args({3840, 2160, 16})
    ->Args({3840, 2160, 32})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(motionBlurredFlare)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The texture cache finds its files below the shared data folder.
    setenv("ORVANE_SHARED_DATA", ORV_SHARE_DIR, 0);
    registerElementBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
