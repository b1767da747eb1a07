// The Image Sprite element over a full HD frame at each depth: one element
// at its default values, and the six sprites of the built-in default flare.

#include "flare/QFElementRecord.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFBlend.h"
#include "render/QFElementRenderers.h"
#include "render/QFRenderContext.h"
#include "render/QFRenderer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

/// A black four-channel frame of the depth with its render context, the
/// light up and to the right of the centre.
class Frame {
public:
    explicit Frame(int bitDepth)
        : pixels_(static_cast<std::size_t>(kWidth) * kHeight * static_cast<std::size_t>(bitDepth / 2))
    {
        buildScreenTable(screen_);
        initRenderContext(context_);
        context_.pixels = pixels_.data();
        context_.bitDepth = static_cast<std::int16_t>(bitDepth);
        context_.bytesPerPixel = static_cast<std::int16_t>(bitDepth / 2);
        context_.rowBytes = kWidth * bitDepth / 2;
        context_.width = kWidth;
        context_.height = kHeight;
        context_.clipBottom = kHeight;
        context_.clipRight = kWidth;
        context_.globalTables = screen_.data();
        context_.lightX = 1400.0f;
        context_.lightY = 300.0f;
        context_.centreX = kWidth * 0.5f;
        context_.centreY = kHeight * 0.5f;
    }

    QFRenderContext& context() noexcept { return context_; }

private:
    std::vector<std::uint8_t> pixels_;
    std::array<std::uint8_t, kScreenTableSize> screen_{};
    QFRenderContext context_{};
};

/// The built-in default flare.
std::unique_ptr<QFFlareRecord> defaultFlare()
{
    auto flare = std::make_unique<QFFlareRecord>();
    QFRenderer renderer;
    setFlare(renderer, flare.get());
    loadDefaultFlare(renderer);
    return flare;
}

void spriteAtDefaults(benchmark::State& state)
{
    // The element's defaults, holding the default flare's 400 × 400 caustic.
    const auto flare = defaultFlare();
    QFElementRecord element;
    setElementDefaults(kQFImageSprite, element);
    for (int i = 0; i < flare->count; ++i) {
        if (flare->elements[i].type == kQFImageSprite && flare->elements[i].image.imageWidth == 400) {
            QFElementRecord copy = flare->elements[i];
            element.image = copy.image; // the copy's pixels change owner
            copy.image = QFElementImage{};
        }
    }
    if (!element.hasImage()) {
        state.SkipWithError("the default flare has no 400 x 400 sprite");
        return;
    }
    Frame frame(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderImageSprite(element, frame.context()));
    }
}
BENCHMARK(spriteAtDefaults)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

void defaultFlareSprites(benchmark::State& state)
{
    const auto flare = defaultFlare();
    Frame frame(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < flare->count; ++i) {
            if (flare->elements[i].type == kQFImageSprite) {
                benchmark::DoNotOptimize(renderImageSprite(flare->elements[i], frame.context()));
            }
        }
    }
}
BENCHMARK(defaultFlareSprites)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
