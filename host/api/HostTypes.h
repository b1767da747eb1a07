#pragma once

#include "platform/FourCC.h"

#include <cstdint>

// Scalar types, codes and error numbers of the host's effect API as the
// effect and the stand-in host share them. The numbers the host defines
// (errors, codes) keep their values; the layouts are this project's own.

namespace hostapi {

/// A 16.16 fixed-point value.
using Fixed = std::int32_t;
inline constexpr Fixed kFixedOne = 0x10000;

/// An error number of the host API; 0 is success.
using Error = std::int32_t;
inline constexpr Error kErrNone = 0;
inline constexpr Error kErrOutOfMemory = 4;
/// Internal structure damaged; also a command without the data it needs.
inline constexpr Error kErrInternalDamage = 512;
/// Data handed to a parameter's callbacks that belongs to another parameter.
inline constexpr Error kErrForeignData = 514;
/// A bad callback parameter, or a suite that cannot be acquired or released.
inline constexpr Error kErrBadCallbackParam = 516;
/// The user cancelled (as the host reports it from a progress call).
inline constexpr Error kErrUserCancel = 517;

/// A rational number (downsample factors, pixel aspect ratio).
struct Rational {
    std::int32_t num;
    std::uint32_t den;
};

/// A pixel rectangle; right and bottom are exclusive.
struct Rect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

/// A time value: value / scale seconds.
struct Time {
    std::int32_t value;
    std::uint32_t scale;
};

/// An 8-bit colour in the host's channel order.
struct Pixel8 {
    std::uint8_t alpha;
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

/// A host memory handle: relocatable memory the host allocates, locks and
/// frees for the effect. Opaque to the effect.
struct HandleBlock;
using Handle = HandleBlock*;

/// The host's reference to the effect instance a command concerns.
struct EffectRefBlock;
using EffectRef = EffectRefBlock*;

/// Host application ids compare as four-character codes with the first
/// character in the most significant byte.
inline constexpr std::uint32_t kAppPremierePro = platform::fourCC("PrMr");
/// A host that takes every float slider as a 16.16 fixed slider.
inline constexpr std::uint32_t kAppFixedSliders = platform::fourCC("KeyG");
/// The id the stand-in host and After Effects itself report.
inline constexpr std::uint32_t kAppAfterEffects = platform::fourCC("FXTC");

/// Reverses the byte order of a 32-bit value.
constexpr std::uint32_t swapBytes(std::uint32_t value) noexcept
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

/// A four-character code stored with its first character in the lowest byte
/// (pixel formats, property-list keys): lowFirstCode("argb") == 0x62677261.
constexpr std::uint32_t lowFirstCode(const char (&text)[5]) noexcept
{
    return swapBytes(platform::fourCC(text));
}

} // namespace hostapi
