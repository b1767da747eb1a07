/*
 * Checks that key queries go through one replaceable source: with an empty source the queried keys
 * are up, and an installed source's true becomes kKeyDownBit for that key.
 */
#include "platform/KeyState.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyState, DefaultReportsEveryKeyUpAndAnInstalledSourceIsConsulted)
{
    platform::setKeyStateSource({});
    EXPECT_EQ(platform::getAsyncKeyState(platform::kVkShift), 0);

    platform::setKeyStateSource([](int vk) { return vk == platform::kVkSpace; });
    EXPECT_EQ(platform::getAsyncKeyState(platform::kVkSpace), platform::kKeyDownBit);
    EXPECT_EQ(platform::getAsyncKeyState(platform::kVkControl), 0);

    platform::setKeyStateSource({});
    EXPECT_EQ(platform::getAsyncKeyState(platform::kVkSpace), 0);
}

} // namespace
