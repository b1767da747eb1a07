#pragma once

#include "toolkit/base/Rect.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

struct FIBITMAP;
class WindowContext;
struct Gradient;

static_assert(std::endian::native == std::endian::little,
              "pixels are read as little-endian 32-bit words");

/// A 32-bit BGRA raster with straight alpha; read as a little-endian word a
/// pixel is 0xAARRGGBB. Rows are stored top to bottom, `rowBytes` apart.
/// Every drawing operation clips to the buffer (and to an optional clip
/// Rect) and never fails on coordinates. Alpha and coverage arguments run
/// 0..255; 256 and more mean full strength without blending.
class ImageBuffer {
public:
    /// Largest pixel block a buffer allocates; larger sizes fail like an
    /// allocation failure.
    static constexpr std::int64_t kMaxPixelBytes = std::int64_t{1} << 30;

    /// An empty buffer (0 x 0, no pixels) with scale 1.
    ImageBuffer() = default;
    /// Allocates the source's size (rows not padded) and copies every pixel
    /// at full strength; the scale is 1, not the source's.
    ImageBuffer(const ImageBuffer& source);
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    virtual ~ImageBuffer();
    /// No-op for the current size; else releases and, when both sizes are at
    /// least 1, allocates a block with every pixel 0. Rows are 4 * width
    /// bytes, or 4 * width rounded up to a multiple of 4 pixels with
    /// `padRows`. Throws App::ExceptionInfo -108 (buffer left released) when
    /// the block cannot be had.
    virtual void allocate(int width, int height, bool padRows);
    /// Grows to at least width x height through allocate (contents are lost
    /// when it grows); never shrinks.
    virtual void ensureSize(int width, int height, bool padRows);
    /// Frees the pixels; width, height and rowBytes become 0.
    virtual void release();
    /// scale = the value truncated toward zero. Nothing here reads it.
    virtual void setScale(float scale);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    int rowBytes() const noexcept { return rowBytes_; }
    int scale() const noexcept { return scale_; }
    std::uint8_t* pixels() noexcept { return pixels_; }
    const std::uint8_t* pixels() const noexcept { return pixels_; }
    Rect bounds() const noexcept { return Rect{0, 0, width_, height_}; }

    /// Address of pixel (x, y); the point must lie inside the buffer.
    std::uint8_t* pixelAt(int x, int y) noexcept
    {
        return pixels_ + static_cast<std::ptrdiff_t>(y) * rowBytes_ + static_cast<std::ptrdiff_t>(x) * 4;
    }
    const std::uint8_t* pixelAt(int x, int y) const noexcept
    {
        return pixels_ + static_cast<std::ptrdiff_t>(y) * rowBytes_ + static_cast<std::ptrdiff_t>(x) * 4;
    }
    /// Pixel (x, y) as 0xAARRGGBB; the point must lie inside the buffer.
    std::uint32_t pixel(int x, int y) const noexcept { return loadPixel(pixelAt(x, y)); }
    /// Writes pixel (x, y); the point must lie inside the buffer.
    void setPixel(int x, int y, std::uint32_t colour) noexcept { storePixel(pixelAt(x, y), colour); }

    static std::uint32_t loadPixel(const std::uint8_t* p) noexcept
    {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static void storePixel(std::uint8_t* p, std::uint32_t v) noexcept { std::memcpy(p, &v, 4); }

    /// The area an operation may draw: the buffer's bounds, intersected
    /// with `clip` when one is given (an empty clip gives an empty area).
    Rect drawableArea(const Rect* clip) const noexcept;

    // Fills and blends.

    /// Every pixel becomes `colour` (all four bytes).
    void fill(std::uint32_t colour);
    /// Fills the clipped area: alpha >= 256 writes the colour's four bytes,
    /// below that each pixel is blended with coverage alpha. `area` is left
    /// holding the clipped area (all zero when the drawable area is empty;
    /// an empty area is left as it is).
    void fillRect(Rect& area, std::uint32_t colour, int alpha, const Rect* clip);
    /// Writes the colour's blue, green and red into the area (clipped to the
    /// buffer, written back into `area`), keeping each pixel's alpha.
    void setRectRGB(Rect& area, std::uint32_t colour);
    /// Four fillRect bands of width lineWidth: top, left, right, bottom.
    void frameRect(const Rect& area, std::uint32_t colour, int lineWidth, int alpha, const Rect* clip);
    /// Moves every pixel's colour 20/256 of the way to `colour`.
    void tintRect(const Rect& area, std::uint32_t colour, const Rect* clip);

    // Blits (called on the source buffer).

    /// Copies sourceArea to (x, y) of target: alpha >= 256 copies the four
    /// bytes, below that each source pixel is blended with coverage alpha.
    /// `sourceArea` is left holding the clipped source area.
    void copyTo(Rect& sourceArea, ImageBuffer& target, int x, int y, int alpha, const Rect* clip) const;
    /// Like copyTo, but blended by the source pixel's own alpha, scaled by
    /// alpha when alpha < 256.
    void compositeTo(Rect& sourceArea, ImageBuffer& target, int x, int y, int alpha, const Rect* clip) const;

    // Lines, sampling, gradients.

    /// Bresenham line writing the colour's four bytes at every point inside
    /// the buffer; `skipLast` leaves out the end point.
    void drawLine(Point from, Point to, std::uint32_t colour, bool skipLast);
    /// Grows to width x height and stores tightly packed R, G, B, A rows.
    void setFromRGBA(const std::uint8_t* rows, int width, int height);
    /// Bilinear sample with 8 fractional bits; transparent black outside.
    void sampleBilinear(double x, double y, std::uint8_t* out) const;
    void fillGradientH(const Rect& area, const Gradient& gradient, const Rect* clip);
    void fillGradientV(const Rect& area, const Gradient& gradient, const Rect* clip);

    // FreeImage conversions.

    /// Loads any image FreeImage recognises; false when nothing loads. With
    /// argbOrder the bytes of each pixel are A, R, G, B in memory.
    bool loadFile(const char* path, bool argbOrder);
    /// Copies source: mode 0 (or equal sizes) grows this buffer and copies
    /// into its top-left corner; modes 1 (fit) and 2 (stretch) rescale into
    /// this buffer's size; other modes copy without resizing. True on success.
    bool copyFrom(const ImageBuffer& source, int mode);
    /// A new 32-bit bitmap of this buffer (caller unloads it), or null.
    FIBITMAP* toFreeImage() const;
    /// Takes and always unloads `bitmap`. Mode 0 sizes this buffer exactly
    /// to the bitmap; 1 fits it keeping the aspect ratio and centres it;
    /// 2 stretches it; other modes crop it to this buffer.
    bool fromFreeImage(FIBITMAP* bitmap, int mode, bool argbOrder);

    /// Copies the area (srcX, srcY, width, height) to (dstX, dstY) of the
    /// context's drawing surface, shifted by its origin; nothing when the
    /// context has no surface.
    void blitToDC(int srcX, int srcY, int width, int height, int dstX, int dstY,
                  const WindowContext& context) const;

    // Bitmap-font text through the global Labeler.

    /// One glyph with its top-left at (x, y). Blend mode blends the colour by
    /// the glyph coverage; opaque mode mixes colour and background.
    void drawGlyph(int character, int x, int y, std::uint32_t colour, std::uint32_t background, bool blend,
                   const Rect* clip, int alpha);
    /// A kerned string from x, or ending at x when rightToLeft is set.
    void drawLabelText(const char* text, int x, int y, bool rightToLeft, std::uint32_t colour,
                       std::uint32_t background, const Rect* clip, int alpha);
    /// A string placed in a box: alignment 0 left, 1 centred, 2 right.
    void drawLabelTextAligned(const char* text, const Rect& box, int alignment, std::uint32_t colour,
                              std::uint32_t background, const Rect* clip, int alpha);

    // Vector shapes.

    /// Fills the shape the global rasterizer holds (see rasterizePath):
    /// blended in `colour`, or with alphaOnly the coverage written into the
    /// alpha bytes only.
    void fillShape(std::uint32_t colour, int alpha, bool alphaOnly, const Rect* clip);

protected:
    /// Takes a pixel block that a subclass owns.
    void setPixelBlock(std::uint8_t* pixels, int width, int height, int rowBytes) noexcept;

private:
    std::unique_ptr<std::uint8_t[]> storage_;
    std::uint8_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int rowBytes_ = 0;
    int scale_ = 1;
};
