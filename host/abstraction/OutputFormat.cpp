/*
 * Works out how deep a host world's channels are and whether its pixels can be walked.
 * outputPixelFormat asks the host layer for the format, outputDepthCode turns that into a
 * FrameDepth, and the depth then gives the byte and bit sizes that isUsableWorld checks a world
 * against. The rectangle helpers treat right and bottom as exclusive, so a world covers 0 to width
 * and 0 to height.
 */
#include "host/abstraction/OutputFormat.h"

#include "host/abstraction/PluginHost_AE_Impl.h"

#include <algorithm>
#include <limits>

hostapi::PixelFormat outputPixelFormat(const PluginHost_AE_Impl& host, const hostapi::World& world) noexcept
{
    if (!hasWorldSuite(host.inData())) {
        return (world.flags & hostapi::kWorldDeep) != 0 ? hostapi::kPixelFormatArgb64 : hostapi::kPixelFormatArgb32;
    }
    // Stays 0 when the suite or its entry is null; outputDepthCode treats such an unknown format
    // as Bits8.
    hostapi::PixelFormat format = 0;
    if (const hostapi::WorldSuite2* suite = host.worldSuite(); suite != nullptr && suite->pixelFormat != nullptr) {
        suite->pixelFormat(&world, &format);
    }
    return format;
}

FrameDepth outputDepthCode(hostapi::PixelFormat format) noexcept
{
    if (format == hostapi::kPixelFormatArgb128) {
        return FrameDepth::Float;
    }
    return format == hostapi::kPixelFormatArgb64 ? FrameDepth::Bits16 : FrameDepth::Bits8;
}

bool isFloatOutput(hostapi::PixelFormat format) noexcept
{
    return format == hostapi::kPixelFormatArgb128;
}

std::int32_t bytesPerPixel(FrameDepth depth) noexcept
{
    switch (depth) {
    case FrameDepth::Bits16:
        return 8;
    case FrameDepth::Float:
        return 16;
    case FrameDepth::Bits8:
        break;
    }
    return 4;
}

std::int16_t bitDepth(FrameDepth depth) noexcept
{
    switch (depth) {
    case FrameDepth::Bits16:
        return 16;
    case FrameDepth::Float:
        return 32;
    case FrameDepth::Bits8:
        break;
    }
    return 8;
}

bool isUsableWorld(const hostapi::World& world, FrameDepth depth) noexcept
{
    constexpr std::int32_t kLargest = std::numeric_limits<std::int16_t>::max();
    // Channels are read in place, so rows must keep them aligned.
    const std::int32_t channelBytes = bytesPerPixel(depth) / 4;
    // The null and size tests come first. At Bits16 a world 100 pixels wide needs rowBytes of at
    // least 800, a multiple of 2, and data on a 2-byte boundary; a negative rowBytes fails.
    return world.data != nullptr && world.width > 0 && world.height > 0 && world.width <= kLargest &&
           world.height <= kLargest &&
           std::int64_t{world.rowBytes} >= std::int64_t{world.width} * bytesPerPixel(depth) &&
           world.rowBytes % channelBytes == 0 &&
           reinterpret_cast<std::uintptr_t>(world.data) % static_cast<std::uintptr_t>(channelBytes) == 0;
}

hostapi::Rect intersect(const hostapi::Rect& a, const hostapi::Rect& b) noexcept
{
    // Rectangles that don't overlap give crossed edges, which are not normalised: 0..10 with
    // 20..30 yields left 20, right 10, and isEmpty reports that as empty.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool isEmpty(const hostapi::Rect& rect) noexcept
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

hostapi::Rect clippedExtent(const hostapi::World& world) noexcept
{
    return intersect(world.extentHint, hostapi::Rect{0, 0, world.width, world.height});
}
