/*
 * Rescales 16-bit colour in place between the host's range and the engine's. Both directions share
 * one row loop that takes the conversion as a template argument, and the rectangle is clipped to
 * the world first. Worlds that are unusable at 16 bits are left untouched.
 */
#include "host/abstraction/HostDepth16.h"

#include "host/abstraction/OutputFormat.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::uint32_t kHostWhite = hostapi::kHostWhite16;
constexpr std::uint32_t kEngineWhite = 0xFFFF;

/// round(v × 0xFFFF / 0x8000) for v up to 0x8000.
constexpr std::uint16_t widen(std::uint16_t value) noexcept
{
    // Without this limit 0x8001 would scale to 65537 and wrap to 1, turning a bright value nearly
    // black.
    const std::uint32_t v = std::min<std::uint32_t>(value, kHostWhite);
    // Adding half the divisor rounds to nearest: 0x4000 gives 1073741824 / 32768 = 0x8000.
    return static_cast<std::uint16_t>((v * kEngineWhite + kHostWhite / 2) / kHostWhite);
}

/// round(v × 0x8000 / 0xFFFF).
constexpr std::uint16_t narrow(std::uint16_t value) noexcept
{
    // The largest sum, 65535 × 32768 + 32767 = 2147483647, still fits 32 bits.
    return static_cast<std::uint16_t>((std::uint32_t{value} * kHostWhite + kEngineWhite / 2) / kEngineWhite);
}

static_assert(widen(0x8000) == 0xFFFF && narrow(0xFFFF) == 0x8000);
static_assert(widen(0x4000) == 0x8000 && narrow(0x8000) == 0x4000);

template <std::uint16_t (*Convert)(std::uint16_t) noexcept>
void convertColourChannels(hostapi::World& world, const hostapi::Rect& rect) noexcept
{
    const hostapi::Rect area = intersect(rect, hostapi::Rect{0, 0, world.width, world.height});
    if (isEmpty(area) || !isUsableWorld(world, FrameDepth::Bits16)) {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(area.right - area.left) * 4;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        // Starts on a whole pixel, so index 0 of each row is an alpha value; the 64-bit products
        // keep large offsets from overflowing.
        auto* values = reinterpret_cast<std::uint16_t*>(world.data + std::int64_t{y} * world.rowBytes) +
                        std::int64_t{area.left} * 4;
        // One pass over the row's channels, alpha (every fourth value)
        // kept, so that the loop vectorises.
        for (std::size_t i = 0; i < count; ++i) {
            values[i] = (i & 3) == 0 ? values[i] : Convert(values[i]);
        }
    }
}

} // namespace

void widenToEngine16(hostapi::World& world, const hostapi::Rect& rect) noexcept
{
    convertColourChannels<widen>(world, rect);
}

void narrowToHost16(hostapi::World& world, const hostapi::Rect& rect) noexcept
{
    convertColourChannels<narrow>(world, rect);
}
