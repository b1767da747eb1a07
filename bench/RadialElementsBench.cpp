// Frame times of the radial elements on the CPU, single-threaded, over a
// 1920 × 1080 frame at 8, 16 and 32 bits per channel: each element type at
// its defaults, and a flare of a Glow Ball and a Disc through the renderer.
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFBlend.h"
#include "render/QFElementRenderers.h"
#include "render/QFProfileBlock.h"
#include "render/QFRenderContext.h"
#include "render/QFRenderer.h"
#include "render/QFTextureCache.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

/// A black four-channel frame at one depth with its context, screen table,
/// profile block and texture cache; the light up and to the right of the
/// centre, as a flare usually sits.
class BenchFrame {
public:
    explicit BenchFrame(int depth)
        : pixels_(static_cast<std::size_t>(kWidth) * kHeight * static_cast<std::size_t>(depth / 2), 0)
    {
        buildScreenTable(screen_);
        initRenderContext(context_);
        context_.width = kWidth;
        context_.height = kHeight;
        context_.bitDepth = static_cast<std::int16_t>(depth);
        context_.bytesPerPixel = static_cast<std::int16_t>(depth / 2);
        context_.rowBytes = kWidth * depth / 2;
        context_.clipRight = kWidth;
        context_.clipBottom = kHeight;
        context_.pixels = pixels_.data();
        context_.globalTables = screen_.data();
        context_.lightX = kWidth * 0.75f;
        context_.lightY = kHeight * 0.3f;
        context_.centreX = kWidth * 0.5f;
        context_.centreY = kHeight * 0.5f;
        context_.textureCache = &cache_;
        if (!profiles_.attach(context_, kWidth, 1.0f)) {
            throw std::bad_alloc();
        }
    }

    QFRenderContext& context() noexcept { return context_; }

private:
    std::vector<std::uint8_t> pixels_;
    std::array<std::uint8_t, kScreenTableSize> screen_{};
    QFProfileBlock profiles_;
    QFTextureCache cache_;
    QFRenderContext context_{};
};

using Renderer = bool (*)(QFElementRecord&, QFRenderContext&);

void reportFrames(benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void element(benchmark::State& state, std::int16_t type, Renderer render, bool noise = true)
{
    BenchFrame frame(static_cast<int>(state.range(0)));
    QFElementRecord record;
    setElementDefaults(type, record);
    if (!noise) {
        record.textureId = 0;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(render(record, frame.context()));
        benchmark::ClobberMemory();
    }
    reportFrames(state);
}

void glowBallAndDiscFlare(benchmark::State& state)
{
    BenchFrame frame(static_cast<int>(state.range(0)));
    auto flare = std::make_unique<QFFlareRecord>();
    flare->count = 2;
    setElementDefaults(kQFGlowBall, flare->elements[0]);
    setElementDefaults(kQFDisc, flare->elements[1]);
    QFRenderer renderer;
    setFlare(renderer, flare.get());
    setRenderContext(renderer, &frame.context());
    renderer.textureCache = frame.context().textureCache;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderFlare(renderer, true, true));
        benchmark::ClobberMemory();
    }
    reportFrames(state);
}

#define RADIAL_BENCH(name, type, call)                                                                             \
    BENCHMARK_CAPTURE(element, name, type, [](QFElementRecord& e, QFRenderContext& c) { return call(e, c); })       \
        ->Arg(8)                                                                                                   \
        ->Arg(16)                                                                                                  \
        ->Arg(32)                                                                                                  \
        ->Unit(benchmark::kMillisecond)

RADIAL_BENCH(GlowBall, kQFGlowBall, renderGlowBall);
// Without its noise texture: the element's own drawing, without the texture
// cache's per-frame scaling of the texture.
BENCHMARK_CAPTURE(element, GlowBallWithoutNoise, kQFGlowBall,
                  [](QFElementRecord& e, QFRenderContext& c) { return renderGlowBall(e, c); }, false)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond);
RADIAL_BENCH(CircleSpread, kQFCircleSpread, renderCircleSpread);
RADIAL_BENCH(EllipticalCaustic, kQFEllipticalCaustic, renderEllipticalCaustic);
RADIAL_BENCH(FadedRing, kQFFadedRing, renderFadedRing);
RADIAL_BENCH(Disc, kQFDisc, renderDisc);
RADIAL_BENCH(Ellipse, kQFEllipse, renderEllipse);
RADIAL_BENCH(LensTexture, kQFLensTexture, renderLensTexture);
BENCHMARK(glowBallAndDiscFlare)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The texture cache finds its files below the shared data folder.
    setenv("ORVANE_SHARED_DATA", ORV_SHARE_DIR, 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
