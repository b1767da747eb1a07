// The gradient polygons: box and edge set-up, spans, the flat and smooth
// fills at each depth, texture tiling and the soft polygon.
#include "render/base/QFRenderContext.h"
#include "render/raster/QFDitheredFill.h"
#include "render/raster/QFPolygon.h"

#include "render/RadialTestFrame.h"
#include "render/RadialTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

using radial_test::TestFrame;

struct Corner {
    float x;
    float y;
    std::uint8_t grey;
    float level;
};

/// A polygon closed in the order of its corners, each with the byte colour
/// (grey, grey, grey) and the float colour (level, level, level).
QFPolygon polygonOf(std::initializer_list<Corner> corners)
{
    QFPolygon polygon{};
    int k = 0;
    for (const Corner& c : corners) {
        QFPolygonVertex& v = polygon.vertices[k];
        v.x = c.x;
        v.y = c.y;
        v.rgba[0] = v.rgba[1] = v.rgba[2] = c.grey;
        v.rgbaF[0] = v.rgbaF[1] = v.rgbaF[2] = c.level;
        ++k;
    }
    polygon.count = static_cast<std::int16_t>(k);
    for (int e = 0; e < k; ++e) {
        polygon.edgeFrom[e] = static_cast<std::int16_t>(e);
        polygon.edgeTo[e] = static_cast<std::int16_t>((e + 1) % k);
    }
    preparePolygon(polygon);
    return polygon;
}

int litPixels(const TestFrame& frame)
{
    int lit = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            lit += frame.colour(x, y, 0) != 0.0 ? 1 : 0;
        }
    }
    return lit;
}

TEST(QFPolygonSetUp, BoxTruncatesTowardZeroAndEdgesRunDownward)
{
    QFPolygon polygon = polygonOf({{-2.5f, 7.9f, 0, 0.0f}, {3.7f, -1.5f, 0, 0.0f}, {9.99f, 12.2f, 0, 0.0f}});
    EXPECT_EQ(polygon.minX, -2);
    EXPECT_EQ(polygon.maxX, 9);
    EXPECT_EQ(polygon.minY, -1);
    EXPECT_EQ(polygon.maxY, 12);
    for (int k = 0; k < 3; ++k) {
        EXPECT_LE(polygon.vertices[polygon.edgeFrom[k]].y, polygon.vertices[polygon.edgeTo[k]].y);
    }

    // Capacity, a non-finite corner and far corners.
    QFPolygon crowded = polygonOf({{0.0f, 0.0f, 0, 0.0f}, {5.0f, 0.0f, 0, 0.0f}, {5.0f, 5.0f, 0, 0.0f}});
    crowded.count = 500;
    preparePolygon(crowded);
    EXPECT_EQ(crowded.count, kQFPolygonCapacity);
    const QFPolygon broken = polygonOf({{0.0f, 0.0f, 0, 0.0f}, {std::nanf(""), 0.0f, 0, 0.0f}, {5.0f, 5.0f, 0, 0.0f}});
    EXPECT_EQ(broken.count, 0);
    const QFPolygon far = polygonOf({{-1e30f, 0.0f, 0, 0.0f}, {1e30f, 0.0f, 0, 0.0f}, {0.0f, 1e30f, 0, 0.0f}});
    EXPECT_EQ(far.minX, std::numeric_limits<std::int16_t>::min());
    EXPECT_EQ(far.maxX, std::numeric_limits<std::int16_t>::max());
    EXPECT_EQ(far.maxY, std::numeric_limits<std::int16_t>::max());
}

TEST(QFPolygonSpan, ATriangleEndsAtItsLowerVertex)
{
    const QFPolygon triangle = polygonOf({{0.0f, 2.0f, 0, 0.0f}, {20.0f, 2.0f, 200, 0.0f}, {10.0f, 12.0f, 100, 0.5f}});
    float left = 0.0f;
    float right = 0.0f;
    EXPECT_FALSE(polygonSpan(triangle, 2.0f, left, right)); // the top edge is horizontal
    ASSERT_TRUE(polygonSpan(triangle, 7.0f, left, right));
    EXPECT_FLOAT_EQ(left, 5.0f);
    EXPECT_FLOAT_EQ(right, 15.0f);
    ASSERT_TRUE(polygonSpan(triangle, 12.0f, left, right));
    EXPECT_FLOAT_EQ(left, 10.0f);
    EXPECT_FLOAT_EQ(right, 10.0f);
    EXPECT_FALSE(polygonSpan(triangle, 12.5f, left, right));

    // Colours interpolate along each edge and come out ordered with x.
    std::array<std::uint8_t, 4> leftRgba{};
    std::array<std::uint8_t, 4> rightRgba{};
    ASSERT_TRUE(polygonSpanRgba(triangle, 7.0f, left, right, leftRgba, rightRgba));
    EXPECT_EQ(leftRgba[0], 50);   // 0 → 100 half way
    EXPECT_EQ(rightRgba[0], 150); // 200 → 100 half way
    std::array<float, 4> leftF{};
    std::array<float, 4> rightF{};
    ASSERT_TRUE(polygonSpanRgbaF(triangle, 7.0f, left, right, leftF, rightF));
    EXPECT_FLOAT_EQ(leftF[1], 0.25f);
    EXPECT_FLOAT_EQ(rightF[1], 0.25f);
}

TEST(QFPolygonFill, FlatSquareFillsSixteenPixelsAtFullScreen)
{
    // Span columns trunc(left + 1) .. trunc(right), rows 1 .. 4 (row 0 has
    // no crossing): pixels (1..4, 1..4). At 16 bits the source is 255 × 256
    // = 0xFF00, screened over black to 0xFF01.
    const std::pair<int, double> cases[] = {{8, 255.0}, {16, 65281.0}, {32, 1.0}};
    for (const auto& [depth, value] : cases) {
        SCOPED_TRACE(depth);
        TestFrame frame(8, 8, depth);
        const QFPolygon square = polygonOf(
            {{0.0f, 0.0f, 255, 1.0f}, {4.0f, 0.0f, 255, 1.0f}, {4.0f, 4.0f, 255, 1.0f}, {0.0f, 4.0f, 255, 1.0f}});
        EXPECT_TRUE(fillPolygonFlat(square, frame.context()));
        EXPECT_EQ(litPixels(frame), 16);
        for (int y = 1; y <= 4; ++y) {
            for (int x = 1; x <= 4; ++x) {
                EXPECT_EQ(frame.colour(x, y, 2), value);
            }
        }
    }
}

TEST(QFPolygonFill, HorizontalOnlyPolygonsDrawNothing)
{
    for (const int depth : {8, 16, 32}) {
        TestFrame frame(16, 16, depth);
        frame.snapshot();
        QFPolygon flat = polygonOf({{1.0f, 5.0f, 255, 1.0f}, {9.0f, 5.0f, 255, 1.0f}, {12.0f, 5.0f, 255, 1.0f}});
        QFSmoothFillRows rows(frame.context());
        fillPolygonFlat(flat, frame.context());
        fillPolygonSmooth8(flat, frame.context());
        fillPolygonSmoothF(flat, frame.context(), &rows);
        EXPECT_EQ(frame.changedBytes(), 0u);
    }
}

TEST(QFPolygonFill, ByteRampInEightPointEightFixedPoint)
{
    // Left 0, right 255 over 10 pixels: step trunc(65280 / 10) = 6528,
    // column k gets the high byte of 6528 × k.
    TestFrame frame(16, 4, 8);
    QFPolygon ramp = polygonOf({{0.0f, 0.0f, 0, 0.0f}, {10.0f, 0.0f, 255, 0.0f}, {10.0f, 2.0f, 255, 0.0f},
                                {0.0f, 2.0f, 0, 0.0f}});
    EXPECT_TRUE(fillPolygonSmooth8(ramp, frame.context()));
    const double expected[] = {25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(frame.colour(k, 1, 0), expected[k - 1]) << k;
    }
    EXPECT_EQ(frame.colour(0, 1, 0), 0.0);
    EXPECT_EQ(frame.colour(11, 1, 0), 0.0);
}

TEST(QFPolygonFill, DitheredRampFollowsItsAverageWithoutWrapping)
{
    // Colour 0 at x = 0 to 1.0 at x = 256 over 32 rows: column x carries x /
    // 256, and the dithered bytes average to it.
    TestFrame frame(300, 40, 8);
    QFPolygon ramp = polygonOf({{0.0f, 0.0f, 0, 0.0f}, {256.0f, 0.0f, 0, 1.0f}, {256.0f, 32.0f, 0, 1.0f},
                                {0.0f, 32.0f, 0, 0.0f}});
    QFSmoothFillRows rows(frame.context());
    ASSERT_TRUE(rows);
    EXPECT_TRUE(fillPolygonSmoothF(ramp, frame.context(), &rows));
    for (int x = 8; x <= 256; x += 8) {
        double sum = 0.0;
        for (int y = 1; y <= 32; ++y) {
            sum += frame.colour(x, y, 1);
        }
        EXPECT_NEAR(sum / 32.0, x / 256.0 * 255.0, 3.0) << x;
    }
    for (int y = 1; y <= 32; ++y) {
        EXPECT_GE(frame.colour(256, y, 0), 250.0) << y;
        EXPECT_LE(frame.colour(1, y, 0), 5.0) << y;
    }
    EXPECT_EQ(frame.colour(257, 10, 0), 0.0);
}

TEST(QFPolygonFill, DitheredFillNeedsRowsForItsClippedBox)
{
    TestFrame frame(64, 16, 8);
    frame.snapshot();
    QFPolygon wide = polygonOf({{0.0f, 0.0f, 0, 1.0f}, {60.0f, 0.0f, 0, 1.0f}, {60.0f, 8.0f, 0, 1.0f}});
    EXPECT_FALSE(fillPolygonSmoothF(wide, frame.context(), nullptr));

    TestFrame narrow(20, 16, 8);
    QFSmoothFillRows narrowRows(narrow.context());
    EXPECT_FALSE(fillPolygonSmoothF(wide, frame.context(), &narrowRows));
    EXPECT_EQ(frame.changedBytes(), 0u);

    // Clipped to 20 columns, the same rows serve.
    frame.setClip(10, 0, 30, 16);
    EXPECT_TRUE(fillPolygonSmoothF(wide, frame.context(), &narrowRows));
    EXPECT_GT(frame.changedBytes(), 0u);
    EXPECT_TRUE(frame.changesStayInClipColours());
}

TEST(QFPolygonFill, DeepSmoothFillsNeverWrapPastTheirEnds)
{
    // A left colour of 2.0 falling to 0 over ten pixels: the 16-bit value
    // starts clamped at 65535 and falls by 13107 a pixel; past zero it stays
    // dark instead of wrapping round to a bright value.
    TestFrame frame(16, 6, 16);
    QFPolygon fall = polygonOf(
        {{0.0f, 0.0f, 0, 2.0f}, {10.0f, 0.0f, 0, 0.0f}, {10.0f, 4.0f, 0, 0.0f}, {0.0f, 4.0f, 0, 2.0f}});
    EXPECT_TRUE(fillPolygonSmoothF(fall, frame.context(), nullptr));
    EXPECT_EQ(frame.colour(1, 2, 0), 65535.0);
    for (int x = 2; x <= 10; ++x) {
        EXPECT_LE(frame.colour(x, 2, 0), frame.colour(x - 1, 2, 0)) << x;
    }
    EXPECT_LE(frame.colour(10, 2, 0), 1.0);

    // Float values run on unclamped after the first pixel.
    TestFrame floats(16, 6, 32);
    QFPolygon rise = polygonOf(
        {{0.0f, 0.0f, 0, 0.5f}, {10.0f, 0.0f, 0, 1.5f}, {10.0f, 4.0f, 0, 1.5f}, {0.0f, 4.0f, 0, 0.5f}});
    fillPolygonSmoothF(rise, floats.context(), nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(floats.colour(1, 2, 0)), 0.6f);
    EXPECT_GT(floats.colour(10, 2, 0), 1.0);
}

/// A triangle with its own float colour at each corner.
QFPolygon colourTriangle(const std::array<float, 6>& corners, const std::array<std::array<float, 3>, 3>& colours)
{
    QFPolygon polygon = polygonOf({{corners[0], corners[1], 0, 0.0f},
                                   {corners[2], corners[3], 0, 0.0f},
                                   {corners[4], corners[5], 0, 0.0f}});
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c) {
            polygon.vertices[k].rgbaF[c] = colours[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
        }
    }
    return polygon;
}

/// Triangles whose dithers reach the cases the diffusion treats apart:
/// rows of one pixel, spans that start or end on the clip's first and last
/// columns, both row directions, values past white.
const std::array<std::array<float, 6>, 4> kDitherTriangles{{
    {20.5f, 0.0f, 21.2f, 30.0f, 20.9f, 29.0f}, // a sliver: rows of one pixel
    {-10.0f, 1.0f, 60.0f, 5.0f, 15.0f, 31.0f}, // crosses both sides of the clip
    {3.0f, 2.0f, 45.0f, 2.5f, 44.0f, 28.0f},   // the last column is the box's
    {0.0f, 0.0f, 47.0f, 0.0f, 0.0f, 31.0f},    // the first column is the box's
}};

TEST(QFPolygonFill, EachColourChannelDithersAsTheGreyFillOfItsLevels)
{
    // The channels diffuse apart: a colour fill's channel c holds, value for
    // value, what a grey fill of that channel's levels holds.
    TestFrame frame(48, 32, 8);
    frame.setClip(2, 0, 46, 32);
    QFSmoothFillRows rows(frame.context());
    ASSERT_TRUE(rows);
    const std::array<float, 3> levels{0.0f, 0.37f, 1.3f};
    const std::array<float, 3> others{0.9f, 0.05f, 0.61f};
    for (const auto& corners : kDitherTriangles) {
        std::array<std::array<float, 3>, 3> grey{};
        for (std::size_t k = 0; k < 3; ++k) {
            grey[k] = {levels[k], levels[k], levels[k]};
        }
        QFDitheredFill greyFill;
        ASSERT_TRUE(ditherPolygonSmoothF(colourTriangle(corners, grey), frame.context(), &rows, greyFill));
        ASSERT_EQ(greyFill.channels(), 1);
        const auto greyRows = greyFill.rowsWithin(0, 32);
        ASSERT_FALSE(greyRows.empty());
        for (std::size_t channel = 0; channel < 3; ++channel) {
            std::array<std::array<float, 3>, 3> colour{};
            for (std::size_t k = 0; k < 3; ++k) {
                colour[k] = {others[k], others[(k + 1) % 3], others[(k + 2) % 3]};
                colour[k][channel] = levels[k];
            }
            QFDitheredFill colourFill;
            ASSERT_TRUE(ditherPolygonSmoothF(colourTriangle(corners, colour), frame.context(), &rows, colourFill));
            ASSERT_EQ(colourFill.channels(), 3);
            const auto colourRows = colourFill.rowsWithin(0, 32);
            ASSERT_EQ(colourRows.size(), greyRows.size());
            for (std::size_t r = 0; r < greyRows.size(); ++r) {
                ASSERT_EQ(colourRows[r].y, greyRows[r].y);
                ASSERT_EQ(colourRows[r].first, greyRows[r].first);
                ASSERT_EQ(colourRows[r].count, greyRows[r].count);
                for (int i = 0; i < greyRows[r].count; ++i) {
                    ASSERT_EQ(colourFill.valuesOf(colourRows[r])[3 * i + static_cast<int>(channel)],
                              greyFill.valuesOf(greyRows[r])[i])
                        << "row " << greyRows[r].y << " pixel " << i << " channel " << channel;
                }
            }
        }
    }
}

/// Whether two dithered fills hold the same rows and values.
::testing::AssertionResult sameFill(const QFDitheredFill& a, const QFDitheredFill& b)
{
    constexpr int kAll = std::numeric_limits<int>::max();
    const auto rowsA = a.rowsWithin(-kAll, kAll);
    const auto rowsB = b.rowsWithin(-kAll, kAll);
    if (a.channels() != b.channels() || rowsA.size() != rowsB.size()) {
        return ::testing::AssertionFailure() << "channels " << a.channels() << " and " << b.channels() << ", rows "
                                             << rowsA.size() << " and " << rowsB.size();
    }
    for (std::size_t r = 0; r < rowsA.size(); ++r) {
        if (rowsA[r].y != rowsB[r].y || rowsA[r].first != rowsB[r].first || rowsA[r].count != rowsB[r].count) {
            return ::testing::AssertionFailure() << "row " << r << " differs in place";
        }
        const auto values = static_cast<std::size_t>(rowsA[r].count * a.channels());
        for (std::size_t i = 0; i < values; ++i) {
            if (a.valuesOf(rowsA[r])[i] != b.valuesOf(rowsB[r])[i]) {
                return ::testing::AssertionFailure() << "row y = " << rowsA[r].y << " value " << i << " differs";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

/// One channel of a polygon's 8-bit smooth fill dithered the plain way, one
/// pixel after the other: the polygon's box cut to the clip's columns and
/// rows, for each of its rows that a span crosses the span's pixels (its
/// first value limited to 0..1 and stepped on to the box's first column,
/// then a step of the slope a pixel), each pixel's value plus the error it
/// takes in quantised to trunc(v × 255) within 0..255 and its error
/// v − q × 0.0039 handed on 7/16 to the next pixel, and 3/16, 5/16 and 1/16
/// below behind, below and below ahead; a neighbour column outside the box's
/// first (last − first) columns gets no share. Rows run right to left, and
/// left to right when their distance from the polygon's top is odd.
struct PlainRow {
    int y;
    int first;
    std::vector<std::uint8_t> values;
};

std::vector<PlainRow> plainDither(const QFPolygon& polygon, const QFRenderContext& context, int channel)
{
    const int boxLeft = std::max<int>(polygon.minX, context.clipLeft);
    const int boxWidth = std::min<int>(polygon.maxX, context.clipRight - 1) - boxLeft;
    const int offset = boxLeft - polygon.minX;
    const auto inBox = [&](int column) { return column >= 0 && column < boxWidth; };
    QFPolygon local = polygon;
    for (int k = 0; k < polygon.count; ++k) {
        local.vertices[k].x -= static_cast<float>(polygon.minX);
        local.vertices[k].y -= static_cast<float>(polygon.minY);
    }
    const auto spanFloor = [](float v) { return v >= 0.0f ? static_cast<int>(v) : static_cast<int>(v - 1.0f); };
    std::vector<float> errorIn(static_cast<std::size_t>(std::max(boxWidth, 0)) + 2, 0.0f);
    std::vector<float> errorOut(errorIn.size(), 0.0f);
    std::vector<PlainRow> rows;
    if (boxWidth < 0) {
        return rows;
    }
    for (int y = std::max<int>(polygon.minY, context.clipTop); y <= std::min<int>(polygon.maxY, context.clipBottom - 1);
         ++y) {
        float left = 0.0f;
        float right = 0.0f;
        float leftColour[4];
        float rightColour[4];
        if (!polygonSpanRgbaF(local, static_cast<float>(y - polygon.minY), left, right, leftColour, rightColour)) {
            continue;
        }
        const int first = spanFloor(left) + 1;
        const int last = spanFloor(right);
        const float slope = (rightColour[channel] - leftColour[channel]) / (right - left != 0.0f ? right - left : 1.0f);
        const int begin = std::max(first, offset);
        const int end = std::min(last, offset + boxWidth);
        float value = std::clamp(leftColour[channel] + slope * (static_cast<float>(first) - left), 0.0f, 1.0f);
        if (begin > first) {
            value += slope * static_cast<float>(begin - first);
        }
        const int count = std::max(0, end - begin + 1);
        std::vector<float> values(static_cast<std::size_t>(count));
        for (float& v : values) {
            v = value;
            value += slope;
        }
        PlainRow row{y, boxLeft + begin - offset, std::vector<std::uint8_t>(static_cast<std::size_t>(count))};
        std::fill(errorOut.begin(), errorOut.end(), 0.0f);
        const int dir = ((y - polygon.minY) & 1) != 0 ? 1 : -1;
        const int b = begin - offset;
        for (int n = 0, x = dir > 0 ? b : b + count - 1; n < count; ++n, x += dir) {
            const float v = values[static_cast<std::size_t>(x - b)] + errorIn[static_cast<std::size_t>(x)];
            const float scaled = v * 255.0f;
            const int q = static_cast<int>(scaled > 0.0f ? std::min(scaled, 255.0f) : 0.0f);
            const float e = v - static_cast<float>(q) * 0.0039f;
            row.values[static_cast<std::size_t>(x - b)] = static_cast<std::uint8_t>(q);
            errorOut[static_cast<std::size_t>(x)] += e * 0.3125f;
            if (inBox(x - dir)) {
                errorOut[static_cast<std::size_t>(x - dir)] += e * 0.1875f;
            }
            if (inBox(x + dir)) {
                errorIn[static_cast<std::size_t>(x + dir)] += e * 0.4375f;
                errorOut[static_cast<std::size_t>(x + dir)] += e * 0.0625f;
            }
        }
        std::swap(errorIn, errorOut);
        rows.push_back(std::move(row));
    }
    return rows;
}

/// Whether a dithered fill holds, channel by channel, what the plain dither
/// of the polygon gives.
::testing::AssertionResult dithersPlainly(const QFDitheredFill& fill, const QFPolygon& polygon,
                                          const QFRenderContext& context)
{
    constexpr int kAll = std::numeric_limits<int>::max();
    const auto rows = fill.rowsWithin(-kAll, kAll);
    for (int channel = 0; channel < fill.channels(); ++channel) {
        const std::vector<PlainRow> plain = plainDither(polygon, context, channel);
        if (plain.size() != rows.size()) {
            return ::testing::AssertionFailure() << plain.size() << " rows, not " << rows.size();
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const PlainRow& expected = plain[r];
            if (rows[r].y != expected.y || rows[r].first != expected.first ||
                rows[r].count != static_cast<int>(expected.values.size())) {
                return ::testing::AssertionFailure() << "row y = " << expected.y << " lies elsewhere";
            }
            for (int i = 0; i < rows[r].count; ++i) {
                const int got = fill.valuesOf(rows[r])[i * fill.channels() + channel];
                if (got != expected.values[static_cast<std::size_t>(i)]) {
                    return ::testing::AssertionFailure() << "row y = " << expected.y << ", pixel " << i << ", channel "
                                                         << channel << ": " << got << " for "
                                                         << int{expected.values[static_cast<std::size_t>(i)]};
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(QFPolygonFill, DithersSideBySideExactlyAsOnePixelAfterTheOther)
{
    // A fan of long slivers round one centre as the spikes draw it, crossing
    // the clip's sides and top, grey and in colour, values past white and
    // below black, spans of one pixel, many more polygons than lanes.
    TestFrame frame(160, 120, 8);
    frame.setClip(3, 2, 150, 117);
    std::vector<QFPolygon> polygons;
    for (int h = 0; h < 40; ++h) {
        const auto turn = [](int k) { return static_cast<float>(k) * 0.41f; };
        const float reach = 20.0f + 4.5f * static_cast<float>(h % 17);
        const float centreColour = h % 5 == 0 ? 1.4f : 0.15f + 0.02f * static_cast<float>(h);
        std::array<std::array<float, 3>, 3> colours{
            {{centreColour, centreColour, centreColour}, {0.0f, 0.0f, 0.0f}, {-0.2f, -0.2f, -0.2f}}};
        if (h % 3 == 1) {
            colours[0] = {centreColour, 0.3f, 0.9f};
        }
        polygons.push_back(colourTriangle({75.0f, 55.0f, 75.0f + reach * std::sin(turn(h)),
                                           55.0f + reach * std::cos(turn(h)), 75.0f + reach * std::sin(turn(h + 1)),
                                           55.0f + reach * std::cos(turn(h + 1))},
                                          colours));
    }
    for (const auto& corners : kDitherTriangles) {
        polygons.push_back(colourTriangle(corners, {{{0.8f, 0.8f, 0.8f}, {0.1f, 0.1f, 0.1f}, {0.5f, 0.5f, 0.5f}}}));
    }
    QFSmoothFillRows rows(frame.context(), kQFDitherLanes);
    ASSERT_TRUE(rows);
    std::vector<QFDitheredFill> fills(polygons.size());
    ASSERT_EQ(ditherPolygonsSmoothF(polygons, frame.context(), &rows, fills), polygons.size());
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        EXPECT_TRUE(dithersPlainly(fills[k], polygons[k], frame.context())) << "polygon " << k;
    }
}

TEST(QFPolygonFill, PolygonsDitheredSideBySideMatchEachDitheredAlone)
{
    // Grey and colour polygons mixed, tall slivers beside short wide ones,
    // polygons with no rows in the clip and more polygons than lanes, so that
    // lanes run out at different rows and take the next polygon.
    TestFrame frame(48, 40, 8);
    frame.setClip(2, 3, 46, 38);
    const std::array<std::array<float, 3>, 3> colours{{{0.8f, 0.1f, 0.4f}, {0.0f, 0.0f, 0.0f}, {0.2f, 0.9f, 1.3f}}};
    const std::array<std::array<float, 3>, 3> greys{{{0.7f, 0.7f, 0.7f}, {0.1f, 0.1f, 0.1f}, {0.0f, 0.0f, 0.0f}}};
    std::vector<QFPolygon> polygons;
    for (std::size_t k = 0; k < kDitherTriangles.size(); ++k) {
        polygons.push_back(colourTriangle(kDitherTriangles[k], (k & 1) != 0 ? greys : colours));
        polygons.push_back(colourTriangle({40.0f, 50.0f, 45.0f, 60.0f, 30.0f, 55.0f}, greys)); // below the clip
        polygons.push_back(colourTriangle(kDitherTriangles[k], (k & 1) != 0 ? colours : greys));
    }
    polygons.push_back(colourTriangle({0.0f, 36.0f, 47.0f, 36.5f, 10.0f, 37.5f}, greys)); // one row
    // A fan round one centre, as the spikes draw: the triangles overlap.
    for (int h = 0; h < 9; ++h) {
        const auto turn = [](int k) { return static_cast<float>(k) * 0.9f; };
        const float reach = 10.0f + 3.0f * static_cast<float>(h);
        polygons.push_back(colourTriangle({24.0f, 20.0f, 24.0f + reach * std::sin(turn(h)),
                                           20.0f + reach * std::cos(turn(h)), 24.0f + reach * std::sin(turn(h + 1)),
                                           20.0f + reach * std::cos(turn(h + 1))},
                                          greys));
    }
    QFSmoothFillRows single(frame.context());
    ASSERT_TRUE(single);
    std::vector<QFDitheredFill> alone(polygons.size());
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        ASSERT_TRUE(ditherPolygonSmoothF(polygons[k], frame.context(), &single, alone[k]));
    }
    ASSERT_EQ(alone[0].channels(), 3);
    ASSERT_EQ(alone[2].channels(), 1);
    ASSERT_TRUE(alone[1].rowsWithin(0, 40).empty());
    for (const int lanes : {1, 2, 3, 4, 6}) {
        QFSmoothFillRows rows(frame.context(), lanes);
        ASSERT_TRUE(rows);
        std::vector<QFDitheredFill> together(polygons.size());
        EXPECT_EQ(ditherPolygonsSmoothF(polygons, frame.context(), &rows, together), polygons.size());
        for (std::size_t k = 0; k < polygons.size(); ++k) {
            EXPECT_TRUE(sameFill(together[k], alone[k])) << "polygon " << k << ", " << lanes << " lanes";
        }
    }
}

TEST(QFPolygonFill, PolygonsDitheredSideBySideStopAtTheFirstThatDoesNotFit)
{
    TestFrame frame(64, 16, 8);
    TestFrame narrow(20, 16, 8);
    QFSmoothFillRows narrowRows(narrow.context(), 2);
    const std::array<std::array<float, 3>, 3> greys{{{0.7f, 0.7f, 0.7f}, {0.1f, 0.1f, 0.1f}, {0.0f, 0.0f, 0.0f}}};
    const QFPolygon small = colourTriangle({1.0f, 1.0f, 12.0f, 2.0f, 4.0f, 12.0f}, greys);
    const QFPolygon offFrame = colourTriangle({1.0f, 20.0f, 12.0f, 22.0f, 4.0f, 30.0f}, greys);
    const QFPolygon wide = colourTriangle({0.0f, 0.0f, 60.0f, 0.0f, 60.0f, 8.0f}, greys);
    const std::vector<QFPolygon> polygons{small, offFrame, wide, small};
    std::vector<QFDitheredFill> fills(polygons.size());
    EXPECT_EQ(ditherPolygonsSmoothF(polygons, frame.context(), &narrowRows, fills), 2u);
    QFDitheredFill alone;
    ASSERT_TRUE(ditherPolygonSmoothF(small, frame.context(), &narrowRows, alone));
    EXPECT_TRUE(sameFill(fills[0], alone));
    for (std::size_t k = 1; k < fills.size(); ++k) {
        EXPECT_TRUE(fills[k].rowsWithin(0, 16).empty()) << k;
    }
    // Without rows, only polygons with nothing in the clip can be done.
    const std::vector<QFPolygon> offOnly{offFrame, offFrame, small};
    EXPECT_EQ(ditherPolygonsSmoothF(offOnly, frame.context(), nullptr, fills), 2u);
    // Other depths leave the fills empty and count every polygon done.
    TestFrame deep(64, 16, 16);
    EXPECT_EQ(ditherPolygonsSmoothF(polygons, deep.context(), nullptr, fills), polygons.size());
    EXPECT_TRUE(fills[0].rowsWithin(0, 16).empty());
}

TEST(QFPolygonFill, ManyFillsDrawnAFewRowsAtATimeLeaveWhatOneAfterAnotherLeaves)
{
    // Overlapping fills, grey and colour, over clip rows that are no whole
    // number of the row groups: every pixel gets the fills in their order.
    const std::array<std::array<float, 3>, 3> colours{{{0.8f, 0.1f, 0.4f}, {0.0f, 0.0f, 0.0f}, {0.2f, 0.9f, 0.3f}}};
    const std::array<std::array<float, 3>, 3> greys{{{0.7f, 0.7f, 0.7f}, {0.1f, 0.1f, 0.1f}, {0.0f, 0.0f, 0.0f}}};
    for (const int depth : {8, 16, 32}) {
        TestFrame together(48, 40, depth);
        TestFrame apart(48, 40, depth);
        together.setClip(1, 3, 47, 38);
        apart.setClip(1, 3, 47, 38);
        together.snapshot();
        QFSmoothFillRows rows(apart.context());
        std::vector<QFPolygon> polygons;
        for (std::size_t k = 0; k < kDitherTriangles.size(); ++k) {
            polygons.push_back(colourTriangle(kDitherTriangles[k], (k & 1) != 0 ? greys : colours));
            polygons.push_back(colourTriangle(kDitherTriangles[k], (k & 1) != 0 ? colours : greys));
        }
        // More fills than one group of those screened together (64): small
        // dim triangles on a grid, after the large ones.
        const std::array<std::array<float, 3>, 3> dim{{{0.3f, 0.05f, 0.2f}, {0.0f, 0.0f, 0.0f}, {0.1f, 0.25f, 0.15f}}};
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 10; ++column) {
                const float x = 1.5f + 4.7f * static_cast<float>(column);
                const float y = 2.0f + 4.6f * static_cast<float>(row);
                polygons.push_back(colourTriangle({x, y, x + 5.0f, y + 1.0f, x + 1.0f, y + 5.5f}, dim));
            }
        }
        std::vector<QFDitheredFill> fills(polygons.size());
        for (std::size_t k = 0; k < polygons.size(); ++k) {
            if (depth == 8) {
                ASSERT_TRUE(ditherPolygonSmoothF(polygons[k], apart.context(), &rows, fills[k]));
                screenDitheredFill(fills[k], apart.context());
            } else {
                ASSERT_TRUE(fillPolygonSmoothF(polygons[k], apart.context(), nullptr));
            }
        }
        if (depth == 8) {
            screenDitheredFills(fills, together.context());
        } else {
            for (int top = 3; top < 38; top += 4) {
                for (const QFPolygon& polygon : polygons) {
                    fillPolygonSmoothFRows(polygon, together.context(), top, top + 4);
                }
            }
        }
        // The fills drew something: equal frames are no proof otherwise.
        EXPECT_GT(together.changedBytes(), 0u) << depth;
        EXPECT_TRUE(together.samePixels(apart)) << depth;
        EXPECT_TRUE(together.changesStayInClipColours()) << depth;
    }
}

TEST(QFPolygonFill, TextureRepeatsEveryWidthMinusOneColumns)
{
    // A 5 × 4 texture tiles with periods 4 and 3.
    std::vector<std::uint8_t> texels(20);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        texels[i] = static_cast<std::uint8_t>(20 + 11 * i);
    }
    const auto useTexture = [&texels](QFRenderContext& context, std::int16_t depth) {
        context.texturePixels = texels.data();
        context.textureDepth = depth;
        context.textureWidth = 5;
        context.textureHeight = 4;
        context.textureRowBytes = 5;
        context.textureX = 3;
        context.textureY = 2;
        context.noiseAmount = 1.0f;
    };
    const QFPolygon square = polygonOf(
        {{0.0f, 0.0f, 200, 0.0f}, {30.0f, 0.0f, 200, 0.0f}, {30.0f, 20.0f, 200, 0.0f}, {0.0f, 20.0f, 200, 0.0f}});
    TestFrame frame(32, 24, 8);
    useTexture(frame.context(), 8);
    fillPolygonFlat(square, frame.context());
    bool varies = false;
    for (int y = 1; y <= 16; ++y) {
        for (int x = 1; x <= 25; ++x) {
            EXPECT_EQ(frame.colour(x, y, 0), frame.colour(x + 4, y, 0));
            EXPECT_EQ(frame.colour(x, y, 0), frame.colour(x, y + 3, 0));
            varies = varies || frame.colour(x, y, 0) != frame.colour(x + 1, y, 0);
        }
    }
    EXPECT_TRUE(varies);

    // A texture of another depth is ignored: a flat colour.
    TestFrame plain(32, 24, 8);
    useTexture(plain.context(), 16);
    fillPolygonFlat(square, plain.context());
    EXPECT_EQ(plain.colour(5, 5, 0), 200.0);
    EXPECT_EQ(plain.colour(6, 7, 0), 200.0);
}

struct SoftCase {
    std::int16_t sides;
    float softness;
    std::size_t points;
};

TEST(QFSoftPolygon, CornerPointsFollowSidesAndBand)
{
    // The scratch block holds four floats per point; radius 100.
    for (const SoftCase& c : {SoftCase{6, 10.0f, 37}, SoftCase{3, 50.0f, 40}, SoftCase{24, 50.0f, 49}}) {
        SCOPED_TRACE(c.sides);
        TestFrame frame(64, 48, 8);
        const radial_test::RecordingAllocHook hook;
        const std::uint8_t colour[4] = {255, 200, 100, 255};
        EXPECT_TRUE(drawSoftPolygon(c.softness, c.sides, 100.0f, 0.0f, 32.0f, 24.0f, colour, frame.context(), false));
        EXPECT_EQ(hook.largestRequest(), c.points * 4 * sizeof(float));
        EXPECT_EQ(hook.requests(), 1);
    }
}

TEST(QFSoftPolygon, FillsInsideAndFadesAcrossTheRim)
{
    for (const int depth : {8, 16, 32}) {
        SCOPED_TRACE(depth);
        TestFrame frame(64, 48, depth);
        frame.setClip(2, 2, 60, 44);
        frame.snapshot();
        const std::uint8_t colour[4] = {255, 128, 0, 255};
        EXPECT_TRUE(drawSoftPolygon(20.0f, 6, 16.0f, 10.0f, 32.0f, 24.0f, colour, frame.context(), false));
        const double full = depth == 8 ? 255.0 : depth == 16 ? 65281.0 : 1.0;
        EXPECT_EQ(frame.colour(32, 24, 0), full);
        EXPECT_GT(frame.colour(32, 24, 1), 0.0);
        // Past the rim (radius 16 + a band of 3.2) the frame stays black.
        EXPECT_LE(frame.colour(32, 2, 0), depth == 16 ? 1.0 : 0.0);
        EXPECT_LE(frame.colour(55, 24, 0), depth == 16 ? 1.0 : 0.0);
        EXPECT_TRUE(frame.changesStayInClipColours());
    }
}

TEST(QFSoftPolygon, DrawsNothingWithoutSidesOffTheFrameOrWithoutMemory)
{
    TestFrame frame(64, 48, 8);
    frame.snapshot();
    const std::uint8_t colour[4] = {255, 255, 255, 255};
    QFRenderContext& context = frame.context();
    for (const std::int16_t sides : {std::int16_t{-4}, std::int16_t{0}, std::int16_t{2}, std::int16_t{36},
                                     std::int16_t{32767}}) {
        EXPECT_TRUE(drawSoftPolygon(10.0f, sides, 20.0f, 0.0f, 32.0f, 24.0f, colour, context, false)) << sides;
    }
    // Wholly left of the frame; anamorphic polygons reach twice as far.
    EXPECT_TRUE(drawSoftPolygon(10.0f, 6, 20.0f, 0.0f, -25.0f, 24.0f, colour, context, false));
    EXPECT_TRUE(drawSoftPolygon(10.0f, 6, 10.0f, 0.0f, -21.0f, 24.0f, colour, context, true));
    EXPECT_TRUE(drawSoftPolygon(10.0f, 6, 20.0f, 0.0f, 32.0f, 90.0f, colour, context, false));
    EXPECT_TRUE(drawSoftPolygon(std::nanf(""), 6, 20.0f, 0.0f, 32.0f, 24.0f, colour, context, false));
    EXPECT_TRUE(drawSoftPolygon(10.0f, 6, 20.0f, std::numeric_limits<float>::infinity(), 32.0f, 24.0f, colour,
                                context, false));
    EXPECT_EQ(frame.changedBytes(), 0u);

    const radial_test::RecordingAllocHook failing(1);
    EXPECT_FALSE(drawSoftPolygon(10.0f, 6, 20.0f, 0.0f, 32.0f, 24.0f, colour, context, false));
    EXPECT_EQ(frame.changedBytes(), 0u);
}

TEST(QFSoftPolygon, HugeValuesStayInsideTheClip)
{
    for (const int depth : {8, 16, 32}) {
        TestFrame frame(40, 30, depth);
        frame.setClip(3, 3, 37, 27);
        frame.snapshot();
        const std::uint8_t colour[4] = {255, 255, 255, 255};
        for (const float radius : {1e30f, -1e30f, 3e38f, 1e7f}) {
            for (const float softness : {0.0f, 1e30f, -1e30f, 500.0f}) {
                EXPECT_TRUE(drawSoftPolygon(softness, 5, radius, 1e30f, 20.0f, 15.0f, colour, frame.context(), true));
            }
        }
        EXPECT_TRUE(frame.changesStayInClipColours());
    }
}

} // namespace
