#pragma once

#include "render/pixels/QFSpriteKernels.h"

#include <vector>

struct QFRenderContext;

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

/// The weights of the cubic B-spline resize (B = 1, C = 0) of `sourceSize`
/// values to `size` along one direction, for the outputs [from, to): those
/// of FreeImage's FILTER_BSPLINE resize, worked out as it works them out.
/// Each output's window of source values runs from its centre mapped into
/// the source, less and more the filter's reach (two, or two over the scale
/// when shrinking), rounded and clipped to the source; its weights are the
/// filter there (scaled when shrinking), in doubles, divided by their sum
/// unless that is 1 or not positive, and the zero weights at its right end
/// are dropped. An output is the sum, in doubles, of weight × value over its
/// window from left to right, rounded to float: taken in that order the
/// sums are FreeImage's bit for bit.
class QFResizeTaps {
public:
    /// Throws std::bad_alloc when the weights cannot be had.
    QFResizeTaps(int sourceSize, int size, int from, int to);

    struct Window {
        int first = 0; ///< the source value the first weight goes with
        int count = 0;
        const double* weights = nullptr;
    };
    /// The window of output `output`, from..to - 1.
    Window operator[](int output) const noexcept
    {
        const Entry& entry = entries_[static_cast<std::size_t>(output - from_)];
        return {entry.first, entry.count, weights_.data() + entry.offset};
    }

    /// The source values the outputs' windows cover: [sourceFirst, sourceEnd).
    int sourceFirst() const noexcept { return sourceFirst_; }
    int sourceEnd() const noexcept { return sourceEnd_; }

private:
    struct Entry {
        int first;
        int count;
        std::size_t offset;
    };
    int from_;
    int sourceFirst_ = 0;
    int sourceEnd_ = 0;
    std::vector<Entry> entries_;
    std::vector<double> weights_;
};

/// One part of the cubic B-spline resize of a float RGBA image, made from
/// only the part of the source it reads: the part's pixels are bit for bit
/// those FreeImage_Rescale (FILTER_BSPLINE) gives there when it resizes the
/// whole image.
///
/// The resize runs in two passes, one per direction, the first into float
/// values (horizontally first when the width shrinks or stays, else
/// vertically first; a direction whose size stays is not filtered). Each
/// output of a pass reads its own window of its own row or column, so the
/// first pass runs over only the part's columns (or rows) and the source
/// rows (or columns) the part's rows (or columns) draw on, the second over
/// the part.
/// 8-bit blue, green, red, alpha pixels as a resize's source: each value
/// v becomes v / 255 times the factor of its channel, the floats
/// convertBgra8ToFloat and then multiplyChannels would make.
struct QFTintedBgra8 {
    const std::uint8_t* pixels = nullptr; ///< the first pixel of the source part
    std::ptrdiff_t rowBytes = 0;
    std::array<float, 4> factors{1.0f, 1.0f, 1.0f, 1.0f};
};

class QFPartialResize {
public:
    /// The part `part` (inside width × height) of the resize of a source of
    /// sourceWidth × sourceHeight to width × height. All sizes positive.
    /// Throws std::bad_alloc when its weights cannot be had.
    QFPartialResize(int sourceWidth, int sourceHeight, int width, int height, const QFPixelRect& part);

    /// The part of the source the resize reads (not empty).
    const QFPixelRect& sourcePart() const noexcept { return sourcePart_; }
    const QFPixelRect& part() const noexcept { return part_; }

    /// Writes the part into `target` (the part's size) from `source`, which
    /// holds sourcePart() of the source (its size), in rows on the
    /// context's threads. False (the target then undefined) when the
    /// working memory cannot be had or a size is wrong; may throw
    /// std::bad_alloc when the threads' work cannot be handed out.
    bool resize(const QFRenderContext& context, const QFFloatImage& source, const QFFloatImage& target) const;

    enum class Outcome { resized, sourceMissing, failed };
    /// The same from 8-bit pixels (sourcePart() of the source, from
    /// `source.pixels`). Where the first pass runs across rows, the rows are
    /// made floats a few at a time as that pass reads them, so that the
    /// source is never held whole as floats (a sprite's picture is often
    /// far larger than what it draws); otherwise the source part is made
    /// floats first. sourceMissing when the floats cannot be had, failed as
    /// the float resize fails.
    Outcome resize(const QFRenderContext& context, const QFTintedBgra8& source, const QFFloatImage& target) const;

private:
    bool horizontalFirst() const noexcept { return width_ <= sourceWidth_; }
    bool filtersRows() const noexcept { return width_ != sourceWidth_; }
    bool filtersColumns() const noexcept { return height_ != sourceHeight_; }
    bool firstPassAcrossRows() const noexcept { return filtersRows() && (!filtersColumns() || horizontalFirst()); }
    /// The resize whose first pass runs across rows: firstPass(between,
    /// first, end) fills rows [first, end) of the first pass's output (false
    /// when it cannot have its source), then the second pass runs down.
    template <typename FirstPass>
    Outcome acrossThenDown(const QFRenderContext& context, const QFFloatImage& target,
                           const FirstPass& firstPass) const;

    int sourceWidth_;
    int sourceHeight_;
    int width_;
    int height_;
    QFPixelRect part_;
    QFResizeTaps columns_; ///< across a row: the part's columns
    QFResizeTaps rows_;    ///< down a column: the part's rows
    QFPixelRect sourcePart_;
};
