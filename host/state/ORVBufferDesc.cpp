/*
 * Computes pixel and row sizes from format codes and manages one reusable pixel block, keeping the
 * descriptor's fields in step with it.
 */
#include "host/state/ORVBufferDesc.h"

#include <new>

std::int32_t ORVBufferDesc::bytesPerPixel(std::int32_t format) noexcept
{
    switch (format) {
    case 0:
        return 3;
    case 4: case 7:
        return 6;
    case 5: case 6: case 8: case 9:
        return 8;
    case 10:
        return 12;
    case 11: case 12: case 17:
        return 16;
    case 13:
        return 1;
    case 14: case 15:
        return 2;
    default:
        return 4;
    }
}

std::int64_t ORVBufferDesc::rowBytes() const noexcept
{
    return std::int64_t{stride} * bytesPerPixel(format);
}

bool TempFrameBuffer::allocate(std::int32_t newWidth, std::int32_t newHeight, std::int32_t newFormat)
{
    // A matching block keeps its old pixels and value scale, so callers must not expect cleared
    // memory.
    if (block_ && newWidth == width && newHeight == height && newFormat == format) {
        return true;
    }
    release();
    if (newWidth < 1 || newHeight < 1) {
        return false;
    }
    // For example, 1920 × 1080 in format 6 takes 8 × 1920 × 1080 = 16,588,800 bytes. A block of
    // exactly kMaxBytes is still accepted.
    const std::int64_t bytes = std::int64_t{bytesPerPixel(newFormat)} * newWidth * newHeight;
    if (bytes > kMaxBytes) {
        return false;
    }
    block_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
    if (!block_) {
        return false;
    }
    pixels = block_.get();
    width = newWidth;
    height = newHeight;
    stride = newWidth;
    format = newFormat;
    return true;
}

// The format and the pixel aspect keep their last values.
void TempFrameBuffer::release() noexcept
{
    block_.reset();
    pixels = nullptr;
    width = 0;
    height = 0;
    stride = 0;
    valueScale = 1.0f;
}
