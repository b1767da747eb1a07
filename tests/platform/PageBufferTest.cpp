// Memory straight from the system: zeroed, owned by one buffer at a time.

#include "platform/PageBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// The raw pointer taken before the moves is compared with data() after each one, which shows that
// the pages change owner instead of being copied.
TEST(PageBuffer, HoldsZeroedBytesAndMovesItsOwnership)
{
    EXPECT_FALSE(platform::PageBuffer(0));
    EXPECT_FALSE(platform::PageBuffer());

    platform::PageBuffer buffer(10000);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(10000u, buffer.size());
    auto* const bytes = static_cast<std::uint8_t*>(buffer.data());
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(bytes) % 4096);
    EXPECT_TRUE(std::all_of(bytes, bytes + buffer.size(), [](std::uint8_t b) { return b == 0; }));
    // Marks the last requested byte, so the check after the move reaches the far end.
    bytes[9999] = 7;

    platform::PageBuffer moved(std::move(buffer));
    EXPECT_FALSE(buffer);
    EXPECT_EQ(0u, buffer.size());
    ASSERT_EQ(bytes, moved.data());
    EXPECT_EQ(7, bytes[9999]);

    // Owns pages of its own first, so the assignment has something to replace.
    platform::PageBuffer other(4096);
    other = std::move(moved);
    EXPECT_EQ(bytes, other.data());
    EXPECT_EQ(10000u, other.size());
}

} // namespace
