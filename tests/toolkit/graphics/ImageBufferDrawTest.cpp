/*
 * Checks an image buffer's copying, compositing, lines, bilinear sampling and gradients, and the
 * drawing of a rotated image. Each test fills small buffers with known colours, draws, and
 * compares the pixels with hand-computed values or, for lines, with a plain reference walk. Much
 * of it concerns clipping: coordinates near the limits of int must neither overflow nor write
 * outside, and clipping must not change the pixels that remain.
 */
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/graphics/ImageTransform.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

namespace {

using PointSet = std::set<std::pair<int, int>>;

ImageBuffer makeBuffer(int w, int h, std::uint32_t colour = 0)
{
    ImageBuffer b;
    b.allocate(w, h, false);
    b.fill(colour);
    return b;
}

PointSet pointsWith(const ImageBuffer& b, std::uint32_t colour)
{
    PointSet out;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            // Compares all four channels, so a pixel blended even slightly no longer counts.
            if (b.pixel(x, y) == colour) {
                out.insert({x, y});
            }
        }
    }
    return out;
}

/// The line loop as the toolkit defines it, walking every step and keeping
/// the points that fall inside a w x h buffer.
PointSet referenceLine(Point from, Point to, bool skipLast, int w, int h)
{
    PointSet out;
    // 64-bit arithmetic, since the distance between two int coordinates can exceed int.
    const long long dx2 = 2 * std::llabs(static_cast<long long>(to.x) - from.x);
    const long long dy2 = 2 * std::llabs(static_cast<long long>(to.y) - from.y);
    const int sx = to.x >= from.x ? 1 : -1;
    const int sy = to.y >= from.y ? 1 : -1;
    long long x = from.x;
    long long y = from.y;
    auto plot = [&] {
        if (x >= 0 && x < w && y >= 0 && y < h) {
            out.insert({static_cast<int>(x), static_cast<int>(y)});
        }
    };
    // Equal distances fall to the other branch, so an exact diagonal steps along y.
    if (dx2 > dy2) {
        long long e = dy2 - dx2 / 2;
        for (;;) {
            // Tested before plotting, so a line from a point to itself with skipLast gives nothing
            // at all.
            if (skipLast && x == to.x) break;
            plot();
            // The error is examined after the point is plotted, so a sideways step first shows at
            // the next point.
            if (e >= 0) { y += sy; e -= dx2; }
            e += dy2;
            // Leaves before x moves on, so the end point is the last one visited.
            if (x == to.x) break;
            x += sx;
        }
    } else {
        long long e = dx2 - dy2 / 2;
        for (;;) {
            if (skipLast && y == to.y) break;
            plot();
            if (e >= 0) { x += sx; e -= dy2; }
            e += dx2;
            if (y == to.y) break;
            y += sy;
        }
    }
    return out;
}

TEST(ImageBufferBlit, CopyToClipsBothSides)
{
    ImageBuffer source = makeBuffer(10, 4);
    for (int x = 0; x < 10; ++x) {
        // Each pixel holds its own column number, so the target shows which column it came from.
        source.setPixel(x, 0, 0xFF000000u | static_cast<std::uint32_t>(x));
    }
    ImageBuffer target = makeBuffer(4, 4, 0x11111111);
    Rect area{0, 0, 10, 1};
    source.copyTo(area, target, -5, 0, 256, nullptr);
    // The area is also an output: 5 columns fall off the left and the target takes 4, leaving
    // source columns 5 to 8.
    EXPECT_EQ(area, (Rect{5, 0, 9, 1}));
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(target.pixel(x, 0), 0xFF000000u | static_cast<std::uint32_t>(5 + x));
    }
    EXPECT_EQ(target.pixel(0, 1), 0x11111111u);

    // Negative source edges move the destination; the clip trims the far side.
    target.fill(0x11111111);
    area = {-2, -1, 3, 1};
    const Rect clip{0, 0, 3, 4};
    // Cutting the source to start at (0, 0) moves the destination to (2, 1); the clip ends at x =
    // 3, so one pixel is left.
    source.copyTo(area, target, 0, 0, 256, &clip);
    EXPECT_EQ(area, (Rect{0, 0, 1, 1}));
    EXPECT_EQ(pointsWith(target, 0x11111111u).size(), 15u);
    EXPECT_EQ(target.pixel(2, 1), 0xFF000000u);

    // Far-away destinations and extreme Rects draw nothing and never fail.
    target.fill(0x11111111);
    // Adding the width or height to such an offset would overflow int, as would the width of the
    // extreme Rect below.
    const std::pair<int, int> offsets[] = {{INT_MAX, 0}, {INT_MIN, INT_MIN}, {0, INT_MAX}, {INT_MIN + 5, 0}};
    for (auto [x, y] : offsets) {
        area = source.bounds();
        source.copyTo(area, target, x, y, 256, nullptr);
        EXPECT_TRUE(area.isEmpty());
        area = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
        source.copyTo(area, target, INT_MAX, y, 256, nullptr);
        EXPECT_TRUE(area.isEmpty());
    }
    EXPECT_EQ(pointsWith(target, 0x11111111u).size(), 16u);
}

TEST(ImageBufferBlit, CopyBlendsByAlphaAndCompositeByTheSourceAlpha)
{
    ImageBuffer source = makeBuffer(1, 1, 0x80C80000); // red 200, alpha 128
    ImageBuffer target = makeBuffer(1, 1, 0xFF000000);
    Rect area = source.bounds();
    source.copyTo(area, target, 0, 0, 64, nullptr);
    EXPECT_EQ(target.pixel(0, 0), 0xFF320000u); // 200 * 64 >> 8 = 50; own alpha ignored

    target.fill(0xFF000000);
    // The call narrows the area it is given, so it is set afresh for each draw.
    area = source.bounds();
    source.compositeTo(area, target, 0, 0, 256, nullptr);
    EXPECT_EQ(target.pixel(0, 0), 0xFF640000u); // weight 128: 100

    target.fill(0xFF000000);
    area = source.bounds();
    source.compositeTo(area, target, 0, 0, 128, nullptr); // coverage 128 * 128 >> 8 = 64
    EXPECT_EQ(target.pixel(0, 0), 0xFF320000u);
}

TEST(ImageBufferLine, DiagonalIsYMajorAndSkipLastDropsTheEnd)
{
    ImageBuffer b = makeBuffer(5, 5);
    // dx2 and dy2 are both 6 and e starts at 6 - 3 = 3, so x steps after every point and e stays
    // at 3.
    b.drawLine({0, 0}, {3, 3}, 0xFFFFFFFF, false);
    EXPECT_EQ(pointsWith(b, 0xFFFFFFFF), (PointSet{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    b.fill(0);
    b.drawLine({0, 0}, {3, 3}, 0xFFFFFFFF, true);
    EXPECT_EQ(pointsWith(b, 0xFFFFFFFF), (PointSet{{0, 0}, {1, 1}, {2, 2}}));
}

TEST(ImageBufferLine, XMajorStepsFollowTheErrorTerm)
{
    // dx2 = 8, dy2 = 2, e starts at -2: y steps once, after the second point.
    ImageBuffer b = makeBuffer(5, 5);
    b.drawLine({0, 0}, {4, 1}, 0x12345678, false);
    // e runs -2, 0, then 0 - 8 + 2 = -6, -4, -2, so only the second point is followed by a step in
    // y.
    EXPECT_EQ(pointsWith(b, 0x12345678), (PointSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}));
    b.fill(0);
    b.drawLine({2, 2}, {2, 2}, 0x12345678, false);
    EXPECT_EQ(pointsWith(b, 0x12345678), (PointSet{{2, 2}}));
    b.fill(0);
    b.drawLine({2, 2}, {2, 2}, 0x12345678, true);
    EXPECT_TRUE(pointsWith(b, 0x12345678).empty());
}

TEST(ImageBufferLine, LinesFromFarOutsideMatchTheFullWalk)
{
    struct Case {
        Point from;
        Point to;
        bool skipLast;
    };
    // The cases mix both major axes, both directions and both skipLast settings, with ends far
    // outside the 10 x 10 buffer.
    const Case cases[] = {
        {{-1000, -3}, {1000, 7}, false}, {{1000, 7}, {-1000, -3}, false},  {{5, -90000}, {2, 90000}, false},
        {{-7, 20}, {30, 1}, true},       {{12, -40}, {-3, 40}, true},      {{-50, -50}, {60, 60}, false},
        {{9, 100000}, {0, -99999}, true}, {{-100003, 4}, {99991, 5}, false},
    };
    for (const Case& c : cases) {
        ImageBuffer b = makeBuffer(10, 10);
        b.drawLine(c.from, c.to, 0xFFFFFFFF, c.skipLast);
        // A clipped start has to take over the error term it would have had there, or the visible
        // points shift against the full walk.
        EXPECT_EQ(pointsWith(b, 0xFFFFFFFF), referenceLine(c.from, c.to, c.skipLast, 10, 10))
            << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    }
}

TEST(ImageBufferLine, ExtremeCoordinatesDrawOnlyInsideAndFinish)
{
    ImageBuffer b = makeBuffer(10, 10);
    // Over four billion columns lie between the ends, so the drawing has to skip to the visible
    // part instead of walking there.
    b.drawLine({INT_MIN, 4}, {INT_MAX, 5}, 0xFFFFFFFF, false);
    const PointSet points = pointsWith(b, 0xFFFFFFFF);
    EXPECT_EQ(points.size(), 10u); // one point in every column
    for (auto [x, y] : points) {
        EXPECT_TRUE(y == 4 || y == 5);
    }
    // Nothing is compared here; the call only has to return without writing outside.
    b.drawLine({INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, 0xFFFFFFFF, true);
}

TEST(ImageBufferSample, BilinearWeightsEdgesAndOutside)
{
    ImageBuffer b = makeBuffer(2, 1);
    b.setPixel(0, 0, 0x00000000);
    b.setPixel(1, 0, 0xFF3264C8); // B 200, G 100, R 50, A 255
    std::uint8_t out[4];
    b.sampleBilinear(0.5, 0.0, out);
    // a + (128 * (b - a) >> 8), the missing row repeating row 0.
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{100, 50, 25, 127}));
    b.sampleBilinear(1.75, 0.5, out); // last column and row repeat themselves
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{200, 100, 50, 255}));
    // Valid positions are 0 up to but not including the width or height. NAN fails every
    // comparison, and the huge values would not fit an int, so both must be rejected before
    // conversion.
    const double outside[][2] = {{-0.5, 0}, {0, -0.5}, {2.0, 0}, {0, 1.0}, {1e300, 0}, {0, -1e300}, {NAN, 0}};
    for (const auto& p : outside) {
        // The buffer still holds the previous sample, so the zeros prove that outside points are
        // written too.
        b.sampleBilinear(p[0], p[1], out);
        EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 0, 0, 0})) << p[0] << "," << p[1];
    }
}

TEST(ImageBufferGradient, HorizontalStepsAndClipStartsMidway)
{
    // The two flags switch colour and alpha separately; here only the colour is written.
    const Gradient g{0x00000000, 0xFF0000FF, true, false};
    ImageBuffer b = makeBuffer(6, 2, 0x7F000000);
    b.fillGradientH({0, 0, 5, 2}, g, nullptr);
    // t = k / 4: blue truncate(255 t) = 0, 63, 127, 191, 255; alpha untouched.
    const std::uint32_t expected[] = {0x7F000000, 0x7F00003F, 0x7F00007F, 0x7F0000BF, 0x7F0000FF, 0x7F000000};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(b.pixel(x, 1), expected[x]) << x;
    }
    b.fill(0x7F000000);
    const Rect clip{2, 0, 4, 1};
    // The gradient still belongs to the whole rectangle: the clip's first column is k = 2 and gets
    // 127, not the starting colour.
    b.fillGradientH({0, 0, 5, 2}, g, &clip);
    EXPECT_EQ(b.pixel(2, 0), 0x7F00007Fu);
    EXPECT_EQ(b.pixel(3, 0), 0x7F0000BFu);
    EXPECT_EQ(b.pixel(4, 0), 0x7F000000u);
    EXPECT_EQ(b.pixel(2, 1), 0x7F000000u);
}

TEST(ImageBufferGradient, VerticalWritesAlphaOnlyWhenAskedAndASingleRowIsColour0)
{
    ImageBuffer b = makeBuffer(1, 3, 0x00ABCDEF);
    b.fillGradientV({0, 0, 1, 3}, Gradient{0x00000000, 0xC8FFFFFF, false, true}, nullptr);
    EXPECT_EQ(b.pixel(0, 0), 0x00ABCDEFu);
    EXPECT_EQ(b.pixel(0, 1), 0x64ABCDEFu); // alpha truncate(200 * 0.5)
    EXPECT_EQ(b.pixel(0, 2), 0xC8ABCDEFu);
    // A single row has no distance to divide by, so the first colour is used as it is.
    b.fillGradientV({0, 1, 1, 2}, Gradient{0x11223344, 0xFFFFFFFF, true, true}, nullptr);
    EXPECT_EQ(b.pixel(0, 1), 0x11223344u);
}

TEST(ImageTransform, MatrixProductAndTranslationOnly)
{
    double m[9] = {1, 2, 0, 0, 1, 0, 3, 4, 1};
    const double n[9] = {2, 0, 0, 1, 1, 0, 0, 0, 1};
    // The result replaces m, with m as the left factor: its first entry is 1 x 2 + 2 x 1 = 4,
    // where the other order would give 2.
    multiplyMatrix3x3(m, n);
    const double expected[9] = {4, 2, 0, 1, 1, 0, 10, 4, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(m[i], expected[i]) << i;
    }

    ImageBuffer source = makeBuffer(3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            source.setPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(y * 16 + x));
        }
    }
    ImageBuffer target = makeBuffer(8, 8, 0x55555555);
    // At angle 0 the source point (0, 0) lands on (4, 5), and whole-pixel positions must copy
    // exactly, without mixing neighbours.
    drawImageTransformed(target, source, source.bounds(), 0.0, 0.0, 0.0, 4.0, 5.0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inBox = x >= 4 && x < 7 && y >= 5 && y < 7;
            const std::uint32_t want =
                inBox ? (0xFF000000u | static_cast<std::uint32_t>((y - 5) * 16 + (x - 4))) : 0x55555555u;
            EXPECT_EQ(target.pixel(x, y), want) << x << "," << y;
        }
    }
}

TEST(ImageTransform, RotationReplacesOnlyTheBoxAndClipsToTheTarget)
{
    ImageBuffer source = makeBuffer(4, 2, 0xFFFFFFFF);
    ImageBuffer target = makeBuffer(10, 10, 0x55555555);
    // A quarter turn about the source centre puts the 4 x 2 area upright,
    // 2 x 4 around (5, 5): its box is columns 4..5 and rows 3..6.
    drawImageTransformed(target, source, source.bounds(), std::numbers::pi / 2, 2.0, 1.0, 5.0, 5.0);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            if (x < 4 || x > 5 || y < 3 || y > 6) {
                EXPECT_EQ(target.pixel(x, y), 0x55555555u) << x << "," << y;
            } else {
                // Asks only for a change, since pixels at the turned edge may mix white with what
                // lies outside the source.
                EXPECT_NE(target.pixel(x, y), 0x55555555u) << x << "," << y;
            }
        }
    }
    // Neither of these calls is followed by a check: a box this far away, or an area this large,
    // only has to be clipped without overflow.
    drawImageTransformed(target, source, source.bounds(), 1.0, 2.0, 1.0, 1e12, -1e12);
    drawImageTransformed(target, source, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0.3, 0, 0, 5, 5);
}

} // namespace
