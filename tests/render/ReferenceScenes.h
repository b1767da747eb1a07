#pragma once

#include "flare/QFFlareRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct QFRenderer;

namespace reference_scenes {

/// How a scene's frame is drawn: in one host pass over the whole frame, or
/// motion-blurred (three sub-frames, the light moving between the open and
/// the close shutter) tile by tile into the engine's alpha-less tiles, or
/// motion-blurred the same way with one tile of the whole frame.
enum class Mode { wholeFrame, motionBlurTiles, motionBlurUntiled };

/// Scene::type of a scene that draws a preset file of the flare reader's
/// fuzz corpus, named by Scene::flareName.
inline constexpr std::int16_t kPresetFlare = -2;

/// One flare over a patterned frame: every element type that has a
/// renderer, alone at its defaults, the built-in default flare, and presets
/// that once cost minutes at some frame sizes.
struct Scene {
    std::string flareName; ///< the type's internal name, "default flare" or the preset's file name
    std::int16_t type;     ///< the type code; -1 for the default flare, kPresetFlare for a preset
    int width;
    int height;
    int bitDepth;
    Mode mode;
    /// The type's element with every numeric field at the largest value
    /// the editor allows (but its place and seeds), instead of its defaults.
    bool atMaxima = false;

    /// "<flare>[ at maxima] <width>x<height> <depth> <mode>", the key of the
    /// reference table.
    std::string key() const;
};

/// Every scene: each flare at 320 × 180 (small enough for the sanitizers),
/// 1280 × 720 and 1920 × 1080, at 8, 16 and 32 bits, whole frame and
/// motion-blurred tiles; then the presets, whole frame at the three depths,
/// at the sizes that take the narrow line scan where they once cost
/// minutes (720 × 480 to 1024 × 768); then the shape elements that blur
/// (Tilted Ellipses, Barrel and the spreads) at their maxima, at 320 × 180
/// whole and in tiles and at 1280 × 720 whole, at the three depths.
std::vector<Scene> allScenes();

/// Called on the renderer before each pass, so that a test can choose how
/// the pass is run (the default leaves the renderer as it is).
using RendererSetup = std::function<void(QFRenderer&)>;

/// Renders the scene and returns a 64-bit checksum of the whole output
/// frame (alpha included). Throws std::runtime_error when the scene cannot
/// be set up or a pass fails.
std::uint64_t renderChecksum(const Scene& scene, const RendererSetup& setup = {});

/// The scene's output frame itself (rows packed, four channels of the
/// depth); with `anyOutcome` a pass that fails is not an error.
std::vector<std::uint8_t> renderFrame(const Scene& scene, const RendererSetup& setup = {}, bool anyOutcome = false);

/// The 64-bit checksum of a byte block.
std::uint64_t checksum(const std::uint8_t* bytes, std::size_t size) noexcept;

} // namespace reference_scenes
