#include "platform/Clock.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, FakeClockDrivesTimeGetTimeAndWrapsLikeTheCounter)
{
    {
        testing_support::FakeClock clock(0xFFFFFFF0u);
        const std::uint32_t before = timeGetTime();
        EXPECT_EQ(before, 0xFFFFFFF0u);
        clock.advance(0x20);
        const std::uint32_t after = timeGetTime();
        EXPECT_EQ(after, 0x10u);
        // Elapsed time survives the wrap when taken as an unsigned difference.
        EXPECT_EQ(static_cast<std::uint32_t>(after - before), 0x20u);
    }
    // Without the fake, the steady clock is back: two readings a moment apart
    // differ by a small non-negative amount.
    const std::uint32_t first = timeGetTime();
    const std::uint32_t second = timeGetTime();
    EXPECT_LT(static_cast<std::uint32_t>(second - first), 10000u);
    EXPECT_LT(static_cast<std::uint32_t>(platform::steadyMilliseconds() - first), 10000u);
}

} // namespace
