#include "render/pixels/QFSpriteKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <utility>

#include <xmmintrin.h>

namespace {

constexpr int kChannels = 4;

/// Catmull-Rom weights of the four taps around a sample at fraction t
/// (0 ≤ t < 1) past the second tap.
std::array<float, 4> catmullRomWeights(float t) noexcept
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return {(-t3 + 2.0f * t2 - t) * 0.5f, (3.0f * t3 - 5.0f * t2 + 2.0f) * 0.5f,
            (-3.0f * t3 + 4.0f * t2 + t) * 0.5f, (t3 - t2) * 0.5f};
}

/// The cubic sample at (u, v) of an image of which `source` holds the
/// part from column `sourceLeft` and row `sourceTop` on, reading zeros
/// outside that part, into `out`. The weights come from (u, v) themselves,
/// so a part gives the values of the whole image wherever it holds every
/// tap.
void sampleCubic(const QFFloatImage& source, int sourceLeft, int sourceTop, double u, double v, float* out) noexcept
{
    const double floorU = std::floor(u);
    const double floorV = std::floor(v);
    const int column = static_cast<int>(floorU) - 1 - sourceLeft;
    const int row = static_cast<int>(floorV) - 1 - sourceTop;
    const std::array<float, 4> wx = catmullRomWeights(static_cast<float>(u - floorU));
    const std::array<float, 4> wy = catmullRomWeights(static_cast<float>(v - floorV));
    if (column >= 0 && row >= 0 && column + 4 <= source.width && row + 4 <= source.height) {
        // Every tap in the part: the same sums, the four channels side by
        // side in one register.
        __m128 sum = _mm_setzero_ps();
        for (int j = 0; j < 4; ++j) {
            const float* pixel = source.row(row + j) + static_cast<std::ptrdiff_t>(column) * kChannels;
            __m128 rowSum = _mm_setzero_ps();
            for (int i = 0; i < 4; ++i, pixel += kChannels) {
                rowSum = _mm_add_ps(rowSum, _mm_mul_ps(_mm_set1_ps(wx[static_cast<std::size_t>(i)]), _mm_loadu_ps(pixel)));
            }
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(wy[static_cast<std::size_t>(j)]), rowSum));
        }
        _mm_storeu_ps(out, sum);
        return;
    }
    float sum[kChannels] = {};
    for (int j = 0; j < 4; ++j) {
        const int y = row + j;
        if (y < 0 || y >= source.height) {
            continue;
        }
        const float* const line = source.row(y);
        float rowSum[kChannels] = {};
        for (int i = 0; i < 4; ++i) {
            const int x = column + i;
            if (x < 0 || x >= source.width) {
                continue;
            }
            const float* const pixel = line + static_cast<std::ptrdiff_t>(x) * kChannels;
            for (int c = 0; c < kChannels; ++c) {
                rowSum[c] += wx[static_cast<std::size_t>(i)] * pixel[c];
            }
        }
        for (int c = 0; c < kChannels; ++c) {
            sum[c] += wy[static_cast<std::size_t>(j)] * rowSum[c];
        }
    }
    std::memcpy(out, sum, sizeof sum);
}

/// The 1 4 6 4 1 binomial of five values, divided by 16 (exact in float).
float binomial5(float a, float b, float c, float d, float e) noexcept
{
    return (a + 4.0f * b + 6.0f * c + 4.0f * d + e) * 0.0625f;
}

/// Row `y` of `image` filtered horizontally over the window's columns.
void filterRow(const QFFloatImage& image, int y, int left, int columns, float* out) noexcept
{
    const float* in = image.row(y) + static_cast<std::ptrdiff_t>(left - 2) * kChannels;
    for (int x = 0; x < columns; ++x, in += kChannels, out += kChannels) {
        for (int c = 0; c < kChannels; ++c) {
            out[c] = binomial5(in[c], in[c + 4], in[c + 8], in[c + 12], in[c + 16]);
        }
    }
}

void zeroRow(const QFFloatImage& image, int y) noexcept
{
    std::fill_n(image.row(y), static_cast<std::ptrdiff_t>(image.width) * kChannels, 0.0f);
}

template <typename Target, typename Convert>
void convertFloatImage(const float* source, std::ptrdiff_t sourceRowBytes, Target* target,
                       std::ptrdiff_t targetRowBytes, int width, int height, Convert convert) noexcept
{
    const auto* sourceBytes = reinterpret_cast<const std::uint8_t*>(source);
    auto* targetBytes = reinterpret_cast<std::uint8_t*>(target);
    const std::ptrdiff_t values = static_cast<std::ptrdiff_t>(width) * kChannels;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const float*>(sourceBytes + y * sourceRowBytes);
        auto* out = reinterpret_cast<Target*>(targetBytes + y * targetRowBytes);
        for (std::ptrdiff_t i = 0; i < values; ++i) {
            out[i] = convert(in[i]);
        }
    }
}

} // namespace

QFFloatImageBuffer::QFFloatImageBuffer(int width, int height) noexcept
{
    if (width <= 0 || height <= 0) {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kChannels;
    pixels_.reset(new (std::nothrow) float[count]);
    if (pixels_) {
        width_ = width;
        height_ = height;
    }
}

FreeImageBitmap allocateFloatBitmap(int width, int height) noexcept
{
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    return FreeImageBitmap(FreeImage_AllocateT(FIT_RGBAF, width, height));
}

QFFloatImage floatBitmapView(FIBITMAP* bitmap) noexcept
{
    // FIRGBAF stores red, green, blue, alpha; the kernels never look at what
    // a channel means, so the sprite's blue, green, red, alpha ride in it
    // unchanged.
    return {reinterpret_cast<float*>(FreeImage_GetBits(bitmap)), static_cast<int>(FreeImage_GetWidth(bitmap)),
            static_cast<int>(FreeImage_GetHeight(bitmap)),
            static_cast<std::ptrdiff_t>(FreeImage_GetPitch(bitmap) / sizeof(float))};
}

void convertBgra8ToFloat(const std::uint8_t* source, std::ptrdiff_t sourceRowBytes, const QFFloatImage& target) noexcept
{
    const std::ptrdiff_t values = static_cast<std::ptrdiff_t>(target.width) * kChannels;
    for (int y = 0; y < target.height; ++y) {
        const std::uint8_t* const in = source + y * sourceRowBytes;
        float* const out = target.row(y);
        for (std::ptrdiff_t i = 0; i < values; ++i) {
            out[i] = static_cast<float>(in[i]) / 255.0f;
        }
    }
}

void multiplyChannels(const QFFloatImage& image, const std::array<float, 4>& factors) noexcept
{
    for (int y = 0; y < image.height; ++y) {
        float* pixel = image.row(y);
        for (int x = 0; x < image.width; ++x, pixel += kChannels) {
            for (int c = 0; c < kChannels; ++c) {
                pixel[c] *= factors[static_cast<std::size_t>(c)];
            }
        }
    }
}

FreeImageBitmap resizeCubicBSpline(FIBITMAP* source, int width, int height) noexcept
{
    if (source == nullptr || width <= 0 || height <= 0) {
        return nullptr;
    }
    FreeImageBitmap resized(FreeImage_Rescale(source, width, height, FILTER_BSPLINE));
    if (resized == nullptr || FreeImage_GetImageType(resized.get()) != FIT_RGBAF ||
        static_cast<int>(FreeImage_GetWidth(resized.get())) != width ||
        static_cast<int>(FreeImage_GetHeight(resized.get())) != height) {
        return nullptr;
    }
    return resized;
}

void copyWithBorder(const QFFloatImage& source, int left, int top, const QFFloatImage& canvas,
                    std::span<QFColumnSpan> written) noexcept
{
    const std::size_t sourceValues = static_cast<std::size_t>(source.width) * kChannels;
    for (int y = 0; y < canvas.height; ++y) {
        zeroRow(canvas, y);
        const bool holdsSource = y >= top && y < top + source.height;
        if (holdsSource) {
            std::memcpy(canvas.row(y) + static_cast<std::ptrdiff_t>(left) * kChannels, source.row(y - top),
                        sourceValues * sizeof(float));
        }
        if (!written.empty()) {
            const int begin = std::clamp(left, 0, canvas.width);
            const int end = std::clamp(left + source.width, begin, canvas.width);
            written[static_cast<std::size_t>(y)] = holdsSource ? QFColumnSpan{begin, end} : QFColumnSpan{};
        }
    }
}

namespace {

/// Below this the change of a sample coordinate from column to column is so
/// small that the rounding of each column's products decides where it
/// crosses a limit: every column of the row is tried.
constexpr double kSteepEnough = 1e-6;

/// The columns of a row of `width` where base + slope × (x − centreX) may
/// lie strictly between low and high: the crossing points, with two columns
/// to spare each way for the rounding of the per-column products. The whole
/// row when the slope is all but flat or a value is not finite.
QFColumnSpan columnsWithin(double base, double slope, double low, double high, double centreX, int width) noexcept
{
    const QFColumnSpan all{0, width};
    if (!(std::fabs(slope) >= kSteepEnough)) {
        return all;
    }
    double from = centreX + (low - base) / slope;
    double to = centreX + (high - base) / slope;
    if (!std::isfinite(from) || !std::isfinite(to)) {
        return all;
    }
    if (from > to) {
        std::swap(from, to);
    }
    const double first = std::clamp(std::floor(from) - 2.0, 0.0, static_cast<double>(width));
    const double end = std::clamp(std::ceil(to) + 3.0, 0.0, static_cast<double>(width));
    return {static_cast<int>(first), static_cast<int>(end)};
}

} // namespace

void rotateAboutCentre(const QFFloatImage& source, int left, int top, const QFFloatImage& canvas, double degrees,
                       double centreX, double centreY, std::span<QFColumnSpan> written, int sourceLeft,
                       int sourceTop) noexcept
{
    const double radians = degrees * (std::numbers::pi / 180.0);
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    // A sample whose four taps all miss the source reads only zeros.
    const double lowU = static_cast<double>(sourceLeft) - 2.0;
    const double lowV = static_cast<double>(sourceTop) - 2.0;
    const double highU = static_cast<double>(sourceLeft) + static_cast<double>(source.width) + 1.0;
    const double highV = static_cast<double>(sourceTop) + static_cast<double>(source.height) + 1.0;
    // The source offset from the centre is a whole number, so the sample
    // position does not depend on where the canvas's pixels start: a canvas
    // that is a window of a larger one gets the same values there.
    const double offsetU = centreX - left;
    const double offsetV = centreY - top;
    for (int y = 0; y < canvas.height; ++y) {
        const double dy = static_cast<double>(y) - centreY;
        float* const line = canvas.row(y);
        // Only the columns whose sample can reach the source are tried; the
        // rest of the row is zero.
        const QFColumnSpan alongU = columnsWithin(offsetU - dy * sine, cosine, lowU, highU, centreX, canvas.width);
        const QFColumnSpan alongV = columnsWithin(offsetV + dy * cosine, sine, lowV, highV, centreX, canvas.width);
        const int begin = std::max(alongU.begin, alongV.begin);
        const int end = std::max(begin, std::min(alongU.end, alongV.end));
        std::fill(line, line + static_cast<std::ptrdiff_t>(begin) * kChannels, 0.0f);
        std::fill(line + static_cast<std::ptrdiff_t>(end) * kChannels,
                  line + static_cast<std::ptrdiff_t>(canvas.width) * kChannels, 0.0f);
        if (!written.empty()) {
            written[static_cast<std::size_t>(y)] = {begin, end};
        }
        float* out = line + static_cast<std::ptrdiff_t>(begin) * kChannels;
        for (int x = begin; x < end; ++x, out += kChannels) {
            const double dx = static_cast<double>(x) - centreX;
            // The inverse of the on-screen counter-clockwise turn: rows run
            // down, so (dx, dy) came from (dx cos − dy sin, dx sin + dy cos).
            const double u = offsetU + (dx * cosine - dy * sine);
            const double v = offsetV + (dx * sine + dy * cosine);
            if (u <= lowU || v <= lowV || u >= highU || v >= highV) {
                std::fill_n(out, kChannels, 0.0f);
                continue;
            }
            sampleCubic(source, sourceLeft, sourceTop, u, v, out);
        }
    }
}

bool gaussian5x5Window(const QFFloatImage& image, int left, int top, int columns, int rows) noexcept
{
    // Each output row needs five horizontally filtered input rows; they are
    // made from the rows before those are overwritten, so the pass can run
    // in place with a ring of five filtered rows.
    constexpr int kRing = 5;
    const std::size_t ringRowValues = static_cast<std::size_t>(columns) * kChannels;
    const std::unique_ptr<float[]> ring(new (std::nothrow) float[ringRowValues * kRing]);
    if (!ring) {
        return false;
    }
    const auto ringRow = [&](int y) { return ring.get() + static_cast<std::size_t>(y % kRing) * ringRowValues; };
    for (int y = top - 2; y < top + 2; ++y) {
        filterRow(image, y, left, columns, ringRow(y));
    }
    for (int y = 0; y < image.height; ++y) {
        if (y < top || y >= top + rows) {
            zeroRow(image, y);
            continue;
        }
        filterRow(image, y + 2, left, columns, ringRow(y + 2));
        const float* const r0 = ringRow(y - 2);
        const float* const r1 = ringRow(y - 1);
        const float* const r2 = ringRow(y);
        const float* const r3 = ringRow(y + 1);
        const float* const r4 = ringRow(y + 2);
        float* const line = image.row(y);
        std::fill_n(line, static_cast<std::ptrdiff_t>(left) * kChannels, 0.0f);
        float* const out = line + static_cast<std::ptrdiff_t>(left) * kChannels;
        for (std::size_t i = 0; i < ringRowValues; ++i) {
            out[i] = binomial5(r0[i], r1[i], r2[i], r3[i], r4[i]);
        }
        std::fill(out + ringRowValues, line + static_cast<std::ptrdiff_t>(image.width) * kChannels, 0.0f);
    }
    return true;
}

void floatToU8Image(const float* source, std::ptrdiff_t sourceRowBytes, std::uint8_t* target,
                    std::ptrdiff_t targetRowBytes, int width, int height) noexcept
{
    convertFloatImage(source, sourceRowBytes, target, targetRowBytes, width, height, unitToByte);
}

void floatToU16Image(const float* source, std::ptrdiff_t sourceRowBytes, std::uint16_t* target,
                     std::ptrdiff_t targetRowBytes, int width, int height) noexcept
{
    convertFloatImage(source, sourceRowBytes, target, targetRowBytes, width, height, unitToU16);
}
