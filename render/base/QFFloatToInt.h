#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

/// Truncates toward zero like a C cast, but saturates at the integer type's
/// range and maps NaN to 0, so that element values read from files (which
/// can be anything) never make a conversion undefined. Every in-range value
/// converts exactly as a cast would.
template <typename Int>
constexpr Int truncClamped(double value) noexcept
{
    constexpr double kLowest = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double kHighest = static_cast<double>(std::numeric_limits<Int>::max());
    if (!(value == value)) {
        return 0;
    }
    if (value <= kLowest) {
        return std::numeric_limits<Int>::min();
    }
    if (value >= kHighest) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(value);
}

/// The common case, a float truncated into an int, in single precision so
/// that per-pixel loops can afford it: −2^31 and 2^31 are exact floats.
constexpr int truncToInt(float value) noexcept
{
    if (value >= 2147483648.0f) {
        return std::numeric_limits<int>::max();
    }
    if (value > -2147483648.0f) {
        return static_cast<int>(value);
    }
    return value == value ? std::numeric_limits<int>::min() : 0;
}

/// True when every argument is a finite number.
template <typename... Floats>
bool allFinite(Floats... values) noexcept
{
    return (std::isfinite(values) && ...);
}
