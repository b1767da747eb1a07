/*
 * Pins the conversions between floats, half-float codes and the engine's 16-bit values by exact
 * codes. Floats are truncated to a code, while the way back to engine values rounds up from just
 * above a quarter step. The last tests tie the two engine conversions together, so changing the
 * rounding of one can break the round trip.
 */
#include "render/gl/OGLHalfFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

TEST(FloatToHalf, TruncatesEveryRange)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        std::uint16_t half;
    } cases[] = {
        {1.0f, 0x3C00},       {65536.0f, 0x7C00},   {1.0e-8f, 0x0000},  {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},   {-0.0f, 0x8000},      {kInf, 0x7C00},     {-kInf, 0xFC00},
        {0.99999994f, 0x3BFF}, // the mantissa is cut, never rounded up
        {std::ldexp(1.0f, -14), 0x0400}, {std::ldexp(1.0f, -15), 0x0200}, {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -25), 0x0000}, {std::ldexp(1.5f, -24), 0x0001},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floatToHalf(c.value), c.half) << c.value;
    }
    // A NaN keeps its sign but not its payload: the mantissa becomes 1, which still sets it apart
    // from infinity at 0x7C00.
    EXPECT_EQ(floatToHalf(std::numeric_limits<float>::quiet_NaN()), 0x7C01);
    EXPECT_EQ(floatToHalf(-std::numeric_limits<float>::quiet_NaN()), 0xFC01);
}

TEST(EngineHalfTables, KeyValuesConvertExactlyBothWays)
{
    // The engine's 16-bit scale: white is 0xFFFF.
    const struct {
        std::uint16_t engine;
        std::uint16_t half;
    } cases[] = {{0, 0x0000}, {1, 0x0100}, {16384, 0x3400}, {32768, 0x3800}, {65535, 0x3C00}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine16ToHalf(c.engine), c.half) << c.engine;
        EXPECT_EQ(halfToEngine16(c.half), c.engine) << c.engine;
    }
}

TEST(EngineHalfTables, CodesOutsideZeroToOneSaturate)
{
    EXPECT_EQ(halfToEngine16(0x3C01), 65535); // just above 1.0
    EXPECT_EQ(halfToEngine16(0x7C00), 65535); // infinity
    EXPECT_EQ(halfToEngine16(0x8000), 0);     // -0
    EXPECT_EQ(halfToEngine16(0xBC00), 0);     // -1
    // NaN has to be told apart from infinity, which shares its exponent bits but saturates to
    // white.
    EXPECT_EQ(halfToEngine16(0x7E00), 0);     // NaN
    EXPECT_EQ(halfToEngine16(0xFE00), 0);
}

TEST(EngineHalfTables, EveryValueComesBackWithinHalfFloatPrecision)
{
    std::uint16_t previousHalf = 0;
    // The counter is 32 bits wide because a 16-bit one would wrap after 65535 and never end the
    // loop.
    for (std::uint32_t v = 0; v <= 65535; ++v) {
        const auto value = static_cast<std::uint16_t>(v);
        const std::uint16_t half = engine16ToHalf(value);
        const std::uint16_t back = halfToEngine16(half);
        ASSERT_GE(half, previousHalf) << v; // monotone
        // Truncation never comes back above the value, and half floats keep
        // 11 significant bits.
        ASSERT_LE(back, value) << v;
        // The bound grows with the value as the half-float step does; the 1 covers small values,
        // where v / 1024 is 0. For 54321 the value back is 54303, a loss of 18 against an allowed
        // 54.
        ASSERT_LE(value - back, v / 1024 + 1) << v;
        previousHalf = half;
    }
}

TEST(EngineHalfTables, RoundingUpStartsAboveAQuarterStep)
{
    // 0x0040 is 0.2499962 engine steps (rounds down), 0x0041 0.2539 (up).
    EXPECT_EQ(halfToEngine16(0x0040), 0);
    EXPECT_EQ(halfToEngine16(0x0041), 1);
}

} // namespace
