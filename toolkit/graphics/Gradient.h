#pragma once

#include <cstdint>

/// A two-colour gradient fill (colours 0xAARRGGBB) and which bytes a fill
/// writes.
struct Gradient {
    std::uint32_t colour0 = 0; ///< colour at t = 0
    std::uint32_t colour1 = 0; ///< colour at t = 1
    bool writeRGB = false;     ///< the fill writes blue, green and red
    bool writeAlpha = false;   ///< the fill writes alpha

    /// The colour at t as B, G, R, A bytes: blue, green and red are colour0's
    /// for t <= 0, colour1's for t >= 1 and truncate(c0 + (c1 - c0) * t)
    /// between; alpha is always truncate(a0 + (a1 - a0) * t), t held in 0..1.
    void colorAt(double t, std::uint8_t* out) const noexcept;
};
