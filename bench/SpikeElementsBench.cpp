// The spike, star, stripe, sparkle and Star Filter (new) elements at their
// type defaults over a full HD frame, at each depth, on one thread.

#include "bench/BenchFrame.h"
#include "flare/QFElementType.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFElementRenderers.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

using Renderer = bool (*)(const QFElementRecord&, QFRenderContext&);

// The record and the frame are set up once, before the timed loop, so only the render call is
// measured. The type and the renderer must belong together, since the record filled for one is
// what the other draws.
void renderAtDefaults(benchmark::State& state, std::int16_t type, Renderer render)
{
    BenchFrame frame(kWidth, kHeight, static_cast<int>(state.range(0)));
    frame.placeLight(0.7f, 0.35f);
    QFElementRecord element;
    setElementDefaults(type, element);
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from treating the call's result as unused.
        benchmark::DoNotOptimize(render(element, frame.context()));
    }
}

// Apply calls this once for each registration below. The Arg values reach the benchmark as
// range(0), so each element gets three runs.
void depths(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("bits")->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
}

} // namespace

// The second macro argument is only a label, giving report names such as
// renderAtDefaults/SpikeBall/bits:8.
BENCHMARK_CAPTURE(renderAtDefaults, SpikeBall, kQFSpikeBall, &renderSpikeBall)->Apply(depths);
BENCHMARK_CAPTURE(renderAtDefaults, StarFilter, kQFStarFilter, &renderStarFilter)->Apply(depths);
BENCHMARK_CAPTURE(renderAtDefaults, Stripe, kQFStripe, &renderStripe)->Apply(depths);
BENCHMARK_CAPTURE(renderAtDefaults, PolySpike, kQFPolySpike, &renderPolySpike)->Apply(depths);
BENCHMARK_CAPTURE(renderAtDefaults, PhotonSpike, kQFPhotonSpike, &renderPhotonSpike)->Apply(depths);
BENCHMARK_CAPTURE(renderAtDefaults, Sparkle, kQFSparkle, &renderSparkle)->Apply(depths);
BENCHMARK_CAPTURE(renderAtDefaults, StarFilterNew, kQFStarNouveau, &renderStarFilterNew)->Apply(depths);
BENCHMARK_MAIN();
