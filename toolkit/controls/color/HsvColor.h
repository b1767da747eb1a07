#pragma once

#include <cstdint>

namespace VY {

/// A colour as three channels 0..1.
struct ColorTriple {
    float a = 0.0f; ///< red or hue
    float b = 0.0f; ///< green or saturation
    float c = 0.0f; ///< blue or value

    friend bool operator==(const ColorTriple&, const ColorTriple&) = default;
};

/// Hue, saturation and value of r, g, b (all 0..1): v = max; s = (max -
/// min) / max and the hue from the largest channel when max > 0 and max !=
/// min, else s = h = 0. The hue is a fraction of the turn, 0..1.
ColorTriple rgbToHsv(float r, float g, float b);

/// Red, green and blue of h, s, v: s <= 0 gives grey v; else the six hue
/// sectors of i = floor(6h) (a hue of 1 is the hue 0 again); negative
/// results become 0.
ColorTriple hsvToRgb(float h, float s, float v);

/// The channels as the bytes of 0xFFRRGGBB: each channel x 255, truncated
/// (held in 0..255).
std::uint32_t packColor(const ColorTriple& rgb);

} // namespace VY
