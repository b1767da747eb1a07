// Frame times of the shape elements drawn through the polygon rasterizer
// (Tilted Ellipses, Barrel, Horizontal and Rectangular Spread, Vertical
// PolySpread, Guides) on the CPU, single-threaded, each at its type
// defaults over a 1920 × 1080 frame at 8, 16 and 32 bits per channel.
#include "bench/BenchFrame.h"
#include "flare/QFElementType.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFGuides.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

using Renderer = bool (*)(const QFElementRecord&, QFRenderContext&);

void element(benchmark::State& state, std::int16_t type, Renderer render)
{
    BenchFrame frame(kWidth, kHeight, static_cast<int>(state.range(0)));
    QFElementRecord record;
    setElementDefaults(type, record);
    // Guides draw only once the editor has switched them on.
    guidesEnabled.store(type == kQFGuides);
    for (auto _ : state) {
        benchmark::DoNotOptimize(render(record, frame.context()));
        benchmark::ClobberMemory();
    }
    guidesEnabled.store(false);
    frame.reportRate(state);
}

#define SHAPE_BENCH(name, type, call)                                                                              \
    BENCHMARK_CAPTURE(element, name, type, [](const QFElementRecord& e, QFRenderContext& c) { return call; })      \
        ->Arg(8)                                                                                                   \
        ->Arg(16)                                                                                                  \
        ->Arg(32)                                                                                                  \
        ->Unit(benchmark::kMillisecond)

SHAPE_BENCH(TiltedEllipses, kQFTiltedEllipses, renderTiltedEllipses(e, c));
SHAPE_BENCH(Barrel, kQFBarrel, renderBarrel(e, c));
SHAPE_BENCH(HorizontalSpread, kQFHorizontalSpread, renderSpread(e, c, 0));
SHAPE_BENCH(RectangularSpread, kQFRectangularSpread, renderSpread(e, c, 1));
SHAPE_BENCH(VerticalPolySpread, kQFVerticalPolySpread, renderVerticalPolySpread(e, c));
SHAPE_BENCH(Guides, kQFGuides, renderGuides(e, c));

} // namespace

BENCHMARK_MAIN();
