/*
 * Turns a parameter or a pixel position into a colour between two stored ones. Both versions
 * settle the ends first by copying a whole colour; what remains is blended in three channels, so a
 * caller that needs the fourth byte there must set it beforehand.
 */
#include "render/raster/QFGradient.h"

#include "render/base/QFFloatToInt.h"

#include <algorithm>
#include <cmath>

namespace {

void copyColour(const QFGradient::Colour& colour, std::span<std::uint8_t, 4> out) noexcept
{
    std::copy(colour.begin(), colour.end(), out.begin());
}

} // namespace

float QFGradient::colourAt(float t, float, float, std::span<std::uint8_t, 4> out) const noexcept
{
    if (t <= 0.0f) {
        copyColour(colour0, out);
        return t;
    }
    if (t >= 1.0f) {
        copyColour(colour1, out);
        return t;
    }
    // Falling channels work too: from 200 to 100 at t = 0.25 gives -100 × 0.25 + 200 = 175.
    for (std::size_t i = 0; i < 3; ++i) {
        const float start = colour0[i];
        const float end = colour1[i];
        // t lies in (0, 1) here (or is NaN, which truncates to 0), so the
        // value stays within the two bytes.
        out[i] = static_cast<std::uint8_t>(truncToInt((end - start) * t + start));
    }
    return t;
}

float QFInverseFallOffGradient::colourAt(float, float x, float y, std::span<std::uint8_t, 4> out) const noexcept
{
    // The absolute value mirrors the gradient about the origin. With squaredLength 0, a nonzero
    // projection gives infinity and so colour1, while 0 / 0 gives NaN.
    double s = std::fabs((static_cast<double>(x) - originX) * directionX +
                         (static_cast<double>(y) - originY) * directionY) /
               squaredLength;
    // Written as a negation so that NaN lands here too; s == s fails just for NaN, which is
    // returned as 0.
    if (!(s > 0.0)) {
        copyColour(colour0, out);
        return static_cast<float>(s == s ? s : 0.0);
    }
    if (s >= 1.0) {
        copyColour(colour1, out);
        return static_cast<float>(s);
    }
    switch (shape) {
    case kFallOffSquare:
        s = s * s;
        break;
    case kFallOffCube:
        s = s * s * s;
        break;
    case kFallOffExponential:
        // At s = 1 this is 1, but near s = 0 it tends to e^(-fallOff), not 0, so the blend does
        // not start from colour0.
        s = std::exp((s - 1.0) * fallOff);
        break;
    default:
        break;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const double start = colour0[i];
        const double end = colour1[i];
        const double value = ((end - start) * s + start) * intensity;
        out[i] = static_cast<std::uint8_t>(truncClamped<int>(std::clamp(value, 0.0, 255.0)));
    }
    return static_cast<float>(s);
}
