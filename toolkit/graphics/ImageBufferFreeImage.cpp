/*
 * Moves pixels between top-down buffers and FreeImage's bottom-up bitmaps. File loads and
 * rescaling copies both end in fromFreeImage, which brings the bitmap to 32 bits, fits buffer or
 * image to the mode, and then copies line by line. Converting before rescaling means that the copy
 * loop meets only 4-byte pixels. copyFrom goes through a bitmap only when modes 1 and 2 must
 * change the size; otherwise it copies buffer to buffer.
 */
#include "toolkit/graphics/ImageBuffer.h"

#include "platform/UserImageFile.h"

#include <FreeImage.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

namespace {

struct BitmapUnloader {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};
using BitmapPtr = std::unique_ptr<FIBITMAP, BitmapUnloader>;

/// A float channel value as a byte: clamped to [0, 1] (NaN as 0), rounded.
BYTE floatToByte(float value) noexcept
{
    // Written as a negation because every comparison with NaN is false; NaN must not reach the
    // cast below, which would be undefined for it.
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 1.0f ? BYTE{255} : static_cast<BYTE>(value * 255.0f + 0.5f);
}

/// Float red, green, blue (and alpha) as 8-bit B, G, R, A, opaque when the
/// source has no alpha. FreeImage converts float grey but not float colour.
BitmapPtr floatColourTo32Bits(FIBITMAP* source)
{
    const int width = static_cast<int>(FreeImage_GetWidth(source));
    const int height = static_cast<int>(FreeImage_GetHeight(source));
    const bool hasAlpha = FreeImage_GetImageType(source) == FIT_RGBAF;
    const int floatsPerPixel = hasAlpha ? 4 : 3;
    BitmapPtr target(
        FreeImage_Allocate(width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!target) {
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        // Both bitmaps run bottom-up, so line y goes to line y without a flip.
        const auto* in = reinterpret_cast<const float*>(FreeImage_GetScanLine(source, y));
        BYTE* out = FreeImage_GetScanLine(target.get(), y);
        for (int x = 0; x < width; ++x, in += floatsPerPixel, out += 4) {
            out[FI_RGBA_RED] = floatToByte(in[0]);
            out[FI_RGBA_GREEN] = floatToByte(in[1]);
            out[FI_RGBA_BLUE] = floatToByte(in[2]);
            out[FI_RGBA_ALPHA] = hasAlpha ? floatToByte(in[3]) : BYTE{255};
        }
    }
    return target;
}

/// The bitmap as 8 bits per channel B, G, R, A, converting when needed:
/// 16-bit colour directly, float colour clamped, other non-byte images
/// (grey of 16 or 32 bits, float grey) through their standard type first.
/// Null when FreeImage cannot convert it.
BitmapPtr to32Bits(BitmapPtr bitmap)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap.get());
    if (type == FIT_RGBF || type == FIT_RGBAF) {
        return floatColourTo32Bits(bitmap.get());
    }
    if (type != FIT_BITMAP && type != FIT_RGB16 && type != FIT_RGBA16) {
        bitmap.reset(FreeImage_ConvertToStandardType(bitmap.get(), TRUE));
        if (!bitmap) {
            return nullptr;
        }
    }
    // Float grey and 32-bit integer images also have 32 bits per pixel and would pass this test as
    // colour, which is why they became 8-bit grey above.
    if (FreeImage_GetBPP(bitmap.get()) != 32) {
        bitmap.reset(FreeImage_ConvertTo32Bits(bitmap.get()));
    }
    return bitmap;
}

/// Size w x h of the image fitted into bw x bh keeping its aspect ratio.
struct FitSize {
    int w;
    int h;
};

// Fills the box's longer side first and falls back to the other side when that overflows. For 400
// x 200 into 300 x 100 the aspect is 2: w = 300 gives h = 150, too tall, so h = 100 and w = 200.
// Very thin images can truncate to 0: 1000 x 1 into 100 x 100 gives h = 0, which the caller must
// reject.
FitSize fitInto(int imageWidth, int imageHeight, int bw, int bh)
{
    const float aspect = static_cast<float>(imageWidth) / static_cast<float>(imageHeight);
    // Converting a float beyond the int range is undefined, so large results are held at the
    // maximum.
    auto truncated = [](float v) {
        return v >= static_cast<float>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                          : static_cast<int>(v);
    };
    FitSize s{};
    if (bw > bh) {
        s.w = bw;
        s.h = truncated(static_cast<float>(bw) / aspect);
        if (s.h > bh) {
            s.h = bh;
            s.w = truncated(static_cast<float>(bh) * aspect);
        }
    } else {
        s.h = bh;
        s.w = truncated(static_cast<float>(bh) * aspect);
        if (s.w > bw) {
            s.w = bw;
            s.h = truncated(static_cast<float>(bw) / aspect);
        }
    }
    return s;
}

} // namespace

FIBITMAP* ImageBuffer::toFreeImage() const
{
    if (pixels() == nullptr) {
        return nullptr;
    }
    FIBITMAP* const bitmap = FreeImage_Allocate(width(), height(), 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                                FI_RGBA_BLUE_MASK);
    if (bitmap == nullptr) {
        return nullptr;
    }
    // FreeImage lines run bottom-up.
    for (int y = 0; y < height(); ++y) {
        std::memcpy(FreeImage_GetScanLine(bitmap, height() - 1 - y), pixelAt(0, y),
                    static_cast<std::size_t>(width()) * 4);
    }
    return bitmap;
}

bool ImageBuffer::fromFreeImage(FIBITMAP* bitmapIn, int mode, bool argbOrder)
{
    // Ownership is taken before any check, so each early return, and an exception from allocate,
    // unloads the bitmap.
    BitmapPtr bitmap(bitmapIn);
    if (!bitmap) {
        return false;
    }
    const unsigned imageWidth = FreeImage_GetWidth(bitmap.get());
    const unsigned imageHeight = FreeImage_GetHeight(bitmap.get());
    constexpr unsigned kIntMax = static_cast<unsigned>(std::numeric_limits<int>::max());
    // Larger sizes would not survive the casts to int, and a zero height would divide by zero in
    // fitInto.
    if (imageWidth == 0 || imageHeight == 0 || imageWidth > kIntMax || imageHeight > kIntMax) {
        return false;
    }
    bitmap = to32Bits(std::move(bitmap));
    if (!bitmap) {
        return false;
    }
    const int W = static_cast<int>(imageWidth);
    const int H = static_cast<int>(imageHeight);

    int w = 0;
    int h = 0;
    int ox = 0;
    int oy = 0;
    switch (mode) {
    case 0:
        // Exactly the bitmap's size, so that a reused buffer holds nothing
        // of its earlier image.
        allocate(W, H, false);
        w = W;
        h = H;
        break;
    case 1: {
        const FitSize fit = fitInto(W, H, width(), height());
        // Also ends the call for a buffer without pixels, whose 0 x 0 box gives a 0 x 0 fit.
        if (fit.w <= 0 || fit.h <= 0) {
            return false;
        }
        bitmap.reset(FreeImage_Rescale(bitmap.get(), fit.w, fit.h, FILTER_BICUBIC));
        if (!bitmap) {
            return false;
        }
        w = fit.w;
        h = fit.h;
        // A 200 x 100 fit in a 300 x 100 buffer gets ox = 50 and oy = 0. The margins are not
        // written and keep what the buffer held.
        ox = std::max(0, (width() - w) / 2);
        oy = std::max(0, (height() - h) / 2);
        break;
    }
    case 2:
        if (width() == 0 || height() == 0) {
            return false;
        }
        bitmap.reset(FreeImage_Rescale(bitmap.get(), width(), height(), FILTER_BICUBIC));
        if (!bitmap) {
            return false;
        }
        w = width();
        h = height();
        break;
    default:
        // The loop below starts at the image's lowest line and the buffer's lowest row, so the
        // overlap is anchored at the bottom-left corner of both. An empty buffer gives h = 0 and
        // copies nothing.
        w = std::min(W, width());
        h = std::min(H, height());
        break;
    }

    for (int i = 0; i < h; ++i) {
        const std::uint8_t* in = FreeImage_GetScanLine(bitmap.get(), i);
        std::uint8_t* out = pixelAt(ox, height() - oy - 1 - i);
        if (!argbOrder) {
            std::memcpy(out, in, static_cast<std::size_t>(w) * 4);
            continue;
        }
        // Reverses the four bytes, so a pixel that reads 0x80102030 is stored as 0x30201080.
        for (int x = 0; x < w; ++x, in += 4, out += 4) {
            out[0] = in[3];
            out[1] = in[2];
            out[2] = in[1];
            out[3] = in[0];
        }
    }
    return true;
}

bool ImageBuffer::loadFile(const char* path, bool argbOrder)
{
    if (path == nullptr) {
        return false;
    }
    std::string error;
    platform::FreeImageBitmap bitmap = platform::loadUserImage(path, error);
    // release() hands the bitmap over to fromFreeImage, which unloads it even on failure, so it
    // must not stay owned here.
    return bitmap != nullptr && fromFreeImage(bitmap.release(), 0, argbOrder);
}

bool ImageBuffer::copyFrom(const ImageBuffer& source, int mode)
{
    const bool sameSize = source.width() == width() && source.height() == height();
    if (!sameSize && (mode == 1 || mode == 2)) {
        // An empty source yields a null bitmap, which fromFreeImage turns into false.
        return fromFreeImage(source.toFreeImage(), mode, false);
    }
    if (mode == 0 || sameSize) {
        // A buffer that is already larger keeps its size: 60 x 40 copied into 100 x 100 fills only
        // the top-left part.
        ensureSize(source.width(), source.height(), false);
    }
    // copyTo writes the clipped area back into its argument, hence a local Rect.
    Rect whole = source.bounds();
    source.copyTo(whole, *this, 0, 0, 256, nullptr);
    return true;
}
