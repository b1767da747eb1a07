#pragma once

#include <cstdint>

// The 8-bit screen by its formula, 255 − ⌊(255 − a) × (255 − b) / 255⌋,
// worked out four pixels at a time instead of looked up channel by channel.
// It gives the screen table's entries only where the table is the formula's
// own: callers check the table they were given first.

/// Whether every entry of the 65536-entry screen `table` is the formula's.
bool isFormulaScreenTable(const std::uint8_t* table) noexcept;

/// Screens `count` four-byte pixels (alpha first, then three colour bytes)
/// from `pixels` on by the formula: colour byte c of pixel i by value
/// values[i × Step + c] (Step 3), by values[i] for all three (Step 1), or by
/// values[i × 4 + 1 + c], laid out as the pixels are, whose byte i × 4 is
/// zero (Step 4). Alpha bytes are kept; no byte outside the pixels is read
/// or written.
template <int Step>
void screenPixelsByFormula(const std::uint8_t* values, int count, std::uint8_t* pixels) noexcept;

extern template void screenPixelsByFormula<1>(const std::uint8_t*, int, std::uint8_t*) noexcept;
extern template void screenPixelsByFormula<3>(const std::uint8_t*, int, std::uint8_t*) noexcept;
extern template void screenPixelsByFormula<4>(const std::uint8_t*, int, std::uint8_t*) noexcept;

/// Screens `count` four-byte pixels (alpha first) from `pixels` on by the
/// formula with one value for all of them: colour byte c by value[c]. Alpha
/// bytes are kept; no byte outside the pixels is read or written.
void screenPixelsByFormula(const std::uint8_t (&value)[3], int count, std::uint8_t* pixels) noexcept;
