#pragma once

#include <cstdint>

/// A box in pixels (or sub-pixels inside the rasterizer); right and bottom
/// exclusive.
struct QFRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr bool isEmpty() const noexcept { return left >= right || top >= bottom; }
    friend bool operator==(const QFRect&, const QFRect&) = default;
};
