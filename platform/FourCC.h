#pragma once

#include <cstdint>

namespace platform {

/// Builds a four-character code the way the host and the file formats store
/// it: the first character is the most significant byte, so that the code
/// written big-endian gives the characters in reading order
/// (fourCC('a','r','g','b') == 0x61726762). Never use multi-character
/// literals for this: their value is implementation-defined.
constexpr std::uint32_t fourCC(char a, char b, char c, char d) noexcept
{
    return (std::uint32_t{static_cast<unsigned char>(a)} << 24) |
           (std::uint32_t{static_cast<unsigned char>(b)} << 16) |
           (std::uint32_t{static_cast<unsigned char>(c)} << 8) |
           std::uint32_t{static_cast<unsigned char>(d)};
}

/// The same code from a four-character string literal: fourCC("PrMr").
constexpr std::uint32_t fourCC(const char (&text)[5]) noexcept
{
    return fourCC(text[0], text[1], text[2], text[3]);
}

} // namespace platform
