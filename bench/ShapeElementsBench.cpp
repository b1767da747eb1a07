// Frame times of the shape elements drawn through the polygon rasterizer
// (Tilted Ellipses, Barrel, Horizontal and Rectangular Spread, Vertical
// PolySpread, Guides) on the CPU, single-threaded, each at its type
// defaults over a 1920 × 1080 frame at 8, 16 and 32 bits per channel.
#include "flare/QFElementType.h"
#include "render/QFBlend.h"
#include "render/QFElementRenderers.h"
#include "render/QFGuides.h"
#include "render/QFProfileBlock.h"
#include "render/QFRenderContext.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <new>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

/// A black four-channel frame at one depth with its context, screen table
/// and profile block; the light up and to the right of the centre, as a
/// flare usually sits.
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
        if (!profiles_.attach(context_, kWidth, 1.0f)) {
            throw std::bad_alloc();
        }
    }

    QFRenderContext& context() noexcept { return context_; }

private:
    std::vector<std::uint8_t> pixels_;
    std::array<std::uint8_t, kScreenTableSize> screen_{};
    QFProfileBlock profiles_;
    QFRenderContext context_{};
};

using Renderer = bool (*)(const QFElementRecord&, QFRenderContext&);

void element(benchmark::State& state, std::int16_t type, Renderer render)
{
    BenchFrame frame(static_cast<int>(state.range(0)));
    QFElementRecord record;
    setElementDefaults(type, record);
    // Guides draw only once the editor has switched them on.
    guidesEnabled.store(type == kQFGuides);
    for (auto _ : state) {
        benchmark::DoNotOptimize(render(record, frame.context()));
        benchmark::ClobberMemory();
    }
    guidesEnabled.store(false);
    state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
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
