/*
 * Converts numbers to and from bytes, most significant byte first, using shifts alone, so results
 * depend on neither the host's byte order nor pointer alignment. The signed and float forms
 * reinterpret their bits and go through the unsigned form of the same width. Nothing checks
 * lengths: a caller provides 2 bytes for a 16-bit value and 4 for the others.
 */
#pragma once

#include <bit>
#include <cstdint>

/// Loads and stores of the big-endian values of the flare format. Floats
/// travel as their IEEE 754 single-precision bit patterns.
namespace bigEndian {

constexpr void storeU16(std::uint8_t* out, std::uint16_t value) noexcept
{
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value);
}

constexpr void storeU32(std::uint8_t* out, std::uint32_t value) noexcept
{
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

constexpr void storeI16(std::uint8_t* out, std::int16_t value) noexcept
{
    storeU16(out, static_cast<std::uint16_t>(value));
}

constexpr void storeI32(std::uint8_t* out, std::int32_t value) noexcept
{
    storeU32(out, static_cast<std::uint32_t>(value));
}

constexpr void storeF32(std::uint8_t* out, float value) noexcept
{
    // The bits are copied, not converted: 1.0f is stored as 3F 80 00 00.
    storeU32(out, std::bit_cast<std::uint32_t>(value));
}

constexpr std::uint16_t loadU16(const std::uint8_t* in) noexcept
{
    return static_cast<std::uint16_t>((in[0] << 8) | in[1]);
}

constexpr std::uint32_t loadU32(const std::uint8_t* in) noexcept
{
    // Each byte is widened to unsigned 32 bits first; shifted by 24 as an int, a byte of 0x80 or
    // more would reach the sign bit.
    return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) |
           std::uint32_t{in[3]};
}

constexpr std::int16_t loadI16(const std::uint8_t* in) noexcept
{
    return static_cast<std::int16_t>(loadU16(in));
}

constexpr std::int32_t loadI32(const std::uint8_t* in) noexcept
{
    return static_cast<std::int32_t>(loadU32(in));
}

constexpr float loadF32(const std::uint8_t* in) noexcept
{
    return std::bit_cast<float>(loadU32(in));
}

} // namespace bigEndian
