// The built-in default flare on the CPU: the whole flare at 1920 × 1080 and
// 3840 × 2160 on one thread and on eight, each of its elements alone (so
// the slowest element type shows), and the flare motion-blurred over three
// sub-frames on one thread and on eight, at 8, 16 and 32 bits per channel.
//
// Two sorts of frame: a steady one, drawn with the element set-ups the
// renderer kept from the frame before (as every frame of a shot after the
// first, when nothing but the pixels below changes), and a first one, drawn
// by a renderer that has made nothing yet (its threads, its set-ups, its
// textures), as the first frame a host asks for. The steady cases draw one
// frame before their timed loop, so that no first frame hides among them.
#include "bench/BenchFrame.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFMotionBlur.h"
#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFTextureCache.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

/// A BenchFrame with a renderer holding the default flare, the light where
/// a flare usually sits.
class DefaultFlareFrame {
public:
    DefaultFlareFrame(int width, int height, int depth) : frame_(width, height, depth)
    {
        frame_.placeLight(0.65f, 0.35f);
        setFlare(renderer_, flare_.get());
        if (!loadDefaultFlare(renderer_)) {
            throw std::bad_alloc();
        }
        startAfresh();
    }

    /// A new renderer and texture cache in place of the old ones, with the
    /// same flare, context and thread count: nothing made for an earlier
    /// frame is left.
    void startAfresh()
    {
        const std::int16_t workers = renderer_.workers;
        renderer_ = QFRenderer{};
        textures_ = std::make_unique<QFTextureCache>();
        renderer_.workers = workers;
        renderer_.textureCache = textures_.get();
        frame_.context().textureCache = textures_.get();
        setFlare(renderer_, flare_.get());
        setRenderContext(renderer_, &frame_.context());
    }

    QFRenderer& renderer() noexcept { return renderer_; }
    QFRenderContext& context() noexcept { return frame_.context(); }
    const QFFlareRecord& flare() const noexcept { return *flare_; }
    std::uint8_t* pixels() noexcept { return frame_.pixels(); }
    int width() const noexcept { return frame_.width(); }
    int height() const noexcept { return frame_.height(); }
    void reportRate(benchmark::State& state) const { frame_.reportRate(state); }

private:
    BenchFrame frame_;
    std::unique_ptr<QFFlareRecord> flare_ = std::make_unique<QFFlareRecord>();
    std::unique_ptr<QFTextureCache> textures_;
    QFRenderer renderer_;
};

/// Steady frames: the set-ups of the frame before are kept.
void wholeFlare(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    DefaultFlareFrame frame(width, height, static_cast<int>(state.range(2)));
    frame.renderer().workers = static_cast<std::int16_t>(state.range(3));
    renderFlare(frame.renderer(), true, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderFlare(frame.renderer(), true, true));
        benchmark::ClobberMemory();
    }
    frame.reportRate(state);
}

/// First frames: every iteration draws with a renderer that has made
/// nothing yet; making it and letting the last one go are not timed.
void firstFrame(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    DefaultFlareFrame frame(width, height, static_cast<int>(state.range(2)));
    frame.renderer().workers = static_cast<std::int16_t>(state.range(3));
    for (auto _ : state) {
        state.PauseTiming();
        frame.startAfresh();
        state.ResumeTiming();
        benchmark::DoNotOptimize(renderFlare(frame.renderer(), true, true));
        benchmark::ClobberMemory();
    }
    frame.reportRate(state);
}

void oneElement(benchmark::State& state, std::int16_t slot)
{
    DefaultFlareFrame frame(1920, 1080, static_cast<int>(state.range(0)));
    renderElementAt(frame.renderer(), slot);
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderElementAt(frame.renderer(), slot));
        benchmark::ClobberMemory();
    }
    frame.reportRate(state);
}

/// Three sub-frames between a light at the open shutter and one 40 px
/// further right at the close, drawn tile by tile over the renderer's
/// threads, averaged and screened over the frame, as a motion-blurred host
/// pass does.
void motionBlurredFlare(benchmark::State& state)
{
    DefaultFlareFrame frame(1920, 1080, static_cast<int>(state.range(0)));
    QFRenderer& renderer = frame.renderer();
    renderer.workers = static_cast<std::int16_t>(state.range(1));
    const QFRenderContext open = frame.context();
    QFRenderContext close = open;
    close.lightX += 40.0f;
    const std::vector<float> positions{0.0f, 0.5f, 1.0f};
    renderMotionBlurred(renderer, open, close, positions, nullptr);
    for (auto _ : state) {
        if (!renderMotionBlurred(renderer, open, close, positions, nullptr).allocated) {
            state.SkipWithError("no motion-blur buffers");
            break;
        }
        benchmark::ClobberMemory();
    }
    frame.reportRate(state);
}

bool registerElementBenchmarks()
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
    return true;
}

// Registered while the program starts, like the benchmarks declared below.
[[maybe_unused]] const bool elementBenchmarksRegistered = registerElementBenchmarks();

BENCHMARK(wholeFlare)
    ->ArgsProduct({{1920}, {1080}, {8, 16, 32}, {1, 8}})
    ->ArgsProduct({{3840}, {2160}, {8, 16, 32}, {1, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstFrame)
    ->ArgsProduct({{1920}, {1080}, {8, 16, 32}, {1, 8}})
    ->ArgsProduct({{3840}, {2160}, {8, 16, 32}, {1, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(motionBlurredFlare)
    ->ArgsProduct({{8, 16, 32}, {1, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
