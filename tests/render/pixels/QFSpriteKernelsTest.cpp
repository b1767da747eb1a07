// The sprite's image kernels, each against a plain reference written the
// obvious slow way.

#include "render/pixels/QFSpriteKernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace {

/// A packed float image with deterministic, varied content.
struct TestImage {
    TestImage(int width, int height, float seed = 0.0f)
        : values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = std::fmod(static_cast<float>(i) * 0.37f + seed, 1.0f);
        }
        view = {values.data(), width, height, std::ptrdiff_t{width} * 4};
    }

    float at(int x, int y, int c) const { return view.row(y)[x * 4 + c]; }

    std::vector<float> values;
    QFFloatImage view;
};

/// Channel c of the plane that holds `source` at (left, top) on zeros.
float plane(const QFFloatImage& source, int left, int top, int x, int y, int c)
{
    const int u = x - left;
    const int v = y - top;
    if (u < 0 || v < 0 || u >= source.width || v >= source.height) {
        return 0.0f;
    }
    return source.row(v)[u * 4 + c];
}

/// The cubic convolution kernel with a = −0.5 (Catmull-Rom) at distance s.
double cubicKernel(double s)
{
    s = std::fabs(s);
    if (s < 1.0) {
        return 1.5 * s * s * s - 2.5 * s * s + 1.0;
    }
    if (s < 2.0) {
        return -0.5 * s * s * s + 2.5 * s * s - 4.0 * s + 2.0;
    }
    return 0.0;
}

/// The rotated plane sampled at canvas pixel (x, y): the source point is
/// the canvas point turned back by the angle (counter-clockwise on screen,
/// rows running down), interpolated from every pixel within two of it.
double referenceRotation(const QFFloatImage& source, int left, int top, double degrees, double centre, int x,
                         int y, int c)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const double dx = x - centre;
    const double dy = y - centre;
    const double u = centre + dx * std::cos(a) - dy * std::sin(a);
    const double v = centre + dx * std::sin(a) + dy * std::cos(a);
    double sum = 0.0;
    for (int j = static_cast<int>(std::floor(v)) - 2; j <= static_cast<int>(std::floor(v)) + 2; ++j) {
        for (int i = static_cast<int>(std::floor(u)) - 2; i <= static_cast<int>(std::floor(u)) + 2; ++i) {
            sum += cubicKernel(u - i) * cubicKernel(v - j) * plane(source, left, top, i, j, c);
        }
    }
    return sum;
}

TEST(SpriteKernels, Bgra8BecomesFloatsOnTheUnitRange)
{
    constexpr int kWidth = 5;
    constexpr int kHeight = 3;
    constexpr int kRowBytes = kWidth * 4 + 7;
    std::vector<std::uint8_t> bytes(kRowBytes * kHeight);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 53);
    }
    bytes[0] = 0;
    bytes[1] = 255;
    TestImage image(kWidth, kHeight);
    convertBgra8ToFloat(bytes.data(), kRowBytes, image.view);
    for (int y = 0; y < kHeight; ++y) {
        for (int i = 0; i < kWidth * 4; ++i) {
            ASSERT_EQ(image.view.row(y)[i], static_cast<float>(bytes[static_cast<std::size_t>(y * kRowBytes + i)]) / 255.0f);
        }
    }
    EXPECT_EQ(image.at(0, 0, 0), 0.0f);
    EXPECT_EQ(image.at(0, 0, 1), 1.0f);
}

TEST(SpriteKernels, MultiplyScalesEachChannelByItsFactor)
{
    const TestImage original(4, 3);
    TestImage image(4, 3);
    multiplyChannels(image.view, {0.5f, 2.0f, 0.0f, 1.0f});
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(image.at(x, y, 0), original.at(x, y, 0) * 0.5f);
            EXPECT_EQ(image.at(x, y, 1), original.at(x, y, 1) * 2.0f);
            EXPECT_EQ(image.at(x, y, 2), 0.0f);
            EXPECT_EQ(image.at(x, y, 3), original.at(x, y, 3));
        }
    }
}

TEST(SpriteKernels, BorderedCopyPutsTheSourceOnZeros)
{
    const TestImage source(5, 3, 0.25f);
    TestImage canvas(12, 10, 0.5f); // stale content must go
    copyWithBorder(source.view, 4, 6, canvas.view);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(canvas.at(x, y, c), plane(source.view, 4, 6, x, y, c)) << x << ", " << y;
            }
        }
    }
}

TEST(SpriteKernels, RotationMatchesThePlainCubicReference)
{
    const TestImage source(9, 7, 0.1f);
    // The canvas is wide enough that most of each row lies beyond the
    // source's reach; the angles include turns whose sample coordinates
    // change along a row by next to nothing.
    constexpr int kSide = 40;
    constexpr double kCentre = kSide / 2;
    for (const double degrees : {17.5, -63.0, 90.0, 181.0, 359.0, 1e-9, 89.9999999, 180.0, -90.0000001, 270.0}) {
        TestImage canvas(kSide, kSide, 0.9f);
        std::vector<QFColumnSpan> written(kSide);
        rotateAboutCentre(source.view, 15, 17, canvas.view, degrees, kCentre, kCentre, written);
        for (int y = 0; y < kSide; ++y) {
            const QFColumnSpan span = written[static_cast<std::size_t>(y)];
            ASSERT_LE(0, span.begin);
            ASSERT_LE(span.begin, span.end);
            ASSERT_LE(span.end, kSide);
            for (int x = 0; x < kSide; ++x) {
                for (int c = 0; c < 4; ++c) {
                    const float value = canvas.at(x, y, c);
                    ASSERT_NEAR(value, referenceRotation(source.view, 15, 17, degrees, kCentre, x, y, c), 1e-5)
                        << degrees << " degrees at " << x << ", " << y;
                    if (x < span.begin || x >= span.end) {
                        ASSERT_EQ(value, 0.0f) << degrees << " degrees at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(SpriteKernels, RotationReadsAZeroBorderAsNothingBitForBit)
{
    // The same plane given as the image alone and as a part of it that
    // holds the image in a border of zeros: samples near the image's edges
    // miss some of its taps in the one and find zeros there in the other,
    // and give the same floats.
    const TestImage source(9, 7, 0.3f);
    constexpr int kBorder = 4;
    TestImage padded(source.view.width + 2 * kBorder, source.view.height + 2 * kBorder);
    for (int y = 0; y < padded.view.height; ++y) {
        for (int x = 0; x < padded.view.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                padded.view.row(y)[x * 4 + c] = plane(source.view, kBorder, kBorder, x, y, c);
            }
        }
    }
    constexpr int kSide = 32;
    for (const double degrees : {0.0, 17.5, -63.0, 90.0, 200.25}) {
        TestImage alone(kSide, kSide);
        TestImage bordered(kSide, kSide);
        rotateAboutCentre(source.view, 12, 13, alone.view, degrees, kSide / 2, kSide / 2);
        rotateAboutCentre(padded.view, 12, 13, bordered.view, degrees, kSide / 2, kSide / 2, {}, -kBorder, -kBorder);
        for (std::size_t i = 0; i < alone.values.size(); ++i) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(alone.values[i]), std::bit_cast<std::uint32_t>(bordered.values[i]))
                << degrees << " degrees, value " << i;
        }
    }
}

TEST(SpriteKernels, AQuarterTurnMovesPixelsCounterClockwiseOnScreen)
{
    // One lit pixel three to the right of the centre ends three above it.
    std::vector<float> dot{0.25f, 0.5f, 0.75f, 1.0f};
    const QFFloatImage source{dot.data(), 1, 1, 4};
    TestImage canvas(16, 16);
    rotateAboutCentre(source, 11, 8, canvas.view, 90.0, 8.0, 8.0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool lit = x == 8 && y == 5;
            for (int c = 0; c < 4; ++c) {
                ASSERT_NEAR(canvas.at(x, y, c), lit ? dot[static_cast<std::size_t>(c)] : 0.0f, 1e-6) << x << ", " << y;
            }
        }
    }
}

TEST(SpriteKernels, GaussianPassMatchesThePlainReferenceAndZerosOutsideItsWindow)
{
    constexpr int kBinomial[5] = {1, 4, 6, 4, 1};
    struct Window {
        int side;
        int left;
        int top;
        int size;
    };
    // The sprite's window (8, 4, S − 16) and a general one.
    for (const Window w : {Window{24, 8, 4, 8}, Window{13, 2, 3, 8}}) {
        const TestImage original(w.side, w.side, 0.3f);
        TestImage image(w.side, w.side, 0.3f);
        ASSERT_TRUE(gaussian5x5Window(image.view, w.left, w.top, w.size, w.size));
        for (int y = 0; y < w.side; ++y) {
            for (int x = 0; x < w.side; ++x) {
                const bool inside = x >= w.left && x < w.left + w.size && y >= w.top && y < w.top + w.size;
                for (int c = 0; c < 4; ++c) {
                    double expected = 0.0;
                    if (inside) {
                        for (int j = 0; j < 5; ++j) {
                            for (int i = 0; i < 5; ++i) {
                                expected += kBinomial[i] * kBinomial[j] * static_cast<double>(original.at(x + i - 2, y + j - 2, c));
                            }
                        }
                        expected /= 256.0;
                    }
                    ASSERT_NEAR(image.at(x, y, c), expected, 1e-6) << x << ", " << y;
                }
            }
        }
    }
}

TEST(SpriteKernels, DepthConversionsLimitRoundAndTruncate)
{
    struct Case {
        float value;
        std::uint8_t byte;     // rounded to nearest
        std::uint16_t sixteen; // truncated
    };
    const Case cases[] = {
        {-1.0f, 0, 0},         {0.0f, 0, 0},          {0.001f, 0, 65},      {0.498f, 127, 32636},
        {0.5f, 128, 32767},    {0.999f, 255, 65469},  {1.0f, 255, 65535},   {20.0f, 255, 65535},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    constexpr int kWidth = 3; // nine values as three pixels (12 values, the last three zero)
    std::vector<float> source(kWidth * 4, 0.0f);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        source[i] = cases[i].value;
    }
    std::vector<std::uint8_t> bytes(kWidth * 4);
    std::vector<std::uint16_t> sixteen(kWidth * 4);
    floatToU8Image(source.data(), kWidth * 16, bytes.data(), kWidth * 4, kWidth, 1);
    floatToU16Image(source.data(), kWidth * 16, sixteen.data(), kWidth * 8, kWidth, 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(bytes[i], cases[i].byte) << cases[i].value;
        EXPECT_EQ(sixteen[i], cases[i].sixteen) << cases[i].value;
    }
}

TEST(SpriteKernels, TheCubicBSplineResizeKeepsFlatAndMirroredImagesSo)
{
    // The resize is FreeImage's; what the sprite relies on: exact size, a
    // flat image stays flat, symmetry survives.
    FreeImageBitmap source = allocateFloatBitmap(10, 6);
    ASSERT_NE(source, nullptr);
    const QFFloatImage in = floatBitmapView(source.get());
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            float* const pixel = in.row(y) + x * 4;
            pixel[0] = 0.5f;
            pixel[1] = 1.0f;
            pixel[2] = static_cast<float>(std::min(x, in.width - 1 - x)) / 4.0f; // mirrored left to right
            pixel[3] = 1.0f;
        }
    }
    const FreeImageBitmap resized = resizeCubicBSpline(source.get(), 23, 5);
    ASSERT_NE(resized, nullptr);
    const QFFloatImage out = floatBitmapView(resized.get());
    ASSERT_EQ(out.width, 23);
    ASSERT_EQ(out.height, 5);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const float* const pixel = out.row(y) + x * 4;
            EXPECT_NEAR(pixel[0], 0.5f, 1e-6);
            EXPECT_NEAR(pixel[1], 1.0f, 1e-6);
            EXPECT_NEAR(pixel[3], 1.0f, 1e-6);
            EXPECT_NEAR(pixel[2], out.row(y)[(out.width - 1 - x) * 4 + 2], 1e-5);
        }
    }
    EXPECT_EQ(resizeCubicBSpline(source.get(), 0, 5), nullptr);
}

} // namespace
