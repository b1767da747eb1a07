#pragma once

#include "flare/QFElementRecord.h"

#include <cstdint>
#include <string_view>

/// The procedural sprite images of the built-in default flare, each drawn
/// after a lens artefact of its kind.
enum class DefaultSprite {
    streak,     ///< anamorphic streak: a thin line through a hot white core, bluish tails
    halo,       ///< glow halo: a hot core in a veil of fine radial fibres, ringed by a faint coloured halo
    wideStreak, ///< anamorphic smear: a long, soft, faintly striated band with an elongated hot core
    arc,        ///< ring-ghost fragment: the upper half of a thin ring, sharp outside, uneven along its length
    caustic,    ///< caustic ghost: a bright, sharp-edged, slightly irregular ring over a rippled, streaked interior
    aperture,   ///< aperture ghost: a soft hexagon with a mottled fill, a brighter rim and faint colour fringes
};

/// Draws `sprite` as a BGRA image (straight alpha, row bytes 4 × width) of
/// the given size into `image`, which must hold no pixels. Each pixel adds
/// its colour times its alpha to the frame, as the Image Sprite element
/// screens it; the border pixels are black. Deterministic. False for a
/// side below 2 pixels or when the pixel block cannot be allocated.
bool drawDefaultSprite(DefaultSprite sprite, std::int32_t width, std::int32_t height, QFElementImage& image);
