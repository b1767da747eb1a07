/*
 * Resizes four-channel area images by way of two temporary FreeImage bitmaps. The 8-bit, 16-bit
 * and float entry points share one template, which copies the source into a bitmap of the matching
 * kind, rescales that into a second one, checks the result and only then writes to the target.
 * Both bitmaps are held by owning locals, so each early return frees them.
 */
#include "render/pixels/QFAreaKernels.h"

#include "render/pixels/FreeImageBitmap.h"

namespace {

/// The FreeImage kind of a four-channel image of channel type T.
template <typename T>
FIBITMAP* allocateBitmap(int width, int height) noexcept
{
    // FIT_BITMAP covers several depths, so the 32 bits of four 8-bit channels are asked for; the
    // other two kinds fix their own pixel size.
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        return FreeImage_AllocateT(FIT_BITMAP, width, height, 32);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return FreeImage_AllocateT(FIT_RGBA16, width, height);
    } else {
        return FreeImage_AllocateT(FIT_RGBAF, width, height);
    }
}

/// The bitmap's pixels as a four-channel image. Scanline y is row y: the
/// filters treat every row alike, so FreeImage's bottom-up order never
/// matters, and neither does which channel FreeImage thinks is which.
template <typename T>
QFAreaPixels<T> bitmapPixels(FIBITMAP* bitmap) noexcept
{
    // FreeImage's pitch is the row stride, so no row is located by assuming width times pixel
    // size.
    return {reinterpret_cast<T*>(FreeImage_GetBits(bitmap)), static_cast<int>(FreeImage_GetWidth(bitmap)),
            static_cast<int>(FreeImage_GetHeight(bitmap)), static_cast<std::ptrdiff_t>(FreeImage_GetPitch(bitmap))};
}

template <typename T>
bool resize(const QFAreaPixels<const T>& source, const QFAreaPixels<T>& target, int scaledWidth, int scaledHeight,
            QFAreaResize filter) noexcept
{
    if (source.width <= 0 || source.height <= 0 || scaledWidth <= 0 || scaledHeight <= 0) {
        return false;
    }
    const FreeImageBitmap in(allocateBitmap<T>(source.width, source.height));
    if (in == nullptr) {
        return false;
    }
    const QFAreaPixels<T> inPixels = bitmapPixels<T>(in.get());
    copyAreaPixels(source, inPixels);
    const FreeImageBitmap out(FreeImage_Rescale(in.get(), scaledWidth, scaledHeight,
                                                filter == QFAreaResize::lanczos ? FILTER_LANCZOS3 : FILTER_BOX));
    // The copy below reads four channels of T per pixel, so a result of another depth would be
    // misread.
    if (out == nullptr || static_cast<int>(FreeImage_GetWidth(out.get())) != scaledWidth ||
        static_cast<int>(FreeImage_GetHeight(out.get())) != scaledHeight ||
        FreeImage_GetBPP(out.get()) != FreeImage_GetBPP(in.get())) {
        return false;
    }
    const QFAreaPixels<T> outPixels = bitmapPixels<T>(out.get());
    // The view is rebuilt with const elements because template deduction does not convert
    // QFAreaPixels<T>. A result 8 pixels wide and a target 5 wide copy the first 5 columns.
    copyAreaPixels(QFAreaPixels<const T>{outPixels.pixels, outPixels.width, outPixels.height, outPixels.rowBytes},
                   target);
    return true;
}

} // namespace

bool resizeAreaPixels(const QFAreaPixels<const std::uint8_t>& source, const QFAreaPixels<std::uint8_t>& target,
                      int scaledWidth, int scaledHeight, QFAreaResize filter) noexcept
{
    return resize(source, target, scaledWidth, scaledHeight, filter);
}

bool resizeAreaPixels(const QFAreaPixels<const std::uint16_t>& source, const QFAreaPixels<std::uint16_t>& target,
                      int scaledWidth, int scaledHeight, QFAreaResize filter) noexcept
{
    return resize(source, target, scaledWidth, scaledHeight, filter);
}

bool resizeAreaPixels(const QFAreaPixels<const float>& source, const QFAreaPixels<float>& target,
                      int scaledWidth, int scaledHeight, QFAreaResize filter) noexcept
{
    return resize(source, target, scaledWidth, scaledHeight, filter);
}
