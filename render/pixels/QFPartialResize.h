#pragma once

#include "render/pixels/FreeImageBitmap.h"
#include "render/pixels/QFSpriteKernels.h"

/// A rectangle of pixels, right and bottom exclusive.
struct QFPixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const noexcept { return left >= right || top >= bottom; }
    int width() const noexcept { return right - left; }
    int height() const noexcept { return bottom - top; }
    bool operator==(const QFPixelRect&) const = default;
};

/// One part of the cubic B-spline resize (B = 1, C = 0) of a float RGBA
/// image, made from only the part of the source it reads: the part's pixels
/// are those FreeImage_Rescale gives there when it resizes the whole image.
///
/// FreeImage resizes in two passes, one per direction (horizontally first
/// when the width shrinks or stays, else vertically first); each output row
/// of the horizontal pass and each output column of the vertical pass is
/// worked out from its own source row or column alone, with weights that
/// depend only on the two sizes. So the first pass is run over the source
/// rows (or columns) the part's rows (or columns) draw on, the second over
/// the part's columns (or rows), each as a FreeImage resize in one direction
/// of an image of the full size in that direction.
class QFPartialResize {
public:
    /// The part `part` (inside width × height) of the resize of a source of
    /// sourceWidth × sourceHeight to width × height. All sizes positive.
    QFPartialResize(int sourceWidth, int sourceHeight, int width, int height, const QFPixelRect& part) noexcept;

    /// The part of the source the resize reads: whole rows, or whole
    /// columns when the resize starts with the vertical pass.
    const QFPixelRect& sourcePart() const noexcept { return sourcePart_; }
    const QFPixelRect& part() const noexcept { return part_; }

    /// The resized part. `source` holds sourcePart() of the source (its
    /// size); the result's pixels hold the part, from its top-left pixel on.
    /// Empty when FreeImage or the memory fails.
    struct Result {
        FreeImageBitmap bitmap;
        QFFloatImage pixels; ///< part().width() × part().height(), inside the bitmap
    };
    Result resize(FIBITMAP* source) const noexcept;

private:
    bool horizontalFirst() const noexcept { return width_ <= sourceWidth_; }

    int sourceWidth_;
    int sourceHeight_;
    int width_;
    int height_;
    QFPixelRect part_;
    QFPixelRect sourcePart_;
};
