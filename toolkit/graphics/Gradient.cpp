/*
 * Computes one gradient colour by interpolating each byte of the two end colours separately, ready
 * to be written as a BGRA pixel.
 */
#include "toolkit/graphics/Gradient.h"

namespace {

int channel(std::uint32_t colour, int shift) noexcept
{
    return static_cast<int>((colour >> shift) & 0xFFu);
}

std::uint8_t mix(int c0, int c1, double t) noexcept
{
    // Needs t within 0..1, or the result may not fit a byte. The cast drops the fraction: 255 to 0
    // at t = 0.5 is 127.5 and gives 127.
    return static_cast<std::uint8_t>(static_cast<int>(c0 + (c1 - c0) * t));
}

} // namespace

void Gradient::colorAt(double t, std::uint8_t* out) const noexcept
{
    for (int i = 0; i < 3; ++i) {
        const int c0 = channel(colour0, 8 * i);
        const int c1 = channel(colour1, 8 * i);
        if (!(t > 0.0)) { // NaN counts as t <= 0
            out[i] = static_cast<std::uint8_t>(c0);
        } else if (t >= 1.0) {
            out[i] = static_cast<std::uint8_t>(c1);
        } else {
            out[i] = mix(c0, c1, t);
        }
    }
    // Accumulated steps may stray a little outside 0..1; alpha stays in range.
    const double ta = !(t > 0.0) ? 0.0 : (t > 1.0 ? 1.0 : t);
    out[3] = mix(channel(colour0, 24), channel(colour1, 24), ta);
}
