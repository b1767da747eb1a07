#pragma once

#include "flare/QFElementRecord.h"

#include <cstdint>
#include <string_view>

/// The procedural sprite images of the built-in default flare.
enum class DefaultSprite {
    streak,     ///< short horizontal streak with a bright core
    halo,       ///< soft ring with a faint inner glow
    wideStreak, ///< long anamorphic streak
    arc,        ///< upper half of a thin ring
    caustic,    ///< wavy, slightly dispersed caustic ring
    aperture,   ///< soft hexagonal aperture ghost
};

/// Draws `sprite` as a BGRA image (straight alpha, row bytes 4 × width) of
/// the given size into `image`, which must hold no pixels. Deterministic.
/// False when the pixel block cannot be allocated.
bool drawDefaultSprite(DefaultSprite sprite, std::int32_t width, std::int32_t height, QFElementImage& image);
