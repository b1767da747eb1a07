#pragma once

#include <cstdint>

// Conversions of one 16-bit value (0..65535) to the engine's other channel
// depths, shared by the frame and texture conversions.

/// 0..65535 onto 0..255, rounding to nearest (32767 is half of 65535,
/// rounded down, so exact halves cannot occur).
constexpr std::uint8_t eightFromSixteen(std::uint16_t value) noexcept
{
    return static_cast<std::uint8_t>((std::uint32_t{value} * 255u + 32767u) / 65535u);
}

/// 0..65535 onto 0..1 in single precision.
constexpr float unitFromSixteen(std::uint16_t value) noexcept
{
    return static_cast<float>(value) / 65535.0f;
}
