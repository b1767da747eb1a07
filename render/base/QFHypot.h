#pragma once

#include <cmath>

/// hypot of two finite floats, rounded once from double: the value the C
/// library's hypotf gives for finite arguments, without its call and its
/// overflow handling (the squares of two floats cannot overflow a double).
/// Per-pixel distances use it.
inline float hypotFloat(float x, float y) noexcept
{
    const double dx = x;
    const double dy = y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}
