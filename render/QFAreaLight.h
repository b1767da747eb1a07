#pragma once

#include <cstdint>
#include <vector>

struct QFFlareRecord;
struct QFRenderContext;

// Area lights: an image (a flare map) becomes many small lights, one per
// 2 × 2 block of the map whose pixels carry weight, and the flare is
// rendered once per light through a callback.
//
// Area images have four channels per pixel: the weight (alpha), then red,
// green and blue. 8-bit channels run to 255, 16-bit ones to 0x8000 (the
// host's scale, on which the un-multiply works too), floats to 1.0; a map
// gives the same lights at every depth.

/// A source map or output image.
struct AreaImage {
    void* pixels;
    std::uint32_t rowBytes;
    std::int16_t height;
    std::int16_t width;
    std::int16_t bitDepth; ///< 8, 16 or 32
};

/// One light made from a block of the map.
struct AreaLightPoint {
    float red;   ///< mean colour of the block's weighted pixels, 1.0 = full
    float green;
    float blue;
    float weight;    ///< their mean weight, 1.0 = full
    float x;         ///< weighted centre relative to the sampled map: 0 the left edge, 1 the right
    float y;         ///< 0 the top edge, 1 the bottom
    float weightSum; ///< the sum of their weights, in the map's own units
    std::int32_t pixelCount; ///< 1 to 4
};

struct AreaLightSettings {
    std::uint8_t tint[4];  ///< alpha (not read), red, green, blue: multiplies the points' colours
    float brightness;      ///< scaled by 0.25 before use
    float resolution;      ///< sampling and rendering scale, 0.01 to 1 (1 = full)
    float blackLevel;      ///< levels look-up, 0 to 1
    float whiteLevel;
    const std::uint8_t* unMultiplyTable; ///< the divide table, or null: no un-multiply
    std::uint8_t levelsOn; ///< levels look-up on the colour channels
    std::uint8_t filterOn; ///< 3 × 3 Gaussian with a one-pixel black frame
    std::uint8_t preview;  ///< copy the processed map into the output instead of rendering

    /// Applies the tint to the context's base colour (a tint of 0, 0, 0
    /// counts as white), multiplies its brightness by `factor` and sets its
    /// colour to base × brightness.
    void applyTint(QFRenderContext& context, float factor) const noexcept;
};

/// Called once per point with the context set up for it: the flare,
/// context, point count, point index, first and last flags and the caller's
/// argument. 0 continues; anything else stops and becomes the result.
using AreaFlareCallback = std::int16_t (*)(QFFlareRecord& flare, QFRenderContext& context, std::int32_t count,
                                           std::int32_t index, bool first, bool last, void* argument);

// Result codes of the area light.
inline constexpr std::int16_t kAreaOutOfMemory = 4;
inline constexpr std::int16_t kAreaBadDepth = 512;
inline constexpr std::int16_t kAreaBadArgument = 516;

/// Samples `source` into points and calls `callback` once per point whose
/// brightness is above 0 (and always for the first and the last) with the
/// context set up for it. Below full resolution the flare is rendered into a
/// reduced buffer that is resized into `output` at the end. The context's
/// buffer, clip rectangle, profile layout and scale are as they were when
/// it returns; its colour, brightness and light position are the last
/// point's. With `settings.preview` the processed map is copied into
/// `output` and nothing is rendered. A source of a depth other than 8, 16
/// or 32 samples nothing and returns 0.
/// Results: 0; 516 when an argument is missing or malformed (an image of the
/// wrong layout, rows or pixels that do not start on a whole channel, an
/// output of another depth, a resolution outside 0.01 to 1); 4 when a work
/// buffer cannot be had; the callback's non-zero result.
std::int16_t renderAreaFlare(const AreaImage* source, AreaImage* output, QFFlareRecord* flare,
                             QFRenderContext* context, const AreaLightSettings& settings, AreaFlareCallback callback,
                             void* argument);

/// The samplers of each depth: process the map (filter, levels, copy),
/// copy it into `preview` when given (and stop), resize it by the
/// resolution, un-multiply it, and append one point per weighted 2 × 2
/// block to `points`. 512 for a missing or malformed source or preview, or
/// one of another depth; 516 for a resolution outside 0.01 to 1; 4 when a
/// work buffer cannot be had; else 0. The point list may throw
/// std::bad_alloc as it grows.
std::int16_t sampleAreaLight8(const AreaImage* source, std::vector<AreaLightPoint>& points,
                              const AreaLightSettings& settings, AreaImage* preview);
std::int16_t sampleAreaLight16(const AreaImage* source, std::vector<AreaLightPoint>& points,
                               const AreaLightSettings& settings, AreaImage* preview);
std::int16_t sampleAreaLightFloat(const AreaImage* source, std::vector<AreaLightPoint>& points,
                                  const AreaLightSettings& settings, AreaImage* preview);

/// Puts the point's colour (white when black), base colour and position
/// into the context and limits its brightness to 3. Mode 1 or 3: brightness
/// 1 and scale = weight × scale (at least 0.1); mode 2 or 3: brightness =
/// weight and colour = base × weight.
void applyAreaLightPoint(QFRenderContext& context, const AreaLightPoint& point, int mode) noexcept;

/// Points the context at a buffer of four-channel pixels of `depth` bits
/// per channel: size, pixels, bit depth, bytes per pixel, whole-buffer clip
/// rectangle and packed row bytes.
void setRenderContextBuffer(QFRenderContext& context, void* pixels, int width, int height, int depth) noexcept;
