// The live preview's redraw: the built-in default flare at 1000 × 560 over a
// background, as the editor's render worker draws it at every step of a
// slider drag (opaque black, the background, the flare, the byte order
// turned into the toolkit's); and each element of the flare alone at that
// size, so the slowest shows.
#include "bench/BenchFrame.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFRenderer.h"
#include "render/pixels/QFImageConvert.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 560;

/// The preview's frame: 8-bit, the default flare, a background picture.
class PreviewFrame {
public:
    PreviewFrame() : frame_(kWidth, kHeight, 8), background_(static_cast<std::size_t>(kWidth) * kHeight * 4)
    {
        renderer_.textureCache = &frame_.textureCache();
        setFlare(renderer_, flare_.get());
        setRenderContext(renderer_, &frame_.context());
        if (!loadDefaultFlare(renderer_)) {
            throw std::bad_alloc();
        }
        for (std::size_t i = 0; i < background_.size(); ++i) {
            background_[i] = static_cast<std::uint8_t>(i * 7 / 4096);
        }
    }

    /// One redraw with the brightness a slider has just set.
    bool redraw(float brightness)
    {
        frame_.context().brightness = brightness;
        copySwapArgbBgra(kWidth, kHeight, kWidth * 4, background_.data(), kWidth * 4, frame_.pixels());
        const bool drawn = renderFlarePreview(renderer_);
        swapArgbBgra(kWidth, kHeight, kWidth * 4, frame_.pixels());
        return drawn;
    }

    QFRenderer& renderer() noexcept { return renderer_; }
    const QFFlareRecord& flare() const noexcept { return *flare_; }

private:
    BenchFrame frame_;
    std::unique_ptr<QFFlareRecord> flare_ = std::make_unique<QFFlareRecord>();
    QFRenderer renderer_;
    std::vector<std::uint8_t> background_;
};

void previewRedraw(benchmark::State& state)
{
    PreviewFrame frame;
    float brightness = 1.0f;
    for (auto _ : state) {
        brightness = brightness >= 1.5f ? 0.5f : brightness + 0.01f;
        benchmark::DoNotOptimize(frame.redraw(brightness));
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void previewElement(benchmark::State& state, std::int16_t slot)
{
    PreviewFrame frame;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderElementAt(frame.renderer(), slot));
        benchmark::ClobberMemory();
    }
}

bool registerElementBenchmarks()
{
    const PreviewFrame probe;
    for (std::int16_t slot = 0; slot < probe.flare().count; ++slot) {
        std::string type;
        elementTypeName(probe.flare().elements[slot].type, type);
        const std::string name = "PreviewElement/" + std::to_string(slot) + " " + type;
        benchmark::RegisterBenchmark(name.c_str(), previewElement, slot)->Unit(benchmark::kMillisecond);
    }
    return true;
}

// Registered while the program starts, like the benchmark declared below.
[[maybe_unused]] const bool elementBenchmarksRegistered = registerElementBenchmarks();

} // namespace

BENCHMARK(previewRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();
