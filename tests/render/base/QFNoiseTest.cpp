/*
 * Checks the integer and float helpers behind the renderer's noise, distances and weights against
 * pinned values. The hash is tested for repeatability and range, the table-based length against
 * the true hypotenuse and at the ends of the int range, and the tent and triangle wave at their
 * peaks and zeros. The tests share no state and can run in any order.
 */
#include "render/base/QFApproxLength.h"
#include "render/base/QFNoise.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

TEST(HashNoise, MatchesTheKnownValueAndRepeats)
{
    EXPECT_FLOAT_EQ(hashNoise(0), -0.28179097f);
    EXPECT_FLOAT_EQ(hashNoiseAbs(0), 0.28179097f);
    // Negative seeds and both ends of the int range must stay within -1 (excluded) to 1
    // (included).
    for (const int n : {1, 600, 900, -1, -771171059, INT_MAX, INT_MIN}) {
        const float value = hashNoise(n);
        EXPECT_EQ(value, hashNoise(n));
        EXPECT_GT(value, -1.0f);
        EXPECT_LE(value, 1.0f);
        EXPECT_EQ(hashNoiseAbs(n), std::fabs(value));
    }
    // Neighbouring seeds give unrelated values.
    EXPECT_NE(hashNoise(600), hashNoise(601));
}

TEST(ApproxLength, MatchesTheKnownValues)
{
    EXPECT_EQ(kApproxLengthTable[0], 16384);
    EXPECT_EQ(kApproxLengthTable[128], 18318);
    EXPECT_EQ(kApproxLengthTable[256], 23170);
    EXPECT_EQ(approxLength(3, 4), 5);
    // The true length is 13, but the table step and the final shift both round down: 12 × about
    // 1.082 is 12.99, which is cut to 12.
    EXPECT_EQ(approxLength(5, 12), 12);
    EXPECT_EQ(approxLength(0, 0), 0);
    EXPECT_EQ(approxLength(-7, 0), 7);
}

TEST(ApproxLength, IsSymmetricAndCloseToTheTrueLength)
{
    for (int x = -300; x <= 300; x += 7) {
        for (int y = -300; y <= 300; y += 11) {
            const int length = approxLength(x, y);
            ASSERT_EQ(length, approxLength(y, x));
            ASSERT_EQ(length, approxLength(-x, y));
            // One per cent covers the coarse table and the added 1 covers truncation, which also
            // keeps the bound usable at (0, 0).
            ASSERT_NEAR(length, std::hypot(x, y), 0.01 * std::hypot(x, y) + 1.0) << x << " " << y;
        }
    }
}

TEST(ApproxLength, FarDistancesDoNotWrapAt16Bits)
{
    // A 16-bit view of 65536 would be 0: the middle of the profile.
    EXPECT_EQ(approxLength(65536, 0), 65536);
    // (40000 × T[192]) >> 14 with T[192] = 20480, exactly 5/4 of 40000.
    EXPECT_EQ(approxLength(40000, -30000), 50000);
    // The magnitude of INT_MIN does not fit an int, so the result saturates at INT_MAX.
    EXPECT_EQ(approxLength(INT_MIN, 0), INT_MAX);
    EXPECT_EQ(approxLength(INT_MAX, INT_MAX), INT_MAX);
    // The length times a 14-bit table factor exceeds 32 bits here, so a narrow product would wrap
    // and come out too small.
    EXPECT_GT(approxLength(1 << 25, 1 << 24), 1 << 25);
}

TEST(ShapingRoutines, TentAndTriangleWave)
{
    EXPECT_FLOAT_EQ(tentWeight(5.0f, 10), 1.0f);
    EXPECT_FLOAT_EQ(tentWeight(2.5f, 10), 0.5f);
    EXPECT_FLOAT_EQ(tentWeight(0.0f, 10), 0.0f);
    EXPECT_FLOAT_EQ(tentWeight(12.0f, 10), 0.0f);
    // A size of 0 must give weight 0, not the result of dividing by zero.
    EXPECT_FLOAT_EQ(tentWeight(0.0f, 0), 0.0f);
    EXPECT_FLOAT_EQ(triangleWave(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(triangleWave(3.0f), 0.0f);
    EXPECT_FLOAT_EQ(triangleWave(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(triangleWave(0.25f), 0.5f);
    // The wave repeats with period 1 and peaks at the half: 1.75 acts as 0.75, halfway down the
    // falling side.
    EXPECT_FLOAT_EQ(triangleWave(1.75f), 0.5f);
}

} // namespace
