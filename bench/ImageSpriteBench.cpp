// The Image Sprite element over a full HD frame at each depth: one element
// at its default values, and the six sprites of the built-in default flare.

#include "bench/BenchFrame.h"
#include "flare/QFElementRecord.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFRenderer.h"
#include "render/elements/QFElementRenderers.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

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
    BenchFrame frame(kWidth, kHeight, static_cast<int>(state.range(0)));
    frame.placeLight(1400.0f / kWidth, 300.0f / kHeight);
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderImageSprite(element, frame.context()));
    }
}
BENCHMARK(spriteAtDefaults)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

void defaultFlareSprites(benchmark::State& state)
{
    const auto flare = defaultFlare();
    BenchFrame frame(kWidth, kHeight, static_cast<int>(state.range(0)));
    frame.placeLight(1400.0f / kWidth, 300.0f / kHeight);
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
