#pragma once

#include "host/api/HostTypes.h"

#include <cstddef>
#include <cstdint>

namespace hostapi {

/// A pixel format of a world, as the world suite reports it: four
/// characters with the first in the lowest byte.
using PixelFormat = std::uint32_t;
/// 8 bits per channel, alpha, red, green, blue.
inline constexpr PixelFormat kPixelFormatArgb32 = lowFirstCode("argb");
/// 16 bits per channel (white 0x8000), alpha, red, green, blue.
inline constexpr PixelFormat kPixelFormatArgb64 = lowFirstCode("ae16");
/// 32-bit float per channel (white 1.0), alpha, red, green, blue.
inline constexpr PixelFormat kPixelFormatArgb128 = lowFirstCode("ae32");
/// 8 bits per channel, blue, green, red, alpha (Premiere Pro).
inline constexpr PixelFormat kPixelFormatBgra32 = lowFirstCode("bgra");

static_assert(kPixelFormatArgb32 == 0x62677261);

/// White of a host 16-bit channel.
inline constexpr std::uint16_t kHostWhite16 = 0x8000;

/// A frame buffer: `height` rows of `width` pixels, rows `rowBytes` apart
/// starting at `data` (the top row). Pixels have four channels alpha, red,
/// green, blue. `data` is null for a layer without pixels.
struct World {
    std::int32_t flags; ///< kWorldDeep: 16 bits per channel (before the world suite existed)
    std::int32_t width;
    std::int32_t height;
    std::int32_t rowBytes;
    std::uint8_t* data;
    Rect extentHint; ///< the part of the world the host needs
    void* hostReserved; ///< the host's own bookkeeping
};

static_assert(sizeof(World) == 48);
static_assert(offsetof(World, data) == 16);

} // namespace hostapi
