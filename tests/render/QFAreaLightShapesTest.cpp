// Area lights on maps and outputs that are not square: where the points
// land on wide and tall maps, worked out by hand from the block rules
// (2 × 2 blocks row by row, the last row of an odd height a top pair, the
// last column of an odd width no point; a point sits at its pixels'
// weighted centre, pixel centres at +0.5, divided by the map's width for x
// and its height for y), and the reduced sizes of both.

#include "flare/QFFlareRecord.h"
#include "render/QFAreaLight.h"
#include "render/base/QFRenderContext.h"
#include "render/radial/QFProfileBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

/// A packed 8-bit four-channel map (weight, red, green, blue), all clear.
struct Map8 {
    Map8(int width, int height)
        : values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4),
          image{values.data(), static_cast<std::uint32_t>(width * 4), static_cast<std::int16_t>(height),
                static_cast<std::int16_t>(width), 8}
    {
    }

    void set(int x, int y, std::uint8_t weight, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        std::uint8_t* const pixel = values.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
        pixel[0] = weight;
        pixel[1] = red;
        pixel[2] = green;
        pixel[3] = blue;
    }

    std::vector<std::uint8_t> values;
    AreaImage image;
};

AreaLightSettings fullResolution()
{
    AreaLightSettings settings{};
    settings.tint[1] = settings.tint[2] = settings.tint[3] = 255;
    settings.brightness = 4.0f;
    settings.resolution = 1.0f;
    settings.whiteLevel = 1.0f;
    return settings;
}

struct ExpectedPoint {
    float x;
    float y;
    float weight;
    float red;
    float green;
    float weightSum;
    std::int32_t pixelCount;
};

void expectPoints(const std::vector<AreaLightPoint>& points, const std::vector<ExpectedPoint>& expected)
{
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_FLOAT_EQ(points[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(points[i].y, expected[i].y);
        EXPECT_FLOAT_EQ(points[i].weight, expected[i].weight);
        EXPECT_FLOAT_EQ(points[i].red, expected[i].red);
        EXPECT_FLOAT_EQ(points[i].green, expected[i].green);
        EXPECT_FLOAT_EQ(points[i].weightSum, expected[i].weightSum);
        EXPECT_EQ(points[i].pixelCount, expected[i].pixelCount);
    }
}

TEST(AreaLightShapes, AWideMapSamplesColumnPairsAndDropsItsLastColumn)
{
    // 5 × 2: blocks at columns 0-1 and 2-3; column 4 yields no point.
    Map8 map(5, 2);
    map.set(1, 0, 255, 255, 0, 0);
    map.set(2, 1, 51, 0, 255, 0);
    map.set(3, 0, 204, 0, 255, 0);
    map.set(4, 0, 255, 255, 255, 255);
    map.set(4, 1, 255, 255, 255, 255);
    std::vector<AreaLightPoint> points;
    ASSERT_EQ(sampleAreaLight8(&map.image, points, fullResolution(), nullptr), 0);
    expectPoints(points, {
                             // (1 + 0.5) / 5, (0 + 0.5) / 2
                             {0.3f, 0.25f, 1.0f, 1.0f, 0.0f, 255.0f, 1},
                             // columns (51 × 2 + 204 × 3) / 255 = 2.8, rows 51 / 255 = 0.2
                             {3.3f / 5.0f, 0.7f / 2.0f, 0.5f, 0.0f, 1.0f, 255.0f, 2},
                         });
}

TEST(AreaLightShapes, ATallMapSamplesRowPairsAndItsLastRowAsATopPair)
{
    // 2 × 5: blocks at rows 0-1, 2-3 and the lone row 4.
    Map8 map(2, 5);
    map.set(1, 2, 128, 255, 0, 0);
    map.set(0, 3, 64, 0, 0, 0);
    map.set(0, 4, 255, 0, 255, 0);
    map.set(1, 4, 255, 0, 255, 0);
    std::vector<AreaLightPoint> points;
    ASSERT_EQ(sampleAreaLight8(&map.image, points, fullResolution(), nullptr), 0);
    expectPoints(points, {
                             // columns 128 / 192, rows (128 × 2 + 64 × 3) / 192 = 448 / 192
                             {(128.0f / 192.0f + 0.5f) / 2.0f, (448.0f / 192.0f + 0.5f) / 5.0f, 96.0f / 255.0f,
                              0.5f, 0.0f, 192.0f, 2},
                             // the last row: columns 0.5, row 4
                             {0.5f, 0.9f, 1.0f, 0.0f, 1.0f, 510.0f, 2},
                         });
}

TEST(AreaLightShapes, AReducedResolutionScalesEachSideByItsOwnLength)
{
    // At 0.5 an 8 × 4 map becomes 4 × 2 and a 4 × 8 map 2 × 4; an opaque
    // 2 × 2 patch becomes one opaque pixel, whose block gives the point.
    struct Case {
        int width;
        int height;
        int patchX;
        int patchY;
        float x;
        float y;
    };
    for (const Case& c : {Case{8, 4, 4, 0, 2.5f / 4.0f, 0.5f / 2.0f}, Case{4, 8, 0, 4, 0.5f / 2.0f, 2.5f / 4.0f},
                          Case{8, 4, 2, 2, 1.5f / 4.0f, 1.5f / 2.0f}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Map8 map(c.width, c.height);
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                map.set(c.patchX + dx, c.patchY + dy, 255, 255, 255, 255);
            }
        }
        AreaLightSettings settings = fullResolution();
        settings.resolution = 0.5f;
        std::vector<AreaLightPoint> points;
        ASSERT_EQ(sampleAreaLight8(&map.image, points, settings, nullptr), 0);
        expectPoints(points, {{c.x, c.y, 1.0f, 1.0f, 1.0f, 255.0f, 1}});
    }
}

/// The size of the context and the light's place at each callback.
struct Seen {
    std::int16_t width;
    std::int16_t height;
    float lightX;
    float lightY;
};

std::int16_t note(QFFlareRecord&, QFRenderContext& context, std::int32_t, std::int32_t, bool, bool, void* argument)
{
    static_cast<std::vector<Seen>*>(argument)->push_back({context.width, context.height, context.lightX, context.lightY});
    return 0;
}

TEST(AreaLightShapes, WideAndTallOutputsRenderAtTheirOwnReducedSizes)
{
    // An 8 × 4 map with one opaque patch. The render buffer is ⌈output ×
    // resolution⌉ on each side, and the light sits at the point's share of
    // that buffer's width and height.
    struct Patch {
        int left;
        int top;
        int right;
        int bottom;
    };
    struct Case {
        int outputWidth;
        int outputHeight;
        float resolution;
        Patch patch;
        std::int16_t width;
        std::int16_t height;
        float x;
        float y;
    };
    const Case cases[] = {
        // Columns 4-5, rows 0-1: (4.5 + 0.5) / 8, (0.5 + 0.5) / 4.
        {200, 30, 1.0f, {4, 0, 6, 2}, 200, 30, 5.0f / 8.0f, 1.0f / 4.0f},
        {30, 200, 1.0f, {4, 0, 6, 2}, 30, 200, 5.0f / 8.0f, 1.0f / 4.0f},
        // At a half the map is 4 × 2 and the patch its pixel (2, 0).
        {200, 30, 0.5f, {4, 0, 6, 2}, 100, 15, 2.5f / 4.0f, 0.5f / 2.0f},
        // At a quarter it is 2 × 1 and a patch over its right half the
        // pixel (1, 0); 30 × 0.25 = 7.5 rounds up to 8.
        {30, 200, 0.25f, {4, 0, 8, 4}, 8, 50, 1.5f / 2.0f, 0.5f / 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outputWidth) + " x " + std::to_string(c.outputHeight) + " at " +
                     std::to_string(c.resolution));
        Map8 map(8, 4);
        for (int y = c.patch.top; y < c.patch.bottom; ++y) {
            for (int x = c.patch.left; x < c.patch.right; ++x) {
                map.set(x, y, 255, 255, 255, 255);
            }
        }
        Map8 output(c.outputWidth, c.outputHeight);
        QFRenderContext context{};
        initRenderContext(context);
        setRenderContextBuffer(context, output.values.data(), c.outputWidth, c.outputHeight, 8);
        QFProfileBlock profiles;
        ASSERT_TRUE(profiles.attach(context, c.outputWidth, 1.0f));
        QFFlareRecord flare;
        AreaLightSettings settings = fullResolution();
        settings.resolution = c.resolution;
        std::vector<Seen> seen;
        ASSERT_EQ(renderAreaFlare(&map.image, &output.image, &flare, &context, settings, note, &seen), 0);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].width, c.width);
        EXPECT_EQ(seen[0].height, c.height);
        EXPECT_FLOAT_EQ(seen[0].lightX, static_cast<float>(c.width) * c.x);
        EXPECT_FLOAT_EQ(seen[0].lightY, static_cast<float>(c.height) * c.y);
        EXPECT_EQ(context.width, c.outputWidth);
        EXPECT_EQ(context.height, c.outputHeight);
    }
}

} // namespace
