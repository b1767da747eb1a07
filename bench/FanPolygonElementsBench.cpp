// Frame times of the fan, hoop, aperture, polygon and caustic elements on
// the CPU, single-threaded, over a 1920 × 1080 frame at 8, 16 and 32 bits
// per channel, each at its type defaults (noise textures included).
#include "bench/BenchFrame.h"
#include "flare/QFElementType.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFElementRenderers.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

/// Where the light sits: up and to the right of the frame centre, as a
/// flare usually does, or on the left edge's line moved outward by W / 20,
/// where Aperture Reflection's default spokes are at full strength.
enum class Light { UpRight, LeftEdge };

using Renderer = bool (*)(const QFElementRecord&, QFRenderContext&);

void element(benchmark::State& state, std::int16_t type, Renderer render, Light light, bool noise = true)
{
    BenchFrame frame(kWidth, kHeight, static_cast<int>(state.range(0)));
    if (light == Light::LeftEdge) {
        frame.placeLight(-0.05f, 0.5f);
    }
    QFElementRecord record;
    setElementDefaults(type, record);
    if (!noise) {
        record.textureId = 0;
    }
    // The texture cache scales a texture once for a frame size and keeps
    // it; the first call pays for that, the frames after it do not.
    render(record, frame.context());
    for (auto _ : state) {
        benchmark::DoNotOptimize(render(record, frame.context()));
        benchmark::ClobberMemory();
    }
}

void depths(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("bits")->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(element, ChromaFan, kQFChromaFan, &renderChromaFan, Light::UpRight)->Apply(depths);
BENCHMARK_CAPTURE(element, ChromaHoop, kQFChromaHoop, &renderChromaHoop, Light::UpRight)->Apply(depths);
BENCHMARK_CAPTURE(element, ApertureReflection, kQFApertureReflection, &renderApertureReflection, Light::LeftEdge)
    ->Apply(depths);
BENCHMARK_CAPTURE(element, RandomFan, kQFRandomFan, &renderRandomFan, Light::UpRight)->Apply(depths);
BENCHMARK_CAPTURE(element, SinglePoly, kQFSinglePoly, &renderSinglePoly, Light::UpRight)->Apply(depths);
BENCHMARK_CAPTURE(element, PolygonSpread, kQFPolySpread, &renderPolygonSpread, Light::UpRight)->Apply(depths);
// Without their noise texture: the polygons alone, without the texture
// cache's scaling of the texture on every call.
BENCHMARK_CAPTURE(element, SinglePolyWithoutNoise, kQFSinglePoly, &renderSinglePoly, Light::UpRight, false)
    ->Apply(depths);
BENCHMARK_CAPTURE(element, PolygonSpreadWithoutNoise, kQFPolySpread, &renderPolygonSpread, Light::UpRight, false)
    ->Apply(depths);
BENCHMARK_CAPTURE(element, StarCaustic, kQFStarCaustic, &renderStarCaustic, Light::UpRight)->Apply(depths);

} // namespace
