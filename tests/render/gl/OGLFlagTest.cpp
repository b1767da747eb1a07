/*
 * Checks the table of process-wide GL flags, whose valid codes run from 1001 to 1015. The tests
 * share that state, so each must leave the flags as it found them. The start-up values serve as
 * the reference throughout.
 */
#include "render/gl/OGLFlag.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

bool initiallyOn(std::int32_t code)
{
    return code == 1004 || code == 1009 || code == 1010 || code == 1012;
}

// Runs first in its process: the flags are process-wide.
TEST(OGLFlag, StartsWithOnlyTheSoftwarePathAndBgrOrdersOn)
{
    for (std::int32_t code = 1001; code <= 1015; ++code) {
        EXPECT_EQ(oglIsEnabled(code), initiallyOn(code)) << code;
    }
    EXPECT_FALSE(oglIsEnabled(kOglGpu));
    EXPECT_TRUE(oglIsEnabled(kOglSoftwareFallback));
}

TEST(OGLFlag, EachFlagSwitchesAlone)
{
    for (std::int32_t code = 1001; code <= 1015; ++code) {
        SCOPED_TRACE(code);
        const bool was = oglIsEnabled(code);
        oglEnable(code);
        EXPECT_TRUE(oglIsEnabled(code));
        oglDisable(code);
        EXPECT_FALSE(oglIsEnabled(code));
        for (std::int32_t other = 1001; other <= 1015; ++other) {
            if (other != code) {
                EXPECT_EQ(oglIsEnabled(other), initiallyOn(other)) << other;
            }
        }
        // Put back before the next code's turn, which expects every other flag at its start-up
        // value.
        was ? oglEnable(code) : oglDisable(code);
    }
}

TEST(OGLFlag, OtherCodesAreIgnoredAndReadFalse)
{
    for (const std::int32_t code : {1000, 1016, 0, -1003, 2003}) {
        // 1000 and 1016 lie just outside the range; -1003 and 2003 would reach flag 1003 if the
        // sign or the thousands were dropped.
        oglEnable(code);
        EXPECT_FALSE(oglIsEnabled(code)) << code;
        oglDisable(code);
    }
    for (std::int32_t code = 1001; code <= 1015; ++code) {
        EXPECT_EQ(oglIsEnabled(code), initiallyOn(code)) << code;
    }
}

} // namespace
