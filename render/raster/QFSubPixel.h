#pragma once

#include <algorithm>
#include <cstdint>

/// Shape coordinates come from element records, which may hold anything.
/// Before a coordinate becomes a sub-pixel integer it is clamped to this many
/// pixels either side of the origin: far beyond any frame (frames are at most
/// 32,767 pixels), yet at 16 sub-samples per pixel every coordinate and every
/// difference of two stays well inside int32. Shapes that reach this far are
/// off screen, so only edges running far outside the frame change slope.
inline constexpr double kSubPixelCoordinateLimit = 2097152.0;

/// The sub-pixel integer of a finite pixel coordinate: scale × x plus
/// `rounding` (0 or 0.5), truncated toward zero, after the clamp above.
inline std::int32_t toSubPixel(double x, int scale, double rounding) noexcept
{
    const double clamped = std::clamp(x, -kSubPixelCoordinateLimit, kSubPixelCoordinateLimit);
    return static_cast<std::int32_t>(static_cast<double>(scale) * clamped + rounding);
}
