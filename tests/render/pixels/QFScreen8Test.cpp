// The 8-bit screen by its formula against the screen table it stands for:
// values one to a pixel, three to a pixel, laid out as the pixels are, and
// one value for all of them.

#include "render/pixels/QFBlend.h"
#include "render/pixels/QFScreen8.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> formulaTable()
{
    std::vector<std::uint8_t> table(kScreenTableSize);
    buildScreenTable(std::span<std::uint8_t, kScreenTableSize>(table.data(), kScreenTableSize));
    return table;
}

/// Pixel i of `count` starts with alpha 255 − (i mod 256); its colours are
/// offsets of `seed` + i.
std::vector<std::uint8_t> testPixels(int count, int seed)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
        pixels[static_cast<std::size_t>(i) * 4] = static_cast<std::uint8_t>(255 - i % 256);
        for (int c = 1; c < 4; ++c) {
            pixels[static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(seed + i + 77 * c);
        }
    }
    return pixels;
}

/// What the table gives, channel by channel.
template <int Step>
std::vector<std::uint8_t> screenedByTable(std::vector<std::uint8_t> pixels, const std::vector<std::uint8_t>& values,
                                          const std::vector<std::uint8_t>& table)
{
    for (std::size_t i = 0; i < pixels.size() / 4; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            std::uint8_t& out = pixels[i * 4 + 1 + c];
            const std::size_t value = Step == 1 ? i : Step == 3 ? i * 3 + c : i * 4 + 1 + c;
            out = table[static_cast<std::size_t>(out) * 256u + values[value]];
        }
    }
    return pixels;
}

template <int Step>
void expectTheTablesPixels(int count, int seed)
{
    const std::vector<std::uint8_t> table = formulaTable();
    // Pixel i's colour bytes run through every value as i does, its values
    // only every 256 pixels: every output byte meets every value.
    std::vector<std::uint8_t> values(static_cast<std::size_t>(count) * Step);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t pixel = i / Step;
        values[i] = static_cast<std::uint8_t>(pixel / 256 + 31 * (i % Step) + static_cast<std::size_t>(seed));
        if (Step == 4 && i % 4 == 0) {
            values[i] = 0; // the byte in the alpha's place
        }
    }
    const std::vector<std::uint8_t> start = testPixels(count, seed);
    // Guard bytes either side: nothing beyond the pixels is touched.
    std::vector<std::uint8_t> frame(start.size() + 32, 0xA5);
    std::copy(start.begin(), start.end(), frame.begin() + 16);
    screenPixelsByFormula<Step>(values.data(), count, frame.data() + 16);
    const std::vector<std::uint8_t> expected = screenedByTable<Step>(start, values, table);
    for (std::size_t i = 0; i < 16; ++i) {
        ASSERT_EQ(frame[i], 0xA5);
        ASSERT_EQ(frame[frame.size() - 1 - i], 0xA5);
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(frame[16 + i], expected[i]) << "byte " << i << " of " << count << " pixels, step " << Step;
    }
}

} // namespace

TEST(FormulaScreen, EveryOutputMeetsEveryValueAsTheTableScreensIt)
{
    // 65536 pixels: each output byte value with each value, grey and in colour.
    for (int seed : {0, 255}) {
        expectTheTablesPixels<1>(65536, seed);
        expectTheTablesPixels<3>(65536, seed);
        expectTheTablesPixels<4>(65536, seed);
    }
}

TEST(FormulaScreen, RowsOfAnyLengthKeepTheirAlphaAndTheirNeighbours)
{
    for (int count = 0; count <= 9; ++count) {
        expectTheTablesPixels<1>(count, count * 7);
        expectTheTablesPixels<3>(count, count * 7);
        expectTheTablesPixels<4>(count, count * 7);
    }
}

TEST(FormulaScreen, OneValueForAllPixelsScreensAsTheTable)
{
    const std::vector<std::uint8_t> table = formulaTable();
    // Each value once per channel against every output byte (259 pixels run
    // each colour byte through all 256 and over a group of four), and white,
    // which takes a way of its own, on rows of any length.
    std::vector<std::array<std::uint8_t, 3>> values;
    for (int v = 0; v < 256; ++v) {
        values.push_back({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v),
                          static_cast<std::uint8_t>(v * 7)});
    }
    values.push_back({255, 255, 255});
    for (const auto& value : values) {
        for (const int count : {0, 1, 3, 4, 5, 259}) {
            const std::vector<std::uint8_t> start = testPixels(count, value[0]);
            std::vector<std::uint8_t> frame(start.size() + 32, 0xA5);
            std::copy(start.begin(), start.end(), frame.begin() + 16);
            const std::uint8_t one[3] = {value[0], value[1], value[2]};
            screenPixelsByFormula(one, count, frame.data() + 16);
            for (std::size_t i = 0; i < 16; ++i) {
                ASSERT_EQ(frame[i], 0xA5);
                ASSERT_EQ(frame[frame.size() - 1 - i], 0xA5);
            }
            for (std::size_t i = 0; i < start.size(); ++i) {
                const std::size_t c = i % 4;
                const std::uint8_t expected =
                    c == 0 ? start[i] : table[static_cast<std::size_t>(start[i]) * 256u + value[c - 1]];
                ASSERT_EQ(frame[16 + i], expected) << "byte " << i << " of " << count << ", value " << int(value[0])
                                                   << "," << int(value[1]) << "," << int(value[2]);
            }
        }
    }
}

TEST(FormulaScreen, OnlyTheFormulasOwnTableIsTakenForIt)
{
    std::vector<std::uint8_t> table = formulaTable();
    EXPECT_TRUE(isFormulaScreenTable(table.data()));
    table[200 * 256 + 3] ^= 1;
    EXPECT_FALSE(isFormulaScreenTable(table.data()));
    EXPECT_FALSE(isFormulaScreenTable(nullptr));
}
