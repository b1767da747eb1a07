/*
 * Checks the integer and float blend callbacks, the screen lookup table and the hard-light helpers
 * against values worked out by hand and against the exact formulas. A helper builds a fresh table
 * for each test that needs one, and the 8-bit screen callback is compared with that table over all
 * 65536 pairs. The overlay callbacks are compared with the hard-light functions at full coverage,
 * so a change to rounding or to the branch point shows up in both. The tests share no state and
 * can run in any order.
 */
#include "render/pixels/QFBlend.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

std::array<std::uint8_t, kScreenTableSize> screenTable()
{
    std::array<std::uint8_t, kScreenTableSize> table{};
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
    // function that returns one. After a failed build the test goes on with whatever the table
    // holds.
    EXPECT_TRUE(buildScreenTable(table));
    return table;
}

TEST(ScreenTable, HoldsTheKnownEntries)
{
    const auto table = screenTable();
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    // 255 − 127 × 127 / 255 = 191.75 is stored as 192, and the 1.996 for 1 and 1 as 2; truncation
    // would give 191 and 1.
    EXPECT_EQ(table[128 + 256 * 128], 192);
    EXPECT_EQ(table[1 + 256 * 1], 2);
    EXPECT_EQ(table[65535], 255);
}

TEST(ScreenTable, IsSymmetricWithBlackAsIdentityAndWhiteAbsorbing)
{
    const auto table = screenTable();
    for (int a = 0; a < 256; ++a) {
        // Black is tried only as the second operand here; the symmetry check in the inner loop
        // covers the other order.
        EXPECT_EQ(table[static_cast<std::size_t>(a)], a);
        EXPECT_EQ(table[static_cast<std::size_t>(a + 256 * 255)], 255);
        for (int b = 0; b < 256; ++b) {
            const int entry = table[static_cast<std::size_t>(a + 256 * b)];
            ASSERT_EQ(entry, table[static_cast<std::size_t>(b + 256 * a)]);
            // Screening never darkens, and rounds up: the exact screen is
            // 255 − (255 − a)(255 − b) / 255.
            const double exact = 255.0 - (255.0 - a) * (255.0 - b) / 255.0;
            ASSERT_GE(entry, std::max(a, b));
            // The tolerance absorbs double rounding where the exact screen is a whole number.
            // Together with the strict upper bound it pins the entry to the exact value rounded
            // up.
            ASSERT_GE(entry, exact - 1e-9);
            ASSERT_LT(entry, exact + 1.0);
        }
    }
}

TEST(BlendCallbacks, ScreenBlend8GivesTheScreenTablesEntries)
{
    const auto table = screenTable();
    for (int d = 0; d < 256; ++d) {
        for (int s = 0; s < 256; ++s) {
            // ASSERT stops at the first wrong pair, where EXPECT could report thousands.
            ASSERT_EQ(screenBlend8(d, s, 255, 255, 1.0f), table[static_cast<std::size_t>(d * 256 + s)]);
        }
    }
    // No coverage leaves the destination; half coverage halves the source
    // before screening.
    EXPECT_EQ(screenBlend8(77, 255, 255, 0, 1.0f), 77);
    // 200 × 127 / 255 = 99.6 is cut to 99, and screening over black leaves that as it is.
    EXPECT_EQ(screenBlend8(0, 200, 255, 255 / 2, 1.0f), 99);
}

TEST(BlendCallbacks, Screen16DividesBy65536InUnsignedArithmetic)
{
    // Black over black at full coverage gives 1: the product 65535² needs
    // unsigned 32 bits and the shift divides by 65536.
    EXPECT_EQ(screenBlend16(0, 0, 65535, 65535, 1.0f), 1);
    for (const int d : {0, 1, 30000, 65535}) {
        // A white source makes one factor of the product zero, so nothing is subtracted from 65535
        // whatever the destination.
        EXPECT_EQ(screenBlend16(d, 65535, 65535, 65535, 1.0f), 65535);
    }
    // 65535 − ((25535 × 35535) >> 16) = 65535 − 13845.
    EXPECT_EQ(screenBlend16(30000, 40000, 65535, 65535, 1.0f), 51690);
}

TEST(BlendCallbacks, OverlayLimitsTheHardLightValue)
{
    // The upper branch gives 127 / 127 × 255 + 1 = 256 here, which has to be limited to fit a
    // byte; 127 in the next line reaches exactly 255 by the lower branch.
    EXPECT_EQ(overlayBlend8(128, 255, 255, 255, 1.0f), 255);
    EXPECT_EQ(overlayBlend8(127, 255, 255, 255, 1.0f), 255);
    for (int s = 0; s < 256; s += 17) {
        EXPECT_EQ(overlayBlend8(0, s, 255, 255, 1.0f), 0);
    }
    // a > 32767: (65535 − a) / 32767 × b + (2a − 65535) = 65536, limited.
    EXPECT_EQ(overlayBlend16(32768, 65535, 65535, 65535, 1.0f), 65535);
    EXPECT_EQ(overlayBlend16(40000, 20000, 65535, 0, 1.0f), 40000);
}

TEST(HardLight, BranchesSwitchBetweenTheMiddleValues)
{
    // 127 and 32767 take a / half × b; 128 and 32768 the upper branch,
    // (white − a) / half × b + (2a − white), which adds 1 right there.
    const struct {
        int a;
        int b;
        int value;
    } eight[] = {{126, 100, 99}, {127, 100, 100}, {128, 100, 101}, {129, 100, 102}, {127, 254, 254}, {128, 254, 255}},
      sixteen[] = {{32766, 10000, 9999}, {32767, 10000, 10000}, {32768, 10000, 10001}, {32769, 10000, 10002}};
    // Results are truncated: 126 / 127 × 100 = 99.2 gives 99, and for 129 the upper branch gives
    // 99.2 + 3 = 102.2, so 102.
    for (const auto& c : eight) {
        EXPECT_EQ(hardLightValue8(c.a, c.b), c.value) << c.a << " over " << c.b;
        // The Overlay callback at full coverage is the hard-light value.
        EXPECT_EQ(overlayBlend8(c.a, c.b, 255, 255, 1.0f), c.value) << c.a << " over " << c.b;
    }
    for (const auto& c : sixteen) {
        EXPECT_EQ(hardLightValue16(c.a, c.b), c.value) << c.a << " over " << c.b;
        EXPECT_EQ(overlayBlend16(c.a, c.b, 65535, 65535, 1.0f), c.value) << c.a << " over " << c.b;
    }
    // In float both branches meet at 0.5.
    EXPECT_FLOAT_EQ(hardLightValueF(0.5f, 0.6f), 0.6f);
    EXPECT_FLOAT_EQ(hardLightValueF(0.75f, 0.6f), 0.8f);
}

TEST(BlendCallbacks, MultiplyAndOpaqueMixByCoverage)
{
    EXPECT_EQ(multiplyBlend8(200, 255, 255, 255, 1.0f), 200);
    EXPECT_EQ(multiplyBlend8(200, 100, 255, 0, 1.0f), 200);
    // m = trunc(100 / 255 × 200) = 78.
    EXPECT_EQ(multiplyBlend8(200, 100, 255, 255, 1.0f), 78);
    EXPECT_EQ(multiplyBlend16(50000, 65535, 65535, 65535, 1.0f), 50000);
    EXPECT_EQ(opaqueBlend8(10, 250, 255, 255, 1.0f), 250);
    EXPECT_EQ(opaqueBlend8(10, 250, 255, 0, 1.0f), 10);
    EXPECT_EQ(opaqueBlend16(1000, 3000, 65535, 65535, 1.0f), 3000);
    // Half coverage: 0.2 + 0.5 × (0.6 − 0.2) = 0.4.
    EXPECT_FLOAT_EQ(opaqueBlendF(0.2f, 0.6f, 1.0f, 0.5f, 1.0f), 0.4f);
    EXPECT_FLOAT_EQ(multiplyBlendF(0.5f, 0.5f, 1.0f, 1.0f, 1.0f), 0.25f);
}

TEST(BlendCallbacks, FloatScreenLimitsOnlyFromAboveAndOverlayIsUnlimited)
{
    // 1 − (1 − 0.5)(1 − 3) = 2, limited to 1. The third case, 1 − 1.5 × 1 = −0.5, stays negative.
    EXPECT_FLOAT_EQ(screenBlendF(0.5f, 3.0f, 1.0f, 1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(screenBlendF(2.0f, 0.25f, 1.0f, 1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(screenBlendF(-0.5f, 0.0f, 1.0f, 1.0f, 1.0f), -0.5f);
    // 0.25 / 0.5 × 2 + 0.5 = 1.5, which must come through unlimited.
    EXPECT_GT(overlayBlendF(0.75f, 2.0f, 1.0f, 1.0f, 1.0f), 1.0f);
}

TEST(BlendMode, OnlyOneTwoAndThreeLeaveScreen)
{
    // 1.5 guards against rounding or truncating the value to a mode, and NaN compares equal to no
    // number, so both end in the fallback.
    const struct {
        float value;
        QFBlendMode mode;
    } cases[] = {
        {0.0f, QFBlendMode::screen},   {1.0f, QFBlendMode::overlay},
        {2.0f, QFBlendMode::opaque},   {3.0f, QFBlendMode::multiply},
        {4.0f, QFBlendMode::screen},   {1.5f, QFBlendMode::screen},
        {-1.0f, QFBlendMode::screen},  {std::numeric_limits<float>::quiet_NaN(), QFBlendMode::screen},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blendModeFromValue(c.value), c.mode) << c.value;
    }
    EXPECT_EQ(blendFunc8(QFBlendMode::multiply), &multiplyBlend8);
    EXPECT_EQ(blendFunc16(QFBlendMode::overlay), &overlayBlend16);
    EXPECT_EQ(blendFuncF(QFBlendMode::opaque), &opaqueBlendF);
    EXPECT_EQ(blendFuncF(QFBlendMode::screen), &screenBlendF);
}

TEST(HardLight, MixesRunFromTheValueToTheHardLight)
{
    for (int a = 0; a < 256; a += 15) {
        for (int b = 0; b < 256; b += 15) {
            EXPECT_EQ(hardLightMix8(a, b, 0.0f), a);
            EXPECT_EQ(hardLightMix8(a, b, 1.0f), hardLightValue8(a, b));
        }
    }
    // 64 / 127 × 200 = 100.79; half way: 0.5 × 64 + 0.5 × 100 = 82.
    EXPECT_EQ(hardLightValue8(64, 200), 100);
    EXPECT_EQ(hardLightMix8(64, 200, 0.5f), 82);
    EXPECT_FLOAT_EQ(hardLightValueF(0.25f, 0.8f), 0.4f);
    EXPECT_FLOAT_EQ(hardLightValueF(0.75f, 0.8f), 0.9f);
}

TEST(HardLight, OutOfRangeFactorsSaturateInsteadOfOverflowing)
{
    // Converting an out-of-range float or a NaN to int is undefined in C++, so the mix has to
    // catch these values before its cast.
    for (const float factor : {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()}) {
        const int eight = hardLightMix8(200, 10, factor);
        const int sixteen = hardLightMix16(60000, 100, factor);
        // The result may be either int limit or 0; which factor gives which is left open.
        EXPECT_TRUE(eight == 0 || eight == std::numeric_limits<int>::max() || eight == std::numeric_limits<int>::min());
        EXPECT_TRUE(sixteen == 0 || sixteen == std::numeric_limits<int>::max() ||
                    sixteen == std::numeric_limits<int>::min());
    }
}

} // namespace
