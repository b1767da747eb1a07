/*
 * Builds outlines with the shape setters of QFPath and checks them twice: first the exact command
 * and point lists against hand-worked geometry, then the pixels that result when the outline is
 * filled. The fills go through fillWhite into a TestFrame, and coveredPixels turns the frame back
 * into an area that can be held against a formula. The remaining tests fix the multiplication
 * order of QFMatrix3 and show QFPath applying such a matrix to its points.
 */
#include "render/raster/QFMatrix3.h"
#include "render/raster/QFPath.h"
#include "render/raster/QFRasterizer.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using radial_test::TestFrame;
using Colour = std::array<std::uint8_t, 4>;

constexpr Colour kWhite{255, 255, 255, 255};

/// The sum of red coverage over the frame, in pixels (255 = one pixel).
double coveredPixels(const TestFrame& frame)
{
    // Edge pixels count as fractions, so the sum approximates the area of the shape and not the
    // number of pixels touched. One channel is enough because fillWhite paints red, green and blue
    // alike.
    double total = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            total += frame.colour(x, y, 0) / 255.0;
        }
    }
    return total;
}

/// Fills `path` in white, linearly at 8 bits, into a fresh frame.
void fillWhite(TestFrame& frame, const QFPath& path)
{
    // A new rasterizer for each fill, so no contour of an earlier path can add to the coverage.
    QF_Rasterizer rasterizer(3);
    rasterizer.mode = QF_Rasterizer::kModeLinear;
    rasterizer.fillPath(frame.context(), path, kWhite, 256, nullptr, 0.0);
}

TEST(QFPathEllipse, HasOneSegmentPerPixelOfPerimeter)
{
    // n = (int)((3(a + b) − √(3(a² + b²) + 10ab)) × 3.141592 + 0.5).
    const struct {
        // For 10 x 10: 60 − √1600 = 20, times 3.141592 is 62.83, plus 0.5 and cut to 63. For 0.1 x
        // 0.1: 0.628 + 0.5 is cut to 1. The radii of 1e12 would ask for trillions of segments, so
        // the count stops at kMaxEllipseVertices.
        double rx;
        double ry;
        std::size_t segments;
    } cases[] = {{10, 10, 63}, {100, 50, 484}, {0.1, 0.1, 1}, {1e12, 1e12, kMaxEllipseVertices}};
    for (const auto& c : cases) {
        QFPath path;
        path.setEllipse({50, 40, 0}, c.rx, c.ry);
        // One move, one command per segment and one close, so 10 x 10 gives 65. The assertion ends
        // the test on a mismatch, before front() and back() could be called on an empty vector.
        ASSERT_EQ(path.commands.size(), c.segments + 2) << c.rx << "x" << c.ry;
        EXPECT_EQ(path.commands.front(), kPathMoveTo);
        EXPECT_EQ(path.commands.back(), kPathClose);
        EXPECT_EQ(path.points.front(), (QFPoint3{50 + c.rx, 40, 0}));
        // The last vertex comes back to the start, up to rounding.
        EXPECT_NEAR(path.points.back().x, path.points.front().x, 1e-5 * c.rx);
        // The tolerance grows with the radius because the rounding error of the coordinates does
        // too.
        EXPECT_NEAR(path.points.back().y, 40.0, 1e-5 * c.ry);
    }
}

TEST(QFPathEllipse, RadiiThatAreNotPositiveNumbersDrawNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The pair of two negative radii has a positive product, so a check on rx * ry alone would let
    // it through.
    const double cases[][2] = {{0, 10}, {10, 0}, {-5, 5}, {-5, -5}, {nan, 3}, {3, nan}, {inf, 3}, {3, -inf}};
    for (const auto& c : cases) {
        QFPath path;
        // Gives the path something to lose: a rejected ellipse must also clear what was there
        // before.
        path.moveTo({1, 1, 0});
        path.setEllipse({20, 20, 0}, c[0], c[1]);
        EXPECT_TRUE(path.commands.empty()) << c[0] << "," << c[1];
        EXPECT_TRUE(path.points.empty());
    }
    // A tenth of a pixel: one segment back to the start, fewer than four
    // vertices, nothing drawn.
    TestFrame frame(20, 20, 8);
    frame.snapshot();
    QFPath tiny;
    tiny.setEllipse({10, 10, 0}, 0.1, 0.1);
    fillWhite(frame, tiny);
    EXPECT_EQ(frame.changedBytes(), 0u);
}

TEST(QFPathEllipse, FillsItsArea)
{
    TestFrame frame(60, 40, 8);
    QFPath path;
    path.setEllipse({30, 20, 0}, 20, 12);
    fillWhite(frame, path);
    // π × 20 × 12 is about 754 pixels, so the tolerance is about 15.
    EXPECT_NEAR(coveredPixels(frame), std::numbers::pi * 20 * 12, 0.02 * std::numbers::pi * 20 * 12);
    EXPECT_EQ(frame.colour(30, 20, 0), 255);
    // The ellipse spans y from 8 to 32, which leaves row 5 clear of its top edge.
    EXPECT_EQ(frame.colour(30, 5, 0), 0);
}

TEST(QFPathCircle, IsFourQuarterArcs)
{
    QFPath path;
    path.setCircle({30, 20, 0}, 10);
    EXPECT_EQ(path.commands, (std::vector<std::int32_t>{kPathMoveTo, kPathArcTo, kPathArcTo, kPathArcTo, kPathArcTo,
                                                        kPathClose}));
    // A move takes one point and each arc two, its centre and then its end: 1 + 4 × 2 = 9. The
    // ends run (30, 10), (20, 20), (30, 30) and back to (40, 20), so the contour goes toward
    // smaller y first.
    const std::vector<QFPoint3> expected = {{40, 20, 0}, {30, 20, 0}, {30, 10, 0}, {30, 20, 0}, {20, 20, 0},
                                            {30, 20, 0}, {30, 30, 0}, {30, 20, 0}, {40, 20, 0}};
    EXPECT_EQ(path.points, expected);

    TestFrame frame(60, 40, 8);
    fillWhite(frame, path);
    EXPECT_NEAR(coveredPixels(frame), std::numbers::pi * 100, 0.03 * std::numbers::pi * 100);
    // Symmetric about its centre row.
    for (int x = 18; x < 43; ++x) {
        // Row y covers y to y + 1, so the mirror of row 15 about y = 20 is row 24, not row 25.
        EXPECT_NEAR(frame.colour(x, 15, 0), frame.colour(x, 24, 0), 40) << x;
    }
}

TEST(QFPathRoundedRect, SquareCornersPassThroughTheRectangleCorners)
{
    const float rect[4] = {10, 20, 50, 40};
    QFPath path;
    // Only the second flag is set, and the one arc appears at the top right. A square corner takes
    // two lines instead, one to the corner and one on to the point 5 further, so the edges are
    // split at the same places either way.
    path.setRoundedRect(rect, 5, false, true, false, false);
    EXPECT_EQ(path.commands, (std::vector<std::int32_t>{kPathMoveTo, kPathLineTo, kPathArcTo, kPathLineTo, kPathLineTo,
                                                        kPathLineTo, kPathLineTo, kPathLineTo, kPathLineTo,
                                                        kPathLineTo, kPathLineTo, kPathLineTo, kPathClose}));
    const std::vector<QFPoint3> expected = {
        {15, 20, 0}, {45, 20, 0},                            // top edge
        {45, 25, 0}, {50, 25, 0},                            // top-right arc: centre, end
        {50, 35, 0}, {50, 40, 0}, {45, 40, 0},               // right edge, square bottom-right
        {15, 40, 0}, {10, 40, 0}, {10, 35, 0},               // bottom edge, square bottom-left
        {10, 25, 0}, {10, 20, 0}, {15, 20, 0}};              // left edge, square top-left back to the start
    EXPECT_EQ(path.points, expected);
}

TEST(QFPathRoundedRect, RadiusZeroFillsTheRectangle)
{
    // Arcs of radius 0 add no vertex, and the contour still ends on its start.
    const float rect[4] = {3.5f, 2.25f, 17.75f, 12.5f};
    QFPath rounded;
    rounded.setRoundedRect(rect, 0, true, true, true, true);
    QFPath square;
    square.setRoundedRect(rect, 0, false, false, false, false);
    TestFrame a(24, 16, 8);
    TestFrame b(24, 16, 8);
    fillWhite(a, rounded);
    fillWhite(b, square);
    EXPECT_TRUE(a.samePixels(b));
    // Two empty frames would also be equal, so this makes sure that something was drawn.
    EXPECT_EQ(a.colour(10, 7, 0), 255);

    QF_Rasterizer rasterizer(3);
    rasterizer.addPath(rounded, true, 24, 16, 0.0);
    EXPECT_EQ(rasterizer.contourCount(), 1);
    // The start and the ends of four edges, the last of which repeats the start.
    EXPECT_EQ(rasterizer.vertexCount(), 5);
}

TEST(QFPathRoundedRect, RoundedCornersCutTheCorners)
{
    const float rect[4] = {2, 2, 42, 32};
    QFPath path;
    path.setRoundedRect(rect, 8, true, true, true, true);
    TestFrame frame(44, 34, 8);
    fillWhite(frame, path);
    // The right and bottom sides are exclusive: 42 and 32 make 41 and 31 the last column and row.
    // Each corner pixel lies wholly outside its arc, whose nearest point is 8√2 − 8 ≈ 3.3 from the
    // corner.
    for (const auto& corner : {std::array{2, 2}, std::array{41, 2}, std::array{2, 31}, std::array{41, 31}}) {
        EXPECT_EQ(frame.colour(corner[0], corner[1], 0), 0);
    }
    EXPECT_EQ(frame.colour(22, 2, 0), 255);
    EXPECT_EQ(frame.colour(2, 17, 0), 255);
    // The rectangle less four corners of (1 − π / 4) × r² each.
    const double area = 40.0 * 30.0 - 4 * (1 - std::numbers::pi / 4) * 64;
    // The corners remove about 55 of 1200 pixels and the tolerance is about 23, so a rectangle
    // with square corners would fail.
    EXPECT_NEAR(coveredPixels(frame), area, 0.02 * area);
}

TEST(QFPathRoundedTriangle, CutsEachCornerByItsAngle)
{
    // A right angle at p0: d = r × 0.5 / sin 45° ≈ 0.7071 r along both edges.
    const QFPoint3 corners[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    QFPath path;
    path.setRoundedTriangle(corners, 2);
    EXPECT_EQ(path.commands, (std::vector<std::int32_t>{kPathMoveTo, kPathLineTo, kPathCurveTo, kPathLineTo,
                                                        kPathCurveTo, kPathLineTo, kPathCurveTo, kPathClose}));
    // One point for the move, one for each of three lines and three for each of three curves.
    // Point 9 is thus the end of the last line, and 10 to 12 belong to the last curve.
    ASSERT_EQ(path.points.size(), 13u);
    const double d0 = 2 * 0.5 / std::sin(std::numbers::pi / 4);
    EXPECT_NEAR(path.points[0].x, d0, 1e-5);
    EXPECT_NEAR(path.points[0].y, 0, 1e-12);
    EXPECT_NEAR(path.points[9].x, 0, 1e-12); // the last line ends on the edge toward p2
    EXPECT_NEAR(path.points[9].y, d0, 1e-5);
    EXPECT_EQ(path.points[12], path.points[0]); // the last curve closes on the start
    // The last curve's controls lie 0.44 d from p0, toward p2 first.
    EXPECT_NEAR(path.points[10].y, 0.44 * d0, 1e-5);
    EXPECT_NEAR(path.points[11].x, 0.44 * d0, 1e-5);
    // 45° at p1: d = r × 0.5 / sin 22.5°.
    const double d1 = 2 * 0.5 / std::sin(std::numbers::pi / 8);
    // d1 is about 2.613, so the first line stops at x ≈ 7.387; the sharper the corner, the more is
    // cut.
    EXPECT_NEAR(path.points[1].x, 10 - d1, 1e-5);

    // Filled, the rounded triangle covers less than the sharp one (radius 0),
    // and only near the corners.
    TestFrame rounded(40, 40, 8);
    TestFrame sharp(40, 40, 8);
    const QFPoint3 big[3] = {{4, 4, 0}, {36, 6, 0}, {12, 34, 0}};
    path.setRoundedTriangle(big, 3);
    fillWhite(rounded, path);
    path.setRoundedTriangle(big, 0);
    fillWhite(sharp, path);
    EXPECT_EQ(rounded.colour(17, 14, 0), 255);
    EXPECT_LT(rounded.colour(4, 4, 0), sharp.colour(4, 4, 0));
    EXPECT_LT(coveredPixels(rounded), coveredPixels(sharp) - 1.0);
    // Half the cross product of the edges from the first corner, (32, 2) and (8, 30): 944 / 2 =
    // 472 pixels.
    EXPECT_NEAR(coveredPixels(sharp), 0.5 * std::abs(32.0 * 30.0 - 2.0 * 8.0), 8.0);
}

TEST(QFPathRoundedTriangle, CoincidentCornersStayFinite)
{
    // The edge between the first two corners has length 0 and so no direction; dividing by that
    // length would put NaN into the points.
    const QFPoint3 corners[3] = {{5, 5, 0}, {5, 5, 0}, {9, 1, 0}};
    QFPath path;
    path.setRoundedTriangle(corners, 2);
    for (const QFPoint3& p : path.points) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

TEST(QFMatrix3, RotatesClockwiseOnScreenAndComposesInOrder)
{
    QFMatrix3 m;
    m.rotate(std::numbers::pi / 2);
    double x = 1;
    double y = 0;
    m.apply(x, y);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, 1, 1e-15);

    // Rotation, then translation: (1, 0) → (0, 1) → (10, 21).
    QFMatrix3 translation;
    translation.setTranslation(10, 20);
    m.multiply(translation);
    x = 1;
    y = 0;
    m.apply(x, y);
    EXPECT_NEAR(x, 10, 1e-12);
    EXPECT_NEAR(y, 21, 1e-12);

    // The other order moves first: (1, 0) → (11, 20) → (−20, 11).
    QFMatrix3 moveFirst;
    moveFirst.setTranslation(10, 20);
    // rotate() adds its turn after what the matrix already does, just as multiply() does with its
    // argument.
    moveFirst.rotate(std::numbers::pi / 2);
    x = 1;
    y = 0;
    moveFirst.apply(x, y);
    EXPECT_NEAR(x, -20, 1e-12);
    EXPECT_NEAR(y, 11, 1e-12);

    // A general product matches the plain one.
    QFMatrix3 a;
    a.m = {{{0.5, 2, 0}, {-3, 0.25, 0}, {7, -1, 1}}};
    QFMatrix3 b;
    b.m = {{{1, 4, 0}, {0, 2, 0}, {-2, 3, 1}}};
    a.multiply(b);
    // The result is a × b with the translation in the third row, as for points taken as row
    // vectors. For example, the last row starts with 7 × 1 − 1 × 0 + 1 × −2 = 5. All terms are
    // exact in binary, so the matrices can be compared without a tolerance.
    const std::array<std::array<double, 3>, 3> expected = {
        {{0.5, 2 + 4, 0}, {-3, -12 + 0.5, 0}, {7 - 2, 28 - 2 + 3, 1}}};
    EXPECT_EQ(a.m, expected);
}

TEST(QFPathTransform, MovesXAndYAndKeepsZ)
{
    QFPath path;
    path.moveTo({1, 2, 7});
    path.arcTo({3, 4, 8}, {5, 6, 9});
    QFMatrix3 rotation;
    rotation.setRotation(std::numbers::pi);
    path.transform(rotation);
    path.translate(10, 100);
    // The half turn negates x and y and the shift follows: (1, 2) → (−1, −2) → (9, 98). The centre
    // of the arc moves in the same way as its end.
    const std::vector<QFPoint3> expected = {{9, 98, 7}, {7, 96, 8}, {5, 94, 9}};
    ASSERT_EQ(path.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(path.points[i].x, expected[i].x, 1e-12);
        EXPECT_NEAR(path.points[i].y, expected[i].y, 1e-12);
        EXPECT_EQ(path.points[i].z, expected[i].z);
    }
    EXPECT_EQ(path.commands, (std::vector<std::int32_t>{kPathMoveTo, kPathArcTo}));
}

} // namespace
