// The editor's small pictures: a library thumbnail (200 × 85) of the
// built-in default flare and of the largest flare of the most costly
// element the editor makes (a hundred Random Fans of a hundred blades), an
// element-list preview (60 × 49), the cost of drawing element by element
// (so that the work can stop between two elements) against one pass, and
// what the UI thread spends per idle tick while the worker draws.
#include "editor/library/FlareRenderer.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "editor/library/ThumbnailDrawing.h"
#include "flare/DefaultFlareData.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "toolkit/graphics/ImageBuffer.h"

#include "flare/FlareFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr ORV::ThumbnailSize kPresetSize{200, 85};

std::unique_ptr<QFFlareRecord> defaultFlare()
{
    auto flare = std::make_unique<QFFlareRecord>();
    const auto data = defaultFlareData();
    readFlattenedFlare(*flare, data.data(), data.size(), false);
    return flare;
}

std::unique_ptr<QFFlareRecord> hundredFans()
{
    auto flare = std::make_unique<QFFlareRecord>();
    for (int i = 0; i < kMaxElements; ++i) {
        setElementDefaults(kQFRandomFan, flare->elements[i]);
        flare->elements[i].count = 100;
    }
    flare->count = kMaxElements;
    return flare;
}

void presetThumbnail(benchmark::State& state, std::unique_ptr<QFFlareRecord> (*make)())
{
    ORV::FlareThumbnailLoader loader;
    const SharedRef<QFFlareRecord> flare(make().release());
    for (auto _ : state) {
        benchmark::DoNotOptimize(loader.renderPresetThumbnail(flare, kPresetSize).get());
    }
}
BENCHMARK_CAPTURE(presetThumbnail, DefaultFlare, &defaultFlare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(presetThumbnail, HundredFans, &hundredFans)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The default flare at 200 × 85 in one pass, or element by element.
void defaultFlareDrawing(benchmark::State& state, bool inTurn)
{
    ORV::ElementList elements;
    ORV::storeTo(*defaultFlare(), elements, false);
    ORV::FlareRenderer renderer;
    ImageBuffer image;
    image.allocate(kPresetSize.width, kPresetSize.height, false);
    const ORV::PictureLight light{120.0f, 34.0f, 1.0f, {}};
    for (auto _ : state) {
        if (inTurn) {
            ORV::drawInTurn(renderer, elements, image, light);
        } else {
            renderer.input = &elements;
            renderer.target = &image;
            renderer.resetRenderContext();
            renderer.renderContext().lightX = light.x;
            renderer.renderContext().lightY = light.y;
            renderer.renderNow(nullptr);
        }
        benchmark::DoNotOptimize(image.pixels());
    }
}
BENCHMARK_CAPTURE(defaultFlareDrawing, OnePass, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(defaultFlareDrawing, ElementByElement, true)->Unit(benchmark::kMillisecond);

void elementPreview(benchmark::State& state)
{
    ORV::ElementList fan(1, ORV::FlareElement(kQFRandomFan));
    setElementDefaults(kQFRandomFan, fan.front().record);
    fan.front().record.count = 100;
    ORV::FlareRenderer renderer;
    ImageBuffer image;
    image.allocate(60, 49, false);
    for (auto _ : state) {
        ORV::drawInTurn(renderer, fan, image, ORV::PictureLight{30.0f, 24.0f, 3.0f, 3.0f});
        benchmark::DoNotOptimize(image.pixels());
    }
}
BENCHMARK(elementPreview)->Unit(benchmark::kMillisecond);

/// The UI thread's idle tick while the worker draws the element list of a
/// hundred costly elements: what the editor is held up by per tick.
void idleTickWhileTheWorkerDraws(benchmark::State& state)
{
    ORV::FlareThumbnailLoader loader;
    ORV::ElementList fans;
    ORV::storeTo(*hundredFans(), fans, false);
    struct Row {
        void onPreview(ORV::FlareThumbnailInfo*) {}
    } rows[kMaxElements];
    const ORV::PictureLight light{30.0f, 24.0f, 3.0f, 3.0f};
    float scale = 1.0f;
    for (auto _ : state) {
        state.PauseTiming();
        // New previews for every row (a changed scale, as a drag gives).
        scale *= 1.01f;
        for (int i = 0; i < kMaxElements; ++i) {
            ORV::FlareElement element = fans[static_cast<std::size_t>(i)];
            element.record.scale = scale;
            loader.requestElementPreview(element, {60, 49}, light,
                                         VY::makeAction<ORV::FlareThumbnailInfo>(&rows[i], &Row::onPreview), &rows[i]);
        }
        state.ResumeTiming();
        loader.processNextRequest();
    }
}
BENCHMARK(idleTickWhileTheWorkerDraws)->Unit(benchmark::kMicrosecond)->Iterations(50);

/// A tile of a lone element that draws nothing at a tile's size (Sparkle,
/// drawn four times as large and reduced) against one that shows there.
void vanishingElementTile(benchmark::State& state, int type)
{
    ORV::FlareThumbnailLoader loader;
    ORV::FlareElement element(type);
    setElementDefaults(static_cast<std::int16_t>(type), element.record);
    for (auto _ : state) {
        benchmark::DoNotOptimize(loader.renderElementThumbnail(element, {97, 64}).get());
    }
}
BENCHMARK_CAPTURE(vanishingElementTile, Sparkle, int{kQFSparkle})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(vanishingElementTile, GlowBall, int{kQFGlowBall})->Unit(benchmark::kMillisecond);

/// How long a garbage preset waits for its answer with four presets of a
/// hundred Random Fans asked for before it, idle ticks running as in the
/// editor (a tick every 2 ms).
void damagedAnswerBehindCostlyPresets(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orv-bench-damaged";
    std::filesystem::create_directories(folder);
    std::vector<std::string> costly;
    for (int i = 0; i < 4; ++i) {
        costly.push_back((folder / ("Fans " + std::to_string(i) + ".qfp")).string());
        writeFlareFile(*hundredFans(), costly.back());
    }
    const std::string garbage = (folder / "Garbage.qfp").string();
    std::ofstream(garbage, std::ios::binary) << "not a flare at all";
    struct Tile {
        void onThumbnail(ORV::FlareThumbnailInfo* info) { answered = answered || info->problem.has_value(); }
        bool answered = false;
    };
    for (auto _ : state) {
        auto loader = std::make_unique<ORV::FlareThumbnailLoader>();
        Tile tiles[5];
        for (int i = 0; i < 4; ++i) {
            loader->requestPresetThumbnail(costly[static_cast<std::size_t>(i)],
                                           VY::makeAction<ORV::FlareThumbnailInfo>(&tiles[i], &Tile::onThumbnail),
                                           kPresetSize, &tiles[i]);
        }
        loader->requestPresetThumbnail(garbage, VY::makeAction<ORV::FlareThumbnailInfo>(&tiles[4], &Tile::onThumbnail),
                                       kPresetSize, &tiles[4]);
        while (!tiles[4].answered) {
            loader->processNextRequest();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        state.PauseTiming();
        // The loader's end stops the drawing between two elements.
        loader.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(damagedAnswerBehindCostlyPresets)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
