#include "render/pixels/QFPartialResize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

/// Reach of FreeImage's B-spline filter, in source pixels at scale 1.
constexpr double kFilterReach = 2.0;

/// The source pixels [first, end) along one direction that output pixels
/// [from, to) draw on when `sourceSize` pixels are resized to `size`: the
/// filter's window around each output pixel's centre in the source, widened
/// when shrinking, with a pixel to spare each way for the rounding of its
/// ends.
void sourceSpan(int sourceSize, int size, int from, int to, int& first, int& end) noexcept
{
    const double scale = static_cast<double>(size) / static_cast<double>(sourceSize);
    const double reach = (scale < 1.0 ? kFilterReach / scale : kFilterReach) + 1.0;
    const double low = (static_cast<double>(from) + 0.5) / scale - reach;
    const double high = (static_cast<double>(to) - 0.5) / scale + reach;
    first = static_cast<int>(std::clamp(std::floor(low), 0.0, static_cast<double>(sourceSize)));
    end = static_cast<int>(std::clamp(std::ceil(high) + 1.0, static_cast<double>(first), static_cast<double>(sourceSize)));
}

/// A FreeImage header over `image`'s pixels (no copy): the bitmap FreeImage
/// resizes in place of a part of a larger image.
FreeImageBitmap bitmapOver(const QFFloatImage& image) noexcept
{
    return FreeImageBitmap(FreeImage_ConvertFromRawBitsEx(
        FALSE, reinterpret_cast<BYTE*>(image.pixels), FIT_RGBAF, image.width, image.height,
        static_cast<int>(image.stride * static_cast<std::ptrdiff_t>(sizeof(float))), 128, 0, 0, 0, FALSE));
}

/// FreeImage's B-spline resize of all of `source` to width × height, or
/// null. Asked to change one size only, it runs the one pass.
FreeImageBitmap rescaled(FIBITMAP* source, int width, int height) noexcept
{
    return resizeCubicBSpline(source, width, height);
}

/// Copies `from` into `to` with its top-left pixel at (left, top) of `to`.
void copyInto(const QFFloatImage& from, const QFFloatImage& to, int left, int top) noexcept
{
    for (int y = 0; y < from.height; ++y) {
        std::memcpy(to.row(top + y) + static_cast<std::ptrdiff_t>(left) * 4, from.row(y),
                    static_cast<std::size_t>(from.width) * 4 * sizeof(float));
    }
}

} // namespace

QFPartialResize::QFPartialResize(int sourceWidth, int sourceHeight, int width, int height,
                                 const QFPixelRect& part) noexcept
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), width_(width), height_(height), part_(part)
{
    if (horizontalFirst()) {
        // The horizontal pass runs over whole source rows: those the part's
        // rows draw on, or the part's own rows when the height stays.
        int first = part.top;
        int end = part.bottom;
        if (height != sourceHeight) {
            sourceSpan(sourceHeight, height, part.top, part.bottom, first, end);
        }
        sourcePart_ = {0, first, sourceWidth, end};
    } else {
        int first = part.left;
        int end = part.right;
        if (width != sourceWidth) {
            sourceSpan(sourceWidth, width, part.left, part.right, first, end);
        }
        sourcePart_ = {first, 0, end, sourceHeight};
    }
}

QFPartialResize::Result QFPartialResize::resize(FIBITMAP* source) const noexcept
{
    if (source == nullptr || part_.empty() || sourcePart_.empty()) {
        return {};
    }
    const QFFloatImage given = floatBitmapView(source);
    if (given.width != sourcePart_.width() || given.height != sourcePart_.height()) {
        return {};
    }
    if (horizontalFirst()) {
        // The horizontal pass over the source rows at hand...
        FreeImageBitmap rows;
        QFFloatImage rowValues = given;
        if (width_ != sourceWidth_) {
            rows = rescaled(source, width_, sourcePart_.height());
            if (rows == nullptr) {
                return {};
            }
            rowValues = floatBitmapView(rows.get());
        }
        if (height_ == sourceHeight_) {
            // ...which are the part's own rows (a copy of them when the
            // width stays too: FreeImage's resize copies then).
            if (rows == nullptr) {
                rows = allocateFloatBitmap(rowValues.width, rowValues.height);
                if (rows == nullptr) {
                    return {};
                }
                copyInto(rowValues, floatBitmapView(rows.get()), 0, 0);
            }
            const QFFloatImage values = floatBitmapView(rows.get()).part(part_.left, 0, part_.width(), part_.height());
            return {std::move(rows), values};
        }
        // ...in their place among rows of zeros, the height the vertical
        // pass weighs; then the vertical pass over the part's columns.
        const QFPagedFloatBitmap all(width_, sourceHeight_);
        if (!all) {
            return {};
        }
        const QFFloatImage allValues = floatBitmapView(all.get());
        copyInto(rowValues, allValues, 0, sourcePart_.top);
        const FreeImageBitmap columns = bitmapOver(allValues.part(part_.left, 0, part_.width(), sourceHeight_));
        FreeImageBitmap resized = columns != nullptr ? rescaled(columns.get(), part_.width(), height_) : nullptr;
        if (resized == nullptr) {
            return {};
        }
        const QFFloatImage values = floatBitmapView(resized.get()).part(0, part_.top, part_.width(), part_.height());
        return {std::move(resized), values};
    }
    // The vertical pass over the source columns at hand...
    FreeImageBitmap columns;
    QFFloatImage columnValues = given;
    if (height_ != sourceHeight_) {
        columns = rescaled(source, sourcePart_.width(), height_);
        if (columns == nullptr) {
            return {};
        }
        columnValues = floatBitmapView(columns.get());
    }
    // ...the part's rows of them in their place among columns of zeros, the
    // width the horizontal pass weighs; then the horizontal pass.
    const QFPagedFloatBitmap rows(sourceWidth_, part_.height());
    if (!rows) {
        return {};
    }
    const QFFloatImage rowValues = floatBitmapView(rows.get());
    copyInto(columnValues.part(0, part_.top, columnValues.width, part_.height()), rowValues, sourcePart_.left, 0);
    FreeImageBitmap resized = rescaled(rows.get(), width_, part_.height());
    if (resized == nullptr) {
        return {};
    }
    const QFFloatImage values = floatBitmapView(resized.get()).part(part_.left, 0, part_.width(), part_.height());
    return {std::move(resized), values};
}
