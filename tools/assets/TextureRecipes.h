#pragma once

#include "tools/assets/TextureCanvas.h"

#include <cstdint>

/// Sizes of the generated textures. The noise textures tile; the lens
/// textures cover a 16:9 frame. Both stay modest so that the build stays
/// fast; the engine scales every texture to the output anyway.
inline constexpr int kNoiseTextureSide = 1024;
inline constexpr int kLensTextureWidth = 2048;
inline constexpr int kLensTextureHeight = 1152;

/// Draws the texture of `id` (1 to 15, the engine's texture ids) on a new
/// canvas of its size. Deterministic.
TextureCanvas drawTexture(std::int32_t id);
