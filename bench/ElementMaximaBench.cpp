// The most a single element can cost. Every element type at the largest
// values the flare editor lets it take (each numeric field at the far end of
// its range, both check boxes on; the position and the seeds stay at the
// type's defaults, since they pick a place and a pattern, not an amount),
// drawn through the renderer's host pass at 1920 × 1080 8-bit on one thread
// and on eight. Beside them the presets whose fields once asked for minutes,
// read through the flare reader as a user's file is (every field held to
// what the editor allows), at the editor's list, thumbnail and preview sizes
// and at 1920 × 1080, alone and a hundred times over, and the built-in
// default flare at the same sizes for scale. Every pass draws on a black
// frame, as a host's frame starts from its layer: drawn over the last pass's
// light, bright elements would find their frame white and cost less. Real
// and process CPU times: the CPU time shows the work where other programs
// share the machine.
#include "bench/BenchFrame.h"
#include "flare/ElementFieldBounds.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

/// The sizes the editor draws a preset at: an element list row's preview,
/// a library tile's thumbnail and the live preview; then a full HD frame.
struct FrameSize {
    int width;
    int height;
};
constexpr FrameSize kSizes[] = {{60, 49}, {200, 85}, {1000, 560}, {1920, 1080}};

/// A renderer over a black frame, the light up and to the right of the
/// centre unless placed elsewhere.
class FlareFrame {
public:
    FlareFrame(std::unique_ptr<QFFlareRecord> flare, FrameSize size, int workers, float lightX = 0.65f,
               float lightY = 0.35f)
        : frame_(size.width, size.height, 8), flare_(std::move(flare)),
          bytes_(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4)
    {
        frame_.placeLight(lightX, lightY);
        renderer_.textureCache = &frame_.textureCache();
        renderer_.workers = static_cast<std::int16_t>(workers);
        setFlare(renderer_, flare_.get());
        setRenderContext(renderer_, &frame_.context());
    }

    void clear() { std::fill(frame_.pixels(), frame_.pixels() + bytes_, std::uint8_t{0}); }
    bool render() { return renderFlare(renderer_, true, true); }

private:
    BenchFrame frame_;
    std::unique_ptr<QFFlareRecord> flare_;
    std::size_t bytes_;
    QFRenderer renderer_;
};

void run(benchmark::State& state, FlareFrame& frame)
{
    // The first pass makes the set-ups that later frames keep.
    if (!frame.render()) {
        state.SkipWithError("the pass failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        frame.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(frame.render());
        benchmark::ClobberMemory();
    }
}

/// A soft white disc for the Image Sprite, which draws nothing without a
/// picture.
void giveSpritePicture(QFElementRecord& element)
{
    constexpr int kSide = 256;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(kSide * kSide * 4));
    if (pixels == nullptr) {
        throw std::bad_alloc();
    }
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float dx = static_cast<float>(x - kSide / 2) / (kSide / 2);
            const float dy = static_cast<float>(y - kSide / 2) / (kSide / 2);
            const float v = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            std::uint8_t* p = pixels + (y * kSide + x) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(v * 255.0f);
        }
    }
    element.releaseImage();
    element.image = QFElementImage{kImageFormatBGRA, kSide, kSide, kSide * 4, pixels};
}

/// The fields that pick where an element sits or which pattern its hash
/// noise draws: the position, the seeds and, for the types that track the
/// light, the offsets ext3 and ext4.
bool picksAPlace(std::int16_t type, BoundedField field)
{
    switch (field) {
    case BoundedField::Position:
    case BoundedField::Seed1:
    case BoundedField::Seed2:
    case BoundedField::Seed3:
        return true;
    case BoundedField::Ext3:
    case BoundedField::Ext4:
        return type == kQFStripe || type == kQFDisc || type == kQFEllipse || type == kQFImageSprite ||
               type == kQFHorizontalSpread || type == kQFRectangularSpread;
    default:
        return false;
    }
}

/// The element of `type` at the editor's largest values.
std::unique_ptr<QFFlareRecord> elementAtMaxima(std::int16_t type)
{
    auto flare = std::make_unique<QFFlareRecord>();
    flare->count = 1;
    QFElementRecord& element = flare->elements[0];
    setElementDefaults(type, element);
    for (const FieldBound& bound : elementFieldBounds(type)) {
        if (!picksAPlace(type, bound.field)) {
            setFieldValue(element, bound.field, bound.largest);
        }
    }
    element.check1 = 1;
    element.check2 = 1;
    if (type == kQFImageSprite) {
        giveSpritePicture(element);
    }
    return flare;
}

void elementMaxima(benchmark::State& state, std::int16_t type)
{
    // Aperture Reflection draws from the frame edge the light comes near.
    const bool edge = type == kQFApertureReflection;
    FlareFrame frame(elementAtMaxima(type), {1920, 1080}, static_cast<int>(state.range(0)), edge ? -0.05f : 0.65f,
                     edge ? 0.5f : 0.35f);
    run(state, frame);
}

/// The preset file's flare as the reader gives it.
std::unique_ptr<QFFlareRecord> readPreset(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto flare = std::make_unique<QFFlareRecord>();
    if (!readFlattenedFlare(*flare, bytes.data(), bytes.size(), false)) {
        return nullptr;
    }
    return flare;
}

/// The preset's flare, its first element repeated `copies` times.
void preset(benchmark::State& state, const std::string& file, int copies)
{
    std::unique_ptr<QFFlareRecord> flare = readPreset(std::string(ORV_PRESET_DIR) + "/" + file);
    if (flare == nullptr || flare->count < 1) {
        state.SkipWithError("the preset cannot be read");
        return;
    }
    for (int i = 1; i < copies; ++i) {
        flare->elements[i] = flare->elements[0];
    }
    flare->count = copies;
    const FrameSize size = kSizes[state.range(0)];
    FlareFrame frame(std::move(flare), size, static_cast<int>(state.range(1)));
    run(state, frame);
}

void defaultFlare(benchmark::State& state)
{
    auto flare = std::make_unique<QFFlareRecord>();
    QFRenderer loader;
    setFlare(loader, flare.get());
    if (!loadDefaultFlare(loader)) {
        state.SkipWithError("no default flare");
        return;
    }
    const FrameSize size = kSizes[state.range(0)];
    FlareFrame frame(std::move(flare), size, static_cast<int>(state.range(1)));
    run(state, frame);
}

bool registerElementBenchmarks()
{
    for (std::int16_t type = kQFFirstType; type <= kQFLastType; ++type) {
        if (elementFieldBounds(type).empty()) {
            continue;
        }
        std::string name;
        elementTypeName(type, name);
        benchmark::RegisterBenchmark(("ElementMaxima/" + name).c_str(), elementMaxima, type)
            ->ArgName("threads")
            ->Arg(1)
            ->Arg(8)
            ->UseRealTime()
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond);
    }
    // Each preset as it is, and with its element a hundred times over: the
    // most elements a flare holds.
    for (const char* file : {"random-fan-1024.qfp", "max-shorts.qfp"}) {
        for (const int copies : {1, kMaxElements}) {
            const std::string name = std::string("Preset/") + file + (copies > 1 ? " x100" : "");
            benchmark::RegisterBenchmark(name.c_str(), preset, std::string(file), copies)
                ->ArgNames({"size", "threads"})
                ->ArgsProduct({{0, 1, 2, 3}, {1, 8}})
                ->UseRealTime()
                ->MeasureProcessCPUTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}

// Registered while the program starts, like the benchmark declared below.
[[maybe_unused]] const bool elementBenchmarksRegistered = registerElementBenchmarks();

/// Sizes by index into kSizes: 60 × 49, 200 × 85, 1000 × 560, 1920 × 1080.
BENCHMARK(defaultFlare)
    ->ArgNames({"size", "threads"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 8}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
