// Frame times of the radial elements on the CPU, single-threaded, over a
// 1920 × 1080 frame at 8, 16 and 32 bits per channel: each element type at
// its defaults, and a flare of a Glow Ball and a Disc through the renderer.
#include "bench/BenchFrame.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFElementRenderers.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

using Renderer = bool (*)(QFElementRecord&, QFRenderContext&);

// Common body of the single-element cases. The frame and the record are made once, outside the
// timing, and each iteration draws on the same pixels again. RADIAL_BENCH passes no noise
// argument, so the default of true applies there.
void element(benchmark::State& state, std::int16_t type, Renderer render, bool noise = true)
{
    BenchFrame frame(kWidth, kHeight, static_cast<int>(state.range(0)));
    QFElementRecord record;
    setElementDefaults(type, record);
    if (!noise) {
        // Has to follow setElementDefaults, which would otherwise put the type's own texture back.
        record.textureId = 0;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(render(record, frame.context()));
        // DoNotOptimize covers only the returned bool; this makes the compiler treat the pixel
        // writes as observed too.
        benchmark::ClobberMemory();
    }
    frame.reportRate(state);
}

void glowBallAndDiscFlare(benchmark::State& state)
{
    BenchFrame frame(kWidth, kHeight, static_cast<int>(state.range(0)));
    auto flare = std::make_unique<QFFlareRecord>();
    // Must match the number of slots filled below, here 0 and 1.
    flare->count = 2;
    setElementDefaults(kQFGlowBall, flare->elements[0]);
    setElementDefaults(kQFDisc, flare->elements[1]);
    QFRenderer renderer;
    setFlare(renderer, flare.get());
    // The renderer is given pointers to the flare and the frame's context, so both are declared
    // before it and outlive it.
    setRenderContext(renderer, &frame.context());
    // Borrows the cache the frame's context already uses, so nothing is created or destroyed here.
    renderer.textureCache = frame.context().textureCache;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderFlare(renderer, true, true));
        benchmark::ClobberMemory();
    }
    frame.reportRate(state);
}

// The lambda captures nothing and so converts to the plain Renderer pointer that element takes.
// The name becomes part of the benchmark's name, as in element/Disc/16. The macro ends without a
// semicolon, which each use supplies.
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
// Runs at the same three depths as the single elements, so its time can be set beside those of
// GlowBall and Disc.
BENCHMARK(glowBallAndDiscFlare)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace
