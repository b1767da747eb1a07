#pragma once

#include <cstdint>

struct QFFlareRecord;
struct QFPass;
class QFTextureCache;

/// The render state a caller fills for the engine and every element renderer
/// reads. Value-initialise it (`QFRenderContext context{};`), then call
/// initRenderContext and fill the rest; fields marked "default" are the ones
/// initRenderContext sets.
///
/// Pixel layout: four channels alpha, red, green, blue (4, 8 or 16 bytes per
/// pixel), or three channels red, green, blue (3, 6 or 12 bytes) in the
/// alpha-less buffers of the motion blur and the temporary layers. `pixels`
/// addresses the clip rectangle's top-left pixel: pixel (x, y) lies at
/// pixels + (y - clipTop) * rowBytes + (x - clipLeft) * bytesPerPixel.
struct QFRenderContext {
    float colorR; ///< default 1: base colour times brightness, recomputed by each pass
    float colorG;
    float colorB;
    float brightness; ///< default 1; a pass multiplies it by the edge-reaction factor
    float baseR;      ///< default 1: light colour divided by its largest channel
    float baseG;
    float baseB;
    float lightX; ///< default 100: light position in output pixels, x right
    float lightY; ///< default 100: y down
    float scale;  ///< default 1: size factor of the whole flare
    float angle;  ///< extra rotation: the host's "Angle" / 24, 0 in the editor
    std::uint8_t* profile8[4];         ///< 8-bit radial-profile scratch arrays
    const std::uint8_t* globalTables;  ///< the 64 K screen table (then, in the effect, the divide table)
    std::uint8_t* pixels;              ///< output, at the clip rectangle's top-left pixel
    std::int32_t profileLength;        ///< usable entries of each profile array
    std::int32_t rowBytes;
    std::int16_t height;
    std::int16_t width;
    std::int16_t bytesPerPixel; ///< default 4; 8 or 16 for 16-bit and float; 3, 6, 12 without alpha
    std::int16_t clipTop;       ///< clip rectangle, bottom and right exclusive
    std::int16_t clipBottom;
    std::int16_t clipLeft;
    std::int16_t clipRight;
    std::int16_t bitDepth;       ///< 8, 16 or 32 bits per channel
    std::uint16_t* profile16[4]; ///< 16-bit scratch arrays
    float* profileF[4];          ///< float scratch arrays
    std::int32_t gpuProfileWidth; ///< 2048 while a GPU scratch exists
    void* gpuScratch;
    float centreX; ///< flare centre of the current pass (updateFlareCentre)
    float centreY;
    std::uint8_t centreFollowsLight;  ///< copy of the flare's centreOffsetEnabled
    const std::uint8_t* texturePixels; ///< the current element's scaled texture, or null
    std::int32_t textureRowBytes;
    std::int32_t textureHeight;
    std::int32_t textureWidth;
    std::int32_t textureX; ///< top-left placement of the texture in the output
    std::int32_t textureY;
    float noiseAmount;   ///< the current element's texture strength
    float noisePosition; ///< and tracking
    std::int16_t textureDepth; ///< 8, 16 or 32
    QFTextureCache* textureCache;
    float edgeWidth;   ///< default 0.25: edge band as a fraction of the smaller frame side
    float edgeFeather; ///< default 0.5: feather as a fraction of the band
    float edgeReact;   ///< default 0: reaction strength, -3 to 3; 0 is off
    std::uint8_t edgeVisualize; ///< default 0: paint the edge band before the elements
    std::uint8_t showGuides;    ///< the preview draws guide lines after the elements
    /// The pass this context draws a band of (render/base/QFPass.h), set by
    /// the renderer for the length of a pass; null: the context's clip
    /// rectangle is the whole pass.
    const QFPass* pass;
    /// How many of the last entries before profileLength are known to be 0
    /// in the red, green and blue profile arrays of the context's depth, so
    /// that a profile build need not clear them again (0: nothing known).
    /// Kept by the profile builders; reset whenever the arrays are carved.
    std::int32_t profileZeroTail;
};

/// The obscuration mode of the light-colour functions.
enum QFObscurationMode : std::int16_t {
    kObscureNone = 0,
    kObscureRgb = 1,
    kObscureAlpha = 2,
    kObscureRgbAlpha = 3,
    kObscureInverseAlpha = 4,
    kObscureLuminance = 5,
    kObscureInverseLuminance = 6,
};

/// Sets the defaults: colour, brightness and base colour 1, light at
/// (100, 100), scale 1, 4 bytes per pixel, edge width 0.25, feather 0.5,
/// no edge reaction or visualisation. Every other field keeps its value.
void initRenderContext(QFRenderContext& context) noexcept;

// The light-colour functions turn the user's colour and an optional sample
// of the obscuring layer into `brightness`, `baseR`..`baseB` and
// `colorR`..`colorB`. `colour` is alpha, red, green, blue bytes (alpha
// ignored); `sample` is one pixel alpha, red, green, blue in the host's
// scale (255, 0x8000 or 1.0 = full), or null when none was taken, which acts
// as mode kObscureNone. A mode outside 0 to 6 also leaves colour and
// brightness as given. A colour that is black (after the tint) becomes white
// at 8 bits and in float, and stays black at 16 bits.
void setLightColor8(QFRenderContext& context, const std::uint8_t colour[4], const std::uint8_t sample[4],
                    std::int16_t mode, float brightness) noexcept;
void setLightColor16(QFRenderContext& context, const std::uint8_t colour[4], const std::uint16_t sample[4],
                     std::int16_t mode, float brightness) noexcept;
void setLightColorFloat(QFRenderContext& context, const std::uint8_t colour[4], const float sample[4],
                        std::int16_t mode, float brightness) noexcept;

/// The flare centre for the next element: the frame centre, or, when the
/// flare's centre follows the light, the light moved by the centre offset
/// (an offset of 0.5, 0.5 puts the centre on the light).
void updateFlareCentre(QFRenderContext& context, const QFFlareRecord& flare) noexcept;

/// The factor by which a pass multiplies `brightness` as the light nears the
/// frame border: 1 inside, 1 + edgeReact at the border, never below 0. It is
/// measured against the whole frame, not the clip rectangle, so the tiles of
/// one frame agree.
float edgeReactionFactor(const QFRenderContext& context) noexcept;

/// Paints the edge band (measured from the frame's edges) in red with full
/// alpha into the four-channel output, when `edgeVisualize` is set and
/// `edgeWidth` > 0. Only pixels inside the clip rectangle are written; three-
/// channel buffers are left alone. `hostPass` selects the 16-bit alpha: the
/// host's 0x8000, else 0xFFFF.
void drawEdgeVisualization(QFRenderContext& context, bool hostPass);
