/*
 * Checks the blending arithmetic at its borders: a table of weights by two alpha values, and
 * blendPixel, which mixes one colour into a single pixel by coverage. For a partly transparent
 * target the pixel's new alpha and the coverage pick the weight from the table; full, zero and
 * opaque cases give simpler results. Expected values are worked out with truncating shifts, so
 * rounding changes show up.
 */
#include "toolkit/graphics/BlendTable.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace {

using Pixel = std::array<std::uint8_t, 4>; // B, G, R, A

// Takes the pixel by value and returns the changed copy, so a case can be written as one
// expression.
Pixel blended(std::uint32_t colour, Pixel p, int coverage)
{
    blendPixel(colour, p.data(), coverage);
    return p;
}

TEST(BlendTable, DiagonalAndAboveAreFullAndTheCornersMatchTheFormula)
{
    const BlendTable& t = blendTable();
    for (int a = 0; a < 256; ++a) {
        // On the diagonal (b + 1) / (a + 1) x 256 is 256, which does not fit a byte, so full
        // weight is stored as 255.
        for (int b = a; b < 256; ++b) {
            ASSERT_EQ(t.at(a, b), 255) << a << "," << b;
        }
        for (int b = 1; b < a; ++b) {
            ASSERT_LE(t.at(a, b - 1), t.at(a, b)) << "rows grow with coverage";
        }
    }
    EXPECT_EQ(t.at(255, 0), 1);   // 1/256 * 256
    EXPECT_EQ(t.at(191, 127), 170); // 128/192 * 256 = 170.67
    EXPECT_EQ(t.at(1, 0), 128);   // 1/2 * 256
    EXPECT_EQ(t.at(2, 0), 85);    // 1/3 * 256 = 85.33
}

TEST(BlendTable, ConcurrentFirstUseSeesOneFilledTable)
{
    std::vector<std::thread> threads;
    std::array<const BlendTable*, 4> seen{};
    std::array<int, 4> weight{};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop changes it. Each thread writes only its
        // own elements, and they are read after all joins.
        threads.emplace_back([&, i] {
            seen[i] = &blendTable();
            weight[i] = seen[i]->at(191, 127);
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(weight[i], 170);
    }
}

TEST(BlendPixel, FullNoneAndTransparentTargets)
{
    const std::uint32_t colour = 0x00112233; // its alpha byte is ignored
    EXPECT_EQ(blended(colour, {9, 9, 9, 77}, 255), (Pixel{0x33, 0x22, 0x11, 255}));
    EXPECT_EQ(blended(colour, {9, 8, 7, 77}, 0), (Pixel{9, 8, 7, 77}));
    // With alpha 0 the old colour bytes mean nothing, so the new colour goes in unmixed and the
    // coverage becomes the alpha.
    EXPECT_EQ(blended(colour, {9, 8, 7, 0}, 40), (Pixel{0x33, 0x22, 0x11, 40}));
}

TEST(BlendPixel, HalfCoverageOntoHalfAlpha)
{
    // alpha = ((256 - 128) * 128 >> 8) + 128 = 192, weight = table[191][127] = 170:
    // blue 0 + ((200 - 0) * 170 >> 8) = 132; green 100 + ((0 - 100) * 170 >> 8) = 33
    // (-17000 >> 8 rounds toward minus infinity: -67); red 50 + 0.
    EXPECT_EQ(blended(0xFF3200C8, {0, 100, 50, 128}, 128), (Pixel{132, 33, 50, 192}));
}

TEST(BlendPixel, OpaqueTargetUsesCoverageAsWeight)
{
    // Blue 10 + ((250 - 10) * 64 >> 8) = 70, green and red 10 + (-640 >> 8) = 7;
    // alpha stays 255.
    EXPECT_EQ(blended(0x000000FA, {10, 10, 10, 255}, 64), (Pixel{70, 7, 7, 255}));
}

TEST(BlendPixel, OutOfRangeCoverageIsClamped)
{
    EXPECT_EQ(blended(0x00010203, {9, 9, 9, 128}, 256), (Pixel{3, 2, 1, 255}));
    EXPECT_EQ(blended(0x00010203, {9, 9, 9, 128}, 100000), (Pixel{3, 2, 1, 255}));
    // Negative coverage counts as 0 and leaves the pixel as it was, while values above 255 act as
    // full coverage.
    EXPECT_EQ(blended(0x00010203, {9, 9, 9, 128}, -5), (Pixel{9, 9, 9, 128}));
}

} // namespace
