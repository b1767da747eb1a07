// The most a single element can cost. Every element type at the largest
// values the flare editor lets it take (each numeric field at the far end of
// its range, both check boxes on; the position and the seeds stay at the
// type's defaults, since they pick a place and a pattern, not an amount),
// drawn through the renderer's host pass at 1920 × 1080 8-bit on one thread
// and on eight (the spreads also at 7680 × 4320). Beside them the presets
// whose fields once asked for minutes, read through the flare reader as a
// user's file is (every field held to what the editor allows), alone and a
// hundred times over, at the editor's list, thumbnail and preview sizes, at
// full HD and at the sizes where each cost most (the frames that take the
// narrow line scan, 8K), and the built-in default flare at every one of
// these sizes for scale. Every pass draws on a black frame, as a host's
// frame starts from its layer: drawn over the last pass's light, bright
// elements would find their frame white and cost less. Real and process
// CPU times: the CPU time shows the work where other programs share the
// machine, and CPU ÷ real time how many cores a case keeps busy.
#include "bench/BenchFrame.h"
#include "flare/ElementFieldBounds.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFRenderer.h"
#include "render/pixels/QFTextureCache.h"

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

/// A frame size, named as the benchmarks show it ("1920x1080").
struct FrameSize {
    int width;
    int height;

    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
/// The sizes the editor draws a preset at: an element list row's preview,
/// a library tile's thumbnail and the live preview; then a full HD frame.
const std::vector<FrameSize> kEditorSizes{{60, 49}, {200, 85}, {1000, 560}, {1920, 1080}};
/// The frames up to 1024 pixels a side where lines take the narrow scan,
/// the live preview's among them.
const std::vector<FrameSize> kNarrowScanSizes{{720, 480}, {800, 600}, {960, 540}, {1000, 560}, {1024, 768}};
constexpr FrameSize kFullHd{1920, 1080};
constexpr FrameSize k8K{7680, 4320};

/// Where the light sits, as fractions of the frame's width and height.
struct LightPlace {
    float x;
    float y;
};
/// Up and to the right of the centre, as a flare usually sits.
constexpr LightPlace kUsualLight{0.65f, 0.35f};
/// Where the host puts the light of a new instance.
constexpr LightPlace kHostDefaultLight{0.3f, 0.3f};

/// A renderer over a black frame, the light up and to the right of the
/// centre unless placed elsewhere.
class FlareFrame {
public:
    FlareFrame(std::unique_ptr<QFFlareRecord> flare, FrameSize size, int workers, LightPlace light = kUsualLight)
        : frame_(size.width, size.height, 8), flare_(std::move(flare)),
          bytes_(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4),
          workers_(static_cast<std::int16_t>(workers))
    {
        frame_.placeLight(light.x, light.y);
        startAfresh();
    }

    /// A new renderer and texture cache in place of the old ones: nothing
    /// made for an earlier frame is left.
    void startAfresh()
    {
        renderer_ = QFRenderer{};
        textures_ = std::make_unique<QFTextureCache>();
        renderer_.textureCache = textures_.get();
        frame_.context().textureCache = textures_.get();
        renderer_.workers = workers_;
        setFlare(renderer_, flare_.get());
        setRenderContext(renderer_, &frame_.context());
    }

    void clear() { std::fill(frame_.pixels(), frame_.pixels() + bytes_, std::uint8_t{0}); }
    bool render() { return renderFlare(renderer_, true, true); }

private:
    BenchFrame frame_;
    std::unique_ptr<QFFlareRecord> flare_;
    std::size_t bytes_;
    std::int16_t workers_;
    std::unique_ptr<QFTextureCache> textures_;
    QFRenderer renderer_;
};

/// Steady frames, whose set-ups the frame before made; or first frames,
/// each drawn by a fresh renderer that makes them.
enum class Frames { steady, first };

void run(benchmark::State& state, FlareFrame& frame, Frames frames = Frames::steady)
{
    // The first pass makes the set-ups that later frames keep.
    if (!frame.render()) {
        state.SkipWithError("the pass failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        frame.clear();
        if (frames == Frames::first) {
            frame.startAfresh();
        }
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

void elementMaxima(benchmark::State& state, std::int16_t type, FrameSize size, Frames frames)
{
    // Aperture Reflection draws from the frame edge the light comes near.
    const bool edge = type == kQFApertureReflection;
    FlareFrame frame(elementAtMaxima(type), size, static_cast<int>(state.range(0)),
                     edge ? LightPlace{-0.05f, 0.5f} : kUsualLight);
    run(state, frame, frames);
}

/// The types whose shapes grow with the frame and are blurred at their
/// maxima: run at 8K as well.
bool growsWithTheFrame(std::int16_t type)
{
    return type == kQFHorizontalSpread || type == kQFRectangularSpread || type == kQFVerticalPolySpread;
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

/// The preset's flare as it is, or with its first element repeated
/// `copies` times.
void preset(benchmark::State& state, const std::string& file, int copies, FrameSize size, LightPlace light,
            Frames frames)
{
    std::unique_ptr<QFFlareRecord> flare = readPreset(std::string(ORV_PRESET_DIR) + "/" + file);
    if (flare == nullptr || flare->count < 1) {
        state.SkipWithError("the preset cannot be read");
        return;
    }
    if (copies > 1) {
        for (int i = 1; i < copies; ++i) {
            flare->elements[i] = flare->elements[0];
        }
        flare->count = static_cast<std::int32_t>(copies);
    }
    FlareFrame frame(std::move(flare), size, static_cast<int>(state.range(0)), light);
    run(state, frame, frames);
}

void defaultFlare(benchmark::State& state, FrameSize size, Frames frames)
{
    auto flare = std::make_unique<QFFlareRecord>();
    QFRenderer loader;
    setFlare(loader, flare.get());
    if (!loadDefaultFlare(loader)) {
        state.SkipWithError("no default flare");
        return;
    }
    FlareFrame frame(std::move(flare), size, static_cast<int>(state.range(0)));
    run(state, frame, frames);
}

/// Registers `function` (called with the state and `args`) as `name` on one
/// thread and on eight.
template <typename Function, typename... Args>
void registerOnOneAndEight(const std::string& name, Function function, Args... args)
{
    benchmark::RegisterBenchmark(name.c_str(), function, args...)
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(8)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
}

bool registerElementBenchmarks()
{
    for (std::int16_t type = kQFFirstType; type <= kQFLastType; ++type) {
        if (elementFieldBounds(type).empty()) {
            continue;
        }
        std::string name;
        elementTypeName(type, name);
        std::vector<FrameSize> sizes{kFullHd};
        if (growsWithTheFrame(type)) {
            sizes.push_back(k8K);
        }
        for (const FrameSize size : sizes) {
            registerOnOneAndEight("ElementMaxima/" + name + "/" + size.name(), elementMaxima, type, size,
                                  Frames::steady);
            if (growsWithTheFrame(type)) {
                registerOnOneAndEight("FirstFrame/ElementMaxima/" + name + "/" + size.name(), elementMaxima, type,
                                      size, Frames::first);
            }
        }
    }
    // Each preset as it is, and with its element a hundred times over (the
    // most elements a flare holds), at the sizes where it once cost most.
    struct PresetCase {
        const char* file;
        int copies;
        std::vector<FrameSize> sizes;
        LightPlace light = kUsualLight;
        bool firstFrames = false; ///< also as first frames
    };
    const PresetCase presets[] = {
        {"random-fan-1024.qfp", 1, kEditorSizes},
        {"random-fan-1024.qfp", kMaxElements, kEditorSizes},
        {"max-shorts.qfp", 1, kEditorSizes},
        {"max-shorts.qfp", kMaxElements, kEditorSizes},
        // Lines turned by 90° just beside frames that take the narrow scan.
        {"stripe-angle90-scale5-offsetx1.qfp", 1, kNarrowScanSizes},
        {"starfilter-angle-90-position3-check1.qfp", 1, kNarrowScanSizes},
        // A Horizontal Spread at its maxima; the second file holds it a
        // hundred times, the largest flare the editor can make of it.
        // hundred times, the largest flare the editor can make of it. With
        // the light where the host first puts it, its ellipses cover the
        // frame.
        {"hspread-bounds-1.qfp", 1, {{720, 480}, {1000, 560}, kFullHd, k8K}, kHostDefaultLight, true},
        {"hspread-bounds-100.qfp", 1, {{720, 480}, {1000, 560}, kFullHd}, kHostDefaultLight, true},
    };
    for (const PresetCase& c : presets) {
        const std::string name = std::string(c.file) + (c.copies > 1 ? " x100/" : "/");
        for (const FrameSize size : c.sizes) {
            registerOnOneAndEight("Preset/" + name + size.name(), preset, std::string(c.file), c.copies, size,
                                  c.light, Frames::steady);
            if (c.firstFrames) {
                registerOnOneAndEight("FirstFrame/" + name + size.name(), preset, std::string(c.file), c.copies,
                                      size, c.light, Frames::first);
            }
        }
    }
    // The default flare at every size above, for scale, and as first frames
    // where the spreads are.
    std::vector<FrameSize> all{{60, 49}, {200, 85}};
    all.insert(all.end(), kNarrowScanSizes.begin(), kNarrowScanSizes.end());
    all.push_back(kFullHd);
    all.push_back(k8K);
    for (const FrameSize size : all) {
        registerOnOneAndEight("defaultFlare/" + size.name(), defaultFlare, size, Frames::steady);
    }
    for (const FrameSize size : {FrameSize{720, 480}, FrameSize{1000, 560}, kFullHd, k8K}) {
        registerOnOneAndEight("FirstFrame/defaultFlare/" + size.name(), defaultFlare, size, Frames::first);
    }
    return true;
}

[[maybe_unused]] const bool elementBenchmarksRegistered = registerElementBenchmarks();

} // namespace
