/*
 * Renders a list of flare scenes into memory and reduces the resulting frames to checksums.
 * allScenes() describes the scenes, and renderFrame() builds a SceneFrame for one of them, which
 * owns the pixels, tables, cache and flare that the renderer and its context point at. The scene's
 * mode then selects a plain pass, a tiled motion blur or the same blur done by hand with one tile.
 * Setup failures throw, so a scene without its flare or profile block yields no checksum.
 */
#include "ReferenceScenes.h"

#include "flare/DefaultFlareData.h"
#include "flare/ElementFieldBounds.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "render/QFMotionBlur.h"
#include "render/QFRenderer.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFGuides.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFTextureCache.h"
#include "render/radial/QFProfileBlock.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace reference_scenes {
namespace {

// A marker in Scene::type rather than an element type; sceneFlare() turns it into a load of the
// whole default flare.
constexpr std::int16_t kDefaultFlare = -1;
// Must be at least 2, because the sub-frame positions are k / (kSubFrames - 1): here 0, 0.5 and 1.
constexpr int kSubFrames = 3;

/// Up and to the right of the centre, as a flare usually sits; Aperture
/// Reflection draws only with its light near an edge.
struct LightPlace {
    // Both members are fractions of the frame's width and height, so one place serves all sizes:
    // 0.65 of 320 is x = 208.
    float x;
    float y;
};
constexpr LightPlace kLight{0.65f, 0.35f};
// Slightly outside the frame: at a width of 320 the light is at x = 336, 16 pixels beyond the
// right edge.
constexpr LightPlace kLightAtRightEdge{1.05f, 0.35f};

/// Where the light is at the close shutter, relative to the open one.
constexpr float kMoveX = 40.0f;
constexpr float kMoveY = 12.0f;

void loadDefaultFlareInto(QFFlareRecord& flare)
{
    const std::span<const std::uint8_t> data = defaultFlareData();
    if (!readFlattenedFlare(flare, data.data(), data.size(), false)) {
        throw std::runtime_error("the default flare cannot be read");
    }
}

/// A new Image Sprite has no picture: the scene lends it the default
/// flare's caustic.
void borrowCaustic(QFElementRecord& element)
{
    const auto flare = std::make_unique<QFFlareRecord>();
    loadDefaultFlareInto(*flare);
    for (int i = 0; i < flare->count; ++i) {
        if (elementName(flare->elements[i]) == "Caustic_01") {
            // Both records hold the same pixel pointer after this copy, so the donor's must be
            // cleared before the donor goes at the return.
            element.image = flare->elements[i].image;
            flare->elements[i].image.imagePixels = nullptr; // now owned by `element`
            return;
        }
    }
    throw std::runtime_error("the default flare has no caustic sprite");
}

/// A preset of the flare reader's fuzz corpus, read as a user's file is.
void loadPresetInto(QFFlareRecord& flare, const std::string& file)
{
    std::ifstream in(std::string(ORV_FUZZ_CORPUS) + "/fuzz_flare_reader/" + file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Reading through istreambuf_iterator bypasses the stream's state flags, so `in` still tells
    // whether the file opened and does not turn false at its end.
    if (!in || !readFlattenedFlare(flare, bytes.data(), bytes.size(), false)) {
        throw std::runtime_error("the preset cannot be read: " + file);
    }
}

/// Stripe and Star Filter presets that once took minutes in frames of about
/// 481 to 1024 pixels (lines turned by 90° lying just beside the frame).
constexpr const char* kPresets[] = {"stripe-angle90-scale5-offsetx1.qfp",
                                    "starfilter-angle-90-position3-check1.qfp"};
constexpr std::pair<int, int> kPresetSizes[] = {{720, 480}, {800, 600}, {960, 540}, {1000, 560}, {1024, 768}};

/// The shape elements that blur, drawn at their maxima as well.
constexpr std::int16_t kBlurringShapes[] = {kQFTiltedEllipses, kQFBarrel, kQFHorizontalSpread, kQFRectangularSpread,
                                            kQFVerticalPolySpread};

/// Every numeric field of the element at the far end of the editor's range,
/// both check boxes on; its place (position, offsets) and seeds stay.
void raiseToMaxima(QFElementRecord& element)
{
    // Only fields that the bounds table lists for this type are raised. The skipped ones keep the
    // values from setElementDefaults(), which therefore has to run first.
    for (const FieldBound& bound : elementFieldBounds(element.type)) {
        switch (bound.field) {
        case BoundedField::Position:
        case BoundedField::Ext3:
        case BoundedField::Ext4:
        case BoundedField::Seed1:
        case BoundedField::Seed2:
        case BoundedField::Seed3:
            break;
        default:
            setFieldValue(element, bound.field, bound.largest);
        }
    }
    element.check1 = 1;
    element.check2 = 1;
}

// The order of the tests matters: a preset is settled first and takes flareName as its file name,
// then atMaxima, which needs a real element type because it goes straight to setElementDefaults().
// Image Sprite gets its borrowed picture only on the last path, not at maxima.
std::unique_ptr<QFFlareRecord> sceneFlare(const Scene& scene)
{
    const std::int16_t type = scene.type;
    auto flare = std::make_unique<QFFlareRecord>();
    if (type == kPresetFlare) {
        loadPresetInto(*flare, scene.flareName);
        return flare;
    }
    if (scene.atMaxima) {
        flare->count = 1;
        setElementDefaults(type, flare->elements[0]);
        raiseToMaxima(flare->elements[0]);
        return flare;
    }
    if (type == kDefaultFlare) {
        loadDefaultFlareInto(*flare);
        return flare;
    }
    flare->count = 1;
    setElementDefaults(type, flare->elements[0]);
    if (type == kQFImageSprite) {
        borrowCaustic(flare->elements[0]);
    }
    return flare;
}

/// A frame with something under the flare: colour ramps across and down,
/// a finer pattern in blue and alpha, so that every blend's rounding shows.
template <typename T>
void fillPattern(std::uint8_t* bytes, int width, int height)
{
    // The rows carry no padding, so one pointer can run through the whole frame, four channels at
    // a time with alpha first.
    auto* pixel = reinterpret_cast<T*>(bytes);
    // Brings an 8-bit level to the scale of T: 200 stays 200, becomes 51400 at 16 bits and about
    // 0.784 as a float.
    const auto value = [](int level) -> T {
        if constexpr (sizeof(T) == 1) {
            return static_cast<T>(level);
        } else if constexpr (sizeof(T) == 2) {
            return static_cast<T>(level * 257);
        } else {
            return static_cast<T>(static_cast<float>(level) / 255.0f);
        }
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, pixel += 4) {
            // The mask keeps alpha between 192 and 255. At 16 bits 255 becomes 32768 and 192
            // becomes 24672, so full alpha is not 65535 there.
            const int alpha = 255 - ((x ^ y) & 63);
            if constexpr (sizeof(T) == 2) {
                pixel[0] = static_cast<T>(alpha * 0x8000 / 255); // the host's alpha scale
            } else {
                pixel[0] = value(alpha);
            }
            // Dividing by the width makes the ramp span the frame at each size: 320 pixels across,
            // red runs from 0 to 319 × 200 / 320 = 199. Green does the same down the frame, while
            // blue repeats and stays within 0 to 63.
            pixel[1] = value(x * 200 / width);
            pixel[2] = value(y * 180 / height);
            pixel[3] = value(((x * 3 + y * 5) & 127) / 2);
        }
    }
}

/// The scene's frame, its context and everything the context points at.
class SceneFrame {
public:
    // bitDepth / 2 is the size of a four-channel pixel in bytes: 4, 8 or 16 for depths of 8, 16
    // and 32. A 320 × 180 scene at 16 bits thus takes 460800 bytes.
    explicit SceneFrame(const Scene& scene)
        : scene_(scene), bytes_(static_cast<std::size_t>(scene.width) * static_cast<std::size_t>(scene.height) *
                                static_cast<std::size_t>(scene.bitDepth / 2))
    {
        buildScreenTable(screen_);
        switch (scene.bitDepth) {
        case 8:
            fillPattern<std::uint8_t>(bytes_.data(), scene.width, scene.height);
            break;
        case 16:
            fillPattern<std::uint16_t>(bytes_.data(), scene.width, scene.height);
            break;
        default:
            fillPattern<float>(bytes_.data(), scene.width, scene.height);
            break;
        }
        initRenderContext(context_);
        context_.width = static_cast<std::int16_t>(scene.width);
        context_.height = static_cast<std::int16_t>(scene.height);
        context_.bitDepth = static_cast<std::int16_t>(scene.bitDepth);
        context_.bytesPerPixel = static_cast<std::int16_t>(scene.bitDepth / 2);
        context_.rowBytes = scene.width * scene.bitDepth / 2;
        context_.clipRight = static_cast<std::int16_t>(scene.width);
        context_.clipBottom = static_cast<std::int16_t>(scene.height);
        context_.pixels = bytes_.data();
        context_.globalTables = screen_.data();
        const LightPlace light = scene.type == kQFApertureReflection ? kLightAtRightEdge : kLight;
        context_.lightX = static_cast<float>(scene.width) * light.x;
        context_.lightY = static_cast<float>(scene.height) * light.y;
        // Has to follow initRenderContext(), since the scale passed here is read from the context.
        if (!profiles_.attach(context_, scene.width, context_.scale)) {
            throw std::runtime_error("no profile block");
        }
        renderer_.zeroAllocHook = zeroAllocHook;
        // Frees with delete[] on bytes, so the blocks that zeroAllocHook hands out must come from
        // a matching new[].
        renderer_.freeHook = [](void* block) { delete[] static_cast<std::uint8_t*>(block); };
        renderer_.textureCache = &cache_;
        flare_ = sceneFlare(scene);
        // The renderer gets a plain pointer; flare_ keeps the ownership and has to stay alive
        // while the renderer draws.
        setFlare(renderer_, flare_.get());
    }

    // Draws over the pattern in bytes_ and returns a copy, so a second call would draw on top of
    // the first result. `anyOutcome` only excuses a failed whole-frame pass: the tiled path throws
    // regardless, and the untiled path uses neither argument.
    std::vector<std::uint8_t> render(const RendererSetup& setup, bool anyOutcome)
    {
        // Guides draw only once the editor has switched them on.
        guidesEnabled.store(true);
        if (scene_.mode == Mode::wholeFrame) {
            // The context is set before `setup` runs, so that the callback sees a renderer ready
            // to draw and has the last word on its settings.
            setRenderContext(renderer_, &context_);
            if (setup) {
                setup(renderer_);
            }
            if (!renderFlare(renderer_, true, true) && !anyOutcome) {
                throw std::runtime_error("the pass failed: " + scene_.key());
            }
        } else if (scene_.mode == Mode::motionBlurTiles) {
            renderTiles(setup);
        } else {
            renderUntiled();
        }
        return bytes_;
    }

private:
    /// As a motion-blurred host pass draws one light: per tile, the
    /// sub-frames are drawn into the black frame tile, summed, averaged and
    /// screened over the frame.
    void renderTiles(const RendererSetup& setup)
    {
        // The copy keeps frame, clip and tables the same, so the two shutter ends differ only in
        // the light's place.
        QFRenderContext close = context_;
        close.lightX += kMoveX;
        close.lightY += kMoveY;
        std::vector<float> positions;
        for (int k = 0; k < kSubFrames; ++k) {
            positions.push_back(static_cast<float>(k) / (kSubFrames - 1));
        }
        setRenderContext(renderer_, &context_);
        if (setup) {
            setup(renderer_);
        }
        const QFMotionBlurResult result = renderMotionBlurred(renderer_, context_, close, positions, nullptr);
        // Two separate failures: the buffers could not be allocated, or the pass ended with a
        // nonzero answer.
        if (!result.allocated || result.hostAnswer != 0) {
            throw std::runtime_error("the motion-blurred pass failed: " + scene_.key());
        }
    }

    /// The motion blur with one frame-sized tile, on one thread.
    void renderUntiled()
    {
        // The tiles hold three colour channels and no alpha, so a pixel takes 3, 6 or 12 bytes
        // against 4, 8 or 16 in the frame.
        const int pixelBytes = scene_.bitDepth / 8 * 3;
        const std::size_t tileBytes = static_cast<std::size_t>(scene_.width) * scene_.height * pixelBytes;
        // One allocation serves both buffers. The one at the start has rows of double length and
        // fills two thirds of the block; the other takes the last third. At 320 × 180 and 8 bits a
        // tile is 172800 bytes and the block 518400.
        std::vector<std::uint8_t> block(tileBytes * 3);
        QFMotionBlurBuffers buffers{block.data() + tileBytes * 2, block.data(), scene_.height, scene_.width, pixelBytes,
                                    pixelBytes * scene_.width * 2, pixelBytes * scene_.width};
        QFRenderContext open = context_;
        QFRenderContext close = context_;
        close.lightX += kMoveX;
        close.lightY += kMoveY;
        // Done before the loop because the sub-frame contexts are interpolated from `open`, and
        // the resolve and composite steps take it as well.
        clipToMotionBlurTile(open, buffers, 0, 0);
        // The accumulation is cleared once, the frame tile before each sub-frame. Without the
        // second, a sub-frame would be drawn over the one before and its light summed again.
        clearAccumulation(renderer_, buffers);
        renderer_.noUpload = 1;
        renderer_.workers = 1;
        for (int k = 0; k < kSubFrames; ++k) {
            clearFrameTile(buffers);
            QFRenderContext sub{};
            interpolateContext(open, close, sub, static_cast<float>(k) / (kSubFrames - 1));
            setRenderContext(renderer_, &sub);
            renderFlare(renderer_, true, true);
            accumulateFrame(renderer_, buffers, sub);
        }
        // The divisor must equal the number of accumulated sub-frames, or the flare comes out too
        // bright or too dark.
        resolveAccumulation(buffers, kSubFrames, open);
        // The frame's own pixels in bytes_ are first touched here; the sub-frames went into the
        // tile.
        compositeFlareScreen(renderer_, bytes_.data(), context_.rowBytes, open);
        renderer_.noUpload = 0;
        // The renderer was last given a `sub` whose life ended with its loop pass, so it is
        // pointed back at the member context.
        setRenderContext(renderer_, &context_);
    }

    // A reference, not a copy: the Scene must outlive this object, as it does inside
    // renderFrame().
    const Scene& scene_;
    std::vector<std::uint8_t> bytes_;
    std::array<std::uint8_t, kScreenTableSize> screen_{};
    QFProfileBlock profiles_;
    QFTextureCache cache_;
    QFRenderContext context_{};
    QFRenderer renderer_;
    std::unique_ptr<QFFlareRecord> flare_;
};

} // namespace

// Gives names such as "default flare 320x180 8 frame". The maxima mark is needed because those
// scenes otherwise share flare, size, depth and mode with ordinary ones. The suffixes are indexed
// by the value of Mode, so they must stay in the order of its enumerators.
std::string Scene::key() const
{
    const char* const modes[] = {" frame", " tiles", " untiled"};
    return flareName + (atMaxima ? " at maxima " : " ") + std::to_string(width) + "x" + std::to_string(height) + " " +
           std::to_string(bitDepth) + modes[static_cast<int>(mode)];
}

// Each flare, the default one included, gives 2 modes × 3 sizes × 3 depths = 18 scenes. The
// presets add 5 × 3 × 2 = 30 and the shapes at maxima 5 × 3 × 3 = 45. Untiled scenes are not
// listed; a caller has to set that mode itself.
std::vector<Scene> allScenes()
{
    std::vector<std::pair<std::string, std::int16_t>> flares;
    for (std::int16_t type = kQFFirstType; type <= kQFLastType; ++type) {
        const std::string_view name = elementInternalName(type);
        // Type numbers without an internal name are gaps in the range and give no scene.
        if (!name.empty()) {
            flares.emplace_back(std::string(name), type);
        }
    }
    flares.emplace_back("default flare", kDefaultFlare);
    std::vector<Scene> scenes;
    for (const Mode mode : {Mode::wholeFrame, Mode::motionBlurTiles}) {
        for (const auto& [width, height] : {std::pair{320, 180}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
            for (const int depth : {8, 16, 32}) {
                for (const auto& [name, type] : flares) {
                    scenes.push_back({name, type, width, height, depth, mode});
                }
            }
        }
    }
    for (const auto& [width, height] : kPresetSizes) {
        for (const int depth : {8, 16, 32}) {
            for (const char* preset : kPresets) {
                scenes.push_back({preset, kPresetFlare, width, height, depth, Mode::wholeFrame});
            }
        }
    }
    for (const std::int16_t type : kBlurringShapes) {
        const std::string name(elementInternalName(type));
        for (const int depth : {8, 16, 32}) {
            scenes.push_back({name, type, 320, 180, depth, Mode::wholeFrame, true});
            scenes.push_back({name, type, 320, 180, depth, Mode::motionBlurTiles, true});
            scenes.push_back({name, type, 1280, 720, depth, Mode::wholeFrame, true});
        }
    }
    return scenes;
}

// A new SceneFrame per call means that no texture cache, profile block or drawn pixels carry over
// from one scene to the next.
std::vector<std::uint8_t> renderFrame(const Scene& scene, const RendererSetup& setup, bool anyOutcome)
{
    SceneFrame frame(scene);
    return frame.render(setup, anyOutcome);
}

std::uint64_t renderChecksum(const Scene& scene, const RendererSetup& setup)
{
    const std::vector<std::uint8_t> bytes = renderFrame(scene, setup);
    return checksum(bytes.data(), bytes.size());
}

// The result depends on the machine's byte order, since whole words are read as they lie in
// memory. The size goes into the starting value, so buffers that differ only in length start from
// different states.
std::uint64_t checksum(const std::uint8_t* bytes, std::size_t size) noexcept
{
    // 64-bit words folded with a multiply and a rotation: every byte and
    // its place count, and it runs at memory speed.
    std::uint64_t hash = 0x9E3779B97F4A7C15u ^ size;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
        // A rotation, as 29 + 35 = 64. Multiplying carries differences only towards the high bits;
        // this brings them back down for the next word.
        hash = (hash << 29) | (hash >> 35);
    }
    // Takes the up to seven bytes left over: a size of 20 gives two words and then four single
    // bytes.
    for (; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0xC4CEB9FE1A85EC53u;
    }
    // Folds the high bits into the low ones, which the last multiplication mixed least.
    return hash ^ (hash >> 31);
}

} // namespace reference_scenes
