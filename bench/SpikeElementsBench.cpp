// The spike, star, stripe, sparkle and Star Filter (new) elements at their
// type defaults over a full HD frame, at each depth, on one thread.

#include "flare/QFElementType.h"
#include "render/QFBlend.h"
#include "render/QFElementRenderers.h"
#include "render/QFRenderContext.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

using Renderer = bool (*)(const QFElementRecord&, QFRenderContext&);

/// A black full HD frame of four channels at `depth` bits, the light up and
/// to the right of the frame centre, as a host pass sets it up.
class Frame {
public:
    explicit Frame(int depth)
        : pixels_(static_cast<std::size_t>(kWidth) * kHeight * 4 * static_cast<std::size_t>(depth / 8))
    {
        buildScreenTable(screen_);
        initRenderContext(context_);
        context_.pixels = pixels_.data();
        context_.rowBytes = kWidth * 4 * (depth / 8);
        context_.width = kWidth;
        context_.height = kHeight;
        context_.bytesPerPixel = static_cast<std::int16_t>(4 * (depth / 8));
        context_.bitDepth = static_cast<std::int16_t>(depth);
        context_.clipBottom = kHeight;
        context_.clipRight = kWidth;
        context_.globalTables = screen_.data();
        context_.centreX = kWidth * 0.5f;
        context_.centreY = kHeight * 0.5f;
        context_.lightX = kWidth * 0.7f;
        context_.lightY = kHeight * 0.35f;
    }

    QFRenderContext& context() noexcept { return context_; }

private:
    std::vector<std::uint8_t> pixels_;
    std::array<std::uint8_t, kScreenTableSize> screen_{};
    QFRenderContext context_{};
};

void renderAtDefaults(benchmark::State& state, std::int16_t type, Renderer render)
{
    Frame frame(static_cast<int>(state.range(0)));
    QFElementRecord element;
    setElementDefaults(type, element);
    for (auto _ : state) {
        benchmark::DoNotOptimize(render(element, frame.context()));
    }
}

void depths(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("bits")->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(renderAtDefaults, SpikeBall, kQFSpikeBall, &renderSpikeBall)->Apply(depths);
BENCHMARK_CAPTURE(renderAtDefaults, StarFilter, kQFStarFilter, &renderStarFilter)->Apply(depths);
BENCHMARK_CAPTURE(renderAtDefaults, Stripe, kQFStripe, &renderStripe)->Apply(depths);
BENCHMARK_CAPTURE(renderAtDefaults, PolySpike, kQFPolySpike, &renderPolySpike)->Apply(depths);
BENCHMARK_CAPTURE(renderAtDefaults, PhotonSpike, kQFPhotonSpike, &renderPhotonSpike)->Apply(depths);
BENCHMARK_CAPTURE(renderAtDefaults, Sparkle, kQFSparkle, &renderSparkle)->Apply(depths);
BENCHMARK_CAPTURE(renderAtDefaults, StarFilterNew, kQFStarNouveau, &renderStarFilterNew)->Apply(depths);
BENCHMARK_MAIN();
