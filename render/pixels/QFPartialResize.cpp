#include "render/pixels/QFPartialResize.h"

#include "render/base/QFPass.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

/// The filter's reach in source values at scale 1.
constexpr double kFilterReach = 2.0;

/// Rows of a pass's output given to one thread at a time.
constexpr int kRowsPerPart = 32;

/// Windows summed side by side (rows, or columns) for the additions of one
/// to overlap those of the others.
constexpr int kSideBySide = 4;

/// The cubic B-spline (B = 1, C = 0) at x, in FreeImage's arithmetic.
double bSpline(double x) noexcept
{
    x = std::fabs(x);
    if (x < 1.0) {
        return (4.0 + x * x * (-6.0 + 3.0 * x)) / 6.0;
    }
    if (x < 2.0) {
        const double t = 2.0 - x;
        return t * t * t / 6.0;
    }
    return 0.0;
}

/// For r < R: outs[r] = the sum over the window of weights[i] × the four
/// floats at starts[r] + i × step, each channel in doubles from zero, taken
/// weight by weight, rounded to float.
template <int R>
inline void sumWindows(const float* const (&starts)[R], std::ptrdiff_t step, const double* weights, int count,
                       float* const (&outs)[R]) noexcept
{
    __m128d low[R];
    __m128d high[R];
    for (int r = 0; r < R; ++r) {
        low[r] = _mm_setzero_pd();
        high[r] = _mm_setzero_pd();
    }
    for (int i = 0; i < count; ++i) {
        const __m128d weight = _mm_set1_pd(weights[i]);
        for (int r = 0; r < R; ++r) {
            const __m128 values = _mm_loadu_ps(starts[r] + static_cast<std::ptrdiff_t>(i) * step);
            low[r] = _mm_add_pd(low[r], _mm_mul_pd(weight, _mm_cvtps_pd(values)));
            high[r] = _mm_add_pd(high[r], _mm_mul_pd(weight, _mm_cvtps_pd(_mm_movehl_ps(values, values))));
        }
    }
    for (int r = 0; r < R; ++r) {
        _mm_storeu_ps(outs[r], _mm_movelh_ps(_mm_cvtpd_ps(low[r]), _mm_cvtpd_ps(high[r])));
    }
}

/// Rows outY..outY + R - 1 of `out` from rows inY..inY + R - 1 of `in`,
/// filtered across: out's column x is output from + x of `taps`, in's column
/// 0 source column inLeft.
template <int R>
void filterRowsAcross(const QFFloatImage& in, int inY, int inLeft, const QFResizeTaps& taps, int from,
                      const QFFloatImage& out, int outY) noexcept
{
    for (int x = 0; x < out.width; ++x) {
        const QFResizeTaps::Window window = taps[from + x];
        const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(window.first - inLeft) * 4;
        float* outs[R];
        const float* starts[R];
        for (int r = 0; r < R; ++r) {
            outs[r] = out.row(outY + r) + static_cast<std::ptrdiff_t>(x) * 4;
            starts[r] = window.count > 0 ? in.row(inY + r) + start : nullptr;
        }
        sumWindows<R>(starts, 4, window.weights, window.count, outs);
    }
}

/// Where rows of a pass's input are: `image`'s rows from `top`.
struct RowsAt {
    const QFFloatImage& image;
    int top;
};

/// Rows [first, end) of `out` filtered across, a few at a time from the
/// input rows `rowsOf(y, count)` gives for rows y..y + count - 1 (see
/// filterRowsAcross).
template <typename RowsOf>
void filterAcrossWith(const RowsOf& rowsOf, int inLeft, const QFResizeTaps& taps, int from, const QFFloatImage& out,
                      int first, int end) noexcept
{
    int y = first;
    for (; y + kSideBySide <= end; y += kSideBySide) {
        const RowsAt in = rowsOf(y, kSideBySide);
        filterRowsAcross<kSideBySide>(in.image, in.top, inLeft, taps, from, out, y);
    }
    for (; y < end; ++y) {
        const RowsAt in = rowsOf(y, 1);
        filterRowsAcross<1>(in.image, in.top, inLeft, taps, from, out, y);
    }
}

/// Rows [first, end) of `out` filtered across from the same rows of `in`.
void filterAcross(const QFFloatImage& in, int inLeft, const QFResizeTaps& taps, int from, const QFFloatImage& out,
                  int first, int end) noexcept
{
    filterAcrossWith([&in](int y, int) { return RowsAt{in, y}; }, inLeft, taps, from, out, first, end);
}

/// Makes `rows` rows of the 8-bit source, from its row `first`, the first
/// rows of `values` (the source part's width).
void tintRows(const QFTintedBgra8& source, int first, int rows, const QFFloatImage& values) noexcept
{
    const QFFloatImage part = values.part(0, 0, values.width, rows);
    convertBgra8ToFloat(source.pixels + static_cast<std::ptrdiff_t>(first) * source.rowBytes, source.rowBytes, part);
    if (source.factors != std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}) {
        multiplyChannels(part, source.factors);
    }
}

/// Rows [first, end) of `out` filtered across from the same rows of the
/// 8-bit `source`, made floats a few rows at a time in `scratch` (at least
/// kSideBySide rows of the source part's width).
void filterAcrossFromBytes(const QFTintedBgra8& source, const QFFloatImage& scratch, int inLeft,
                           const QFResizeTaps& taps, int from, const QFFloatImage& out, int first, int end) noexcept
{
    const auto tinted = [&](int y, int count) {
        tintRows(source, y, count, scratch);
        return RowsAt{scratch, 0};
    };
    filterAcrossWith(tinted, inLeft, taps, from, out, first, end);
}

/// Rows [first, end) of `out` filtered down from `in`, column by column:
/// out's row y is output from + y of `taps`, in's row 0 source row inTop,
/// and their columns the same.
void filterDown(const QFFloatImage& in, int inTop, const QFResizeTaps& taps, int from, const QFFloatImage& out,
                int first, int end) noexcept
{
    for (int y = first; y < end; ++y) {
        const QFResizeTaps::Window window = taps[from + y];
        float* const target = out.row(y);
        if (window.count == 0) {
            std::memset(target, 0, static_cast<std::size_t>(out.width) * 4 * sizeof(float));
            continue;
        }
        const float* const source = in.row(window.first - inTop);
        int x = 0;
        for (; x + kSideBySide <= out.width; x += kSideBySide) {
            const float* starts[kSideBySide];
            float* outs[kSideBySide];
            for (int r = 0; r < kSideBySide; ++r) {
                starts[r] = source + static_cast<std::ptrdiff_t>(x + r) * 4;
                outs[r] = target + static_cast<std::ptrdiff_t>(x + r) * 4;
            }
            sumWindows<kSideBySide>(starts, in.stride, window.weights, window.count, outs);
        }
        for (; x < out.width; ++x) {
            const float* const starts[1] = {source + static_cast<std::ptrdiff_t>(x) * 4};
            float* const outs[1] = {target + static_cast<std::ptrdiff_t>(x) * 4};
            sumWindows<1>(starts, in.stride, window.weights, window.count, outs);
        }
    }
}

/// Runs work(first, end) over `rows` rows in parts on the context's threads.
template <typename Work>
void inParts(const QFRenderContext& context, int rows, const Work& work)
{
    forEachPart(context, (rows + kRowsPerPart - 1) / kRowsPerPart, [&](int part) {
        const int first = part * kRowsPerPart;
        work(first, std::min(rows, first + kRowsPerPart));
    });
}

} // namespace

QFResizeTaps::QFResizeTaps(int sourceSize, int size, int from, int to) : from_(from)
{
    const double scale = static_cast<double>(size) / static_cast<double>(sourceSize);
    double reach = kFilterReach;
    double filterScale = 1.0;
    if (scale < 1.0) {
        // Shrinking: the filter stretched over 1 / scale source values.
        reach = kFilterReach / scale;
        filterScale = scale;
    }
    const double halfPixel = 0.5 / scale;
    entries_.reserve(static_cast<std::size_t>(std::max(to - from, 0)));
    sourceFirst_ = sourceSize;
    for (int output = from; output < to; ++output) {
        const double centre = static_cast<double>(output) / scale + halfPixel;
        const int left = std::max(0, static_cast<int>(centre - reach + 0.5));
        const int right = std::min(static_cast<int>(centre + reach + 0.5), sourceSize);
        const std::size_t offset = weights_.size();
        double total = 0.0;
        for (int i = left; i < right; ++i) {
            const double weight = filterScale * bSpline(filterScale * (static_cast<double>(i) + 0.5 - centre));
            weights_.push_back(weight);
            total += weight;
        }
        if (total > 0.0 && total != 1.0) {
            for (std::size_t i = offset; i < weights_.size(); ++i) {
                weights_[i] /= total;
            }
        }
        int count = right - left;
        while (count > 0 && weights_[offset + static_cast<std::size_t>(count) - 1] == 0.0) {
            --count;
        }
        entries_.push_back({left, count, offset});
        sourceFirst_ = std::min(sourceFirst_, left);
        sourceEnd_ = std::max(sourceEnd_, left + count);
    }
    // Never empty, so that a source part always exists.
    sourceFirst_ = std::min(sourceFirst_, sourceSize - 1);
    sourceEnd_ = std::max(sourceEnd_, sourceFirst_ + 1);
}

QFPartialResize::QFPartialResize(int sourceWidth, int sourceHeight, int width, int height, const QFPixelRect& part)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), width_(width), height_(height), part_(part),
      columns_(sourceWidth, width, part.left, width != sourceWidth ? part.right : part.left),
      rows_(sourceHeight, height, part.top, height != sourceHeight ? part.bottom : part.top)
{
    sourcePart_ = part;
    if (filtersRows()) {
        sourcePart_.left = columns_.sourceFirst();
        sourcePart_.right = columns_.sourceEnd();
    }
    if (filtersColumns()) {
        sourcePart_.top = rows_.sourceFirst();
        sourcePart_.bottom = rows_.sourceEnd();
    }
}

template <typename FirstPass>
QFPartialResize::Outcome QFPartialResize::acrossThenDown(const QFRenderContext& context, const QFFloatImage& target,
                                                         const FirstPass& firstPass) const
{
    // The first pass's output: the part's columns of every source row the
    // part's rows draw on, or the target itself when the rows are all there
    // is to filter.
    QFFloatImageBuffer across;
    QFFloatImage between = target;
    if (filtersColumns()) {
        across = QFFloatImageBuffer(part_.width(), sourcePart_.height());
        if (!across) {
            return Outcome::failed;
        }
        between = across.view();
    }
    std::atomic<bool> sourceHad{true};
    inParts(context, between.height, [&](int first, int end) {
        if (!firstPass(between, first, end)) {
            sourceHad = false;
        }
    });
    if (!sourceHad) {
        return Outcome::sourceMissing;
    }
    if (filtersColumns()) {
        inParts(context, target.height, [&](int first, int end) {
            filterDown(between, sourcePart_.top, rows_, part_.top, target, first, end);
        });
    }
    return Outcome::resized;
}

bool QFPartialResize::resize(const QFRenderContext& context, const QFFloatImage& source,
                             const QFFloatImage& target) const
{
    if (part_.empty() || source.width != sourcePart_.width() || source.height != sourcePart_.height() ||
        target.width != part_.width() || target.height != part_.height()) {
        return false;
    }
    if (firstPassAcrossRows()) {
        const auto fromFloats = [&](const QFFloatImage& between, int first, int end) {
            filterAcross(source, sourcePart_.left, columns_, part_.left, between, first, end);
            return true;
        };
        return acrossThenDown(context, target, fromFloats) == Outcome::resized;
    }
    if (!filtersRows() && !filtersColumns()) {
        for (int y = 0; y < target.height; ++y) {
            std::memcpy(target.row(y), source.row(y), static_cast<std::size_t>(target.width) * 4 * sizeof(float));
        }
        return true;
    }
    if (!filtersRows()) {
        inParts(context, target.height, [&](int first, int end) {
            filterDown(source, sourcePart_.top, rows_, part_.top, target, first, end);
        });
        return true;
    }
    // The part's rows of every source column the part's columns draw on.
    const QFFloatImageBuffer down(sourcePart_.width(), part_.height());
    if (!down) {
        return false;
    }
    const QFFloatImage between = down.view();
    inParts(context, between.height, [&](int first, int end) {
        filterDown(source, sourcePart_.top, rows_, part_.top, between, first, end);
    });
    inParts(context, target.height, [&](int first, int end) {
        filterAcross(between, sourcePart_.left, columns_, part_.left, target, first, end);
    });
    return true;
}

QFPartialResize::Outcome QFPartialResize::resize(const QFRenderContext& context, const QFTintedBgra8& source,
                                                 const QFFloatImage& target) const
{
    if (part_.empty() || target.width != part_.width() || target.height != part_.height()) {
        return Outcome::failed;
    }
    if (!firstPassAcrossRows()) {
        const QFFloatImageBuffer floats(sourcePart_.width(), sourcePart_.height());
        if (!floats) {
            return Outcome::sourceMissing;
        }
        tintRows(source, 0, sourcePart_.height(), floats.view());
        return resize(context, floats.view(), target) ? Outcome::resized : Outcome::failed;
    }
    const auto fromBytes = [&](const QFFloatImage& between, int first, int end) {
        const QFFloatImageBuffer scratch(sourcePart_.width(), kSideBySide);
        if (!scratch) {
            return false;
        }
        filterAcrossFromBytes(source, scratch.view(), sourcePart_.left, columns_, part_.left, between, first, end);
        return true;
    };
    return acrossThenDown(context, target, fromBytes);
}
