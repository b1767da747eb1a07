/*
 * Tests parseDecimal and parseWholeNumber, which return whether a text is a number and hand the
 * number back through a reference. Both allow blanks around it, and a refused text must leave the
 * caller's variable as it was. Whole numbers are also held to a lowest and a highest value that
 * the caller passes, both of them allowed.
 */
#include "tools/host/NumberText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using standin::parseDecimal;
using standin::parseWholeNumber;

TEST(NumberText, DecimalsAreReadOneWayWithBlanksAroundThem)
{
    struct Case {
        const char* text;
        double value;
    };
    const std::vector<Case> accepted = {
        {"5", 5.0},        {" 5", 5.0},          {"5 ", 5.0},        {"\t-2.5\t", -2.5}, {"+0.25", 0.25},
        {".5", 0.5},       {"5.", 5.0},          {"1e3", 1000.0},    {"1E-2", 0.01},     {"-0", -0.0},
        {"0e-400", 0.0},   {"007", 7.0},         {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
    };
    for (const Case& c : accepted) {
        // No accepted text stands for 99, so a success that stored nothing would show in the
        // comparison.
        double value = 99.0;
        EXPECT_TRUE(parseDecimal(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // Hexadecimal, words, underflow (to 0 or below the smallest normal
    // double), overflow and stray characters.
    for (const char* text : {"", " ", "0x10", "0X1p3", "inf", "-nan", "1e-400", "1e-310", "-1e-320", "1e309",
                             "5x", "5 5", "1,5", ".", "-", "e5", "1e", "1e+", "--1", "\n5", "5\v"}) {
        double value = 99.0;
        EXPECT_FALSE(parseDecimal(text, value)) << text;
        EXPECT_EQ(value, 99.0) << text;
    }
}

TEST(NumberText, WholeNumbersKeepToTheirRange)
{
    std::int64_t value = 0;
    EXPECT_TRUE(parseWholeNumber(" 16384 ", 1, 16384, value));
    EXPECT_EQ(value, 16384);
    EXPECT_TRUE(parseWholeNumber("-9223372036854775808", std::numeric_limits<std::int64_t>::min(), 0, value));
    EXPECT_EQ(value, std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(parseWholeNumber("-0", 0, 9, value));
    EXPECT_EQ(value, 0);
    // 18446744073709551617 is 2^64 + 1: cut to 64 bits it would be 1 and pass as in range.
    for (const char* text : {"16385", "0", "-1", "1.0", "1e3", "0x10", "", "+", "18446744073709551617", "4 2"}) {
        value = 7;
        EXPECT_FALSE(parseWholeNumber(text, 1, 16384, value)) << text;
        EXPECT_EQ(value, 7) << text;
    }
    // One below the smallest 64-bit value, so it has to be refused before it wraps.
    EXPECT_FALSE(parseWholeNumber("-9223372036854775809", std::numeric_limits<std::int64_t>::min(), 0, value));
}

} // namespace
