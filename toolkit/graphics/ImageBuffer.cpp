/*
 * Draws into a block of 4-byte BGRA pixels and copies such blocks to other buffers or a cairo
 * surface. Rectangle and blit calls first cut their area down to the buffer and any clip, return
 * if nothing is left, and then visit the remaining pixels through pixelAt. In fills and copies a
 * strength of 256 or more stores pixels outright, 1 to 255 blends through the shared table, and 0
 * or less draws nothing. The pixels belong to storage_ after allocate, while setPixelBlock merely
 * points the buffer at a block it does not own.
 */
#include "toolkit/graphics/ImageBuffer.h"

#include "core/ExceptionInfo.h"
#include "toolkit/base/WindowContext.h"
#include "toolkit/graphics/BlendTable.h"
#include "toolkit/graphics/Gradient.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace {

// Edges are computed in 64 bits and narrowed here, so a sum beyond the int range sticks at its end
// instead of wrapping round.
constexpr std::int32_t clampToInt32(std::int64_t v) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

/// Rect from 64-bit edges, each held in the 32-bit range.
constexpr Rect makeRect(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) noexcept
{
    return Rect{clampToInt32(l), clampToInt32(t), clampToInt32(r), clampToInt32(b)};
}

/// Truncates toward zero into the int range; NaN gives 0.
int truncateToInt(double v) noexcept
{
    // NaN is the one value unequal to itself. It has to leave before the cast, which is undefined
    // for NaN and for values out of range.
    if (!(v == v)) {
        return 0;
    }
    constexpr double lo = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int>(std::clamp(v, lo, hi));
}

/// p + (((c - p) * weight) >> 8) on each of blue, green and red.
inline void mixRGB(std::uint8_t* pixel, std::uint32_t colour, int weight) noexcept
{
    for (int i = 0; i < 3; ++i) {
        const int c = static_cast<int>((colour >> (8 * i)) & 0xFFu);
        const int p = pixel[i];
        // The shift rounds down, also for negative differences: with weight 20, 0 moves towards
        // 255 by 19, while 255 moves towards 0 by 20.
        pixel[i] = static_cast<std::uint8_t>(p + (((c - p) * weight) >> 8));
    }
}

} // namespace

ImageBuffer::ImageBuffer(const ImageBuffer& source)
{
    // The copy gets its own unpadded block, even when the source has padded rows or shows pixels
    // it does not own. Strength 256 then copies the pixels unblended, alpha included.
    ImageBuffer::allocate(source.width_, source.height_, false);
    Rect whole = source.bounds();
    source.copyTo(whole, *this, 0, 0, 256, nullptr);
}

ImageBuffer::~ImageBuffer() = default;

void ImageBuffer::allocate(int width, int height, bool padRows)
{
    // An unchanged size keeps the present block with its contents and row length, whatever padRows
    // says.
    if (width == width_ && height == height_) {
        return;
    }
    // Released before the checks, so a size below 1 or a failed allocation leaves an empty buffer,
    // not the old picture.
    release();
    if (width < 1 || height < 1) {
        return;
    }
    // Padding rounds the row up to a multiple of 4 pixels: a width of 5 becomes 8 pixels, or 32
    // bytes.
    const std::int64_t rowPixels = padRows ? (std::int64_t{width} + 3) / 4 * 4 : std::int64_t{width};
    const std::int64_t rowBytes = rowPixels * 4;
    // The row length is tested first, which keeps the product with the height within 64 bits.
    if (rowBytes > std::numeric_limits<std::int32_t>::max() || rowBytes * height > kMaxPixelBytes) {
        App::throwOutOfMemory();
    }
    const std::int64_t total = rowBytes * height;
    // The trailing () zeroes the block, so a new buffer starts out transparent black.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(total)]());
    if (!block) {
        App::throwOutOfMemory();
    }
    pixels_ = block.get();
    storage_ = std::move(block);
    width_ = width;
    height_ = height;
    rowBytes_ = static_cast<int>(rowBytes);
}

void ImageBuffer::ensureSize(int width, int height, bool padRows)
{
    // Each side grows on its own and neither shrinks: 100 x 50 asked for 60 x 80 becomes 100 x 80.
    // Growing goes through allocate, so the old contents are lost.
    const int w = std::max(width, width_);
    const int h = std::max(height, height_);
    if (w != width_ || h != height_) {
        allocate(w, h, padRows);
    }
}

void ImageBuffer::release()
{
    // Frees an owned block; for a block set from outside storage_ may be empty, and then just the
    // pointer is forgotten.
    storage_.reset();
    setPixelBlock(nullptr, 0, 0, 0);
}

void ImageBuffer::setScale(float scale)
{
    // The fraction is dropped: 2.75 is kept as 2.
    scale_ = truncateToInt(static_cast<double>(scale));
}

void ImageBuffer::setPixelBlock(std::uint8_t* pixels, int width, int height, int rowBytes) noexcept
{
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    rowBytes_ = rowBytes;
}

Rect ImageBuffer::drawableArea(const Rect* clip) const noexcept
{
    if (clip == nullptr) {
        return bounds();
    }
    if (clip->isEmpty()) {
        return Rect{};
    }
    // For a clip beside the buffer the left edge can pass the right one: {200, 0, 300, 50} on a
    // width of 100 gives left 200, right 100. Callers must therefore test for emptiness before
    // drawing.
    return Rect{std::max(0, clip->left), std::max(0, clip->top), std::min(width_, clip->right),
                std::min(height_, clip->bottom)};
}

void ImageBuffer::fill(std::uint32_t colour)
{
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* p = pixelAt(0, y);
        for (int x = 0; x < width_; ++x, p += 4) {
            storePixel(p, colour);
        }
    }
}

void ImageBuffer::fillRect(Rect& area, std::uint32_t colour, int alpha, const Rect* clip)
{
    // The caller's rectangle becomes the clipped area, also when the strength then turns out to
    // draw nothing.
    area = intersectRect(area, drawableArea(clip));
    if (area.isEmpty()) {
        return;
    }
    // 255 does not come this way: it goes through blending, which sets alpha to 255, whereas here
    // the colour's own alpha byte is stored.
    if (alpha >= 256) {
        for (int y = area.top; y < area.bottom; ++y) {
            std::uint8_t* p = pixelAt(area.left, y);
            for (int x = area.left; x < area.right; ++x, p += 4) {
                storePixel(p, colour);
            }
        }
        return;
    }
    if (alpha <= 0) {
        return;
    }
    const BlendTable& table = blendTable();
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* p = pixelAt(area.left, y);
        for (int x = area.left; x < area.right; ++x, p += 4) {
            blendPixelWith(table, colour, p, alpha);
        }
    }
}

void ImageBuffer::setRectRGB(Rect& area, std::uint32_t colour)
{
    area = intersectRect(area, bounds());
    if (area.isEmpty()) {
        return;
    }
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* p = pixelAt(area.left, y);
        for (int x = area.left; x < area.right; ++x, p += 4) {
            // Takes the top byte from the pixel and the rest from the colour, so existing
            // transparency survives.
            storePixel(p, (loadPixel(p) & 0xFF000000u) | (colour & 0x00FFFFFFu));
        }
    }
}

void ImageBuffer::frameRect(const Rect& area, std::uint32_t colour, int lineWidth, int alpha, const Rect* clip)
{
    const std::int64_t l = area.left;
    const std::int64_t t = area.top;
    const std::int64_t r = area.right;
    const std::int64_t b = area.bottom;
    const std::int64_t n = lineWidth;
    // The side bands stop short of the top and bottom ones, so a translucent frame does not blend
    // its corners twice. For {0, 0, 10, 8} and width 2 they are {0, 0, 10, 2}, {0, 2, 2, 6}, {8,
    // 2, 10, 6} and {0, 6, 10, 8}.
    Rect bands[4] = {makeRect(l, t, r, t + n), makeRect(l, t + n, l + n, b - n), makeRect(r - n, t + n, r, b - n),
                     makeRect(l, b - n, r, b)};
    for (Rect& band : bands) {
        fillRect(band, colour, alpha, clip);
    }
}

void ImageBuffer::tintRect(const Rect& area, std::uint32_t colour, const Rect* clip)
{
    const Rect r = intersectRect(area, drawableArea(clip));
    if (r.isEmpty()) {
        return;
    }
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint8_t* p = pixelAt(r.left, y);
        for (int x = r.left; x < r.right; ++x, p += 4) {
            // Weight 20 of 256 moves each colour channel about 8 percent of the way; alpha stays
            // as it is.
            mixRGB(p, colour, 20);
        }
    }
}

namespace {

/// The source and target areas of a blit after clipping both sides.
struct BlitSpan {
    Rect source;
    int x = 0;
    int y = 0;
    bool empty = true;
};

// Cuts the source area to the source image, then to the target's drawable part. Whatever is cut
// from the left or top moves the other side by the same amount, so pixels keep their pairing:
// source {0, 0, 10, 10} drawn at x = -3 becomes source left 3 at x = 0.
BlitSpan clipBlit(const Rect& sourceArea, const ImageBuffer& source, const ImageBuffer& target, int x, int y,
                  const Rect* clip)
{
    std::int64_t sl = sourceArea.left;
    std::int64_t st = sourceArea.top;
    std::int64_t sr = sourceArea.right;
    std::int64_t sb = sourceArea.bottom;
    std::int64_t tx = x;
    std::int64_t ty = y;
    if (sl < 0) {
        tx -= sl;
        sl = 0;
    }
    if (st < 0) {
        ty -= st;
        st = 0;
    }
    sr = std::min<std::int64_t>(sr, source.width());
    sb = std::min<std::int64_t>(sb, source.height());

    const Rect d = target.drawableArea(clip);
    if (tx < d.left) {
        sl += d.left - tx;
        tx = d.left;
    }
    // The width left over is sr - sl, so this must follow the left-hand cuts.
    if (tx + (sr - sl) > d.right) {
        sr = sl + (d.right - tx);
    }
    if (ty < d.top) {
        st += d.top - ty;
        ty = d.top;
    }
    if (ty + (sb - st) > d.bottom) {
        sb = st + (d.bottom - ty);
    }

    BlitSpan span;
    span.source = makeRect(sl, st, sr, sb);
    // The target area is tested as well, since a clip outside the buffer yields edges that are not
    // in order.
    span.empty = d.isEmpty() || sl >= sr || st >= sb;
    span.x = clampToInt32(tx);
    span.y = clampToInt32(ty);
    return span;
}

} // namespace

void ImageBuffer::copyTo(Rect& sourceArea, ImageBuffer& target, int x, int y, int alpha, const Rect* clip) const
{
    const BlitSpan span = clipBlit(sourceArea, *this, target, x, y, clip);
    sourceArea = span.source;
    if (span.empty) {
        return;
    }
    const int w = span.source.width();
    if (alpha >= 256) {
        for (int j = 0; j < span.source.height(); ++j) {
            // Rows are copied singly because the two buffers may differ in row length; memmove
            // allows overlap within a row when both are the same buffer.
            std::memmove(target.pixelAt(span.x, span.y + j), pixelAt(span.source.left, span.source.top + j),
                         static_cast<std::size_t>(w) * 4);
        }
        return;
    }
    if (alpha <= 0) {
        return;
    }
    const BlendTable& table = blendTable();
    for (int j = 0; j < span.source.height(); ++j) {
        const std::uint8_t* s = pixelAt(span.source.left, span.source.top + j);
        std::uint8_t* t = target.pixelAt(span.x, span.y + j);
        for (int i = 0; i < w; ++i, s += 4, t += 4) {
            // The source's alpha byte plays no part here: each pixel blends at the same strength.
            // compositeTo is the call that respects it.
            blendPixelWith(table, loadPixel(s), t, alpha);
        }
    }
}

void ImageBuffer::compositeTo(Rect& sourceArea, ImageBuffer& target, int x, int y, int alpha,
                              const Rect* clip) const
{
    const BlitSpan span = clipBlit(sourceArea, *this, target, x, y, clip);
    sourceArea = span.source;
    if (span.empty) {
        return;
    }
    const int w = span.source.width();
    const BlendTable& table = blendTable();
    const bool full = alpha >= 256;
    const int strength = clampCoverage(alpha);
    for (int j = 0; j < span.source.height(); ++j) {
        const std::uint8_t* s = pixelAt(span.source.left, span.source.top + j);
        std::uint8_t* t = target.pixelAt(span.x, span.y + j);
        for (int i = 0; i < w; ++i, s += 4, t += 4) {
            // Full strength takes the source alpha directly, because the scaled form falls short:
            // 255 * 255 >> 8 is 254, and an opaque pixel would no longer replace the target.
            const int coverage = full ? s[3] : (strength * s[3]) >> 8;
            blendPixelWith(table, loadPixel(s), t, coverage);
        }
    }
}

namespace {

/// One axis of a Bresenham line: from `start` in `step` direction over
/// `length` steps, and the range [0, limit) in which points are drawn.
struct LineAxis {
    std::int64_t start;
    std::int64_t step;
    std::int64_t length;
    std::int64_t limit;
};

/// First step k >= 0 at which the axis lies inside [0, limit), and the last;
/// first > last when it never does.
std::pair<std::int64_t, std::int64_t> stepsInside(const LineAxis& a)
{
    // With limit 10, a start of -3 going up is inside for steps 3 to 12, and a start of 12 going
    // down likewise for 3 to 12.
    if (a.step > 0) {
        return {std::max<std::int64_t>(0, -a.start), a.limit - 1 - a.start};
    }
    return {std::max<std::int64_t>(0, a.start - (a.limit - 1)), a.start};
}

} // namespace

void ImageBuffer::drawLine(Point from, Point to, std::uint32_t colour, bool skipLast)
{
    if (pixels_ == nullptr) {
        return;
    }
    const std::int64_t dx = std::abs(std::int64_t{to.x} - from.x);
    const std::int64_t dy = std::abs(std::int64_t{to.y} - from.y);
    const std::int64_t sx = to.x >= from.x ? 1 : -1;
    const std::int64_t sy = to.y >= from.y ? 1 : -1;
    // The longer axis advances on each step and the other when the error term says so; equal
    // lengths make y the major axis.
    const bool xMajor = 2 * dx > 2 * dy;
    const LineAxis major = xMajor ? LineAxis{from.x, sx, dx, width_} : LineAxis{from.y, sy, dy, height_};
    const LineAxis minor = xMajor ? LineAxis{from.y, sy, dy, height_} : LineAxis{from.x, sx, dx, width_};
    const std::int64_t majorTwice = 2 * major.length;
    const std::int64_t minorTwice = 2 * minor.length;

    // Only the steps whose major coordinate lies inside the buffer are
    // walked; the error term at the first of them follows in closed form.
    auto [first, last] = stepsInside(major);
    // Both end points are drawn unless skipLast is set, in which case a line of a single point
    // draws nothing.
    last = std::min(last, skipLast ? major.length - 1 : major.length);
    if (first > last) {
        return;
    }
    // From (0, 0) to (4, 2) the error starts at 4 - 4 = 0 and the points are (0, 0), (1, 1), (2,
    // 1), (3, 2), (4, 2): an exact half moves on to the next minor position.
    std::int64_t error = minorTwice - majorTwice / 2;
    std::int64_t minorSteps = 0;
    if (first > 0) {
        // Before step k the error lies in [minorTwice - majorTwice, minorTwice),
        // so the minor steps taken so far are
        // floor((k * minorTwice + majorTwice - majorTwice / 2) / majorTwice).
        const __int128 numerator =
            static_cast<__int128>(first) * minorTwice + majorTwice - majorTwice / 2;
        // In the same line, entering at step 3 gives (12 + 8 - 4) / 8 = 2 minor steps and error 0
        // + 12 - 16 = -4, just as walking there would. The products can pass 64 bits, hence the
        // wider type. The divisor is not 0: a line of length 0 has last <= 0 and has returned
        // already.
        minorSteps = static_cast<std::int64_t>(numerator / majorTwice);
        error = static_cast<std::int64_t>(static_cast<__int128>(error) + static_cast<__int128>(first) * minorTwice -
                                          static_cast<__int128>(minorSteps) * majorTwice);
    }
    std::int64_t a = major.start + major.step * first;
    std::int64_t b = minor.start + minor.step * minorSteps;
    for (std::int64_t k = first; k <= last; ++k) {
        // The minor axis is not clipped beforehand, so each point is checked; points outside still
        // advance the error term.
        if (b >= 0 && b < minor.limit) {
            const int px = static_cast<int>(xMajor ? a : b);
            const int py = static_cast<int>(xMajor ? b : a);
            setPixel(px, py, colour);
        }
        if (error >= 0) {
            b += minor.step;
            error -= majorTwice;
        }
        error += minorTwice;
        a += major.step;
    }
}

void ImageBuffer::setFromRGBA(const std::uint8_t* rows, int width, int height)
{
    // A larger buffer keeps its size, and just its top left width x height pixels are overwritten.
    // Null rows stop after the sizing.
    ensureSize(width, height, false);
    if (rows == nullptr) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        // The input rows are packed at width * 4 bytes, independent of this buffer's row length;
        // the cast makes the product wide before it can overflow.
        const std::uint8_t* in = rows + static_cast<std::ptrdiff_t>(y) * width * 4;
        std::uint8_t* out = pixelAt(0, y);
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            // Red and blue change places, from RGBA to BGRA.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
}

void ImageBuffer::sampleBilinear(double x, double y, std::uint8_t* out) const
{
    std::memset(out, 0, 4);
    const double fxScaled = x * 256.0;
    const double fyScaled = y * 256.0;
    // Anything beyond the int range lies outside every image.
    constexpr double limit = 2147483647.0;
    // Written so that NaN fails the test too and leaves the zeroed, transparent result.
    if (!(fxScaled > -limit && fxScaled < limit && fyScaled > -limit && fyScaled < limit)) {
        return;
    }
    // Coordinates become fixed point with 8 fraction bits: x = 2.5 is 640, so column 2 with
    // fraction 128, halfway to column 3.
    const int X = static_cast<int>(fxScaled);
    const int Y = static_cast<int>(fyScaled);
    const int x0 = X >> 8;
    const int y0 = Y >> 8;
    const int fx = X & 255;
    const int fy = Y & 255;
    if (x0 < 0 || y0 < 0 || x0 >= width_ || y0 >= height_) {
        return;
    }
    // The last column and row use themselves as neighbour, so the edge neither fades out nor reads
    // past the image.
    const int x1 = x0 + 1 < width_ ? x0 + 1 : x0;
    const int y1 = y0 + 1 < height_ ? y0 + 1 : y0;
    const std::uint8_t* a = pixelAt(x0, y0);
    const std::uint8_t* b = pixelAt(x1, y0);
    const std::uint8_t* c = pixelAt(x0, y1);
    const std::uint8_t* d = pixelAt(x1, y1);
    for (int i = 0; i < 4; ++i) {
        // Blends along x in both rows, then along y between the results: 10 and 20 at fraction 128
        // give 15.
        const int top = a[i] + ((fx * (b[i] - a[i])) >> 8);
        const int bottom = c[i] + ((fx * (d[i] - c[i])) >> 8);
        out[i] = static_cast<std::uint8_t>(top + (((bottom - top) * fy) >> 8));
    }
}

namespace {

/// Writes the bytes a gradient asks for.
inline void writeGradientPixel(std::uint8_t* p, const std::uint8_t* colour, const Gradient& g) noexcept
{
    if (g.writeRGB) {
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
    }
    if (g.writeAlpha) {
        p[3] = colour[3];
    }
}

/// The per-pixel step 1 / (extent - 1) of a gradient, 0 when that is not
/// positive.
double gradientStep(std::int64_t extent) noexcept
{
    // Dividing by extent - 1 lets the last pixel reach t = 1: an extent of 5 steps by 0.25. A
    // single pixel stays at colour0.
    return extent - 1 > 0 ? 1.0 / static_cast<double>(extent - 1) : 0.0;
}

} // namespace

void ImageBuffer::fillGradientH(const Rect& area, const Gradient& gradient, const Rect* clip)
{
    const Rect r = intersectRect(area, drawableArea(clip));
    if (r.isEmpty() || (!gradient.writeRGB && !gradient.writeAlpha)) {
        return;
    }
    // Step and start come from the whole area, not the clipped one, so a partial redraw matches
    // the full picture: an area 101 wide clipped 50 pixels in starts at t = 0.5.
    const double m = gradientStep(std::int64_t{area.right} - area.left);
    double t = static_cast<double>(std::int64_t{r.left} - area.left) * m;
    for (int x = r.left; x < r.right; ++x, t += m) {
        std::uint8_t colour[4];
        // One colour serves the whole column, so it is computed outside the inner loop.
        gradient.colorAt(t, colour);
        for (int y = r.top; y < r.bottom; ++y) {
            writeGradientPixel(pixelAt(x, y), colour, gradient);
        }
    }
}

void ImageBuffer::fillGradientV(const Rect& area, const Gradient& gradient, const Rect* clip)
{
    const Rect r = intersectRect(area, drawableArea(clip));
    if (r.isEmpty() || (!gradient.writeRGB && !gradient.writeAlpha)) {
        return;
    }
    // As in fillGradientH, but t follows the rows, so each row has one colour and is written in a
    // single run.
    const double m = gradientStep(std::int64_t{area.bottom} - area.top);
    double t = static_cast<double>(std::int64_t{r.top} - area.top) * m;
    for (int y = r.top; y < r.bottom; ++y, t += m) {
        std::uint8_t colour[4];
        gradient.colorAt(t, colour);
        std::uint8_t* p = pixelAt(r.left, y);
        for (int x = r.left; x < r.right; ++x, p += 4) {
            writeGradientPixel(p, colour, gradient);
        }
    }
}

void ImageBuffer::blitToDC(int srcX, int srcY, int width, int height, int dstX, int dstY,
                           const WindowContext& context) const
{
    cairo_surface_t* const dc = context.dc();
    std::int64_t sx = srcX;
    std::int64_t sy = srcY;
    std::int64_t w = width;
    std::int64_t h = height;
    std::int64_t dx = dstX;
    std::int64_t dy = dstY;
    // A negative source start shortens the copy and shifts its target: sx = -4 with width 20
    // leaves 16 pixels, drawn 4 further right.
    if (sx < 0) {
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    // A start beyond the buffer makes this zero or negative, which the next test catches.
    w = std::min(w, width_ - sx);
    h = std::min(h, height_ - sy);
    if (w <= 0 || h <= 0 || dc == nullptr || pixels_ == nullptr) {
        return;
    }
    // The buffer is shown through an image surface over its own pixels; the
    // surface is only read, never drawn into.
    cairo_surface_t* const source = cairo_image_surface_create_for_data(
        const_cast<std::uint8_t*>(pixels_), CAIRO_FORMAT_RGB24, width_, height_, rowBytes_);
    cairo_t* const cr = cairo_create(dc);
    const double left = static_cast<double>(dx + context.origin().x);
    const double top = static_cast<double>(dy + context.origin().y);
    // RGB24 ignores the alpha byte, and SOURCE replaces the target's pixels instead of blending
    // with them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The surface is placed so that its pixel (sx, sy) lands on (left, top): with left = 100 and
    // sx = 10 its own origin sits at x = 90. The rectangle then limits the copy to w x h.
    cairo_set_source_surface(cr, source, left - static_cast<double>(sx), top - static_cast<double>(sy));
    cairo_rectangle(cr, left, top, static_cast<double>(w), static_cast<double>(h));
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(source);
}
