// Fitting a light name into its 63-byte field.

#include "host/params/LightNameData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LightNameData, NamesAreCutToSixtyThreeBytesAtACharacterBoundary)
{
    const std::string ascii(70, 'a');
    std::string twoByte;
    std::string threeByte;
    for (int i = 0; i < 40; ++i) {
        twoByte += "\xC3\xA9";
        threeByte += "\xE2\x82\xAC";
    }
    struct Case {
        std::string name;
        std::size_t kept;
    };
    const Case cases[] = {
        {"Key", 3}, {std::string(63, 'k'), 63}, {ascii, 63}, {twoByte, 62}, {threeByte, 63}, {"", 0},
        {std::string(62, 'a') + "\xC3\xA9", 62}, // the character at the limit goes whole
    };
    for (const Case& c : cases) {
        const std::string_view fitted = fittedLightName(c.name);
        EXPECT_EQ(fitted.size(), c.kept) << c.name;
        EXPECT_EQ(fitted, std::string_view(c.name).substr(0, c.kept));
    }
}

} // namespace
