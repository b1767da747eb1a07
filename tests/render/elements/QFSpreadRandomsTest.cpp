// The seeded size and colour factors that the spread elements share.
#include "render/base/QFNoise.h"
#include "render/elements/QFSpreadRandoms.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct SizeCase {
    int index;
    int seed;
    QFSpreadSizes expected;
};

TEST(SpreadSizeRandoms, MatchesTheKnownFactorsOfEachRegime)
{
    // Hand-computed from the hash: index 3 takes the large shape of the
    // first regime, index 5 the small one of the second, index 9 the
    // second branch of the third.
    const SizeCase cases[] = {
        {3, 0, {0.92859260f, 0.01058435f, 0.45344205f}},
        {5, 0, {0.21388242f, 0.01375163f, 0.04550942f}},
        {9, 0, {0.00649393f, 0.06508689f, 0.70641041f}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.index);
        const QFSpreadSizes sizes = spreadSizeRandoms(c.index, c.seed);
        EXPECT_FLOAT_EQ(sizes.p, c.expected.p);
        EXPECT_FLOAT_EQ(sizes.q, c.expected.q);
        EXPECT_FLOAT_EQ(sizes.r, c.expected.r);
    }
}

TEST(SpreadSizeRandoms, StayWithinTheirRangesForEverySeed)
{
    for (int seed = -2000; seed <= 2000; seed += 7) {
        for (const int index : {-3, 0, 3, 4, 5, 8, 9, 40}) {
            const QFSpreadSizes sizes = spreadSizeRandoms(index, seed);
            ASSERT_GE(sizes.p, 0.0f);
            ASSERT_LE(sizes.p, 1.3f);
            ASSERT_GE(sizes.q, 0.0f);
            ASSERT_LE(sizes.q, 0.5f);
            if (index < 5) {
                // The reach of the first five is always r × 0.2 + 0.3.
                ASSERT_GE(sizes.r, 0.3f) << index << " " << seed;
                ASSERT_LE(sizes.r, 0.5f) << index << " " << seed;
            } else {
                ASSERT_GE(sizes.r, 0.0f);
                ASSERT_LE(sizes.r, 1.0f);
            }
        }
    }
    // Indices and seeds at the ends of int do not overflow their sums.
    const QFSpreadSizes far = spreadSizeRandoms(INT_MAX, INT_MAX);
    EXPECT_LE(far.p, 1.3f);
}

TEST(SpreadColourFactors, MatchTheKnownFactors)
{
    // (213 + 288 + 7200) % 8 and (213 + 864 + 7400) % 8 are both 5: red and
    // green share their hash.
    const QFSpreadColour colour = spreadColourFactors(213, 213, 1020, 288);
    EXPECT_FLOAT_EQ(colour.red, 0.01384904f);
    EXPECT_FLOAT_EQ(colour.green, 0.01384904f);
    EXPECT_FLOAT_EQ(colour.blue, 0.75511742f);

    // A negative index keeps its remainder's sign: (−7203 + 920) % 8 = −3,
    // so the brightness factor is 1 − |hash(1017)|, not that of 1025.
    const QFSpreadColour negative = spreadColourFactors(-7203, 100, 1020, 0);
    EXPECT_FLOAT_EQ(negative.red, 0.03492359f);
    EXPECT_FLOAT_EQ(negative.green, 0.01353734f);
    EXPECT_FLOAT_EQ(negative.blue, 0.73812234f);
}

TEST(SpreadColourFactors, NegativeSeedsFreezeBrightnessAndHue)
{
    for (int b = -20; b < 20; ++b) {
        // A negative colour seed gives three equal factors.
        const QFSpreadColour grey = spreadColourFactors(b, 213, 1020, -1);
        EXPECT_EQ(grey.red, grey.green);
        EXPECT_EQ(grey.red, grey.blue);
        EXPECT_EQ(grey.red, 1.0f - hashNoiseAbs(1020 + (b + 920) % 8));
        // A negative brightness seed takes the level from the first seed
        // alone: the same for every sub-element.
        const QFSpreadColour level = spreadColourFactors(b, 213, -5, -1);
        EXPECT_EQ(level.red, 1.0f - hashNoiseAbs((213 + 920) % 8));
        // Each channel takes one of eight values, by b modulo 8.
        const QFSpreadColour now = spreadColourFactors(b + 40, 213, 1020, 288);
        const QFSpreadColour later = spreadColourFactors(b + 48, 213, 1020, 288);
        EXPECT_EQ(now.red, later.red);
        EXPECT_EQ(now.green, later.green);
        EXPECT_EQ(now.blue, later.blue);
    }
}

} // namespace
