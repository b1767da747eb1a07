#pragma once

#include <cstdint>

// Half-float conversions of the GPU path. Profile rows are converted one
// value at a time; 16-bit frames move through two tables on the engine's
// scale, where white is 0xFFFF (the effect widens host pixels to it before
// a pass), so that a frame uploaded and read back with nothing drawn keeps
// its values wherever half floats can hold them.

/// The half-float bits of `value`, truncating (no rounding anywhere): the
/// sign is kept; infinities keep their sign, NaN gives 0x7C01 or 0xFC01;
/// values of 65536 and more give infinity; values below 2^-24 (float
/// subnormals and zeros included) give a signed zero; the rest keep the top
/// 10 bits of their mantissa, as half subnormals below 2^-14.
std::uint16_t floatToHalf(float value) noexcept;

/// The half-float code of the engine's 16-bit value v: v / 65535 with the
/// mantissa truncated toward zero (0 → 0x0000, 65535 → 0x3C00).
std::uint16_t engine16ToHalf(std::uint16_t value) noexcept;

/// The engine's 16-bit value of a half-float code h:
/// min(65535, ⌈h × 65535 − 0.25⌉); negative values and NaN give 0, values of
/// 1.0 and more (infinity included) give 65535.
std::uint16_t halfToEngine16(std::uint16_t code) noexcept;

/// The two conversions as 65536-entry tables, indexed by the engine value
/// and by the half code; built once, on first use, by any thread.
const std::uint16_t* engine16ToHalfTable() noexcept;
const std::uint16_t* halfToEngine16Table() noexcept;
