#pragma once

#include "flare/QFElementRecord.h"

#include <cstdint>
#include <optional>

struct QFRenderContext;

// The Image Sprite element's core: its entry point renderImageSprite is in
// QFElementRenderers.h.

/// The largest working image of a sprite, in pixels (each of 16 bytes):
/// 512 MB. The source, the resized image and the canvas must each fit; a
/// sprite that needs more draws nothing. A 4K frame at the editor's largest
/// scale stays below it.
inline constexpr std::int64_t kMaxSpritePixels = std::int64_t{1} << 25;

/// The largest blur amount a sprite honours (the editor's own maximum):
/// larger values blur as much as this one.
inline constexpr float kMaxSpriteBlur = 50.0f;

/// Sizes of one sprite drawing.
struct QFSpriteGeometry {
    float factorX;          ///< resize factors, each at least 0.01
    float factorY;
    std::int32_t resizedWidth;  ///< Rw
    std::int32_t resizedHeight; ///< Rh
    std::int32_t canvasSide;    ///< S: even, the resized image fits it in any rotation with 8 pixels to spare
};

/// The sizes of an imageWidth × imageHeight sprite in a frameWidth ×
/// frameHeight output at the given scales: the longer image side gets a
/// tenth of the longer frame side, times the scale. Empty when a size is not
/// positive, a scale is not finite, the resize gives no pixel, or a working
/// image would exceed kMaxSpritePixels.
std::optional<QFSpriteGeometry> spriteGeometry(int frameWidth, int frameHeight, std::int32_t imageWidth,
                                               std::int32_t imageHeight, float scaleX, float scaleY) noexcept;

/// Draws the BGRA `image` centred at (x, y) of the context's output: tinted
/// by `tint` (red, green, blue bytes), scaled, rotated by `rotation` degrees,
/// blurred by 4 × floor(blur) Gaussian passes when blur ≥ 1, its colour
/// multiplied by `level`, and blended with `blendMode` (1 overlay, 2 opaque,
/// 3 multiply, anything else screen) inside the clip rectangle. Never writes
/// alpha. Draws nothing for an image that is not BGRA, is empty, has rows
/// shorter than 4 × width bytes or is too large, for non-finite arguments,
/// or when a later working image cannot be had. False only when the source
/// image cannot be allocated.
bool drawSprite(QFRenderContext& context, float scaleX, float scaleY, float rotation, int x, int y,
                const std::uint8_t tint[3], float blur, float level, int blendMode, const QFElementImage& image);
