#include "render/pixels/QFBlend.h"
#include "render/pixels/QFStackBlur.h"
#include "render/raster/QFBezier.h"
#include "render/raster/QFPath.h"
#include "render/raster/QFRasterizer.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using radial_test::TestFrame;
using Colour = std::array<std::uint8_t, 4>;

constexpr Colour kWhite{255, 255, 255, 255};

/// A closed rectangle, clockwise on screen, ending on its start.
QFPath rectanglePath(double left, double top, double right, double bottom)
{
    QFPath path;
    path.moveTo({left, top, 0});
    path.lineTo({right, top, 0});
    path.lineTo({right, bottom, 0});
    path.lineTo({left, bottom, 0});
    path.lineTo({left, top, 0});
    path.close();
    return path;
}

/// Appends the same rectangle counter-clockwise.
void appendReversedRectangle(QFPath& path, double left, double top, double right, double bottom)
{
    path.moveTo({left, top, 0});
    path.lineTo({left, bottom, 0});
    path.lineTo({right, bottom, 0});
    path.lineTo({right, top, 0});
    path.lineTo({left, top, 0});
    path.close();
}

void append(QFPath& path, const QFPath& more)
{
    path.commands.insert(path.commands.end(), more.commands.begin(), more.commands.end());
    path.points.insert(path.points.end(), more.points.begin(), more.points.end());
}

TEST(QF_Rasterizer, FillsATenPixelSquareWithItsExtraSubSampleColumn)
{
    // Quality 3: x = 0..10 becomes sub-pixels 0..80 and each sub-scanline's
    // span covers sub-samples 0 through 80 inclusive: columns 0..9 sum to 256
    // (stored 255), column 10 gets one sub-sample per sub-scanline, 8 × 4 =
    // 32. Rows 2..7 are covered; row 8 lies in the box but has no crossings.
    for (const int mode : {0, 2}) {
        TestFrame frame(16, 12, 8);
        QF_Rasterizer rasterizer(3);
        rasterizer.mode = mode;
        QFRect box;
        rasterizer.fillPath(frame.context(), rectanglePath(0, 2, 10, 8), Colour{200, 100, 0, 0}, 256, &box, 0.0);
        EXPECT_EQ(box, (QFRect{0, 2, 11, 9}));
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool row = y >= 2 && y < 8;
                // Over black both modes give trunc(c × coverage / 255).
                const double expected = !row ? 0 : x < 10 ? 200 : x == 10 ? 25 : 0;
                ASSERT_EQ(frame.colour(x, y, 0), expected) << x << "," << y << " mode " << mode;
            }
        }
        EXPECT_EQ(frame.colour(10, 4, 1), 12);
    }
}

TEST(QF_Rasterizer, QualitySetsTheSubSamplesPerPixel)
{
    // Column 10 of the square receives one sub-sample column: coverageUnit ×
    // scale, i.e. 256 / scale, and 255 without sub-samples.
    const struct {
        int quality;
        int lastColumn;
    } cases[] = {{1, 128}, {2, 64}, {3, 32}, {4, 16}, {0, 255}, {7, 255}, {-1, 255}};
    for (const auto& c : cases) {
        TestFrame frame(16, 12, 8);
        QF_Rasterizer rasterizer(c.quality);
        rasterizer.mode = QF_Rasterizer::kModeLinear;
        rasterizer.fillPath(frame.context(), rectanglePath(0, 2, 10, 8), kWhite, 256, nullptr, 0.0);
        EXPECT_EQ(frame.colour(5, 5, 0), 255) << c.quality;
        EXPECT_EQ(frame.colour(10, 5, 0), c.lastColumn) << c.quality;
        EXPECT_EQ(frame.colour(11, 5, 0), 0) << c.quality;
    }
}

TEST(QF_Rasterizer, ScreensAtEveryDepth)
{
    // Colour 255 at full coverage onto black: 255, the 16-bit screen of the
    // source 65,280 (which lifts black by one more: 65,281), and 1.0 in float.
    // A box row without coverage stays black at 8 bits and in float and is
    // lifted by one at 16 bits.
    const struct {
        int depth;
        double inside;
        double uncovered;
    } cases[] = {{8, 255, 0}, {16, 65281, 1}, {32, 1.0, 0}};
    for (const auto& c : cases) {
        TestFrame frame(16, 12, c.depth);
        QF_Rasterizer rasterizer(3);
        rasterizer.fillPath(frame.context(), rectanglePath(0, 2, 10, 8), kWhite, 256, nullptr, 0.0);
        EXPECT_EQ(frame.colour(4, 4, 1), c.inside) << c.depth;
        EXPECT_EQ(frame.colour(4, 8, 1), c.uncovered) << c.depth;
        EXPECT_EQ(frame.colour(4, 9, 1), 0) << c.depth;
    }
}

TEST(QF_Rasterizer, AlphaScalesTheCoverage)
{
    const struct {
        int alpha;
        double expected;
    } cases[] = {{256, 200}, {1000, 200}, {128, 99}, {0, 0}, {-50, 0}};
    for (const auto& c : cases) {
        TestFrame frame(8, 8, 8);
        QF_Rasterizer rasterizer(3);
        rasterizer.mode = QF_Rasterizer::kModeLinear;
        rasterizer.fillPath(frame.context(), rectanglePath(1, 1, 6, 6), Colour{200, 200, 200, 0}, c.alpha, nullptr,
                            0.0);
        // alpha 128: coverage (128 × 255) >> 8 = 127; trunc(200 × 127 / 255) = 99.
        EXPECT_EQ(frame.colour(3, 3, 0), c.expected) << c.alpha;
    }
}

TEST(QF_Rasterizer, DropsContoursTooShortOrOutsideTheTarget)
{
    TestFrame frame(16, 16, 8);
    frame.snapshot();
    QF_Rasterizer rasterizer(3);
    QFRect box{1, 2, 3, 4};

    // Two sides only: three vertices.
    QFPath open;
    open.moveTo({2, 2, 0});
    open.lineTo({12, 2, 0});
    open.lineTo({7, 12, 0});
    open.close();
    rasterizer.fillPath(frame.context(), open, kWhite, 256, &box, 0.0);
    EXPECT_EQ(rasterizer.contourCount(), 0);
    EXPECT_EQ(box, QFRect{});

    // Wholly left of and above the target.
    rasterizer.fillPath(frame.context(), rectanglePath(-20, 2, -5, 8), kWhite, 256, &box, 0.0);
    rasterizer.fillPath(frame.context(), rectanglePath(2, -20, 8, -5), kWhite, 256, &box, 0.0);
    rasterizer.fillPath(frame.context(), rectanglePath(20, 2, 30, 8), kWhite, 256, &box, 0.0);
    EXPECT_EQ(rasterizer.contourCount(), 0);
    EXPECT_EQ(box, QFRect{});
    EXPECT_EQ(frame.changedBytes(), 0u);

    // The triangle with its closing vertex is drawn.
    open.commands.insert(open.commands.end() - 1, kPathLineTo);
    open.points.push_back({2, 2, 0});
    rasterizer.fillPath(frame.context(), open, kWhite, 256, &box, 0.0);
    EXPECT_EQ(rasterizer.contourCount(), 1);
    EXPECT_EQ(frame.colour(7, 5, 0), 255);
}

TEST(QF_Rasterizer, OverlapsFollowTheNonZeroRule)
{
    // The same contour twice in one direction stays filled; in opposite
    // directions the two cancel.
    TestFrame twice(12, 12, 8);
    TestFrame cancelled(12, 12, 8);
    QF_Rasterizer rasterizer(3);
    rasterizer.mode = QF_Rasterizer::kModeLinear;
    QFPath same = rectanglePath(2, 2, 9, 9);
    append(same, rectanglePath(2, 2, 9, 9));
    rasterizer.fillPath(twice.context(), same, kWhite, 256, nullptr, 0.0);
    EXPECT_EQ(twice.colour(5, 5, 0), 255);

    // Where the two outlines cross a sub-scanline at the same x, the sum
    // leaves 0 and returns at that crossing: a span of its one sub-sample,
    // since span ends are inclusive. Only those columns keep 8 × 4 = 32.
    QFPath opposite = rectanglePath(2, 2, 9, 9);
    appendReversedRectangle(opposite, 2, 2, 9, 9);
    rasterizer.fillPath(cancelled.context(), opposite, kWhite, 256, nullptr, 0.0);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool outline = y >= 2 && y < 9 && (x == 2 || x == 9);
            ASSERT_EQ(cancelled.colour(x, y, 0), outline ? 32 : 0) << x << "," << y;
        }
    }

    // A reversed inner contour is a hole.
    TestFrame holed(12, 12, 8);
    QFPath ring = rectanglePath(1, 1, 11, 11);
    appendReversedRectangle(ring, 4, 4, 8, 8);
    rasterizer.fillPath(holed.context(), ring, kWhite, 256, nullptr, 0.0);
    EXPECT_EQ(holed.colour(2, 2, 0), 255);
    EXPECT_EQ(holed.colour(6, 6, 0), 0);
}

TEST(QF_Rasterizer, ClipsToTheClipRectangle)
{
    // A shape that starts left of the clip rectangle shows the coverage of
    // its visible columns, exactly as an unclipped fill does there.
    TestFrame whole(20, 12, 8, 3);
    TestFrame clipped(20, 12, 8, 3);
    clipped.setClip(5, 3, 14, 9);
    clipped.snapshot();
    QF_Rasterizer rasterizer(3);
    QFPath path;
    path.moveTo({-3.3, 1.2, 0});
    path.lineTo({17.6, 4.9, 0});
    path.lineTo({6.1, 11.4, 0});
    path.lineTo({-3.3, 1.2, 0});
    path.close();
    rasterizer.fillPath(whole.context(), path, kWhite, 256, nullptr, 0.0);
    rasterizer.fillPath(clipped.context(), path, kWhite, 256, nullptr, 0.0);
    EXPECT_TRUE(clipped.changesStayInClipColours());
    for (int y = 3; y < 9; ++y) {
        for (int x = 5; x < 14; ++x) {
            ASSERT_EQ(clipped.colour(x, y, 0), whole.colour(x, y, 0)) << x << "," << y;
        }
    }
    EXPECT_GT(clipped.colour(5, 4, 0), 0);
}

TEST(QF_Rasterizer, AShapeWhollyBesideTheClipDrawsNothing)
{
    // The coverage row spans only the shape's box; a clip rectangle that
    // starts right of it (or ends left of it) must not be walked up to.
    for (const double shift : {0.0, 30.0}) {
        TestFrame frame(64, 16, 16, 4);
        frame.setClip(shift == 0.0 ? 40 : 0, 0, shift == 0.0 ? 64 : 20, 16);
        frame.snapshot();
        QF_Rasterizer rasterizer(3);
        rasterizer.fillPath(frame.context(), rectanglePath(2.0 + shift, 2.0, 6.5 + shift, 9.0), kWhite, 256, nullptr,
                            0.0);
        EXPECT_EQ(frame.changedBytes(), 0u) << shift;
    }
}

/// A packed three-channel 8-bit buffer and its context, rows one after the
/// other, as the stack blur expects them.
struct PackedFrame {
    PackedFrame(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3, 0)
    {
        buildScreenTable(screen);
        initRenderContext(context);
        context.pixels = pixels.data();
        context.width = static_cast<std::int16_t>(w);
        context.height = static_cast<std::int16_t>(h);
        context.rowBytes = w * 3;
        context.bytesPerPixel = 3;
        context.bitDepth = 8;
        context.clipRight = static_cast<std::int16_t>(w);
        context.clipBottom = static_cast<std::int16_t>(h);
        context.globalTables = screen.data();
    }
    int width;
    int height;
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, kScreenTableSize> screen{};
    QFRenderContext context{};
};

TEST(QF_Rasterizer, BlurredFillsScreenTheBlurredShape)
{
    // blurRadius 1.5: the shape is drawn linearly into a black buffer,
    // blurred with radius 1 and screened onto the black output, which gives
    // the blurred buffer itself; the shape lies far from the frame's edges,
    // so blurring the whole frame gives the same.
    PackedFrame expected(24, 20);
    QF_Rasterizer rasterizer(3);
    const QFPath path = rectanglePath(6.3, 5.6, 15.2, 13.1);
    rasterizer.mode = QF_Rasterizer::kModeLinear;
    rasterizer.fillPath(expected.context, path, Colour{250, 120, 30, 0}, 256, nullptr, 0.0);
    stackBlur8(expected.pixels.data(), 24, 20, 1);

    PackedFrame blurred(24, 20);
    rasterizer.mode = 0;
    rasterizer.blurRadius = 1.5f;
    QFRect box;
    rasterizer.fillPath(blurred.context, path, Colour{250, 120, 30, 0}, 256, &box, 0.0);
    EXPECT_EQ(blurred.pixels, expected.pixels);
    EXPECT_GT(blurred.pixels[(5 * 24 + 10) * 3], 0); // spread above the shape
    EXPECT_EQ(box, (QFRect{6, 5, 16, 14}));

    // At 1.0 and below the fill is direct.
    PackedFrame direct(24, 20);
    PackedFrame atOne(24, 20);
    rasterizer.blurRadius = 0.0f;
    rasterizer.fillPath(direct.context, path, Colour{250, 120, 30, 0}, 256, nullptr, 0.0);
    rasterizer.blurRadius = 1.0f;
    rasterizer.fillPath(atOne.context, path, Colour{250, 120, 30, 0}, 256, nullptr, 0.0);
    EXPECT_EQ(atOne.pixels, direct.pixels);
}

TEST(QF_Rasterizer, ABlurWiderThanTheFrameMatchesTheWholeTemporaryBox)
{
    // Radius 30 on a 20 × 16 frame: the reference draws the shape into a
    // buffer wide enough for the whole temporary box (the shape's box and a
    // margin of 60 on each side), blurs all of it and reads the frame's
    // window, which screened onto black is the output.
    const int margin = 60;
    PackedFrame reference(20 + 2 * margin, 16 + 2 * margin);
    QF_Rasterizer rasterizer(3);
    rasterizer.mode = QF_Rasterizer::kModeLinear;
    rasterizer.fillPath(reference.context, rectanglePath(margin + 4.5, margin + 3.25, margin + 12.75, margin + 9.5),
                        Colour{255, 200, 100, 0}, 256, nullptr, 0.0);
    stackBlur8(reference.pixels.data(), reference.width, reference.height, 30);

    PackedFrame frame(20, 16);
    rasterizer.mode = 0;
    rasterizer.blurRadius = 30.0f;
    rasterizer.fillPath(frame.context, rectanglePath(4.5, 3.25, 12.75, 9.5), Colour{255, 200, 100, 0}, 256, nullptr,
                        0.0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 20; ++x) {
            for (int c = 0; c < 3; ++c) {
                const std::size_t at = (static_cast<std::size_t>(y) * 20 + x) * 3 + c;
                const std::size_t inReference =
                    (static_cast<std::size_t>(y + margin) * reference.width + (x + margin)) * 3 + c;
                ASSERT_EQ(frame.pixels[at], reference.pixels[inReference]) << x << "," << y;
            }
        }
    }
    EXPECT_GT(frame.pixels[0], 0);
}

TEST(QF_Rasterizer, BlurredFillsUseOnlyTheVisibleNeighbourhood)
{
    // A heavy blur over a clip rectangle: what lands inside the clip matches
    // the same fill over the whole frame, and nothing lands outside it.
    for (const int depth : {8, 16, 32}) {
        TestFrame whole(40, 30, depth);
        TestFrame clipped(40, 30, depth);
        clipped.setClip(12, 9, 30, 21);
        clipped.snapshot();
        QF_Rasterizer rasterizer(3);
        rasterizer.blurRadius = 6.5f;
        const QFPath path = rectanglePath(3.5, 4.25, 26.75, 24.5);
        rasterizer.fillPath(whole.context(), path, Colour{240, 90, 10, 0}, 256, nullptr, 0.0);
        rasterizer.fillPath(clipped.context(), path, Colour{240, 90, 10, 0}, 256, nullptr, 0.0);
        EXPECT_TRUE(clipped.changesStayInClipColours()) << depth;
        // Float running sums round differently over a smaller buffer.
        const double tolerance = depth == 32 ? 1e-5 : 0.0;
        for (int y = 9; y < 21; ++y) {
            for (int x = 12; x < 30; ++x) {
                ASSERT_NEAR(clipped.colour(x, y, 0), whole.colour(x, y, 0), tolerance)
                    << x << "," << y << " depth " << depth;
            }
        }
    }
}

TEST(QF_Rasterizer, ABlurredShapeBeyondTheBlursReachOfTheClipShowsNothing)
{
    // Drawn 7 px left of the clip with a blur of 4: its composite box (the
    // shape widened by twice the radius) reaches into the clip, the blur
    // itself does not. The clip looks as an unclipped fill has it there.
    for (const int depth : {8, 16, 32}) {
        TestFrame whole(64, 16, depth);
        TestFrame clipped(64, 16, depth);
        clipped.setClip(40, 0, 64, 16);
        clipped.snapshot();
        QF_Rasterizer rasterizer(3);
        rasterizer.blurRadius = 4.0f;
        const QFPath path = rectanglePath(20.0, 3.0, 33.0, 12.0);
        rasterizer.fillPath(whole.context(), path, kWhite, 256, nullptr, 0.0);
        rasterizer.fillPath(clipped.context(), path, kWhite, 256, nullptr, 0.0);
        EXPECT_TRUE(clipped.changesStayInClipColours()) << depth;
        for (int y = 0; y < 16; ++y) {
            for (int x = 40; x < 64; ++x) {
                ASSERT_EQ(clipped.colour(x, y, 0), whole.colour(x, y, 0)) << x << "," << y << " depth " << depth;
            }
        }
    }
}

TEST(QF_Rasterizer, ClippedFillLeavesTheHoleUnpainted)
{
    TestFrame frame(24, 24, 8);
    QF_Rasterizer rasterizer(3);
    rasterizer.mode = QF_Rasterizer::kModeLinear;
    const QFPath subject = rectanglePath(2, 2, 22, 22);
    const QFPath hole = rectanglePath(8, 8, 16, 16);
    const QFPath* clips[] = {&hole};
    QFRect box;
    rasterizer.fillPathClipped(frame.context(), subject, clips, kClipDifference, kWhite, 256, &box, 0.0);
    EXPECT_EQ(frame.colour(4, 4, 0), 255);
    EXPECT_EQ(frame.colour(19, 12, 0), 255);
    EXPECT_EQ(frame.colour(12, 12, 0), 0);
    EXPECT_EQ(frame.colour(9, 9, 0), 0);
    EXPECT_EQ(box, (QFRect{2, 2, 23, 23}));
}

TEST(QF_Rasterizer, ClippedFillUsesEveryContour)
{
    // Two separate squares in the subject, intersected with one clip that
    // spans both: both halves appear.
    TestFrame frame(30, 12, 8);
    QF_Rasterizer rasterizer(3);
    rasterizer.mode = QF_Rasterizer::kModeLinear;
    QFPath subject = rectanglePath(2, 2, 10, 10);
    append(subject, rectanglePath(18, 2, 26, 10));
    const QFPath band = rectanglePath(0, 4, 30, 8);
    const QFPath* clips[] = {&band};
    rasterizer.fillPathClipped(frame.context(), subject, clips, kClipIntersection, kWhite, 256, nullptr, 0.0);
    EXPECT_EQ(frame.colour(5, 5, 0), 255);
    EXPECT_EQ(frame.colour(21, 5, 0), 255);
    EXPECT_EQ(frame.colour(5, 3, 0), 0);
    EXPECT_EQ(frame.colour(14, 5, 0), 0);

    // A clip path of two contours cuts two holes.
    TestFrame holes(30, 12, 8);
    QFPath cutters = rectanglePath(3, 3, 6, 6);
    append(cutters, rectanglePath(20, 3, 23, 6));
    const QFPath whole = rectanglePath(1, 1, 28, 10);
    const QFPath* cutterList[] = {&cutters};
    rasterizer.fillPathClipped(holes.context(), whole, cutterList, kClipDifference, kWhite, 256, nullptr, 0.0);
    EXPECT_EQ(holes.colour(4, 4, 0), 0);
    EXPECT_EQ(holes.colour(21, 4, 0), 0);
    EXPECT_EQ(holes.colour(12, 4, 0), 255);

    // Unknown clip types draw nothing.
    TestFrame none(30, 12, 8);
    none.snapshot();
    for (const int type : {-1, 4, 99}) {
        rasterizer.fillPathClipped(none.context(), subject, clips, type, kWhite, 256, nullptr, 0.0);
    }
    EXPECT_EQ(none.changedBytes(), 0u);
}

TEST(QF_Rasterizer, StrokesABandOnOneSideOfTheOutline)
{
    TestFrame frame(20, 20, 8);
    QF_Rasterizer rasterizer(3);
    rasterizer.mode = QF_Rasterizer::kModeLinear;
    rasterizer.fillPath(frame.context(), rectanglePath(4, 4, 14, 14), kWhite, 256, nullptr, 1.0);
    double total = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            total += frame.colour(x, y, 0) / 255.0;
        }
    }
    // About 40 pixels of outline one pixel wide, and the inside left empty.
    EXPECT_NEAR(total, 40.0, 4.0);
    EXPECT_EQ(frame.colour(9, 9, 0), 0);
}

TEST(QF_Rasterizer, StrokingALongOutlineSurvivesTheVertexBlockGrowing)
{
    // 3,000 vertices become about 9,000 when widened, so the block moves
    // while the band is being appended.
    QFPath path;
    const int n = 3000;
    path.moveTo({400, 0, 0});
    for (int k = 1; k <= n; ++k) {
        const double a = 6.283184 * k / n;
        path.lineTo({400 * std::cos(a), 400 * std::sin(a), 0});
    }
    path.close();
    TestFrame frame(64, 64, 8);
    frame.snapshot();
    QF_Rasterizer rasterizer(3);
    rasterizer.fillPath(frame.context(), path, kWhite, 256, nullptr, 2.0);
    EXPECT_TRUE(rasterizer.hasVertexBlock());
    EXPECT_GT(rasterizer.vertexCount(), 8000);
    EXPECT_TRUE(frame.changesStayInClipColours());
}

TEST(QF_Rasterizer, ArcsAddOneVertexPerTwoPixels)
{
    QF_Rasterizer rasterizer(3);
    rasterizer.begin(true, 100, 100);
    rasterizer.moveTo(60, 50);
    // An end less than a pixel along the circle adds nothing.
    rasterizer.arcTo({50, 50, 0}, {60, 50.5, 0});
    EXPECT_EQ(rasterizer.vertexCount(), 1);
    // A quarter of radius 10: (int)(π / 2 × 10 × 0.5 + 0.5) = 8 vertices.
    rasterizer.arcTo({50, 50, 0}, {50, 60, 0});
    EXPECT_EQ(rasterizer.vertexCount(), 9);
    // An absurd radius is capped, a non-number adds nothing.
    rasterizer.arcTo({50, 50, 0}, {1e12, 50, 0});
    EXPECT_EQ(rasterizer.vertexCount(), 9 + QF_Rasterizer::kMaxArcVertices);
    rasterizer.arcTo({std::nan(""), 50, 0}, {50, 60, 0});
    EXPECT_EQ(rasterizer.vertexCount(), 9 + QF_Rasterizer::kMaxArcVertices);
}

TEST(QF_Rasterizer, NeverWritesOutsideItsTargetWhateverTheCoordinates)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double cases[][2] = {{nan, 5}, {inf, 5}, {-inf, 5}, {1e30, 1e30}, {-1e30, 7}, {3e9, -3e9}, {5, 1e300}};
    for (const int depth : {8, 16, 32}) {
        for (const int channels : {3, 4}) {
            TestFrame frame(24, 18, depth, channels);
            frame.setClip(2, 3, 21, 15);
            frame.snapshot();
            QF_Rasterizer rasterizer(3);
            for (const auto& c : cases) {
                for (const float blur : {0.0f, 3.5f, 1e9f}) {
                    rasterizer.blurRadius = blur;
                    QFPath path;
                    path.moveTo({4, 4, 0});
                    path.lineTo({c[0], c[1], 0});
                    path.lineTo({6, 16, 0});
                    path.arcTo({c[1], c[0], 0}, {4, 4, 0});
                    path.curveTo({c[0], 0, 0}, {c[1], c[0], 0}, {4, 4, 0});
                    path.lineTo({4, 4, 0});
                    path.close();
                    rasterizer.fillPath(frame.context(), path, kWhite, 256, nullptr, 0.0);
                    rasterizer.fillPath(frame.context(), path, kWhite, 256, nullptr, c[0]);
                    const QFPath* clips[] = {&path};
                    rasterizer.fillPathClipped(frame.context(), rectanglePath(-1e30, 0, 1e30, 20), clips,
                                               kClipDifference, kWhite, 256, nullptr, 0.0);
                }
            }
            rasterizer.blurRadius = std::numeric_limits<float>::infinity();
            rasterizer.fillPath(frame.context(), rectanglePath(5, 5, 9, 9), kWhite, 256, nullptr, 0.0);
            // A huge but finite triangle is drawn, bounded by the clip.
            QFPath huge;
            huge.moveTo({-1e30, -1e30, 0});
            huge.lineTo({1e30, -1e30, 0});
            huge.lineTo({0, 1e30, 0});
            huge.lineTo({-1e30, -1e30, 0});
            huge.close();
            rasterizer.blurRadius = 0.0f;
            rasterizer.fillPath(frame.context(), huge, kWhite, 256, nullptr, 0.0);
            EXPECT_TRUE(frame.changesStayInClipColours()) << depth << "/" << channels;
            EXPECT_GT(frame.colour(10, 10, 0), 0) << depth << "/" << channels;
        }
    }
}

TEST(QF_Rasterizer, FillsAreDeterministicAndStateIsRestored)
{
    TestFrame first(30, 30, 16);
    TestFrame second(30, 30, 16);
    QF_Rasterizer rasterizer(2);
    rasterizer.mode = 2;
    rasterizer.blurRadius = 2.5f;
    QFPath path;
    path.moveTo({3.3, 4.1, 0});
    path.curveTo({40, 2, 0}, {-5, 30, 0}, {25.5, 26.25, 0});
    path.arcTo({15, 15, 0}, {3.3, 4.1, 0});
    path.lineTo({3.3, 4.1, 0});
    path.close();
    rasterizer.fillPath(first.context(), path, Colour{9, 180, 255, 0}, 200, nullptr, 0.0);
    rasterizer.fillPath(second.context(), path, Colour{9, 180, 255, 0}, 200, nullptr, 0.0);
    EXPECT_TRUE(first.samePixels(second));
    EXPECT_EQ(rasterizer.quality(), 2);
    EXPECT_EQ(rasterizer.mode, 2);
    EXPECT_EQ(rasterizer.blurRadius, 2.5f);

    rasterizer.pushState();
    rasterizer.setQuality(4);
    rasterizer.mode = 0;
    rasterizer.blurRadius = 0.0f;
    rasterizer.popState();
    rasterizer.popState(); // an empty stack: nothing
    EXPECT_EQ(rasterizer.quality(), 2);
    EXPECT_EQ(rasterizer.shift(), 2);
    EXPECT_EQ(rasterizer.mode, 2);
    EXPECT_EQ(rasterizer.blurRadius, 2.5f);
}

TEST(QF_Rasterizer, TheTargetGrowsAndNeverShrinks)
{
    QF_Rasterizer rasterizer(3);
    EXPECT_EQ(rasterizer.targetWidth(), 0);
    EXPECT_FALSE(rasterizer.hasVertexBlock());
    rasterizer.begin(true, 20, 10);
    EXPECT_EQ(rasterizer.targetWidth(), 160);
    EXPECT_EQ(rasterizer.targetHeight(), 80);
    EXPECT_TRUE(rasterizer.hasVertexBlock());
    rasterizer.begin(true, 10, 30);
    EXPECT_EQ(rasterizer.targetWidth(), 160);
    EXPECT_EQ(rasterizer.targetHeight(), 240);
    // A smaller frame after a larger one draws within its own size.
    TestFrame small(6, 6, 8);
    small.snapshot();
    rasterizer.fillPath(small.context(), rectanglePath(1, 1, 19, 19), kWhite, 256, nullptr, 0.0);
    EXPECT_TRUE(small.changesStayInClipColours());
    EXPECT_EQ(small.colour(5, 5, 0), 255);
}

TEST(QF_Rasterizer, TheProcessRasterizerIsOneObjectOfQualityThree)
{
    QF_Rasterizer& shared = processRasterizer();
    EXPECT_EQ(&shared, &processRasterizer());
    EXPECT_EQ(shared.quality(), 3);
}

/// Counts the pieces a flattening emits.
class CountingBezier : public QF_Bezier {
public:
    void emitSegment(const QFBezierCurve&, const QFPoint3& end) override { ends.push_back(end); }
    std::vector<QFPoint3> ends;
};

TEST(QF_Bezier, HalvesUntilTheChordIsShortOrTheDepthRunsOut)
{
    const struct {
        QFBezierCurve curve;
        std::size_t pieces;
    } cases[] = {
        // A chord of 100 halves 8 times to 0.39: 256 pieces.
        {{{0, 0, 0}, {30, 0, 0}, {60, 0, 0}, {100, 0, 0}}, 256},
        // A chord of 0.5 is flat at once.
        {{{0, 0, 0}, {50, 50, 0}, {-50, 50, 0}, {0.5, 0, 0}}, 1},
        // A curve that returns to its start is one piece, whatever its bulge.
        {{{3, 3, 0}, {90, 0, 0}, {0, 90, 0}, {3, 3, 0}}, 1},
        // A chord of 10,000, evenly parametrised, stops at depth 10.
        {{{0, 0, 0}, {2500, 0, 0}, {7500, 0, 0}, {10000, 0, 0}}, 1024},
        // Not a number never looks flat; the depth limit ends it.
        {{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {std::nan(""), 0, 0}}, 1024},
    };
    for (const auto& c : cases) {
        CountingBezier bezier;
        bezier.curve = c.curve;
        bezier.flatten(0.5, 10);
        EXPECT_EQ(bezier.ends.size(), c.pieces);
    }
}

TEST(QF_Bezier, SplitsAtTheMiddleWithDeCasteljau)
{
    CountingBezier bezier;
    const QFBezierCurve c{{0, 0, 7}, {0, 8, 1}, {8, 8, 2}, {8, 0, 9}};
    QFBezierCurve left;
    QFBezierCurve right;
    QFPoint3 normal;
    bezier.split(c, &left, &right, &normal);
    EXPECT_EQ(left.p0, (QFPoint3{0, 0, 7}));
    EXPECT_EQ(left.p1, (QFPoint3{0, 4, 0}));
    EXPECT_EQ(left.p2, (QFPoint3{2, 6, 0}));
    EXPECT_EQ(left.p3, (QFPoint3{4, 6, 0}));
    EXPECT_EQ(right.p0, left.p3);
    EXPECT_EQ(right.p1, (QFPoint3{6, 6, 0}));
    EXPECT_EQ(right.p2, (QFPoint3{8, 4, 0}));
    EXPECT_EQ(right.p3, (QFPoint3{8, 0, 9}));
    // m123 − m012 = (4, 0): the normal (−0, 4) / 4.
    EXPECT_DOUBLE_EQ(normal.x, 0.0);
    EXPECT_DOUBLE_EQ(normal.y, 1.0);
}

TEST(QF_Rasterizer, CurvesEndOnTheirEndPoint)
{
    // A flattened curve's last vertex is its end point, so a closed outline
    // of curves closes exactly: a lens of two curves fills between them.
    TestFrame frame(30, 20, 8);
    QF_Rasterizer rasterizer(3);
    rasterizer.mode = QF_Rasterizer::kModeLinear;
    QFPath lens;
    lens.moveTo({2, 10, 0});
    lens.curveTo({10, 0, 0}, {20, 0, 0}, {28, 10, 0});
    lens.curveTo({20, 20, 0}, {10, 20, 0}, {2, 10, 0});
    lens.close();
    rasterizer.fillPath(frame.context(), lens, kWhite, 256, nullptr, 0.0);
    EXPECT_EQ(frame.colour(15, 10, 0), 255);
    EXPECT_EQ(frame.colour(15, 1, 0), 0);
    EXPECT_EQ(frame.colour(1, 10, 0), 0);
}

} // namespace
