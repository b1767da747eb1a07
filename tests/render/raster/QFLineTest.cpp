// The anti-aliased lines: the narrow scan's exact coverage and fade, its
// clipping and scan direction, the polygon path, ray fans and the preview's
// guide lines.
#include "flare/QFFlareRecord.h"
#include "render/QFRenderer.h"
#include "render/raster/QFLine.h"
#include "render/raster/QFLineGradient.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using radial_test::TestFrame;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

QFLine whiteLine(float x0, float y0, float x1, float y1, std::int16_t fadeMode = 1, float intensity = 1.0f)
{
    return {x0, y0, x1, y1, intensity, 1.8f, intensity, intensity, fadeMode};
}

double white(int depth)
{
    return depth == 8 ? 255.0 : depth == 16 ? 65535.0 : 1.0;
}

/// Pixels with any colour channel not zero.
int litPixels(const TestFrame& frame)
{
    int lit = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            lit += frame.colour(x, y, 0) != 0.0 || frame.colour(x, y, 1) != 0.0 || frame.colour(x, y, 2) != 0.0 ? 1 : 0;
        }
    }
    return lit;
}

/// The brightest red of column x.
double columnPeak(const TestFrame& frame, int x)
{
    double peak = 0.0;
    for (int y = 0; y < frame.height(); ++y) {
        peak = std::max(peak, frame.colour(x, y, 0));
    }
    return peak;
}

struct ZeroLengthCase {
    int depth;
    double side;
    double middle;
};

TEST(QFLineNarrowScan, ZeroLengthLineLightsThreePixelsAcrossTheStartAtFullFade)
{
    // Fade length 0.1, scanned as one row; the half width 0.9 covers 0.4 of
    // each neighbour. At 16 bits the screen's >> 16 lifts 26213 to 26214.
    for (const ZeroLengthCase& c : {ZeroLengthCase{8, 101.0, 255.0}, ZeroLengthCase{16, 26214.0, 65535.0},
                                    ZeroLengthCase{32, 0.39999962, 1.0}}) {
        SCOPED_TRACE(c.depth);
        TestFrame frame(20, 20, c.depth);
        frame.snapshot();
        EXPECT_TRUE(drawLine(whiteLine(10.0f, 10.0f, 10.0f, 10.0f), frame.context()));
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_FLOAT_EQ(static_cast<float>(frame.colour(9, 10, channel)), static_cast<float>(c.side));
            EXPECT_FLOAT_EQ(static_cast<float>(frame.colour(10, 10, channel)), static_cast<float>(c.middle));
            EXPECT_FLOAT_EQ(static_cast<float>(frame.colour(11, 10, channel)), static_cast<float>(c.side));
        }
        EXPECT_EQ(litPixels(frame), 3);
        EXPECT_TRUE(frame.changesStayInClipColours());
    }
}

TEST(QFLineNarrowScan, DrawingTwiceScreensAgainAndIntensitiesSaturate)
{
    TestFrame twice(20, 20, 8);
    drawLine(whiteLine(10.0f, 10.0f, 10.0f, 10.0f), twice.context());
    drawLine(whiteLine(10.0f, 10.0f, 10.0f, 10.0f), twice.context());
    // 255 − ⌊154 × 154 / 255⌋ = 162; white stays white instead of wrapping.
    EXPECT_EQ(twice.colour(9, 10, 0), 162.0);
    EXPECT_EQ(twice.colour(10, 10, 0), 255.0);
    EXPECT_EQ(twice.colour(11, 10, 0), 162.0);

    // Five times white: every covered pixel saturates after the coverage.
    for (const int depth : {8, 16, 32}) {
        SCOPED_TRACE(depth);
        TestFrame frame(20, 20, depth);
        drawLine(whiteLine(10.0f, 10.0f, 10.0f, 10.0f, 1, 5.0f), frame.context());
        for (const int x : {9, 10, 11}) {
            EXPECT_EQ(frame.colour(x, 10, 1), white(depth));
        }
    }
}

TEST(QFLineNarrowScan, FadesFromTheStartOrFromTheMiddle)
{
    // (0, 0) to (10, 3): fade length hypot(10, 3) = 10.44.
    TestFrame fromStart(16, 8, 8);
    drawLine(whiteLine(0.0f, 0.0f, 10.0f, 3.0f, 1), fromStart.context());
    EXPECT_EQ(fromStart.colour(0, 0, 0), 255.0);
    EXPECT_GT(columnPeak(fromStart, 5), columnPeak(fromStart, 10));
    EXPECT_LE(columnPeak(fromStart, 10), 12.0); // 10.44 − 10 of 10.44 is left
    EXPECT_EQ(columnPeak(fromStart, 11), 0.0);

    // From the middle: half the length each way, brightest at column 5.
    TestFrame fromMiddle(16, 8, 8);
    drawLine(whiteLine(0.0f, 0.0f, 10.0f, 3.0f, 2), fromMiddle.context());
    EXPECT_GE(columnPeak(fromMiddle, 5), 200.0);
    EXPECT_LE(columnPeak(fromMiddle, 0), 12.0);
    EXPECT_LE(columnPeak(fromMiddle, 10), 12.0);
    EXPECT_EQ(columnPeak(fromMiddle, 0), columnPeak(fromMiddle, 10));
}

TEST(QFLineNarrowScan, FortyFiveDegreeLinesAreScannedByRows)
{
    // The fade is measured once per major step: by rows, pixel (1, 0) takes
    // row 0's fade (distance 0) and pixel (0, 1) row 1's (distance 1), each
    // at coverage 0.4; by columns it would be the other way round.
    TestFrame frame(16, 16, 8);
    drawLine(whiteLine(0.0f, 0.0f, 10.0f, 10.0f, 1), frame.context());
    EXPECT_EQ(frame.colour(1, 0, 0), 101.0);
    EXPECT_EQ(frame.colour(0, 1, 0), 94.0);
}

TEST(QFLineNarrowScan, WritesOnlyInsideTheClipRectangle)
{
    for (const int depth : {8, 16, 32}) {
        SCOPED_TRACE(depth);
        TestFrame frame(32, 24, depth, depth == 16 ? 3 : 4);
        frame.setClip(5, 4, 20, 15);
        frame.snapshot();
        drawLine(whiteLine(0.0f, 0.0f, 31.0f, 23.0f), frame.context());
        drawLine(whiteLine(31.0f, 2.0f, 0.0f, 20.0f, 2), frame.context());
        EXPECT_GT(frame.changedBytes(), 0u);
        EXPECT_TRUE(frame.changesStayInClipColours());

        // Wholly above or left of the clip rectangle: nothing.
        frame.snapshot();
        drawLine(whiteLine(0.0f, 1.0f, 31.0f, 1.0f), frame.context());
        drawLine(whiteLine(1.0f, 0.0f, 2.0f, 23.0f), frame.context());
        EXPECT_EQ(frame.changedBytes(), 0u);
    }
}

TEST(QFLineNarrowScan, ExtremeCoordinatesDrawNothingOrStayBounded)
{
    const QFLine lines[] = {
        whiteLine(kNaN, 5.0f, 10.0f, 5.0f),        whiteLine(5.0f, 5.0f, kInf, 5.0f),
        whiteLine(5.0f, 5.0f, 10.0f, 5.0f, 1, kNaN), whiteLine(5.0f, 5.0f, 10.0f, -kInf),
        {5.0f, 5.0f, 10.0f, 5.0f, 1.0f, kNaN, 1.0f, 1.0f, 1},
    };
    for (const int depth : {8, 16, 32}) {
        TestFrame frame(24, 16, depth);
        frame.snapshot();
        for (const QFLine& line : lines) {
            EXPECT_TRUE(drawLine(line, frame.context()));
            EXPECT_TRUE(drawWideLine(line, frame.context()));
        }
        EXPECT_EQ(frame.changedBytes(), 0u);

        // Finite but far: clipped and bounded, whatever the fade length.
        frame.setClip(2, 2, 20, 14);
        for (const QFLine& line :
             {whiteLine(-1e30f, -1e30f, 1e30f, 1e30f), whiteLine(-3e38f, 8.0f, 3e38f, 8.0f, 2, 3e38f),
              whiteLine(8.0f, 8.0f, 8.0f, 1e9f), whiteLine(1e7f, 1e7f, -1e7f, 5.0f, 1, 1e30f),
              whiteLine(5.0f, 5.0f, 15.0f, 9.0f, 1, -1e30f)}) {
            EXPECT_TRUE(drawLine(line, frame.context()));
            EXPECT_TRUE(drawWideLine(line, frame.context()));
        }
        EXPECT_TRUE(frame.changesStayInClipColours());
    }
}

TEST(QFLinePolygonPath, ZeroLengthDrawsNothingAndABandIsFourPixelsWide)
{
    TestFrame frame(64, 40, 8);
    frame.snapshot();
    drawLineAsPolygon(frame.context(), whiteLine(10.0f, 10.0f, 10.0f, 10.0f));
    EXPECT_EQ(frame.changedBytes(), 0u);

    // A horizontal band from the middle: rows 18 to 21 are fully covered,
    // and the brightest pixel, at the fade centre (35, 20), is
    // 0.45 × 255 = 114.
    drawLineAsPolygon(frame.context(), whiteLine(10.0f, 20.0f, 60.0f, 20.0f, 2));
    EXPECT_EQ(frame.colour(35, 20, 0), 114.0);
    for (int x = 0; x < frame.width(); ++x) {
        EXPECT_LE(columnPeak(frame, x), 114.0);
    }
    for (int y = 0; y < frame.height(); ++y) {
        EXPECT_EQ(frame.colour(35, y, 1) != 0.0, y >= 18 && y <= 21) << y;
    }
}

TEST(QFLinePolygonPath, BrightestPixelAtEveryDepth)
{
    // Full coverage of colour 114: 16 bits screen 114 << 8 (29185 after the
    // screen's lift), float 114 / 255.
    const double expected[] = {114.0, 29185.0, 114.0 / 255.0};
    const int depths[] = {8, 16, 32};
    for (int k = 0; k < 3; ++k) {
        TestFrame frame(64, 40, depths[k]);
        drawWideLine(whiteLine(10.0f, 20.0f, 60.0f, 20.0f, 2), frame.context());
        EXPECT_FLOAT_EQ(static_cast<float>(frame.colour(35, 20, 2)), static_cast<float>(expected[k]));
    }
}

TEST(QFLinePolygonPath, LargeFramesDrawLinesAsPolygons)
{
    TestFrame scanned(1100, 24, 8);
    TestFrame polygon(1100, 24, 8);
    const QFLine line = whiteLine(3.0f, 2.0f, 1090.0f, 21.0f);
    drawLine(line, scanned.context());
    drawLineAsPolygon(polygon.context(), line);
    EXPECT_TRUE(scanned.samePixels(polygon));

    // At most 1024 wide and high, the narrow scan draws it.
    TestFrame narrow(1024, 24, 8);
    TestFrame narrowPolygon(1024, 24, 8);
    drawLine(line, narrow.context());
    drawLineAsPolygon(narrowPolygon.context(), line);
    EXPECT_FALSE(narrow.samePixels(narrowPolygon));
}

TEST(QFLinePolygonPath, LinesInOnePassLeaveWhatOneAfterAnotherLeaves)
{
    // Overlapping lines, parallel ones a pixel apart as a stripe draws them
    // and turned ones across the whole frame (more than one batch of span
    // cells), with lines that draw nothing among them, over a clip rectangle:
    // every pixel gets the lines in their order.
    std::vector<QFLine> lines;
    for (int i = 0; i < 30; ++i) {
        const float y = 40.0f + static_cast<float>(i);
        const float w = 1.0f - std::fabs(static_cast<float>(i) - 15.0f) / 15.0f;
        lines.push_back({-900.0f, y, 2000.0f, y + 0.3f, 0.9f * w, 1.8f, 0.5f * w, w, 2});
    }
    for (int i = 0; i < 40; ++i) {
        const float x = 30.0f + 27.0f * static_cast<float>(i);
        lines.push_back({x, -20.0f, x + 400.0f, 1130.0f, 0.6f, 1.8f, 0.8f, 0.3f, static_cast<std::int16_t>(1 + i % 2)});
    }
    lines.push_back({500.0f, 500.0f, 500.0f, 500.0f, 1.0f, 1.8f, 1.0f, 1.0f, 1});
    lines.push_back({std::numeric_limits<float>::quiet_NaN(), 5.0f, 50.0f, 50.0f, 1.0f, 1.8f, 1.0f, 1.0f, 1});
    lines.push_back({100.0f, 1050.0f, 1000.0f, 60.0f, 2.0f, 1.8f, 0.2f, 0.7f, 2});
    for (const int depth : {8, 16, 32}) {
        TestFrame together(1100, 1100, depth);
        TestFrame apart(1100, 1100, depth);
        together.setClip(3, 7, 1090, 1095);
        apart.setClip(3, 7, 1090, 1095);
        together.snapshot();
        drawLinesAsPolygons(lines, together.context());
        for (const QFLine& line : lines) {
            drawLineAsPolygon(apart.context(), line);
        }
        EXPECT_GT(together.changedBytes(), 0u) << depth;
        EXPECT_TRUE(together.samePixels(apart)) << depth;
    }
}

TEST(QFLinePolygonPath, ARowsColoursAreColourAtOfEachPixel)
{
    // Four pixels at a time the line's colour is the same as pixel by pixel:
    // near and far from the fade centre, past the fade's end, both fade
    // modes, intensities beyond 1 and a line of almost no length.
    TestFrame frame(64, 64, 8);
    const QFLine lines[] = {
        {3.0f, 5.0f, 700.0f, 40.0f, 1.0f, 1.8f, 0.5f, 0.25f, 2},
        {300.0f, 7.5f, -20.0f, 900.0f, 3.0f, 1.8f, 0.9f, 0.0f, 1},
        {10.0f, 10.0f, 10.0001f, 10.0f, 1.0f, 1.8f, 1.0f, 1.0f, 1},
    };
    for (const QFLine& line : lines) {
        const QFLineGradient gradient(line, frame.context());
        for (const float y : {-3.0f, 0.0f, 9.0f, 41.0f, 500.0f}) {
            constexpr int kCount = 1203;
            std::vector<std::uint8_t> row(kCount * 4);
            gradient.rowColours(-30, kCount, y, row.data());
            for (int k = 0; k < kCount; ++k) {
                std::array<std::uint8_t, 4> pixel{};
                gradient.colourAt(0.0f, static_cast<float>(k - 30), y, pixel);
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(row[static_cast<std::size_t>(k * 4 + c)], pixel[static_cast<std::size_t>(c)])
                        << "pixel " << k - 30 << ", row " << y << ", channel " << c;
                }
            }
        }
    }
}

TEST(QFRayFan, EmptyFansDrawNothingAndRaysStayInTheClip)
{
    TestFrame frame(80, 60, 16);
    frame.setClip(5, 5, 70, 50);
    frame.snapshot();
    EXPECT_TRUE(drawRayFan(30.0f, 0, 1.0f, 40.0f, 30.0f, 0.0f, frame.context(), 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(drawRayFan(30.0f, -3, 1.0f, 40.0f, 30.0f, 0.0f, frame.context(), 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(frame.changedBytes(), 0u);

    EXPECT_TRUE(drawRayFan(30.0f, 40, 1.0f, 40.0f, 30.0f, 0.25f, frame.context(), 1.0f, 0.5f, 0.0f));
    EXPECT_GT(frame.changedBytes(), 0u);
    EXPECT_TRUE(frame.changesStayInClipColours());
}

TEST(QFRayFan, RaysLeaveTheCentreInTheDirectionOfTheirTurn)
{
    // Turn 0: the rays start at angle 0 (straight down, sin 0 = 0, cos 0 =
    // 1) and spread by 1/255 rad each; length trunc(20 × 1 + 20 × 10) / 2 =
    // 110, so the whole fan lies below the centre.
    TestFrame frame(40, 200, 8);
    drawRayFan(20.0f, 9, 1.0f, 20.0f, 30.0f, 0.0f, frame.context(), 1.0f, 1.0f, 1.0f);
    double above = 0.0;
    double below = 0.0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            (y < 28 ? above : below) += frame.colour(x, y, 0);
        }
    }
    EXPECT_EQ(above, 0.0);
    EXPECT_GT(below, 0.0);
    // 110 pixels long: nothing beyond row 30 + 110 + the pointed end.
    for (int y = 143; y < frame.height(); ++y) {
        EXPECT_EQ(frame.colour(20, y, 0), 0.0) << y;
    }
    EXPECT_GT(frame.colour(20, 120, 0), 0.0);
}

/// True when (x, y) lies within `reach` pixels of the segment from (x0, y0)
/// to (x1, y1)'s line.
bool nearLine(double x, double y, double x0, double y0, double x1, double y1, double reach)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    return std::fabs((x - x0) * dy - (y - y0) * dx) / std::hypot(dx, dy) <= reach;
}

TEST(QFGuideLines, RedDiagonalsBrightestWhereTheyCross)
{
    TestFrame frame(100, 50, 8);
    EXPECT_TRUE(drawGuideLines(frame.context()));
    double peak = 0.0;
    int peakX = 0;
    int peakY = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            const double red = frame.colour(x, y, 0);
            EXPECT_EQ(frame.colour(x, y, 1), 0.0);
            EXPECT_EQ(frame.colour(x, y, 2), 0.0);
            if (red != 0.0) {
                EXPECT_TRUE(nearLine(x, y, 100, 0, 0, 50, 2.5) || nearLine(x, y, 100, 50, 0, 0, 2.5)) << x << "," << y;
            }
            if (red > peak) {
                peak = red;
                peakX = x;
                peakY = y;
            }
        }
    }
    EXPECT_EQ(peak, 255.0);
    EXPECT_LE(std::abs(peakX - 50), 2);
    EXPECT_LE(std::abs(peakY - 25), 2);
    EXPECT_LT(frame.colour(2, 1, 0) + frame.colour(97, 48, 0), 60.0);
}

TEST(QFGuideLines, ThePreviewDrawsThemAfterItsElementsWhenAsked)
{
    TestFrame guided(100, 50, 8);
    TestFrame drawn(100, 50, 8);
    QFFlareRecord flare;
    QFRenderer renderer;
    renderer.flare = &flare;
    renderer.context = &guided.context();

    guided.snapshot();
    EXPECT_TRUE(renderFlarePreview(renderer));
    EXPECT_EQ(guided.changedBytes(), 0u);

    guided.context().showGuides = 1;
    EXPECT_TRUE(renderFlarePreview(renderer));
    drawGuideLines(drawn.context());
    EXPECT_TRUE(guided.samePixels(drawn));
}

} // namespace
