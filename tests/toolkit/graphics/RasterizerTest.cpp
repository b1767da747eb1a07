/*
 * Follows a shape from path to pixels. Path calls record commands and points in one global path,
 * rasterizePath turns that path into contours in one global rasterizer, and ImageBuffer::fillShape
 * blends the resulting coverage into a buffer. Since path and rasterizer are shared, a test has to
 * start a new path and call rasterizePath before it draws, and must draw a shape before the next
 * one is rasterized. Other tests drive a Rasterizer of their own, or a Bezier3 that splits curves
 * into straight pieces.
 */
#include "toolkit/graphics/Bezier3.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/graphics/Rasterizer.h"
#include "toolkit/graphics/VectorPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

/// A buffer of transparent black whose alpha bytes receive the coverage.
ImageBuffer coverageOf(int w, int h, int alpha = 256, const Rect* clip = nullptr)
{
    ImageBuffer b;
    b.allocate(w, h, false);
    // Draws whatever rasterizePath last left behind. The third argument restricts drawing to the
    // alpha byte, so colour 0 is not written; without contours the buffer stays 0.
    if (globalRasterizer().contourCount() > 0) {
        b.fillShape(0, alpha, true, clip);
    }
    return b;
}

int coverage(const ImageBuffer& b, int x, int y)
{
    return static_cast<int>(b.pixel(x, y) >> 24);
}

void polygon(const std::vector<PathPoint>& points, bool close = true)
{
    pathMoveTo(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
        pathLineTo(points[i]);
    }
    if (close) {
        pathClose();
    }
}

void rectanglePath(double l, double t, double r, double b, bool clockwise = true)
{
    if (clockwise) {
        polygon({{l, t}, {r, t}, {r, b}, {l, b}, {l, t}});
    } else {
        polygon({{l, t}, {l, b}, {r, b}, {r, t}, {l, t}});
    }
}

int totalCoverage(const ImageBuffer& b)
{
    int sum = 0;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            sum += coverage(b, x, y);
        }
    }
    return sum;
}

TEST(Rasterizer, RectangleCoversItsPixelsAndOneSubSampleColumnBeyond)
{
    clearPath();
    rectanglePath(0, 0, 10, 10);
    // The last argument is the stroke width; 0.0 fills the shape instead.
    rasterizePath(20, 20, 0.0);
    EXPECT_EQ(globalRasterizer().contourCount(), 1);
    const ImageBuffer b = coverageOf(20, 20);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            // A pixel has 8 sub-samples across and 4 sub-scanlines down, each sub-sample adding 8.
            // A full pixel would reach 256 and is held at 255. Column 10 gets just the one
            // sub-sample where the span closes, on 4 sub-scanlines: 4 * 8 = 32.
            const int expected = y >= 10 ? 0 : (x < 10 ? 255 : (x == 10 ? 32 : 0));
            EXPECT_EQ(coverage(b, x, y), expected) << x << "," << y;
        }
    }
}

TEST(Rasterizer, BlendsTheColourByCoverageAndAlpha)
{
    clearPath();
    rectanglePath(0, 0, 10, 10);
    rasterizePath(12, 12, 0.0);
    ImageBuffer b;
    b.allocate(12, 12, false);
    b.fill(0xFF000000);
    b.fillShape(0x00FF0000, 256, false, nullptr);
    EXPECT_EQ(b.pixel(9, 9), 0xFFFF0000u);
    EXPECT_EQ(b.pixel(10, 0), 0xFF1F0000u); // coverage 32 onto opaque black: 255 * 32 >> 8 = 31
    EXPECT_EQ(b.pixel(11, 0), 0xFF000000u);
    b.fill(0xFF000000);
    b.fillShape(0x00FF0000, 128, false, nullptr); // 128 * 255 >> 8 = 127
    EXPECT_EQ(b.pixel(5, 5), 0xFF7E0000u);        // 255 * 127 >> 8 = 126
}

TEST(Rasterizer, ShortContoursAreDroppedAndOpenOnesClosedWithoutLosingAVertex)
{
    clearPath();
    polygon({{0, 0}, {10, 0}, {0, 10}}); // three vertices, start not repeated
    rasterizePath(12, 12, 0.0);
    EXPECT_EQ(globalRasterizer().contourCount(), 0);

    clearPath();
    polygon({{0, 0}, {10, 0}, {0, 10}, {0, 0}});
    rasterizePath(12, 12, 0.0);
    EXPECT_EQ(globalRasterizer().contourCount(), 1);
    EXPECT_EQ(coverage(coverageOf(12, 12), 2, 2), 255);

    // A square whose start is not repeated stays a square.
    clearPath();
    // Four vertices are enough to keep the contour, and closing supplies the missing edge from (0,
    // 10) to (0, 0).
    polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    rasterizePath(12, 12, 0.0);
    const ImageBuffer open = coverageOf(12, 12);
    clearPath();
    rectanglePath(0, 0, 10, 10);
    rasterizePath(12, 12, 0.0);
    const ImageBuffer closed = coverageOf(12, 12);
    EXPECT_EQ(coverage(open, 9, 9), 255);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(open.pixel(x, y), closed.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(Rasterizer, NonZeroWindingAddsSameDirectionsAndCancelsOpposites)
{
    clearPath();
    // Inside both rectangles the winding is 2, which is not zero and so is filled; an even-odd
    // rule would leave it empty.
    rectanglePath(2, 2, 8, 8);
    rectanglePath(2, 2, 8, 8);
    rasterizePath(10, 10, 0.0);
    EXPECT_EQ(globalRasterizer().contourCount(), 2);
    EXPECT_EQ(coverage(coverageOf(10, 10), 5, 5), 255);

    // Opposite directions cancel inside. Spans include their closing
    // crossing, so where both edges cross at the same x one sub-sample per
    // sub-scanline remains: 8 x 4 = 32 in the edge columns 2 and 8.
    clearPath();
    rectanglePath(2, 2, 8, 8, true);
    rectanglePath(2, 2, 8, 8, false);
    rasterizePath(10, 10, 0.0);
    const ImageBuffer cancelled = coverageOf(10, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool seam = (x == 2 || x == 8) && y >= 2 && y < 8;
            EXPECT_EQ(coverage(cancelled, x, y), seam ? 32 : 0) << x << "," << y;
        }
    }

    clearPath();
    rectanglePath(0, 0, 10, 10, true);
    rectanglePath(3, 3, 7, 7, false); // a hole
    rasterizePath(10, 10, 0.0);
    const ImageBuffer ring = coverageOf(10, 10);
    EXPECT_EQ(coverage(ring, 1, 1), 255);
    EXPECT_EQ(coverage(ring, 4, 4), 0);
}

TEST(Rasterizer, UnclosedContourBeforeAMoveIsDropped)
{
    clearPath();
    polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false);
    // The move that starts this rectangle discards the pending contour, even though its last point
    // repeats its first.
    rectanglePath(20, 0, 30, 10);
    rasterizePath(40, 12, 0.0);
    EXPECT_EQ(globalRasterizer().contourCount(), 1);
    const ImageBuffer b = coverageOf(40, 12);
    EXPECT_EQ(coverage(b, 5, 5), 0);
    EXPECT_EQ(coverage(b, 25, 5), 255);
}

TEST(Rasterizer, AlphaOnlyKeepsColourBytesAndAMissingClipDrawsNothing)
{
    clearPath();
    rectanglePath(0, 0, 4, 4);
    rasterizePath(8, 8, 0.0);
    ImageBuffer b;
    b.allocate(8, 8, false);
    b.fill(0x7F123456);
    b.fillShape(0xFFFFFFFF, 256, true, nullptr);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(b.pixel(x, y) & 0xFFFFFFu, 0x123456u);
        }
    }
    EXPECT_EQ(coverage(b, 1, 1), 255);

    b.fill(0);
    const Rect away{5, 5, 8, 8};
    b.fillShape(0xFFFFFFFF, 256, false, &away);
    EXPECT_EQ(totalCoverage(b), 0);
    // An empty clip draws nothing, whereas a null pointer means no clip at all.
    const Rect empty{};
    b.fillShape(0xFFFFFFFF, 256, false, &empty);
    EXPECT_EQ(totalCoverage(b), 0);
    const Rect part{2, 0, 8, 8};
    b.fillShape(0xFFFFFFFF, 256, false, &part);
    EXPECT_EQ(coverage(b, 1, 1), 0);
    EXPECT_EQ(coverage(b, 2, 1), 255);
}

TEST(VectorPath, OvalOfASquareIsFourArcsOfEightVertices)
{
    pathOval({0, 0, 20, 20});
    // 1 is the move, 4 an arc and 5 the close. pathOval starts a new path, so no clearPath is
    // needed.
    EXPECT_EQ(globalPath().commands(), (std::vector<std::int32_t>{1, 4, 4, 4, 4, 5}));
    rasterizePath(20, 20, 0.0);
    // n = truncate(10 * pi/2 * 0.5 + 0.5) = 8 per quarter, after the start.
    EXPECT_EQ(globalRasterizer().vertexCount(), 1 + 4 * 8);
    const ImageBuffer b = coverageOf(20, 20);
    EXPECT_EQ(coverage(b, 10, 10), 255);
    EXPECT_EQ(coverage(b, 0, 0), 0);
    EXPECT_EQ(coverage(b, 19, 19), 0);
}

TEST(VectorPath, OvalOfAWideRectIsAnEllipsePolygon)
{
    // The formula below is Ramanujan's estimate of the perimeter for radii 10 and 5, with 45 = 3 *
    // (10 + 5) and 875 = 35 * 25. It comes to 48.4, so a line covers about one pixel.
    pathOval({0, 0, 20, 10});
    // truncate((45 - sqrt(875)) * pi + 0.5) = 48 lines after the move.
    const std::vector<std::int32_t>& commands = globalPath().commands();
    ASSERT_EQ(commands.size(), 50u);
    EXPECT_EQ(commands.front(), 1);
    EXPECT_EQ(commands.back(), 5);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 2), 48);
    rasterizePath(20, 10, 0.0);
    EXPECT_EQ(coverage(coverageOf(20, 10), 10, 5), 255);

    pathEllipse({5, 5}, -3, 2); // no perimeter: only the move and the close
    EXPECT_EQ(globalPath().commands(), (std::vector<std::int32_t>{1, 5}));
}

TEST(VectorPath, RoundedRectSidesRoundsOnlyTheCornersAskedFor)
{
    // The two flags control the right-hand corners: both false leaves them square while the left
    // ones stay rounded.
    pathRoundedRectSides({0, 0, 20, 12}, 5, false, false);
    rasterizePath(20, 12, 0.0);
    ImageBuffer square = coverageOf(20, 12);
    EXPECT_EQ(coverage(square, 19, 0), 255);
    EXPECT_EQ(coverage(square, 19, 11), 255);
    EXPECT_LT(coverage(square, 0, 0), 64);
    EXPECT_LT(coverage(square, 0, 11), 64);

    pathRoundedRectSides({0, 0, 20, 12}, 5, true, true);
    rasterizePath(20, 12, 0.0);
    const ImageBuffer round = coverageOf(20, 12);
    EXPECT_LT(coverage(round, 19, 0), 64);
    EXPECT_LT(coverage(round, 19, 11), 64);
    EXPECT_EQ(coverage(round, 10, 6), 255);
}

TEST(VectorPath, StrokedCapsuleIsABandOnOneSideOfTheOutline)
{
    // The radius is half the height of 20, so the short sides become half circles. A stroke of 2
    // then reaches from the top edge at 10 down to 12 and from the bottom edge at 30 up to 28.
    pathRoundedRect({10, 10, 50, 30}, 10);
    rasterizePath(60, 40, 2.0);
    ASSERT_GT(globalRasterizer().contourCount(), 0);
    const ImageBuffer b = coverageOf(60, 40);
    // Down the middle column: the band lies inside the top and bottom edges.
    for (int y = 0; y < 40; ++y) {
        const bool band = y == 10 || y == 11 || y == 28 || y == 29;
        if (band) {
            EXPECT_EQ(coverage(b, 30, y), 255) << y;
        } else {
            EXPECT_EQ(coverage(b, 30, y), 0) << y;
        }
    }
}

TEST(VectorPath, RoundedTriangleFillsItsInsideWithSoftCorners)
{
    const PathPoint corners[3] = {{2, 2}, {18, 2}, {10, 16}};
    pathRoundedTriangle(corners, 3);
    const std::vector<std::int32_t>& commands = globalPath().commands();
    EXPECT_EQ(commands, (std::vector<std::int32_t>{1, 2, 3, 2, 3, 2, 3, 5}));
    // The path starts and ends on the same point.
    const std::vector<PathPoint>& points = globalPath().points();
    EXPECT_NEAR(points.front().x, points.back().x, 1e-9);
    EXPECT_NEAR(points.front().y, points.back().y, 1e-9);
    rasterizePath(20, 20, 0.0);
    const ImageBuffer b = coverageOf(20, 20);
    EXPECT_EQ(coverage(b, 10, 6), 255);
    EXPECT_LT(coverage(b, 2, 2), 64); // the sharp corner is cut off
    EXPECT_EQ(coverage(b, 10, 18), 0);
}

TEST(Rasterizer, HugeAndInvalidCoordinatesNeverFail)
{
    clearPath();
    // Scaled by 8 sub-samples, 1e12 is far outside the range of an int, yet the part over the
    // target must still be fully covered.
    rectanglePath(-1e12, -1e12, 1e12, 1e12);
    rasterizePath(16, 8, 0.0);
    const ImageBuffer b = coverageOf(16, 8);
    EXPECT_EQ(coverage(b, 0, 0), 255);
    EXPECT_EQ(coverage(b, 15, 7), 255);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    clearPath();
    // No pixel is checked for this path, since NaN and infinity have no right result; the calls
    // only have to return.
    polygon({{nan, 0}, {inf, 5}, {3, -inf}, {1, 1}, {nan, nan}});
    pathMoveTo({4, 4});
    globalPath().add(VectorPath::kArcTo, {{4, 4 + 1e9}, {4, 4 + 2e9}}); // absurd radius: bounded work
    pathClose();
    rasterizePath(16, 8, 0.0);
    coverageOf(16, 8);

    Rasterizer fresh;
    fresh.reset(-5, -5); // no target: contours are ignored
    fresh.moveTo(2, 2);
    fresh.lineTo(6, 2);
    fresh.lineTo(6, 6);
    // Four vertices would be enough for a contour, so the count of 0 comes from the missing target
    // alone.
    fresh.lineTo(2, 2);
    fresh.closeContour();
    EXPECT_EQ(fresh.contourCount(), 0);
}

TEST(Rasterizer, TargetGrowsAndNeverShrinksAndVerticesGrowInSteps)
{
    Rasterizer r;
    r.reset(10, 10);
    EXPECT_EQ(r.targetWidth(), 80);
    r.reset(5, 5);
    EXPECT_EQ(r.targetWidth(), 80);
    r.reset(20, 5);
    EXPECT_EQ(r.targetWidth(), 160);
    // The sides grow separately: the width follows 20 * 8 = 160, while the height keeps 10 * 4 =
    // 40 because 5 * 4 is smaller.
    EXPECT_EQ(r.targetHeight(), 40);

    // Over 4000 vertices in one contour: a fine polygon of a circle.
    r.reset(40, 40);
    constexpr int kPoints = 10001;
    r.moveTo(40, 20);
    for (int k = 1; k < kPoints; ++k) {
        // The last step, k = 10000, is a full turn and comes back to the start, so closing adds no
        // vertex and the count stays 10001.
        const double a = 6.283185307179586 * k / (kPoints - 1);
        r.lineTo(20 + 20 * std::cos(a), 20 + 20 * std::sin(a));
    }
    r.closeContour();
    EXPECT_EQ(r.vertexCount(), kPoints);
    EXPECT_EQ(r.contourCount(), 1);
}

/// Counts the pieces a curve is flattened into.
class CountingBezier : public Bezier3 {
public:
    // flatten calls this for each straight piece in order, and a piece must begin where the one
    // before ended. For the first piece expectedFrom is still a default PathPoint, so the test
    // curves have to start at (0, 0).
    void emitSegment(const PathPoint& from, const PathPoint& to) override
    {
        ++pieces;
        last = to;
        EXPECT_EQ(from, expectedFrom);
        expectedFrom = to;
    }
    int pieces = 0;
    PathPoint last;
    PathPoint expectedFrom;
};

TEST(Bezier3, SplitsAtTheMiddleUntilChordsAreShortOrDepthRunsOut)
{
    struct Case {
        BezierCurve curve;
        int maxDepth;
        int pieces;
    };
    // Splitting stops on the distance between a piece's ends, not on flatness. In the first case
    // chords at depth 7 are at least 75 / 128 = 0.59 long and at depth 8 at most 112.5 / 256 =
    // 0.44, so every branch stops at 8 and gives 2^8 pieces. The second stops at depth 3 with 2^3.
    // The third bulges up to y = 37.5, but its chord is 0 at once.
    const Case cases[] = {
        {{{0, 0}, {25, 0}, {75, 0}, {100, 0}}, 10, 256}, // 100 / 2^8 = 0.39 is the first chord within 0.5
        {{{0, 0}, {25, 0}, {75, 0}, {100, 0}}, 3, 8},
        {{{0, 0}, {50, 50}, {-50, 50}, {0, 0}}, 10, 1}, // ends coincide: one piece
    };
    for (const Case& c : cases) {
        CountingBezier counter;
        counter.curve = c.curve;
        counter.flatten(0.5, c.maxDepth);
        EXPECT_EQ(counter.pieces, c.pieces);
        EXPECT_EQ(counter.last, c.curve.p3);
    }

    CountingBezier b;
    BezierCurve left;
    BezierCurve right;
    PathPoint normal;
    // Averaging neighbours gives (0, 4), (4, 8), (8, 4), then (2, 6) and (6, 6), then the split
    // point (4, 6). The normal is (6, 6) - (2, 6) = (4, 0) turned by a right angle and scaled to
    // length 1.
    b.split(BezierCurve{{0, 0}, {0, 8}, {8, 8}, {8, 0}}, &left, &right, &normal);
    EXPECT_EQ(left.p3, (PathPoint{4, 6}));
    EXPECT_EQ(left.p1, (PathPoint{0, 4}));
    EXPECT_EQ(right.p2, (PathPoint{8, 4}));
    EXPECT_EQ(normal, (PathPoint{0, 1})); // m123 - m012 = (4, 0)
}

} // namespace
