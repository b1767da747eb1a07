#pragma once

#include "render/pixels/FreeImageBitmap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// The image kernels of the sprite pipeline. Images are 32-bit float with four
// channels per pixel in the order blue, green, red, alpha (1.0 = full).

/// A float image seen as rows `stride` floats apart (stride ≥ 4 × width).
/// Does not own its pixels.
struct QFFloatImage {
    float* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    float* row(int y) const noexcept { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
    /// The part of the image from (left, top) of `columns` × `rows` pixels;
    /// the caller keeps it inside the image.
    QFFloatImage part(int left, int top, int columns, int rows) const noexcept
    {
        return {row(top) + static_cast<std::ptrdiff_t>(left) * 4, columns, rows, stride};
    }
};

/// An owned float image of packed rows, its pixels not initialised.
class QFFloatImageBuffer {
public:
    QFFloatImageBuffer() noexcept = default;
    /// Null (check with operator bool) when the pixels cannot be allocated
    /// or a size is not positive.
    QFFloatImageBuffer(int width, int height) noexcept;

    explicit operator bool() const noexcept { return pixels_ != nullptr; }
    QFFloatImage view() const noexcept { return {pixels_.get(), width_, height_, std::ptrdiff_t{4} * width_}; }

private:
    std::unique_ptr<float[]> pixels_;
    int width_ = 0;
    int height_ = 0;
};

/// A FreeImage float RGBA bitmap of the size, or null.
FreeImageBitmap allocateFloatBitmap(int width, int height) noexcept;

/// The pixels of a float RGBA bitmap. Scanline y is row y: the kernels
/// treat every row alike, so FreeImage's bottom-up order never matters.
QFFloatImage floatBitmapView(FIBITMAP* bitmap) noexcept;

/// 8-bit blue, green, red, alpha pixels (`sourceRowBytes` per row) to floats
/// by the linear map 0 → 0.0, 255 → 1.0; `target` gives the size.
void convertBgra8ToFloat(const std::uint8_t* source, std::ptrdiff_t sourceRowBytes, const QFFloatImage& target) noexcept;

/// Multiplies channel c of every pixel by factors[c] (blue, green, red, alpha).
void multiplyChannels(const QFFloatImage& image, const std::array<float, 4>& factors) noexcept;

/// A new float RGBA bitmap of width × height: `source` resized with the
/// cubic B-spline (B = 1, C = 0). Null when FreeImage cannot make it.
FreeImageBitmap resizeCubicBSpline(FIBITMAP* source, int width, int height) noexcept;

/// Columns [begin, end) of an image row, outside which the row holds zeros.
struct QFColumnSpan {
    int begin = 0;
    int end = 0;
};

/// Writes all of `canvas`: `source` with its top-left pixel at (left, top),
/// zeros everywhere else. The caller keeps the source inside the canvas.
/// When `written` is given (one span per canvas row), each row's span tells
/// where it may hold other than zeros.
void copyWithBorder(const QFFloatImage& source, int left, int top, const QFFloatImage& canvas,
                    std::span<QFColumnSpan> written = {}) noexcept;

/// Writes all of `canvas`: the plane that holds an image with its top-left
/// pixel at (left, top) and zeros everywhere else, rotated by `degrees`
/// about the point (centreX, centreY) of canvas pixel coordinates, sampled
/// with Catmull-Rom cubic interpolation. A positive angle turns the picture
/// counter-clockwise as seen on screen (rows running down). `source` holds
/// the image, or the part of it from column `sourceLeft` and row
/// `sourceTop` on: canvas pixels whose taps all fall in the part get the
/// values of the whole image, the others read zeros outside it. The canvas
/// may be a window of a larger one (all three points moved by whole pixels):
/// its values are those of the larger canvas there. When `written` is given
/// (one span per canvas row), each row's span tells where it may hold other
/// than zeros.
void rotateAboutCentre(const QFFloatImage& source, int left, int top, const QFFloatImage& canvas, double degrees,
                       double centreX, double centreY, std::span<QFColumnSpan> written = {}, int sourceLeft = 0,
                       int sourceTop = 0) noexcept;

/// One pass of the fixed 5 × 5 Gaussian (the binomial 1 4 6 4 1 / 16 in
/// both directions) over `image` in place: pixels inside the window of
/// `columns` × `rows` from (left, top) become the filtered values of the
/// image as it was, every other pixel becomes zero. The window must keep two
/// pixels away from every edge of the image. False, changing nothing, when
/// the row buffer cannot be allocated.
bool gaussian5x5Window(const QFFloatImage& image, int left, int top, int columns, int rows) noexcept;

/// A float channel to 8 bits: [0, 1] onto [0, 255] rounded to nearest,
/// saturated (NaN gives 0).
inline std::uint8_t unitToByte(float value) noexcept
{
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 1.0f) {
        return 255;
    }
    return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

/// A float channel to 16 bits: limited to [0, 1], times 65535, truncated
/// (NaN gives 0).
inline std::uint16_t unitToU16(float value) noexcept
{
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 1.0f) {
        return 65535;
    }
    return static_cast<std::uint16_t>(value * 65535.0f);
}

/// Float RGBA to 8-bit RGBA by unitToByte, channel order kept.
void floatToU8Image(const float* source, std::ptrdiff_t sourceRowBytes, std::uint8_t* target,
                    std::ptrdiff_t targetRowBytes, int width, int height) noexcept;

/// Float RGBA to 16-bit RGBA by unitToU16, channel order kept.
void floatToU16Image(const float* source, std::ptrdiff_t sourceRowBytes, std::uint16_t* target,
                     std::ptrdiff_t targetRowBytes, int width, int height) noexcept;
