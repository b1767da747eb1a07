#include "render/pixels/QFStackBlur.h"

#include "render/base/QFPass.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include <xmmintrin.h>

namespace {

constexpr std::size_t kChannels = 3;

template <typename T>
std::unique_ptr<T[]> allocate(std::size_t count) noexcept
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// The averages divide a weighted sum by (r + 1)², truncating at the integer
// depths. Both integer forms below give exactly the integer quotient; they
// avoid a hardware division per value and vectorise.

/// sum × ⌈2^48 / d⌉ >> 48. With sum = q × d + ρ and ⌈2^48 / d⌉ × d = 2^48 + e
/// (0 ≤ e < d), the shifted product is q + (ρ + sum × e / 2^48) / d, which
/// truncates to q while sum × e < 2^48: true whenever white × d² ≤ 2^48.
constexpr int kReciprocalShift = 48;

template <typename T>
constexpr bool reciprocalIsExact(std::uint64_t weights) noexcept
{
    return weights <= (std::uint64_t{1} << 24) &&
           std::uint64_t{std::numeric_limits<T>::max()} * weights * weights <= (std::uint64_t{1} << kReciprocalShift);
}

template <typename T>
struct ReciprocalAverage {
    std::uint64_t factor;

    explicit ReciprocalAverage(std::uint64_t weights) noexcept
        : factor(((std::uint64_t{1} << kReciprocalShift) + weights - 1) / weights)
    {
    }
    template <typename Acc>
    T operator()(Acc sum) const noexcept
    {
        return static_cast<T>((static_cast<std::uint64_t>(sum) * factor) >> kReciprocalShift);
    }
};

/// sum / d for the largest radii. The double quotient of two integers below
/// 2^53 is correctly rounded and the exact quotient lies at least 1 / d from
/// the next integer, so truncating it gives the integer quotient.
template <typename T>
struct DivideAverage {
    double divisor;
    template <typename Acc>
    T operator()(Acc sum) const noexcept
    {
        return static_cast<T>(static_cast<std::int64_t>(static_cast<double>(sum) / divisor));
    }
};

/// sum / d in float.
struct FloatAverage {
    float divisor;
    float operator()(float sum) const noexcept { return sum / divisor; }
};

template <typename T, typename Acc>
struct Workspace {
    std::unique_ptr<T[]> ring;   ///< the last ringRows rows as the horizontal pass left them
    std::unique_ptr<T[]> padded; ///< one row with r edge pixels repeated on each side
    std::unique_ptr<Acc[]> sums; ///< running sum, outgoing and incoming sums of every column value
    bool allocate(std::size_t ringValues, std::size_t paddedValues, std::size_t rowValues) noexcept
    {
        ring = ::allocate<T>(ringValues);
        padded = ::allocate<T>(paddedValues);
        sums = ::allocate<Acc>(rowValues * 3);
        return ring && padded && sums;
    }
};

// The running sums of one line (a row, or a column in the vertical pass)
// follow the stack: sum is the weighted window around x, outSum holds the
// window's values at offsets −r..0 and inSum those at 1..r. Moving on to
// x + 1 takes the outgoing half off, drops the oldest value (at x − r),
// adds the newest (at x + r + 1) and moves the centre value (at x + 1) from
// the incoming to the outgoing half, in that order, so that float sums are
// formed step for step as the stack forms them.

// Where the buffer holds zeros the blur has nothing to add: a window of
// zeros sums to zero, and so does every running sum that has only ever held
// zeros (in float as well: 0 − 0 + 0 is exactly 0). A line therefore starts
// at the last place whose window holds only zeros before its first value
// that is not zero, with the sums at zero, and values before that place are
// left as they are (zeros, blurred to zeros). At the integer depths a line
// also stops where its window has passed its last such value; float sums
// keep a residue once they have held a value, so a float line runs on to its
// end.

/// True when the pixel's three values are zero.
template <typename T>
bool isZeroPixel(const T* pixel) noexcept
{
    return pixel[0] == T{} && pixel[1] == T{} && pixel[2] == T{};
}

/// A stretch [first, last] of a line to work over.
struct Stretch {
    std::size_t first;
    std::size_t last;
};

/// The stretch that starts before value `x` (the first that is not zero
/// after only zeros, or after the window has passed the last): the last
/// place whose window holds only zeros, or the line's start.
inline std::size_t stretchStart(std::size_t x, std::size_t radius) noexcept
{
    return x > radius + 1 ? x - radius - 1 : 0;
}

/// The stretches of a line of `count` places that the blur must work over,
/// `zero(i)` telling whether place i holds only zeros; `work(stretch)` is
/// called for each, in order. With `split`, values further apart than the
/// window's span go in stretches of their own (integer depths only: the
/// places between them are left alone, and a stretch reads the line as it
/// was only within itself).
template <typename T, typename Zero, typename Work>
void forStretches(std::size_t count, std::size_t radius, bool split, Zero zero, Work work)
{
    std::size_t x = 0;
    while (x < count) {
        while (x < count && zero(x)) {
            ++x;
        }
        if (x == count) {
            return;
        }
        const std::size_t first = stretchStart(x, radius);
        if (std::is_floating_point_v<T>) {
            work(Stretch{first, count - 1});
            return;
        }
        std::size_t lastValue = x;
        for (++x; x < count; ++x) {
            if (!zero(x)) {
                lastValue = x;
            } else if (split && x - lastValue > 2 * radius + 1) {
                break;
            }
        }
        work(Stretch{first, std::min(count - 1, lastValue + radius)});
    }
}

/// The horizontal pass over rows [firstRow, endRow), in place: each row is
/// read from its padded copy.
template <typename T, typename Acc, typename Average>
void blurRows(T* pixels, T* padded, std::size_t width, std::size_t firstRow, std::size_t endRow, std::size_t radius,
              Average average) noexcept
{
    const std::size_t rowValues = width * kChannels;
    const std::size_t window = 2 * radius + 1;
    for (std::size_t y = firstRow; y < endRow; ++y) {
        T* const target = pixels + y * rowValues;
        const T* const source = target;
        bool copied = false;
        forStretches<T>(width, radius, true, [&](std::size_t x) { return isZeroPixel(source + x * kChannels); },
                        [&](const Stretch& stretch) {
            const std::size_t first = stretch.first;
            const std::size_t last = stretch.last;
            if (!copied) {
                // padded[(q + r) × 3 + c] is channel c of the pixel at x = q,
                // clamped.
                for (std::size_t q = 0; q < radius; ++q) {
                    std::copy_n(source, kChannels, padded + q * kChannels);
                }
                std::copy_n(source, rowValues, padded + radius * kChannels);
                for (std::size_t q = radius + width; q < width + window; ++q) {
                    std::copy_n(source + rowValues - kChannels, kChannels, padded + q * kChannels);
                }
                copied = true;
            }
            Acc sum[kChannels] = {};
            Acc outSum[kChannels] = {};
            Acc inSum[kChannels] = {};
            if (first == 0) {
                for (std::size_t q = 0; q < window; ++q) {
                    const Acc weight = static_cast<Acc>(q <= radius ? q + 1 : window - q);
                    for (std::size_t c = 0; c < kChannels; ++c) {
                        const Acc value = static_cast<Acc>(padded[q * kChannels + c]);
                        sum[c] += value * weight;
                        (q <= radius ? outSum[c] : inSum[c]) += value;
                    }
                }
            }
            // The three channels run side by side: three independent chains.
            for (std::size_t x = first; x <= last; ++x) {
                const T* const oldest = padded + x * kChannels;
                const T* const newest = padded + (x + window) * kChannels;
                const T* const centre = padded + (x + radius + 1) * kChannels;
                for (std::size_t c = 0; c < kChannels; ++c) {
                    target[x * kChannels + c] = average(sum[c]);
                    sum[c] -= outSum[c];
                    outSum[c] -= static_cast<Acc>(oldest[c]);
                    inSum[c] += static_cast<Acc>(newest[c]);
                    sum[c] += inSum[c];
                    outSum[c] += static_cast<Acc>(centre[c]);
                    inSum[c] -= static_cast<Acc>(centre[c]);
                }
            }
        });
    }
}

/// The vertical pass over the values [firstValue, endValue) of every row
/// (three per pixel column), in place, over the rows of the strip's one
/// stretch (forStretches without splitting, a row being zero when all its
/// values in the strip are). Row y is overwritten once its value has been taken into the
/// sums; the rows above it that the window still needs (at most r + 1 of
/// them) are kept as they were in `ring`, slot y mod ringRows, so the pass
/// needs no second copy of the buffer.
template <typename T, typename Acc, typename Average>
void blurColumns(T* pixels, T* ring, std::size_t ringRows, Acc* sums, std::size_t width, std::size_t height,
                 std::size_t firstValue, std::size_t endValue, std::size_t radius, Average average) noexcept
{
    const std::size_t rowValues = width * kChannels;
    const std::size_t values = endValue - firstValue;
    Acc* const sum = sums;
    Acc* const outSum = sums + values;
    Acc* const inSum = sums + 2 * values;
    const auto clampRow = [height](std::ptrdiff_t y) {
        return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(y, 0, static_cast<std::ptrdiff_t>(height) - 1));
    };
    const auto r = static_cast<std::ptrdiff_t>(radius);
    T* const strip = pixels + firstValue;
    const auto rowIsZero = [&](std::size_t y) {
        const T* const row = strip + y * rowValues;
        return std::all_of(row, row + values, [](T v) { return v == T{}; });
    };
    forStretches<T>(height, radius, false, rowIsZero, [&](const Stretch& stretch) {
        const std::size_t firstRow = stretch.first;
        const std::size_t lastRow = stretch.last;
        std::fill_n(sums, values * 3, Acc{});
        if (firstRow == 0) {
            for (std::ptrdiff_t i = -r; i <= r; ++i) {
                const T* const row = strip + clampRow(i) * rowValues;
                const Acc weight = static_cast<Acc>(r + 1 - (i < 0 ? -i : i));
                Acc* const half = i <= 0 ? outSum : inSum;
                for (std::size_t j = 0; j < values; ++j) {
                    sum[j] += static_cast<Acc>(row[j]) * weight;
                    half[j] += static_cast<Acc>(row[j]);
                }
            }
        }
        // Row by row, every column of the strip at once: the inner loop runs
        // over contiguous memory and has no dependence between columns.
        for (std::size_t y = firstRow; y <= lastRow; ++y) {
            T* const target = strip + y * rowValues;
            T* const kept = ring + (y % ringRows) * values;
            std::copy_n(target, values, kept);
            // Rows of the stretch up to y are read from the ring, the others
            // (zeros before it) from the buffer.
            const auto original = [=](std::size_t row) -> const T* {
                return row <= y && row >= firstRow ? ring + (row % ringRows) * values : strip + row * rowValues;
            };
            const auto at = static_cast<std::ptrdiff_t>(y);
            const T* const oldest = original(clampRow(at - r));
            const T* const newest = original(clampRow(at + r + 1));
            const T* const centre = original(clampRow(at + 1));
            std::size_t j = 0;
            if constexpr (std::is_same_v<T, float> && std::is_same_v<Acc, float>) {
                // Four columns at a time, each value's steps as below.
                const __m128 divisor = _mm_set1_ps(average.divisor);
                for (; j + 4 <= values; j += 4) {
                    __m128 total = _mm_loadu_ps(sum + j);
                    __m128 outgoing = _mm_loadu_ps(outSum + j);
                    __m128 incoming = _mm_loadu_ps(inSum + j);
                    const __m128 middle = _mm_loadu_ps(centre + j);
                    _mm_storeu_ps(target + j, _mm_div_ps(total, divisor));
                    total = _mm_sub_ps(total, outgoing);
                    outgoing = _mm_sub_ps(outgoing, _mm_loadu_ps(oldest + j));
                    incoming = _mm_add_ps(incoming, _mm_loadu_ps(newest + j));
                    total = _mm_add_ps(total, incoming);
                    _mm_storeu_ps(sum + j, total);
                    _mm_storeu_ps(outSum + j, _mm_add_ps(outgoing, middle));
                    _mm_storeu_ps(inSum + j, _mm_sub_ps(incoming, middle));
                }
            }
            for (; j < values; ++j) {
                target[j] = average(sum[j]);
                sum[j] -= outSum[j];
                outSum[j] -= static_cast<Acc>(oldest[j]);
                inSum[j] += static_cast<Acc>(newest[j]);
                sum[j] += inSum[j];
                outSum[j] += static_cast<Acc>(centre[j]);
                inSum[j] -= static_cast<Acc>(centre[j]);
            }
        }
    });
}

/// One part of a blur: rows [first, end) of the horizontal pass, or pixel
/// columns [first, end) of the vertical pass. False, leaving the part as it
/// was, when its working memory cannot be had.
template <typename T, typename Acc, typename Average>
bool blurPartWith(T* pixels, std::size_t width, std::size_t height, std::size_t radius, QFStackBlurPass pass,
                  std::size_t first, std::size_t end, Average average) noexcept
{
    if (first >= end) {
        return true;
    }
    if (pass == QFStackBlurPass::rows) {
        const auto padded = allocate<T>((width + 2 * radius + 1) * kChannels);
        if (!padded) {
            return false;
        }
        blurRows<T, Acc>(pixels, padded.get(), width, first, end, radius, average);
        return true;
    }
    const std::size_t values = (end - first) * kChannels;
    // The window reaches r rows above the one being written.
    const std::size_t ringRows = std::min(radius + 1, height);
    const auto ring = allocate<T>(values * ringRows);
    const auto sums = allocate<Acc>(values * 3);
    if (!ring || !sums) {
        return false;
    }
    blurColumns<T, Acc>(pixels, ring.get(), ringRows, sums.get(), width, height, first * kChannels, end * kChannels,
                        radius, average);
    return true;
}

template <typename T, typename Acc, typename Average>
void blurWith(T* pixels, std::size_t width, std::size_t height, std::size_t radius, Average average) noexcept
{
    // Both passes' memory first, so that a failure leaves the buffer as it was.
    const std::size_t ringRows = std::min(radius + 1, height);
    Workspace<T, Acc> work;
    if (!work.allocate(width * kChannels * ringRows, (width + 2 * radius + 1) * kChannels, width * kChannels)) {
        return;
    }
    blurRows<T, Acc>(pixels, work.padded.get(), width, 0, height, radius, average);
    blurColumns<T, Acc>(pixels, work.ring.get(), ringRows, work.sums.get(), width, height, 0, width * kChannels,
                        radius, average);
}

/// The checked radius, or 0 when nothing is to be done.
std::size_t blurRadius(const void* pixels, int width, int height, int radius) noexcept
{
    if (pixels == nullptr || width <= 0 || height <= 0 || radius <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(std::min(radius, kMaxStackBlurRadius));
}

/// Whether weighted sums of values up to T's white fit int32 at this radius:
/// the largest is white × (r + 1)².
template <typename T>
constexpr bool sumsFitInt32(std::size_t radius) noexcept
{
    const auto weights = static_cast<std::int64_t>((radius + 1) * (radius + 1));
    return std::int64_t{std::numeric_limits<T>::max()} * weights <= INT32_MAX;
}

template <typename T, typename Average>
void blurIntegersWith(T* pixels, std::size_t width, std::size_t height, std::size_t radius, Average average) noexcept
{
    if (sumsFitInt32<T>(radius)) {
        blurWith<T, std::int32_t>(pixels, width, height, radius, average);
    } else {
        blurWith<T, std::int64_t>(pixels, width, height, radius, average);
    }
}

template <typename T, typename Average>
bool blurIntegerPartWith(T* pixels, std::size_t width, std::size_t height, std::size_t radius, QFStackBlurPass pass,
                         std::size_t first, std::size_t end, Average average) noexcept
{
    if (sumsFitInt32<T>(radius)) {
        return blurPartWith<T, std::int32_t>(pixels, width, height, radius, pass, first, end, average);
    }
    return blurPartWith<T, std::int64_t>(pixels, width, height, radius, pass, first, end, average);
}

template <typename T>
void blurIntegers(T* pixels, int width, int height, int radius) noexcept
{
    const std::size_t r = blurRadius(pixels, width, height, radius);
    if (r == 0) {
        return;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::uint64_t weights = (r + 1) * (r + 1);
    if (reciprocalIsExact<T>(weights)) {
        blurIntegersWith(pixels, w, h, r, ReciprocalAverage<T>(weights));
    } else {
        blurIntegersWith(pixels, w, h, r, DivideAverage<T>{static_cast<double>(weights)});
    }
}

/// The part's range cut to the buffer: rows for the horizontal pass,
/// columns for the vertical one.
bool partRange(int width, int height, QFStackBlurPass pass, int& first, int& end) noexcept
{
    const int limit = pass == QFStackBlurPass::rows ? height : width;
    first = std::clamp(first, 0, limit);
    end = std::clamp(end, first, limit);
    return first < end;
}

template <typename T>
bool blurIntegerPart(T* pixels, int width, int height, int radius, QFStackBlurPass pass, int first, int end) noexcept
{
    const std::size_t r = blurRadius(pixels, width, height, radius);
    if (r == 0 || !partRange(width, height, pass, first, end)) {
        return true;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const auto from = static_cast<std::size_t>(first);
    const auto to = static_cast<std::size_t>(end);
    const std::uint64_t weights = (r + 1) * (r + 1);
    if (reciprocalIsExact<T>(weights)) {
        return blurIntegerPartWith(pixels, w, h, r, pass, from, to, ReciprocalAverage<T>(weights));
    }
    return blurIntegerPartWith(pixels, w, h, r, pass, from, to, DivideAverage<T>{static_cast<double>(weights)});
}

} // namespace

void stackBlur8(std::uint8_t* pixels, int width, int height, int radius) noexcept
{
    blurIntegers(pixels, width, height, radius);
}

void stackBlur16(std::uint16_t* pixels, int width, int height, int radius) noexcept
{
    blurIntegers(pixels, width, height, radius);
}

void stackBlurFloat(float* pixels, int width, int height, int radius) noexcept
{
    const std::size_t r = blurRadius(pixels, width, height, radius);
    if (r == 0) {
        return;
    }
    const std::size_t weights = (r + 1) * (r + 1);
    blurWith<float, float>(pixels, static_cast<std::size_t>(width), static_cast<std::size_t>(height), r,
                           FloatAverage{static_cast<float>(weights)});
}

bool stackBlurPart8(std::uint8_t* pixels, int width, int height, int radius, QFStackBlurPass pass, int first,
                    int end) noexcept
{
    return blurIntegerPart(pixels, width, height, radius, pass, first, end);
}

bool stackBlurPart16(std::uint16_t* pixels, int width, int height, int radius, QFStackBlurPass pass, int first,
                     int end) noexcept
{
    return blurIntegerPart(pixels, width, height, radius, pass, first, end);
}

bool stackBlurPartFloat(float* pixels, int width, int height, int radius, QFStackBlurPass pass, int first,
                        int end) noexcept
{
    const std::size_t r = blurRadius(pixels, width, height, radius);
    if (r == 0 || !partRange(width, height, pass, first, end)) {
        return true;
    }
    const std::size_t weights = (r + 1) * (r + 1);
    return blurPartWith<float, float>(pixels, static_cast<std::size_t>(width), static_cast<std::size_t>(height), r,
                                      pass, static_cast<std::size_t>(first), static_cast<std::size_t>(end),
                                      FloatAverage{static_cast<float>(weights)});
}

namespace {

/// Rows, or pixel columns, each part of a blur takes.
constexpr int kPartSize = 64;

bool blurPart(std::uint8_t* pixels, int width, int height, int radius, QFStackBlurPass pass, int first, int end)
{
    return stackBlurPart8(pixels, width, height, radius, pass, first, end);
}
bool blurPart(std::uint16_t* pixels, int width, int height, int radius, QFStackBlurPass pass, int first, int end)
{
    return stackBlurPart16(pixels, width, height, radius, pass, first, end);
}
bool blurPart(float* pixels, int width, int height, int radius, QFStackBlurPass pass, int first, int end)
{
    return stackBlurPartFloat(pixels, width, height, radius, pass, first, end);
}

template <typename T>
bool blurInParts(const QFRenderContext& context, T* pixels, int width, int height, int radius)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || radius <= 0) {
        return true;
    }
    std::atomic<bool> whole{true};
    const auto run = [&](QFStackBlurPass pass, int extent) {
        forEachPart(context, (extent + kPartSize - 1) / kPartSize, [&](int part) {
            if (!blurPart(pixels, width, height, radius, pass, part * kPartSize, (part + 1) * kPartSize)) {
                whole = false;
            }
        });
    };
    run(QFStackBlurPass::rows, height);
    run(QFStackBlurPass::columns, width);
    return whole;
}

} // namespace

bool stackBlurInParts(const QFRenderContext& context, std::uint8_t* pixels, int width, int height, int radius)
{
    return blurInParts(context, pixels, width, height, radius);
}

bool stackBlurInParts(const QFRenderContext& context, std::uint16_t* pixels, int width, int height, int radius)
{
    return blurInParts(context, pixels, width, height, radius);
}

bool stackBlurInParts(const QFRenderContext& context, float* pixels, int width, int height, int radius)
{
    return blurInParts(context, pixels, width, height, radius);
}
