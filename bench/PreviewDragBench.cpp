// The live preview while a slider is dragged: the built-in default flare at
// 1000 × 560 over a background, rendered by the editor's FlareRenderer on
// its worker thread as the preview asks for it. Each step of the drag asks
// for a render with the slider's new brightness and the finished image is
// taken over by the UI side, as the preview panel does; the next step
// follows as soon as the image is there, so the figure is the preview's
// frame rate under a drag that never lets the worker rest.
#include "editor/library/FlareElement.h"
#include "editor/library/FlareRenderer.h"
#include "flare/QFFlareRecord.h"
#include "render/QFRenderer.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 560;

/// The UI side: hears each finished render and takes its image.
class PreviewPanelStandIn {
public:
    void onRenderDone(ORV::FlareRenderer* renderer)
    {
        std::unique_ptr<ImageBuffer> image = renderer->takeRenderResult();
        const std::lock_guard<std::mutex> lock(mutex_);
        shown_ = std::move(image);
        ++done_;
        changed_.notify_one();
    }

    std::uint64_t done()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return done_;
    }

    void waitPast(std::uint64_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return done_ > count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<ImageBuffer> shown_;
    std::uint64_t done_ = 0;
};

ORV::ElementList defaultFlareElements()
{
    auto flare = std::make_unique<QFFlareRecord>();
    QFRenderer loader;
    setFlare(loader, flare.get());
    if (!loadDefaultFlare(loader)) {
        throw std::bad_alloc();
    }
    ORV::ElementList elements;
    ORV::storeTo(*flare, elements, false);
    return elements;
}

void previewDrag(benchmark::State& state)
{
    ORV::ElementList elements = defaultFlareElements();
    ImageBuffer background;
    background.allocate(kWidth, kHeight, false);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            background.setPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 255 / kWidth) << 16 |
                                          static_cast<std::uint32_t>(y * 255 / kHeight) << 8 | 0x40u);
        }
    }
    PreviewPanelStandIn panel;
    ORV::FlareRenderer renderer;
    renderer.setDoneListener(VY::makeAction<ORV::FlareRenderer>(&panel, &PreviewPanelStandIn::onRenderDone));
    renderer.input = &elements;
    renderer.outputWidth = kWidth;
    renderer.outputHeight = kHeight;

    float brightness = 1.0f;
    for (auto _ : state) {
        brightness = brightness >= 1.5f ? 0.5f : brightness + 0.01f;
        QFRenderContext& context = renderer.renderContext();
        context.lightX = 750.0f;
        context.lightY = 140.0f;
        context.brightness = brightness;
        context.baseR = context.baseG = context.baseB = 1.0f;
        context.colorR = context.colorG = context.colorB = brightness;
        context.scale = 1.0f;
        const std::uint64_t before = panel.done();
        renderer.requestRender(&background);
        panel.waitPast(before);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(previewDrag)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
