#include "render/raster/QFConvexFiller.h"
#include "render/raster/QFCoverageFill.h"
#include "render/raster/QFGradient.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using radial_test::TestFrame;
using Colour = std::array<std::uint8_t, 4>;

/// Sets pixel (x, y) of a black frame to `value` in every colour channel
/// with a full-coverage linear blend (8 bits) or screen (16 bits, float: the
/// screen onto black gives the source).
void paint(TestFrame& frame, int x, int y, int value)
{
    const auto v = static_cast<std::uint8_t>(value);
    blendCoveragePixel(frame.context(), kCoverageBlendLinear, x, y, Colour{v, v, v, 0}, 255);
}

TEST(BlendCoveragePixel, FollowsTheFormulaOfEachDepthAndMode)
{
    const struct {
        int depth;
        int mode;
        int destination; ///< 8-bit value painted first (0 leaves black)
        std::uint8_t colour;
        std::uint16_t coverage;
        double expected;
    } cases[] = {
        {8, 2, 0, 200, 255, 200},       // full coverage replaces
        {8, 2, 100, 200, 128, 150},     // 100 × (1 − h) + 200 × h = 150.196
        {8, 2, 90, 200, 0, 90},         // no coverage, no change
        {8, 0, 128, 128, 255, 192},     // screenTable[128 + 256 × 128]
        {8, 0, 0, 200, 128, 100},       // trunc(200 × 128 / 255) over black
        {8, 5, 0, 255, 999, 255},       // coverage beyond 255 counts as 255
        {16, 2, 0, 255, 255, 65281},    // source 65,280; the >> 16 screen lifts black by one
        {16, 0, 0, 0, 0, 1},            // even nothing lifts black by one
        {16, 0, 0, 128, 128, 16449},    // s = trunc(32768 × 128 / 255) = 16448, lifted by one
        {32, 2, 0, 255, 255, 1.0},      // float: 1 − (1 − 1)(1 − 0)
        {32, 0, 0, 51, 255, 0.2},       // 51 / 255
    };
    for (const auto& c : cases) {
        TestFrame frame(3, 3, c.depth);
        if (c.destination != 0) {
            paint(frame, 1, 1, c.destination);
        }
        blendCoveragePixel(frame.context(), c.mode, 1, 1, Colour{c.colour, 0, c.colour, 77}, c.coverage);
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " mode " << c.mode << " colour " << +c.colour);
        EXPECT_NEAR(frame.colour(1, 1, 0), c.expected, 1e-6);
        EXPECT_NEAR(frame.colour(1, 1, 2), c.expected, 1e-6);
    }
}

TEST(BlendCoveragePixel, SixteenBitScreenWithNoCoverageRaisesEveryChannelBelowWhiteByOne)
{
    TestFrame frame(1, 1, 16);
    paint(frame, 0, 0, 100); // 65535 − ((65535 − 25600) × 65535 >> 16) = 25601
    blendCoveragePixel(frame.context(), 0, 0, 0, Colour{9, 9, 9, 0}, 0);
    EXPECT_EQ(frame.colour(0, 0, 0), 25602);
}

TEST(BlendCoveragePixel, WritesOnlyColourChannelsInsideTheClipRectangle)
{
    for (const int depth : {8, 16, 32}) {
        for (const int channels : {3, 4}) {
            TestFrame frame(4, 4, depth, channels);
            frame.setClip(1, 1, 3, 3);
            frame.snapshot();
            for (int y = -2; y < 6; ++y) {
                for (int x = -2; x < 6; ++x) {
                    blendCoveragePixel(frame.context(), 0, x, y, Colour{255, 255, 255, 255}, 255);
                }
            }
            EXPECT_TRUE(frame.changesStayInClipColours());
            for (int y = 1; y < 3; ++y) {
                for (int x = 1; x < 3; ++x) {
                    EXPECT_GT(frame.colour(x, y, 0), 0);
                    EXPECT_GT(frame.colour(x, y, 2), 0);
                }
            }
        }
    }
}

TEST(BlendCoveragePixel, EightBitScreenWithoutATableLeavesThePixel)
{
    TestFrame frame(2, 2, 8);
    frame.context().globalTables = nullptr;
    frame.snapshot();
    blendCoveragePixel(frame.context(), 0, 0, 0, Colour{255, 255, 255, 255}, 255);
    EXPECT_EQ(frame.changedBytes(), 0u);
    blendCoveragePixel(frame.context(), kCoverageBlendLinear, 0, 0, Colour{255, 255, 255, 255}, 255);
    EXPECT_EQ(frame.colour(0, 0, 1), 255);
}

template <typename T>
std::vector<T> destinations()
{
    std::vector<T> values;
    if constexpr (sizeof(T) == 1) {
        for (int d = 0; d < 256; ++d) {
            values.push_back(static_cast<T>(d));
        }
    } else if constexpr (sizeof(T) == 2) {
        for (int d = 0; d < 65536; d += 257) {
            values.push_back(static_cast<T>(d));
        }
        values.push_back(65534);
    } else {
        for (int d = 0; d <= 100; ++d) {
            values.push_back(static_cast<float>(d) / 97.0f);
        }
    }
    return values;
}

template <typename T>
void expectBlenderMatchesThePixelBlend(const std::uint8_t* table)
{
    const Colour colours[] = {{255, 128, 0, 0}, {1, 77, 254, 9}, {200, 200, 200, 200}};
    for (const int mode : {0, 2}) {
        for (const Colour& colour : colours) {
            const QFCoverageBlender<T> blender(mode, colour, table);
            for (const T d : destinations<T>()) {
                for (int v = 0; v < 256; ++v) {
                    T expected[3] = {d, d, d};
                    T actual[3] = {d, d, d};
                    blendCoverageChannels(expected, mode, colour, v, table);
                    blender.blend(actual, v);
                    for (int c = 0; c < 3; ++c) {
                        ASSERT_EQ(actual[c], expected[c]) << "mode " << mode << " d " << +d << " v " << v;
                    }
                }
            }
        }
    }
}

TEST(QFCoverageBlender, GivesExactlyThePixelBlendForEveryCoverage)
{
    TestFrame frame(1, 1, 8);
    expectBlenderMatchesThePixelBlend<std::uint8_t>(frame.context().globalTables);
    expectBlenderMatchesThePixelBlend<std::uint16_t>(nullptr);
    expectBlenderMatchesThePixelBlend<float>(nullptr);
}

std::vector<QFPoint3> rectangle(double left, double top, double right, double bottom)
{
    return {{left, top, 0}, {right, top, 0}, {right, bottom, 0}, {left, bottom, 0}};
}

TEST(QFConvexFiller, FillsARectangleWithExactCoverage)
{
    // From x = 2 to 6 and y = 2 to 6 at 8 × 8 sub-samples: sub-scanlines 16
    // to 47 each span sub-samples 16 through 48, and the coverage columns end
    // with the box at column 6 (exclusive), so columns and rows 2..5 are
    // covered fully and nothing else.
    TestFrame frame(9, 9, 8);
    QFConvexFiller filler;
    filler.fill(rectangle(2, 2, 6, 6), Colour{200, 100, 0, 0}, frame.context(), nullptr);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool rowCovered = y >= 2 && y <= 5;
            const bool covered = rowCovered && x >= 2 && x <= 5;
            EXPECT_EQ(frame.colour(x, y, 0), covered ? 200 : 0) << x << "," << y;
            EXPECT_EQ(frame.colour(x, y, 1), covered ? 100 : 0) << x << "," << y;
        }
    }
}

TEST(QFConvexFiller, MixesAPartlyCoveredPixelLinearlyAtEightBits)
{
    // The right edge at 4.4375 (sub-pixel 35) covers half of column 4.
    TestFrame frame(8, 4, 8);
    paint(frame, 4, 1, 100);
    QFConvexFiller filler;
    filler.fill(rectangle(2, 1, 4.4375, 2), Colour{200, 200, 200, 0}, frame.context(), nullptr);
    EXPECT_EQ(frame.colour(3, 1, 0), 200);
    const float h = 128.0f / 255.0f;
    EXPECT_EQ(frame.colour(4, 1, 0), std::trunc(100.0f * (1.0f - h) + 200.0f * h)); // 150
}

TEST(QFConvexFiller, ATriangleClosedOnItsStartFillsLikeTheTriangle)
{
    for (const int depth : {8, 16, 32}) {
        TestFrame open(12, 12, depth);
        TestFrame closed(12, 12, depth);
        const std::vector<QFPoint3> triangle = {{1.3, 1.1, 0}, {10.6, 4.2, 0}, {3.7, 10.9, 0}};
        std::vector<QFPoint3> withClosing = triangle;
        withClosing.push_back(triangle.front());
        QFConvexFiller filler;
        filler.fill(triangle, Colour{255, 128, 9, 0}, open.context(), nullptr);
        filler.fill(withClosing, Colour{255, 128, 9, 0}, closed.context(), nullptr);
        EXPECT_TRUE(open.samePixels(closed)) << depth;
        EXPECT_GT(open.colour(5, 5, 0), 0);
    }
}

TEST(QFConvexFiller, CrossingsFollowTheEdgeFormulaWhateverTheClip)
{
    // Pixel (6, 2) of the triangle (0, 0), (8, −12), (5, 15) lies left of the
    // edge from sub-pixel (64, −96) down to (40, 120): step −1/9, and on
    // sub-scanline y the crossing is trunc(64 − (y + 96.5) / 9 + 0.5), which
    // is 52 on sub-scanline 16 and 51 on 17 to 23. Column 6 (sub-samples 48
    // to 55) thus gets 5 + 7 × 4 = 33 sub-samples, coverage 132. A tile
    // whose clip starts at that row draws the same pixel.
    const std::vector<QFPoint3> triangle = {{0, 0, 0}, {8, -12, 0}, {5, 15, 0}};
    TestFrame whole(16, 16, 8);
    TestFrame tile(16, 16, 8);
    tile.setClip(0, 2, 16, 16);
    QFConvexFiller filler;
    filler.fill(triangle, Colour{255, 255, 255, 0}, whole.context(), nullptr);
    filler.fill(triangle, Colour{255, 255, 255, 0}, tile.context(), nullptr);
    EXPECT_EQ(whole.colour(6, 2, 0), 132);
    EXPECT_EQ(tile.colour(6, 2, 0), 132);
    for (int y = 2; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(tile.colour(x, y, 0), whole.colour(x, y, 0)) << x << "," << y;
        }
    }
}

TEST(QFConvexFiller, StaysInsideTheClipRectangleAndTheFrame)
{
    // Shapes inside, across and beyond the clip, including points that are
    // not numbers or lie absurdly far away.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<QFPoint3>> shapes = {
        rectangle(-5, -5, 40, 40),
        rectangle(30, 30, 50, 50),
        {{-1e30, -1e30, 0}, {1e30, -1e30, 0}, {0, 1e30, 0}},
        {{-3e9, 5, 0}, {3e9, 6, 0}, {7, 9, 0}},
        {{1, 1, 0}, {inf, 1, 0}, {5, 9, 0}},
        {{1, 1, 0}, {nan, 1, 0}, {5, 9, 0}},
    };
    for (const int depth : {8, 16, 32}) {
        for (const int channels : {3, 4}) {
            TestFrame frame(20, 16, depth, channels);
            frame.setClip(3, 2, 17, 12);
            frame.snapshot();
            QFConvexFiller filler;
            QFGradient gradient(Colour{255, 255, 255, 255}, Colour{255, 255, 255, 255});
            for (const auto& shape : shapes) {
                filler.fill(shape, Colour{255, 255, 255, 0}, frame.context(), nullptr);
                filler.fillGradient(shape, Colour{255, 255, 255, 0}, frame.context(), gradient);
            }
            EXPECT_TRUE(frame.changesStayInClipColours()) << depth << "/" << channels;
            EXPECT_GT(frame.changedBytes(), 0u);
        }
    }
}

TEST(QFConvexFiller, DrawsNothingOutsideTheClipOrWithoutAShape)
{
    TestFrame frame(16, 16, 8);
    frame.setClip(0, 0, 8, 8);
    frame.snapshot();
    QFConvexFiller filler;
    const Colour white{255, 255, 255, 0};
    filler.fill(rectangle(9, 9, 15, 15), white, frame.context(), nullptr);         // beyond the clip
    filler.fill(rectangle(2, 2, 2, 6), white, frame.context(), nullptr);           // no width
    filler.fill({{{1, 1, 0}, {6, 6, 0}}}, white, frame.context(), nullptr);       // two points
    filler.fill({{{1, 1, 0}, {6, 1, 0}, {3, 1, 0}}}, white, frame.context(), nullptr); // flat
    frame.setClip(4, 4, 4, 8);
    filler.fill(rectangle(0, 0, 16, 16), white, frame.context(), nullptr);         // empty clip
    EXPECT_EQ(frame.changedBytes(), 0u);
}

TEST(QFConvexFiller, KeepsOnlyTheFirstTwoCrossingsOfASubScanline)
{
    // A square with a V-shaped notch cut from its top: a row through the notch
    // crosses the two sides of the V first (edges 0 and 1) and the square's
    // sides later, so the filler fills the notch and leaves the square's
    // parts beside it empty.
    TestFrame concave(12, 12, 8);
    QFConvexFiller filler;
    const std::vector<QFPoint3> arrow = {{1, 1, 0}, {6, 6, 0}, {11, 1, 0}, {11, 11, 0}, {1, 11, 0}};
    filler.fill(arrow, Colour{255, 255, 255, 0}, concave.context(), nullptr);
    EXPECT_EQ(concave.colour(5, 3, 0), 255);
    EXPECT_EQ(concave.colour(1, 3, 0), 0);
    EXPECT_EQ(concave.colour(10, 3, 0), 0);
    // Below the notch only the square's sides cross.
    EXPECT_EQ(concave.colour(1, 9, 0), 255);
    EXPECT_EQ(concave.colour(10, 9, 0), 255);
}

/// A gradient that colours each pixel by its position and records the
/// parameter it was asked for.
class PositionGradient : public QFGradient {
public:
    float colourAt(float t, float x, float y, std::span<std::uint8_t, 4> out) const noexcept override
    {
        out[0] = static_cast<std::uint8_t>(x * 10.0f);
        out[1] = static_cast<std::uint8_t>(y * 10.0f);
        out[2] = 0;
        parameters.push_back(t);
        return t;
    }
    mutable std::vector<float> parameters;
};

TEST(QFConvexFiller, AsksTheCallbackForEveryCoveredPixel)
{
    for (const bool gradientFill : {false, true}) {
        TestFrame frame(10, 10, 8);
        QFConvexFiller filler;
        PositionGradient gradient;
        // t starts at the first point's z and grows by the last point's z.
        const std::vector<QFPoint3> square = {{2, 3, 0.5}, {5, 3, 0}, {5, 5, 0}, {2, 5, 0.25}};
        if (gradientFill) {
            filler.fillGradient(square, Colour{}, frame.context(), gradient);
        } else {
            filler.fill(square, Colour{}, frame.context(), &gradient);
        }
        // Columns 2..4 of rows 3 and 4; the box ends before column 5.
        ASSERT_EQ(gradient.parameters.size(), 6u);
        for (std::size_t i = 0; i < gradient.parameters.size(); ++i) {
            EXPECT_FLOAT_EQ(gradient.parameters[i], 0.5f + 0.25f * static_cast<float>(i));
        }
        EXPECT_EQ(frame.colour(3, 4, 0), 30);
        EXPECT_EQ(frame.colour(3, 4, 1), 40);
        EXPECT_EQ(frame.colour(7, 4, 0), 0);
    }
}

TEST(QFConvexFiller, GradientFillScreensAtEveryDepth)
{
    // A full-coverage pixel screens the callback's colour; over a pixel
    // already at 128 the 8-bit screen gives 192, the 16-bit one the formula
    // with the source 255 << 8, float 1 − (1 − 1)(1 − d) = 1.
    const QFGradient white(Colour{255, 255, 255, 255}, Colour{255, 255, 255, 255});
    const struct {
        int depth;
        double expected;
    } cases[] = {{8, 255}, {16, 65281}, {32, 1.0}};
    for (const auto& c : cases) {
        TestFrame frame(6, 6, c.depth);
        QFConvexFiller filler;
        filler.fillGradient(rectangle(1, 1, 4, 4), Colour{}, frame.context(), white);
        EXPECT_NEAR(frame.colour(2, 2, 0), c.expected, 1e-6) << c.depth;
    }
    TestFrame frame(6, 6, 8);
    paint(frame, 2, 2, 128);
    const QFGradient grey(Colour{128, 128, 128, 255}, Colour{128, 128, 128, 255});
    QFConvexFiller filler;
    filler.fillGradient(rectangle(1, 1, 4, 4), Colour{}, frame.context(), grey);
    EXPECT_EQ(frame.colour(2, 2, 0), 192);
}

TEST(QFConvexFiller, GrowsWithTheTargetAndCanBeReleased)
{
    QFConvexFiller filler;
    TestFrame small(8, 8, 8);
    TestFrame large(64, 48, 8);
    filler.fill(rectangle(1, 1, 7, 7), Colour{255, 255, 255, 0}, small.context(), nullptr);
    filler.fill(rectangle(30, 30, 60, 46), Colour{255, 255, 255, 0}, large.context(), nullptr);
    EXPECT_EQ(large.colour(59, 45, 0), 255);
    filler.release();
    filler.fill(rectangle(1, 1, 7, 7), Colour{255, 255, 255, 0}, large.context(), nullptr);
    EXPECT_EQ(large.colour(1, 1, 0), 255);
    EXPECT_FALSE(filler.resize(0, 5));
    EXPECT_TRUE(filler.resize(5, 5));
}

} // namespace
