#include "tools/host/Frame.h"

#include "host/api/HostFlags.h"
#include "tools/host/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

namespace standin {

std::int32_t pixelBytes(Depth depth) noexcept
{
    switch (depth) {
    case Depth::Bits16:
        return 8;
    case Depth::Float:
        return 16;
    case Depth::Bits8:
        break;
    }
    return 4;
}

hostapi::PixelFormat pixelFormatOf(Depth depth) noexcept
{
    switch (depth) {
    case Depth::Bits16:
        return hostapi::kPixelFormatArgb64;
    case Depth::Float:
        return hostapi::kPixelFormatArgb128;
    case Depth::Bits8:
        break;
    }
    return hostapi::kPixelFormatArgb32;
}

Frame::Frame(Depth depth, std::int32_t width, std::int32_t height, Start start) : depth_(depth)
{
    // Negative sizes count as zero here, and an empty frame still gets one byte, so that data is
    // not null. A 100-pixel row takes 400, 800 or 1600 bytes, with no padding between rows.
    const std::int32_t rowBytes = std::max(width, 0) * pixelBytes(depth);
    const std::size_t bytes = std::max<std::size_t>(
        static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(std::max(height, 0)), 1);
    pixels_ = start == Start::cleared ? std::make_unique<std::uint8_t[]>(bytes)
                                      : std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    // Just the 16-bit depth has a flag of its own here. A float record carries the same flags as
    // an 8-bit one, so telling those two apart takes the frame itself.
    world_.flags = depth == Depth::Bits16 ? hostapi::kWorldDeep : 0;
    world_.width = width;
    world_.height = height;
    world_.rowBytes = rowBytes;
    world_.data = pixels_.get();
    world_.extentHint = {0, 0, width, height};
    // Records hold this address, so the frame must stay where it is for as long as a copy of its
    // record is in use.
    world_.hostReserved = this;
}

Frame* Frame::of(const hostapi::World* world) noexcept
{
    return world != nullptr ? static_cast<Frame*>(world->hostReserved) : nullptr;
}

std::uint8_t* Frame::pixel(std::int32_t x, std::int32_t y) const noexcept
{
    // The terms are widened before multiplying, so a large frame's offset does not overflow 32
    // bits. Neither coordinate is checked. In a 16-bit frame 100 pixels wide, pixel (2, 1) starts
    // at 1 * 800 + 2 * 8 = 816.
    return pixels_.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(world_.rowBytes) +
           static_cast<std::size_t>(x) * static_cast<std::size_t>(pixelBytes(depth_));
}

double Frame::channel(std::int32_t x, std::int32_t y, int c) const noexcept
{
    const std::uint8_t* p = pixel(x, y);
    switch (depth_) {
    case Depth::Bits8:
        return p[c] / 255.0;
    case Depth::Bits16:
        return raw16(x, y, c) / 32768.0;
    case Depth::Float: {
        float value;
        // Copying the bytes avoids reading the byte buffer through a float pointer, which the
        // aliasing rules forbid.
        std::memcpy(&value, p + 4 * c, sizeof(value));
        return value;
    }
    }
    return 0.0;
}

void Frame::setChannel(std::int32_t x, std::int32_t y, int c, double value) noexcept
{
    std::uint8_t* p = pixel(x, y);
    switch (depth_) {
    case Depth::Bits8:
        // Clamping comes first because a value outside 0..1 would wrap in the narrow cast. Halves
        // round away from zero: 0.5 gives 127.5 and is stored as 128.
        p[c] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
        break;
    case Depth::Bits16:
        setRaw16(x, y, c, static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 1.0) * 32768.0)));
        break;
    case Depth::Float: {
        const auto single = static_cast<float>(value);
        std::memcpy(p + 4 * c, &single, sizeof(single));
        break;
    }
    }
}

std::uint16_t Frame::raw16(std::int32_t x, std::int32_t y, int c) const noexcept
{
    std::uint16_t value;
    std::memcpy(&value, pixel(x, y) + 2 * c, sizeof(value));
    return value;
}

void Frame::setRaw16(std::int32_t x, std::int32_t y, int c, std::uint16_t value) noexcept
{
    std::memcpy(pixel(x, y) + 2 * c, &value, sizeof(value));
}

std::uint8_t Frame::raw8(std::int32_t x, std::int32_t y, int c) const noexcept
{
    return pixel(x, y)[c];
}

namespace {

hostapi::Rect wholeWorld(const hostapi::World& world) noexcept
{
    return {0, 0, world.width, world.height};
}

bool insideWorld(const hostapi::Rect& rect, const hostapi::World& world) noexcept
{
    // An empty rectangle passes, since equal edges are allowed; one with swapped edges does not.
    return rect.left >= 0 && rect.top >= 0 && rect.right <= world.width && rect.bottom <= world.height &&
           rect.left <= rect.right && rect.top <= rect.bottom;
}

/// Copies `rows` rows of `rowBytes` bytes. A frame-sized copy goes in bands
/// on every core: most of its time is the system handing out the fresh
/// pages of the destination, which threads take side by side.
void copyRows(std::uint8_t* dest, std::size_t destStride, const std::uint8_t* source, std::size_t sourceStride,
              std::size_t rowBytes, std::size_t rows) noexcept
{
    const auto copyBand = [&](std::size_t first, std::size_t end) {
        for (std::size_t y = first; y < end; ++y) {
            std::memcpy(dest + y * destStride, source + y * sourceStride, rowBytes);
        }
    };
    // The function is noexcept, so a bad_alloc that escaped would end the program. Bands copied
    // before the failure are simply copied again with the same bytes.
    try {
        forEachRowBand(rows, rowBytes, std::thread::hardware_concurrency(), copyBand);
        return;
    } catch (const std::bad_alloc&) {
        // No memory for the band runner: one thread copies it all.
    }
    copyBand(0, rows);
}

} // namespace

hostapi::Error fillWorld(const hostapi::Pixel8& color, const hostapi::Rect* rect, hostapi::World& world) noexcept
{
    Frame* frame = Frame::of(&world);
    if (frame == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    hostapi::Rect area = rect != nullptr ? *rect : wholeWorld(world);
    // A rectangle wholly outside the world ends up with its edges crossed or equal, so the loops
    // below do not run and the fill succeeds without writing.
    area = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, world.width),
            std::min(area.bottom, world.height)};
    const std::uint8_t channels[4] = {color.alpha, color.red, color.green, color.blue};
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        for (std::int32_t x = area.left; x < area.right; ++x) {
            for (int c = 0; c < 4; ++c) {
                // Going through a fraction lets one loop serve the three depths. An 8-bit 128
                // comes back as 128 in an 8-bit world and becomes 16448 in a 16-bit one.
                frame->setChannel(x, y, c, channels[c] / 255.0);
            }
        }
    }
    return hostapi::kErrNone;
}

hostapi::Error copyWorld(const hostapi::World& source, hostapi::World& dest, const hostapi::Rect* sourceRect,
                         const hostapi::Rect* destRect) noexcept
{
    const Frame* from = Frame::of(&source);
    Frame* to = Frame::of(&dest);
    // Pixels are moved as raw bytes without conversion, which works only between equal depths.
    if (from == nullptr || to == nullptr || from->depth() != to->depth()) {
        return hostapi::kErrBadCallbackParam;
    }
    const hostapi::Rect src = sourceRect != nullptr ? *sourceRect : wholeWorld(source);
    const hostapi::Rect dst = destRect != nullptr ? *destRect : wholeWorld(dest);
    if (!insideWorld(src, source) || !insideWorld(dst, dest)) {
        return hostapi::kErrBadCallbackParam;
    }
    const std::int32_t srcWidth = src.right - src.left;
    const std::int32_t srcHeight = src.bottom - src.top;
    const std::int32_t dstWidth = dst.right - dst.left;
    const std::int32_t dstHeight = dst.bottom - dst.top;
    // An empty source has no pixel to repeat, so the destination stays as it was. An empty
    // destination needs no such test: the loops below make no pass, and so never divide by its
    // zero size.
    if (srcWidth == 0 || srcHeight == 0) {
        return hostapi::kErrNone;
    }
    const std::size_t bytes = static_cast<std::size_t>(pixelBytes(from->depth()));
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        copyRows(dest.data + static_cast<std::size_t>(dst.top) * static_cast<std::size_t>(dest.rowBytes) +
                     static_cast<std::size_t>(dst.left) * bytes,
                 static_cast<std::size_t>(dest.rowBytes),
                 source.data + static_cast<std::size_t>(src.top) * static_cast<std::size_t>(source.rowBytes) +
                     static_cast<std::size_t>(src.left) * bytes,
                 static_cast<std::size_t>(source.rowBytes), static_cast<std::size_t>(dstWidth) * bytes,
                 static_cast<std::size_t>(dstHeight));
        return hostapi::kErrNone;
    }
    for (std::int32_t y = 0; y < dstHeight; ++y) {
        // Each destination row takes the source row at the same proportion, rounded down: from 2
        // rows to 4 the offsets are 0, 0, 1, 1, and from 4 to 2 they are 0, 2. The product is
        // 64-bit so that large sizes do not overflow.
        const std::int64_t sy = src.top + std::int64_t{y} * srcHeight / dstHeight;
        for (std::int32_t x = 0; x < dstWidth; ++x) {
            const std::int64_t sx = src.left + std::int64_t{x} * srcWidth / dstWidth;
            std::memcpy(dest.data + static_cast<std::size_t>(dst.top + y) * static_cast<std::size_t>(dest.rowBytes) +
                            static_cast<std::size_t>(dst.left + x) * bytes,
                        source.data + static_cast<std::size_t>(sy) * static_cast<std::size_t>(source.rowBytes) +
                            static_cast<std::size_t>(sx) * bytes,
                        bytes);
        }
    }
    return hostapi::kErrNone;
}

} // namespace standin
