#include "render/pixels/QFStackBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

/// A three-channel buffer of one depth with the blur of that depth.
template <typename T>
struct Depth;

template <>
struct Depth<std::uint8_t> {
    static constexpr double kWhite = 255;
    static void blur(std::vector<std::uint8_t>& b, int w, int h, int r) { stackBlur8(b.data(), w, h, r); }
    static bool part(std::vector<std::uint8_t>& b, int w, int h, int r, QFStackBlurPass pass, int first, int end)
    {
        return stackBlurPart8(b.data(), w, h, r, pass, first, end);
    }
};
template <>
struct Depth<std::uint16_t> {
    static constexpr double kWhite = 65535;
    static void blur(std::vector<std::uint16_t>& b, int w, int h, int r) { stackBlur16(b.data(), w, h, r); }
    static bool part(std::vector<std::uint16_t>& b, int w, int h, int r, QFStackBlurPass pass, int first, int end)
    {
        return stackBlurPart16(b.data(), w, h, r, pass, first, end);
    }
};
template <>
struct Depth<float> {
    static constexpr double kWhite = 1.0;
    static void blur(std::vector<float>& b, int w, int h, int r) { stackBlurFloat(b.data(), w, h, r); }
    static bool part(std::vector<float>& b, int w, int h, int r, QFStackBlurPass pass, int first, int end)
    {
        return stackBlurPartFloat(b.data(), w, h, r, pass, first, end);
    }
};

/// The triangle filter written out plainly: each pass takes every weighted
/// neighbour with clamped indices and divides by (r + 1)², truncating at the
/// integer depths. It shares nothing with the running-sum code.
template <typename T>
std::vector<T> referenceBlur(const std::vector<T>& in, int w, int h, int r)
{
    const double weights = static_cast<double>(r + 1) * (r + 1);
    const auto pass = [&](const std::vector<T>& from, bool horizontal) {
        std::vector<T> to(from.size());
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 3; ++c) {
                    long double sum = 0;
                    for (int i = -r; i <= r; ++i) {
                        const int sx = horizontal ? std::clamp(x + i, 0, w - 1) : x;
                        const int sy = horizontal ? y : std::clamp(y + i, 0, h - 1);
                        sum += static_cast<long double>(from[(static_cast<std::size_t>(sy) * w + sx) * 3 + c]) *
                               (r + 1 - std::abs(i));
                    }
                    const long double average = sum / weights;
                    to[(static_cast<std::size_t>(y) * w + x) * 3 + c] =
                        std::is_floating_point_v<T> ? static_cast<T>(average) : static_cast<T>(std::floor(average));
                }
            }
        }
        return to;
    };
    return pass(pass(in, true), false);
}

/// Deterministic pseudo-random channel values across the depth's range.
template <typename T>
std::vector<T> noiseBuffer(int w, int h)
{
    std::vector<T> buffer(static_cast<std::size_t>(w) * h * 3);
    std::uint32_t state = 12345;
    for (T& value : buffer) {
        state = state * 1664525u + 1013904223u;
        const double unit = static_cast<double>(state >> 8) / 16777216.0;
        value = static_cast<T>(std::is_floating_point_v<T> ? unit : std::floor(unit * (Depth<T>::kWhite + 1)));
    }
    return buffer;
}

/// Integers must match exactly; float running sums round as they go, so
/// float values need only agree to `tolerance` (relative to white).
template <typename T>
::testing::AssertionResult same(T actual, T expected, double tolerance)
{
    const double difference = std::abs(static_cast<double>(actual) - static_cast<double>(expected));
    if (std::is_floating_point_v<T> ? difference <= tolerance : difference == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << +actual << " instead of " << +expected;
}

template <typename T>
class StackBlurDepth : public ::testing::Test {};
using Depths = ::testing::Types<std::uint8_t, std::uint16_t, float>;
TYPED_TEST_SUITE(StackBlurDepth, Depths);

TYPED_TEST(StackBlurDepth, MatchesThePlainTriangleFilter)
{
    using T = TypeParam;
    // Wide and narrow buffers, radii below and beyond the buffer's sides.
    const struct {
        int w;
        int h;
        int r;
    } cases[] = {{9, 7, 1}, {9, 7, 2}, {13, 11, 4}, {5, 6, 9}, {1, 8, 3}, {8, 1, 3}, {1, 1, 5}, {40, 3, 60}};
    for (const auto& c : cases) {
        const std::vector<T> source = noiseBuffer<T>(c.w, c.h);
        std::vector<T> blurred = source;
        Depth<T>::blur(blurred, c.w, c.h, c.r);
        const std::vector<T> expected = referenceBlur(source, c.w, c.h, c.r);
        for (std::size_t i = 0; i < blurred.size(); ++i) {
            ASSERT_TRUE(same(blurred[i], expected[i], 1e-5)) << c.w << "x" << c.h << " r" << c.r << " at " << i;
        }
    }
}

TYPED_TEST(StackBlurDepth, UniformBuffersStayUniform)
{
    using T = TypeParam;
    // The radii cover the 32-bit and 64-bit sums of both integer depths (16-bit
    // sums leave int32 above radius 180, 8-bit ones above 2900), the 8-bit
    // division table and direct division, and radii at and beyond the limit.
    const int radii[] = {1, 2, 31, 180, 181, 2901, kMaxStackBlurRadius, 1 << 30};
    const T values[] = {T{0}, static_cast<T>(Depth<T>::kWhite), static_cast<T>(Depth<T>::kWhite / 3)};
    for (const int r : radii) {
        for (const T value : values) {
            std::vector<T> buffer(static_cast<std::size_t>(6 * 5 * 3), value);
            Depth<T>::blur(buffer, 6, 5, r);
            for (const T v : buffer) {
                ASSERT_TRUE(same(v, value, 1e-3)) << "radius " << r;
            }
        }
    }
}

TYPED_TEST(StackBlurDepth, LeavesTheBufferAloneWithoutARadiusOrSize)
{
    using T = TypeParam;
    const std::vector<T> source = noiseBuffer<T>(4, 3);
    for (const int r : {0, -1, -1000}) {
        std::vector<T> buffer = source;
        Depth<T>::blur(buffer, 4, 3, r);
        EXPECT_EQ(buffer, source);
    }
    std::vector<T> buffer = source;
    Depth<T>::blur(buffer, 0, 3, 2);
    Depth<T>::blur(buffer, 4, -3, 2);
    EXPECT_EQ(buffer, source);
    stackBlur8(nullptr, 4, 3, 2);
    stackBlur16(nullptr, 4, 3, 2);
    stackBlurFloat(nullptr, 4, 3, 2);
}

TYPED_TEST(StackBlurDepth, MirroredInputGivesMirroredOutput)
{
    using T = TypeParam;
    const int w = 11;
    const int h = 9;
    std::vector<T> buffer = noiseBuffer<T>(w, h);
    // Make the buffer mirror-symmetric left to right.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            for (int c = 0; c < 3; ++c) {
                buffer[(static_cast<std::size_t>(y) * w + (w - 1 - x)) * 3 + c] =
                    buffer[(static_cast<std::size_t>(y) * w + x) * 3 + c];
            }
        }
    }
    Depth<T>::blur(buffer, w, h, 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_TRUE(same(buffer[(static_cast<std::size_t>(y) * w + x) * 3 + c],
                                 buffer[(static_cast<std::size_t>(y) * w + (w - 1 - x)) * 3 + c], 1e-5));
            }
        }
    }
}

TYPED_TEST(StackBlurDepth, InPartsItIsTheWholeBlurToTheBit)
{
    using T = TypeParam;
    // Rows of the first pass, then columns of the second, in parts of every
    // size (ranges beyond the buffer are cut to it): float running sums too
    // give the very same values, since each row and column runs alone.
    const int w = 23;
    const int h = 17;
    const std::vector<T> source = noiseBuffer<T>(w, h);
    for (const int r : {1, 4, 30}) {
        std::vector<T> whole = source;
        Depth<T>::blur(whole, w, h, r);
        for (const int size : {1, 5, 64}) {
            std::vector<T> parts = source;
            for (int first = -size; first < h + size; first += size) {
                ASSERT_TRUE(Depth<T>::part(parts, w, h, r, QFStackBlurPass::rows, first, first + size));
            }
            for (int first = 0; first < w; first += size) {
                ASSERT_TRUE(Depth<T>::part(parts, w, h, r, QFStackBlurPass::columns, first, first + size));
            }
            EXPECT_EQ(parts, whole) << "radius " << r << ", parts of " << size;
        }
    }
}

TEST(StackBlur, OneWhitePixelSpreadsIntoATruncatedTriangle)
{
    // One row shows the horizontal pass alone: 255 × weight / 9, truncated.
    std::vector<std::uint8_t> row(9 * 3, 0);
    row[4 * 3 + 1] = 255;
    stackBlur8(row.data(), 9, 1, 2);
    const int expectedRow[9] = {0, 0, 28, 56, 85, 56, 28, 0, 0};
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(row[x * 3 + 1], expectedRow[x]) << x;
        EXPECT_EQ(row[x * 3], 0);
        EXPECT_EQ(row[x * 3 + 2], 0);
    }

    // In two dimensions the vertical pass spreads each of those values again:
    // the centre is 85 × 3 / 9 = 28, each corner of the 5 × 5 square 28 / 9 = 3.
    std::vector<std::uint8_t> square(9 * 9 * 3, 0);
    square[(4 * 9 + 4) * 3] = 255;
    stackBlur8(square.data(), 9, 9, 2);
    const int weights[5] = {1, 2, 3, 2, 1};
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool inside = std::abs(x - 4) <= 2 && std::abs(y - 4) <= 2;
            const int expected = inside ? 255 * weights[x - 2] / 9 * weights[y - 2] / 9 : 0;
            EXPECT_EQ(square[(y * 9 + x) * 3], expected) << x << "," << y;
        }
    }
    EXPECT_EQ(square[(4 * 9 + 4) * 3], 28);
    EXPECT_EQ(square[(2 * 9 + 2) * 3], 3);
}

TEST(StackBlur, RadiusOneWeighsOneTwoOne)
{
    // Quarters in each direction: 200 → 50, 100, 50 along the row.
    std::vector<std::uint16_t> row(5 * 3, 0);
    row[2 * 3 + 2] = 200;
    stackBlur16(row.data(), 5, 1, 1);
    const int expected[5] = {0, 50, 100, 50, 0};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(row[x * 3 + 2], expected[x]);
    }
}

TEST(StackBlur, AOnePixelWideBufferBlursOnlyVertically)
{
    std::vector<float> column(7 * 3, 0.0f);
    column[3 * 3] = 0.9f;
    stackBlurFloat(column.data(), 1, 7, 2);
    const float expected[7] = {0.0f, 0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.0f};
    for (int y = 0; y < 7; ++y) {
        EXPECT_NEAR(column[y * 3], expected[y], 1e-6f) << y;
    }
}

TEST(StackBlur, SixteenBitSumsBeyondInt32StayExact)
{
    // At radius 300 a white 16-bit window sums to 65535 × 301² > 2^31: the
    // average of a half-white buffer must still come out exactly.
    const int w = 700;
    std::vector<std::uint16_t> row(static_cast<std::size_t>(w) * 3, 0);
    for (int x = w / 2; x < w; ++x) {
        row[static_cast<std::size_t>(x) * 3] = 65535;
    }
    const std::vector<std::uint16_t> expected = referenceBlur(row, w, 1, 300);
    stackBlur16(row.data(), w, 1, 300);
    EXPECT_EQ(row, expected);
    EXPECT_GT(row[static_cast<std::size_t>(w / 2) * 3], 30000);
}

} // namespace

namespace {

/// The stack's running sums written out over whole lines, from each line's
/// first place to its last, each pass reading a copy of what it blurs: the
/// float blur must give these values bit for bit, whatever it skips.
std::vector<float> runningSumBlur(const std::vector<float>& in, int w, int h, int r)
{
    const float weights = static_cast<float>((r + 1) * (r + 1));
    const auto line = [&](std::vector<float>& buffer, int count, const auto& index) {
        const std::vector<float> from = buffer;
        const auto at = [&](int i, int c) { return from[index(std::clamp(i, 0, count - 1)) * 3 + c]; };
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            float outSum = 0.0f;
            float inSum = 0.0f;
            for (int i = -r; i <= r; ++i) {
                sum += at(i, c) * static_cast<float>(r + 1 - std::abs(i));
                (i <= 0 ? outSum : inSum) += at(i, c);
            }
            for (int x = 0; x < count; ++x) {
                buffer[index(x) * 3 + c] = sum / weights;
                sum -= outSum;
                outSum -= at(x - r, c);
                inSum += at(x + r + 1, c);
                sum += inSum;
                outSum += at(x + 1, c);
                inSum -= at(x + 1, c);
            }
        }
    };
    std::vector<float> out = in;
    for (int y = 0; y < h; ++y) {
        line(out, w, [&](int x) { return static_cast<std::size_t>(y) * w + x; });
    }
    for (int x = 0; x < w; ++x) {
        line(out, h, [&](int y) { return static_cast<std::size_t>(y) * w + x; });
    }
    return out;
}

/// Islands of noise in zeros: single pixels, pairs just inside and just
/// beyond the window's span apart, a block on each edge and corner.
template <typename T>
std::vector<T> islands(int w, int h, int r)
{
    const std::vector<T> noise = noiseBuffer<T>(w, h);
    std::vector<T> buffer(noise.size(), T{});
    const auto keep = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h) {
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3 + c;
                buffer[i] = noise[i];
            }
        }
    };
    keep(w / 2, h / 2);
    keep(5, 3);
    keep(5 + 2 * r + 1, 3);
    keep(5, 9);
    keep(5 + 2 * r + 2, 9);
    keep(5, 9 + 2 * r + 2);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            keep(x, y);
            keep(w - 1 - x, h - 1 - y);
            keep(w - 1 - x, h / 3 + y);
        }
    }
    return buffer;
}

} // namespace

TYPED_TEST(StackBlurDepth, ZerosLeftAloneBlurAsTheWholeLineDoes)
{
    // The blur leaves stretches of zeros alone and starts its sums afresh
    // beyond them: sparse buffers, whole and in parts, give the plain
    // filter's values at the integer depths and the running sums' own bits in
    // float.
    using T = TypeParam;
    for (const int r : {1, 2, 4}) {
        const int w = 40;
        const int h = 31;
        const std::vector<T> source = islands<T>(w, h, r);
        std::vector<T> whole = source;
        Depth<T>::blur(whole, w, h, r);
        std::vector<T> parts = source;
        for (int first = 0; first < h; first += 7) {
            ASSERT_TRUE(Depth<T>::part(parts, w, h, r, QFStackBlurPass::rows, first, first + 7));
        }
        for (int first = 0; first < w; first += 6) {
            ASSERT_TRUE(Depth<T>::part(parts, w, h, r, QFStackBlurPass::columns, first, first + 6));
        }
        EXPECT_EQ(parts, whole) << "radius " << r;
        if constexpr (std::is_floating_point_v<T>) {
            EXPECT_EQ(whole, runningSumBlur(source, w, h, r)) << "radius " << r;
        } else {
            EXPECT_EQ(whole, referenceBlur(source, w, h, r)) << "radius " << r;
        }
    }
}
