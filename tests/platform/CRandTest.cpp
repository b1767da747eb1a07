#include "platform/CRand.h"
#include "platform/FourCC.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(CRand, FollowsTheRuntimeSequence)
{
    // The first values of the runtime's sequence after srand(1), and after
    // srand(0): known outputs of state * 214013 + 2531011.
    platform::CRand::seed(1);
    EXPECT_EQ(platform::CRand::next(), 41);
    EXPECT_EQ(platform::CRand::next(), 18467);
    EXPECT_EQ(platform::CRand::next(), 6334);
    platform::CRand::seed(0);
    EXPECT_EQ(platform::CRand::next(), 38);
    EXPECT_EQ(platform::CRand::next(), 7719);
}

TEST(CRand, EachThreadHasItsOwnSequence)
{
    platform::CRand::seed(12345);
    int other = -1;
    std::thread([&] { other = platform::CRand::next(); }).join();
    EXPECT_EQ(other, 41); // a new thread starts as if seeded with 1
    platform::CRand::seed(12345);
    const int first = platform::CRand::next();
    platform::CRand::seed(12345);
    EXPECT_EQ(platform::CRand::next(), first);
}

TEST(FourCC, FirstCharacterIsTheMostSignificantByte)
{
    static_assert(platform::fourCC("argb") == 0x61726762u);
    static_assert(platform::fourCC('P', 'r', 'M', 'r') == 0x50724D72u);
    static_assert(platform::fourCC("ARGB") == 0x41524742u);
}

} // namespace
