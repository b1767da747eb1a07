#pragma once

#include "render/base/QFFloatToInt.h"

#include <algorithm>
#include <cstdint>
#include <span>

/// Entries of the 8-bit screen table.
inline constexpr std::size_t kScreenTableSize = 65536;

/// Entry a + 256 × b (a, b 0..255) of the 8-bit screen table:
/// 255 − ⌊(255 − a) × (255 − b) / 255⌋.
constexpr std::uint8_t screenTableEntry(unsigned a, unsigned b) noexcept
{
    return static_cast<std::uint8_t>(255u - (255u - a) * (255u - b) / 255u);
}

/// Fills the 8-bit screen table with screenTableEntry's values, so the
/// screen rounds up. Returns true.
constexpr bool buildScreenTable(std::span<std::uint8_t, kScreenTableSize> table) noexcept
{
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned a = 0; a < 256; ++a) {
            table[a + 256u * b] = screenTableEntry(a, b);
        }
    }
    return true;
}

/// An element's blend mode as the editor offers it.
enum class QFBlendMode : std::uint8_t { screen = 0, overlay = 1, opaque = 2, multiply = 3 };

/// The mode of an element's `blend` value: 1, 2 and 3 select overlay,
/// opaque and multiply; any other value (NaN included) screens.
QFBlendMode blendModeFromValue(float blend) noexcept;

// Blend callbacks, one family per depth. Arguments: destination channel,
// source channel, destination alpha, source coverage, opacity (alpha and
// opacity are passed along and read by none of them). Coverage runs 0..255
// at 8 bits, 0..65535 at 16 bits and 0..1 in float; c below is the coverage
// as a fraction. The integer callbacks return a value whose low 8 or 16 bits
// the caller stores.
using QFBlendFunc8 = int (*)(int destination, int source, int destinationAlpha, int coverage, float opacity);
using QFBlendFunc16 = int (*)(int destination, int source, int destinationAlpha, int coverage, float opacity);
using QFBlendFuncF = float (*)(float destination, float source, float destinationAlpha, float coverage,
                               float opacity);

int screenBlend8(int destination, int source, int destinationAlpha, int coverage, float opacity) noexcept;   // table[(d·256 + ⌊c·s⌋) mod 65536]
int overlayBlend8(int destination, int source, int destinationAlpha, int coverage, float opacity) noexcept;  // hardLightMix8(d, s, c)
int opaqueBlend8(int destination, int source, int destinationAlpha, int coverage, float opacity) noexcept;   // ⌊(1−c)·d + c·s⌋
int multiplyBlend8(int destination, int source, int destinationAlpha, int coverage, float opacity) noexcept; // ⌊⌊m·c⌋ + (1−c)·d⌋, m = ⌊s/255·d⌋ & 255

/// A 16-bit coverage (0..65535) as a fraction.
inline float blendCoverage16(int coverage) noexcept
{
    return static_cast<float>(coverage) / 65535.0f;
}

// 65535 − (((65535−⌊c·s⌋)(65535−d)) >> 16); inline, as the sprite's pixel
// loops call it directly.
inline int screenBlend16(int destination, int source, int, int coverage, float) noexcept
{
    const int scaled = truncToInt(blendCoverage16(coverage) * static_cast<float>(source));
    // Unsigned 32-bit: the product of two 16-bit complements overflows int.
    const std::uint32_t product =
        (65535u - static_cast<std::uint32_t>(scaled)) * (65535u - static_cast<std::uint32_t>(destination));
    return static_cast<int>(65535u - (product >> 16));
}
int overlayBlend16(int destination, int source, int destinationAlpha, int coverage, float opacity) noexcept;  // hardLightMix16(d, s, c)
int opaqueBlend16(int destination, int source, int destinationAlpha, int coverage, float opacity) noexcept;   // ⌊(1−c)·d + c·s⌋
int multiplyBlend16(int destination, int source, int destinationAlpha, int coverage, float opacity) noexcept; // ⌊⌊m·c⌋ + (1−c)·d⌋, m = ⌊s/65535·d⌋

// 1 − (1 − min(c·s, 1))(1 − min(d, 1)); inline like screenBlend16.
inline float screenBlendF(float destination, float source, float, float coverage, float) noexcept
{
    return 1.0f - (1.0f - std::min(coverage * source, 1.0f)) * (1.0f - std::min(destination, 1.0f));
}
float overlayBlendF(float destination, float source, float destinationAlpha, float coverage, float opacity) noexcept;  // hardLightMixF(d, s, c)
float opaqueBlendF(float destination, float source, float destinationAlpha, float coverage, float opacity) noexcept;   // (1−c)·d + c·s
float multiplyBlendF(float destination, float source, float destinationAlpha, float coverage, float opacity) noexcept; // s·d·c + (1−c)·d

QFBlendFunc8 blendFunc8(QFBlendMode mode) noexcept;
QFBlendFunc16 blendFunc16(QFBlendMode mode) noexcept;
QFBlendFuncF blendFuncF(QFBlendMode mode) noexcept;

// Hard light of a over b: the value that a texture sample b gives a profile
// or destination value a, chosen by a. The mixes blend it with a by
// `factor`: (1 − factor) × a + factor × v, truncated in 8 and 16 bits. They
// run per pixel, hence inline. Out-of-range factors (element values from
// files) saturate instead of overflowing.

/// a ≤ 127: v = a / 127 × b, else (255 − a) / 127 × b + (2a − 255);
/// truncated and limited to 0..255.
inline int hardLightValue8(int a, int b) noexcept
{
    const float v = a <= 127 ? static_cast<float>(a) / 127.0f * static_cast<float>(b)
                             : static_cast<float>(255 - a) / 127.0f * static_cast<float>(b) +
                                   static_cast<float>(2 * a - 255);
    return std::clamp(truncToInt(v), 0, 255);
}

/// a ≤ 32767: v = a / 32767 × b, else (65535 − a) / 32767 × b + (2a − 65535);
/// truncated and limited to 0..65535.
inline int hardLightValue16(int a, int b) noexcept
{
    const float v = a <= 32767 ? static_cast<float>(a) / 32767.0f * static_cast<float>(b)
                               : static_cast<float>(65535 - a) / 32767.0f * static_cast<float>(b) +
                                     static_cast<float>(2 * a - 65535);
    return std::clamp(truncToInt(v), 0, 65535);
}

/// a > 0.5: v = (1 − a) / 0.5 × b + (a − (1 − a)), else a / 0.5 × b; no limit.
inline float hardLightValueF(float a, float b) noexcept
{
    return a > 0.5f ? (1.0f - a) / 0.5f * b + (a - (1.0f - a)) : a / 0.5f * b;
}

inline int hardLightMix8(int a, int b, float factor) noexcept
{
    const float v = static_cast<float>(hardLightValue8(a, b));
    return truncToInt((1.0f - factor) * static_cast<float>(a) + factor * v);
}

inline int hardLightMix16(int a, int b, float factor) noexcept
{
    const float v = static_cast<float>(hardLightValue16(a, b));
    return truncToInt((1.0f - factor) * static_cast<float>(a) + factor * v);
}

inline float hardLightMixF(float a, float b, float factor) noexcept
{
    return (1.0f - factor) * a + factor * hardLightValueF(a, b);
}
