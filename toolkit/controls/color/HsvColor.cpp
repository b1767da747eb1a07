/*
 * Converts colours between RGB and HSV and packs RGB into an opaque 32-bit word. The functions
 * keep no state, and the two conversions share one hue scale, a fraction of the turn cut into six
 * sectors.
 */
#include "toolkit/controls/color/HsvColor.h"

#include <algorithm>
#include <cmath>

namespace VY {

ColorTriple rgbToHsv(float r, float g, float b)
{
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    // Black and greys leave here, so neither division below, by delta or by max, can meet a zero.
    if (!(max > 0.0f) || max == min) {
        return ColorTriple{0.0f, 0.0f, max};
    }
    const float delta = max - min;
    float h = 0.0f;
    if (r == max) {
        h = (g - b) / delta;
    } else if (g == max) {
        h = 2.0f + (b - r) / delta;
    } else {
        h = 4.0f + (r - g) / delta;
    }
    h /= 6.0f;
    // Only the red case can go below zero: r = 1, g = 0, b = 0.5 gives -0.5 / 6, about -0.083,
    // which wraps to 0.917.
    if (h < 0.0f) {
        h += 1.0f;
    }
    return ColorTriple{h, delta / max, max};
}

ColorTriple hsvToRgb(float h, float s, float v)
{
    if (!(s > 0.0f)) {
        return ColorTriple{v, v, v};
    }
    const float scaled = h * 6.0f;
    const float sector = std::floor(scaled);
    const float f = scaled - sector;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - f * s);
    const float t = v * (1.0f - (1.0f - f) * s);
    // A hue of exactly 1 (or beyond) is the same hue as 0.
    int i = std::isfinite(sector) ? static_cast<int>(std::fmod(sector, 6.0f)) : 0;
    // fmod keeps the sign of its dividend, so sector -1 is moved to 5.
    if (i < 0) {
        i += 6;
    }
    ColorTriple rgb;
    switch (i) {
    case 0: rgb = {v, t, p}; break;
    case 1: rgb = {q, v, p}; break;
    case 2: rgb = {p, v, t}; break;
    case 3: rgb = {p, q, v}; break;
    case 4: rgb = {t, p, v}; break;
    default: rgb = {v, p, q}; break;
    }
    rgb.a = std::max(rgb.a, 0.0f);
    rgb.b = std::max(rgb.b, 0.0f);
    rgb.c = std::max(rgb.c, 0.0f);
    return rgb;
}

namespace {

std::uint32_t channelByte(float channel)
{
    const float scaled = channel * 255.0f;
    // The negated test also catches NaN, which must not reach the integer cast.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255u : static_cast<std::uint32_t>(scaled);
}

} // namespace

std::uint32_t packColor(const ColorTriple& rgb)
{
    return 0xFF000000u | channelByte(rgb.a) << 16 | channelByte(rgb.b) << 8 | channelByte(rgb.c);
}

} // namespace VY
