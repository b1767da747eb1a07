/*
 * Checks a colour parameter that keeps red, green, blue and alpha as floats and converts them to
 * and from bytes and a packed integer. Byte arrays run blue, green, red, with a fourth byte that
 * is ignored on input and written as 0 on output. Setting the current colour or resetting it
 * notifies listeners, while setting the default does not. Listeners are created just before the
 * call under test, so that earlier changes are not recorded.
 */
#include "toolkit/params/ColorParam.h"

#include "toolkit/RecordingListener.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::RecordingListener;
using testing_support::SeenChange;
using Bytes = std::array<std::uint8_t, 4>;

Bytes rgbOf(const VY::ColorParam& param)
{
    // The fill of 9 shows whether getRGB writes all four bytes, including the last one, which must
    // come back as 0.
    Bytes out{9, 9, 9, 9};
    param.getRGB(out);
    return out;
}

TEST(ColorParam, SetRGBReadsBlueGreenRedAndStoresAlpha255)
{
    VY::ColorParam param("Color", "test.color.set");
    RecordingListener listener;
    // Blue is 0, green 128 and red 255. The 77 is discarded, and alpha becomes 255.0 rather than
    // 1.0, although the colour channels are scaled to 0..1.
    param.setRGB(Bytes{0, 128, 255, 77});

    EXPECT_EQ(param.red(), 1.0f);
    EXPECT_EQ(param.green(), 128.0f / 255.0f);
    EXPECT_EQ(param.blue(), 0.0f);
    EXPECT_EQ(param.alpha(), 255.0f);
    EXPECT_EQ(rgbOf(param), (Bytes{0, 128, 255, 0}));
    EXPECT_EQ(listener.changes, (std::vector<SeenChange>{{"test.color.set", "1,0.501961,0,255"}}));
}

TEST(ColorParam, EveryByteSurvivesARoundTrip)
{
    VY::ColorParam param("Color", "test.color.roundtrip");
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        // Never equal to byte, since 255 is odd, so a green channel swapped with a neighbour is
        // caught at each value.
        const auto other = static_cast<std::uint8_t>(255 - value);
        param.setRGB(Bytes{byte, other, byte, 0});
        // Reading back truncates, so a quotient that fell just short of its byte would come out
        // one too low. That is why the whole range is walked.
        ASSERT_EQ(rgbOf(param), (Bytes{byte, other, byte, 0})) << value;
    }
}

TEST(ColorParam, GetRGBTruncatesAndClamps)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float channel;
        std::uint8_t byte;
    };
    // 0.999 × 255 = 254.7 gives 254 and 0.5 × 255 = 127.5 gives 127. Converting NaN or an
    // out-of-range float to an integer type is undefined in C++, so the limits must be applied
    // before the conversion.
    const Case cases[] = {
        {0.999f, 254}, {0.5f, 127}, {1.0f, 255}, {1.5f, 255}, {255.0f, 255},
        {-0.5f, 0},    {-inf, 0},   {inf, 255},  {nan, 0},
    };
    for (const Case& c : cases) {
        // The channel goes into red, green and blue at once; defaults match.
        const VY::ColorParam param("Color", "test.color.clamp", c.channel, c.channel, c.channel, 1.0f);
        EXPECT_EQ(rgbOf(param), (Bytes{c.byte, c.byte, c.byte, 0})) << c.channel;
        Bytes defaults{9, 9, 9, 9};
        param.getDefaultRGB(defaults);
        EXPECT_EQ(defaults, (Bytes{c.byte, c.byte, c.byte, 0})) << c.channel;
    }
}

TEST(ColorParam, SetRGBLeavesTheDefaultUnlessItWasSetFromBytesToo)
{
    VY::ColorParam param("Color", "test.color.default", 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(param.isDefault());
    param.setRGB(Bytes{255, 255, 255, 0});
    EXPECT_FALSE(param.isDefault()); // alpha 255 against 1

    RecordingListener listener;
    // Stores alpha 255 in the default as well, which is what makes the two colours equal again.
    param.setDefaultRGB(Bytes{255, 255, 255, 0});
    EXPECT_EQ(listener.notifications, 0);
    EXPECT_TRUE(param.isDefault());
}

TEST(ColorParam, NaNIsNeverAtItsDefault)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Current and default come from the same argument, yet NaN is unequal even to itself, so the
    // comparison fails.
    const VY::ColorParam param("Color", "test.color.nan", nan, 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(param.isDefault());
}

TEST(ColorParam, ResetCopiesTheDefaultAndNotifies)
{
    VY::ColorParam param("Color", "test.color.reset", 0.0f, 0.0f, 1.0f, 1.0f);
    param.setDefaultRGB(Bytes{0, 255, 0, 0});
    param.setRGB(Bytes{255, 0, 0, 0});
    RecordingListener listener;
    param.resetToDefault();
    EXPECT_EQ(rgbOf(param), (Bytes{0, 255, 0, 0}));
    EXPECT_EQ(param.alpha(), 255.0f);
    EXPECT_TRUE(param.isDefault());
    EXPECT_EQ(listener.changes, (std::vector<SeenChange>{{"test.color.reset", "0,1,0,255"}}));
}

TEST(ColorParam, TextFormPrintsTheFourFloats)
{
    const VY::ColorParam param("Color", "test.color.text", 1.0f, 0.5f, 0.0f, 255.0f);
    std::string text;
    param.toString(text);
    // The text runs red first, unlike the byte arrays, and prints the stored floats unscaled.
    EXPECT_EQ(text, "1,0.5,0,255");
}

TEST(ColorParam, CloneCopiesCurrentAndDefaultColours)
{
    VY::ColorParam param("Color", "test.color.clone", 0.25f, 0.5f, 0.75f, 1.0f);
    param.setRGB(Bytes{10, 20, 30, 0});
    const std::unique_ptr<VY::Param> copy = param.clone();
    // A cast to a reference throws std::bad_cast if the clone has another type, which fails the
    // test.
    const auto& colour = dynamic_cast<const VY::ColorParam&>(*copy);
    EXPECT_EQ(rgbOf(colour), (Bytes{10, 20, 30, 0}));
    EXPECT_EQ(colour.alpha(), 255.0f);
    Bytes defaults{};
    colour.getDefaultRGB(defaults);
    EXPECT_EQ(defaults, (Bytes{191, 127, 63, 0})); // 0.75, 0.5, 0.25 × 255 truncated
    EXPECT_TRUE(colour.equals(&param));
    // The copy must keep both colours apart: a clone that took its default from the current colour
    // would report true here.
    EXPECT_FALSE(colour.isDefault());
}

TEST(ColorParam, PackedFormIsBlueInTheLowByte)
{
    VY::ColorParam param("Color", "test.color.packed");
    RecordingListener listener;
    // Red is 0xFF, green 0x80 and blue 0x01. getColor returns the same value with the top byte
    // cleared.
    param.setColor(0xAAFF8001u); // the top byte is ignored
    EXPECT_EQ(param.red(), 1.0f);
    EXPECT_EQ(param.green(), 128.0f / 255.0f);
    EXPECT_EQ(param.blue(), 1.0f / 255.0f);
    EXPECT_EQ(param.getColor(), 0x00FF8001u);
    EXPECT_EQ(rgbOf(param), (Bytes{0x01, 0x80, 0xFF, 0}));
    EXPECT_EQ(listener.notifications, 1);

    param.setDefaultColor(0x00123456u);
    EXPECT_EQ(listener.notifications, 1);
    EXPECT_EQ(param.getDefaultColor(), 0x00123456u);
}

} // namespace
