/*
 * Pins down how a render context gets its defaults, its light colour and its flare centre. Each
 * test starts from initRenderContext and then calls the function under test, since the setters and
 * the centre update write into that same context. The light colour exists for 8-bit, 16-bit and
 * float samples; tables of cases check each depth's own numbers, and a common signature then lets
 * the same channel tests run over all three. The base colour is scaled so that its largest channel
 * is 1, while the strength is kept apart in the brightness.
 */
#include "render/base/QFRenderContext.h"

#include "flare/QFFlareRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using Colour = std::array<std::uint8_t, 4>; // A, R, G, B

TEST(QFRenderContext, InitSetsTheDefaultsAndKeepsTheFrame)
{
    std::uint8_t frame[4] = {};
    // The frame fields are filled in before the call because initRenderContext has to leave them
    // alone and set only the drawing defaults around them.
    QFRenderContext context{};
    context.pixels = frame;
    context.rowBytes = 4;
    context.width = 1;
    context.height = 1;
    context.clipBottom = 1;
    context.clipRight = 1;
    context.bitDepth = 8;
    // These two start away from their defaults, so the zeros expected below prove that the call
    // resets them and did not just find them zero.
    context.edgeReact = 2.0f;
    context.edgeVisualize = 1;
    initRenderContext(context);

    EXPECT_EQ(context.pixels, frame);
    EXPECT_EQ(context.rowBytes, 4);
    EXPECT_EQ(context.width, 1);
    EXPECT_EQ(context.height, 1);
    EXPECT_EQ(context.clipBottom, 1);
    EXPECT_EQ(context.clipRight, 1);
    EXPECT_EQ(context.bitDepth, 8);

    for (const float one : {context.colorR, context.colorG, context.colorB, context.brightness, context.baseR,
                            context.baseG, context.baseB, context.scale}) {
        EXPECT_EQ(one, 1.0f);
    }
    EXPECT_EQ(context.lightX, 100.0f);
    EXPECT_EQ(context.lightY, 100.0f);
    EXPECT_EQ(context.bytesPerPixel, 4);
    EXPECT_EQ(context.edgeWidth, 0.25f);
    EXPECT_EQ(context.edgeFeather, 0.5f);
    EXPECT_EQ(context.edgeReact, 0.0f);
    EXPECT_EQ(context.edgeVisualize, 0);
}

/// One call of a light-colour function and what it must leave in the context.
template <typename Sample>
struct LightCase {
    const char* what;
    // The order is A, R, G, B, so an entry such as {0, 255, 128, 0} is a full red with half green;
    // the first value has no effect on the light.
    Colour colour;
    std::int16_t mode;
    const Sample* sample; // null: no sample taken
    // Brightness handed to the function; expectedBrightness is what remains after the sample's
    // alpha or luminance has acted on it.
    float brightness;
    std::array<float, 3> base;
    float expectedBrightness;
};

// Sample has to be named at the call, as it cannot be deduced from the nested braces of the case
// list; Setter is deduced from the function passed.
template <typename Sample, typename Setter>
void checkLightCases(Setter set, std::initializer_list<LightCase<Sample>> cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh context for each case keeps one case's colour and brightness from hiding a value
        // the next one fails to write.
        QFRenderContext context{};
        initRenderContext(context);
        set(context, c.colour.data(), c.sample, c.mode, c.brightness);
        EXPECT_FLOAT_EQ(context.baseR, c.base[0]);
        EXPECT_FLOAT_EQ(context.baseG, c.base[1]);
        EXPECT_FLOAT_EQ(context.baseB, c.base[2]);
        // An absolute tolerance is used because some expected values are 0 or come from one minus
        // a fraction, where rounding leaves a small remainder.
        EXPECT_NEAR(context.brightness, c.expectedBrightness, 1e-6f);
        // The colour is the base colour times the brightness.
        EXPECT_FLOAT_EQ(context.colorR, context.baseR * context.brightness);
        EXPECT_FLOAT_EQ(context.colorG, context.baseG * context.brightness);
        EXPECT_FLOAT_EQ(context.colorB, context.baseB * context.brightness);
    }
}

// At 8 bits full scale is 255. Mode 1 tints the light by the sample's colour, 2 dims it by the
// sample's alpha, 3 does both, 4 multiplies by the alpha, and 5 and 6 multiply by the luminance
// and by its complement.
TEST(QFRenderContext, LightColour8)
{
    static constexpr std::uint8_t opaque[4] = {255, 10, 20, 30};
    static constexpr std::uint8_t white[4] = {255, 255, 255, 255};
    static constexpr std::uint8_t black[4] = {255, 0, 0, 0};
    // Alpha 51 is 51 / 255 = 0.2, so mode 4 keeps 0.2 of the brightness and mode 3 keeps the other
    // 0.8, written as 204 / 255.
    static constexpr std::uint8_t tint[4] = {51, 128, 64, 0};
    const Colour orange{0, 255, 128, 0};
    const Colour whiteColour{0, 255, 255, 255};
    // Red is already at full scale in the orange, so scaling by the largest channel leaves green
    // at 128 / 255.
    const float g = 128.0f / 255.0f;
    // Tinted channels are scaled again by their largest, so 127, 63, 0 become 1, 63 / 127, 0 while
    // the brightness stays 1. A product that is black in all channels falls back to white. A null
    // sample, or a mode outside 0 to 6, leaves both the colour and the brightness as they were
    // given.
    checkLightCases<std::uint8_t>(setLightColor8, {
        {"mode 0", orange, 0, nullptr, 1.5f, {1.0f, g, 0.0f}, 1.5f},
        {"black becomes white", {0, 0, 0, 0}, 0, nullptr, 2.0f, {1.0f, 1.0f, 1.0f}, 2.0f},
        {"alpha ignored", {255, 0, 0, 0}, 0, nullptr, 1.0f, {1.0f, 1.0f, 1.0f}, 1.0f},
        {"mode 2 opaque", orange, 2, opaque, 1.5f, {1.0f, g, 0.0f}, 0.0f},
        // (128 * 255) >> 8 = 127 and (64 * 255) >> 8 = 63.
        {"mode 1 tint", whiteColour, 1, tint, 1.0f, {1.0f, 63.0f / 127.0f, 0.0f}, 1.0f},
        {"mode 3 tint and alpha", whiteColour, 3, tint, 1.0f, {1.0f, 63.0f / 127.0f, 0.0f}, 204.0f / 255.0f},
        {"mode 4", orange, 4, tint, 1.0f, {1.0f, g, 0.0f}, 0.2f},
        {"mode 5 white", orange, 5, white, 1.5f, {1.0f, g, 0.0f}, 1.5f},
        {"mode 6 white", orange, 6, white, 1.5f, {1.0f, g, 0.0f}, 0.0f},
        {"mode 1 black sample", orange, 1, black, 1.0f, {1.0f, 1.0f, 1.0f}, 1.0f},
        {"no sample", orange, 2, nullptr, 1.5f, {1.0f, g, 0.0f}, 1.5f},
        {"mode 7", orange, 7, opaque, 1.5f, {1.0f, g, 0.0f}, 1.5f},
        {"mode -1", orange, -1, opaque, 1.5f, {1.0f, g, 0.0f}, 1.5f},
    });
}

// The cases follow the 8-bit ones except for black: here a black light, or a light tinted to
// black, stays 0, 0, 0 and is not replaced by white.
TEST(QFRenderContext, LightColour16)
{
    static constexpr std::uint16_t opaque[4] = {0x8000, 10, 20, 30};
    // Full scale is 0x8000 at this depth, not 0xFFFF, so this sample is exactly white and mode 6
    // must bring the brightness to 0.
    static constexpr std::uint16_t white[4] = {0x8000, 0x8000, 0x8000, 0x8000};
    static constexpr std::uint16_t black[4] = {0x8000, 0, 0, 0};
    // As fractions of 0x8000 this is alpha 0.25, red 0.5, green 0.25. Tinting white gives 0.5,
    // 0.25, 0, which scales to 1, 0.5, 0; mode 3 also leaves 1 - 0.25 = 0.75 of the brightness.
    static constexpr std::uint16_t tint[4] = {0x2000, 0x4000, 0x2000, 0};
    const Colour orange{0, 255, 128, 0};
    const Colour whiteColour{0, 255, 255, 255};
    const float g = 128.0f / 255.0f;
    checkLightCases<std::uint16_t>(setLightColor16, {
        {"mode 0", orange, 0, nullptr, 1.5f, {1.0f, g, 0.0f}, 1.5f},
        {"black stays black", {0, 0, 0, 0}, 0, nullptr, 2.0f, {0.0f, 0.0f, 0.0f}, 2.0f},
        {"mode 2 opaque", orange, 2, opaque, 1.5f, {1.0f, g, 0.0f}, 0.0f},
        {"mode 1 tint", whiteColour, 1, tint, 1.0f, {1.0f, 0.5f, 0.0f}, 1.0f},
        {"mode 3 tint and alpha", whiteColour, 3, tint, 1.0f, {1.0f, 0.5f, 0.0f}, 0.75f},
        {"mode 4", orange, 4, tint, 1.0f, {1.0f, g, 0.0f}, 0.25f},
        {"mode 5 white", orange, 5, white, 1.5f, {1.0f, g, 0.0f}, 1.5f},
        {"mode 6 white", orange, 6, white, 1.5f, {1.0f, g, 0.0f}, 0.0f},
        {"mode 1 black sample", orange, 1, black, 1.0f, {0.0f, 0.0f, 0.0f}, 1.0f},
        {"no sample", orange, 2, nullptr, 1.5f, {1.0f, g, 0.0f}, 1.5f},
        {"mode 7", orange, 7, opaque, 1.5f, {1.0f, g, 0.0f}, 1.5f},
    });
}

// Samples are plain fractions here, so the results match the 16-bit ones, but a black result
// becomes white as it does at 8 bits.
TEST(QFRenderContext, LightColourFloat)
{
    static constexpr float opaque[4] = {1.0f, 0.1f, 0.2f, 0.3f};
    static constexpr float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float black[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    static constexpr float tint[4] = {0.25f, 0.5f, 0.25f, 0.0f};
    const Colour orange{0, 255, 128, 0};
    const Colour whiteColour{0, 255, 255, 255};
    const float g = 128.0f / 255.0f;
    checkLightCases<float>(setLightColorFloat, {
        {"mode 0", orange, 0, nullptr, 1.5f, {1.0f, g, 0.0f}, 1.5f},
        {"black becomes white", {0, 0, 0, 0}, 0, nullptr, 2.0f, {1.0f, 1.0f, 1.0f}, 2.0f},
        {"mode 2 opaque", orange, 2, opaque, 1.5f, {1.0f, g, 0.0f}, 0.0f},
        {"mode 1 tint", whiteColour, 1, tint, 1.0f, {1.0f, 0.5f, 0.0f}, 1.0f},
        {"mode 3 tint and alpha", whiteColour, 3, tint, 1.0f, {1.0f, 0.5f, 0.0f}, 0.75f},
        {"mode 4", orange, 4, tint, 1.0f, {1.0f, g, 0.0f}, 0.25f},
        {"mode 5 white", orange, 5, white, 1.5f, {1.0f, g, 0.0f}, 1.5f},
        {"mode 6 white", orange, 6, white, 1.5f, {1.0f, g, 0.0f}, 0.0f},
        {"mode 1 black sample", orange, 1, black, 1.0f, {1.0f, 1.0f, 1.0f}, 1.0f},
        {"no sample", orange, 2, nullptr, 1.5f, {1.0f, g, 0.0f}, 1.5f},
        {"mode 7", orange, 7, opaque, 1.5f, {1.0f, g, 0.0f}, 1.5f},
    });
}

/// The three light-colour functions behind one signature: the sample's
/// channels are given on a 0..1 scale and converted to the depth's own.
struct LightSetter {
    const char* name;
    // A plain function pointer is enough because the lambdas stored in it capture nothing.
    void (*set)(QFRenderContext&, const std::uint8_t colour[4], const std::array<float, 4>& sample,
                std::int16_t mode, float brightness);
};

const LightSetter kLightSetters[] = {
    {"8-bit",
     [](QFRenderContext& c, const std::uint8_t colour[4], const std::array<float, 4>& s, std::int16_t mode, float b) {
         std::uint8_t sample[4];
         for (int i = 0; i < 4; ++i) {
             // The cast truncates: 0.5 becomes 127, not 128. Tests that go through this table
             // therefore use 0 and 1, or compare results of the same depth with each other.
             sample[i] = static_cast<std::uint8_t>(s[static_cast<std::size_t>(i)] * 255.0f);
         }
         setLightColor8(c, colour, sample, mode, b);
     }},
    {"16-bit",
     [](QFRenderContext& c, const std::uint8_t colour[4], const std::array<float, 4>& s, std::int16_t mode, float b) {
         std::uint16_t sample[4];
         for (int i = 0; i < 4; ++i) {
             // The scale is 32768, so 1.0 becomes 0x8000, the full scale of the 16-bit function,
             // and still fits the unsigned type.
             sample[i] = static_cast<std::uint16_t>(s[static_cast<std::size_t>(i)] * 32768.0f);
         }
         setLightColor16(c, colour, sample, mode, b);
     }},
    {"float",
     [](QFRenderContext& c, const std::uint8_t colour[4], const std::array<float, 4>& s, std::int16_t mode, float b) {
         setLightColorFloat(c, colour, s.data(), mode, b);
     }},
};

TEST(QFRenderContext, LuminanceWeighsRedGreenAndBlueApart)
{
    // A fully opaque sample of one pure colour: its luminance is that
    // colour's weight, 0.299, 0.587 or 0.114 of white.
    struct Case {
        const char* what;
        std::array<float, 4> sample; // A, R, G, B
        float weight;
    };
    const Case cases[] = {
        {"red", {1.0f, 1.0f, 0.0f, 0.0f}, 0.299f},
        {"green", {1.0f, 0.0f, 1.0f, 0.0f}, 0.587f},
        {"blue", {1.0f, 0.0f, 0.0f, 1.0f}, 0.114f},
    };
    // With a white light the untinted base is 1, 1, 1, so only the brightness can show the
    // sample's effect.
    const Colour white{0, 255, 255, 255};
    for (const LightSetter& setter : kLightSetters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(setter.name) + " " + c.what);
            QFRenderContext context{};
            initRenderContext(context);
            setter.set(context, white.data(), c.sample, kObscureLuminance, 2.0f);
            // For red this is 2 × 0.299 = 0.598, and the inverse mode below gives 2 × 0.701 =
            // 1.402.
            EXPECT_NEAR(context.brightness, 2.0f * c.weight, 1e-5f);
            // The same context is used again on purpose: the result must come from the brightness
            // argument, not from what the previous call left behind.
            setter.set(context, white.data(), c.sample, kObscureInverseLuminance, 2.0f);
            EXPECT_NEAR(context.brightness, 2.0f * (1.0f - c.weight), 1e-5f);
        }
    }
}

TEST(QFRenderContext, TintTakesEachChannelFromItsOwnSampleChannel)
{
    // A pure sample keeps only its own channel of a white light; alpha,
    // the sample's first channel, tints nothing.
    const Colour white{0, 255, 255, 255};
    for (const LightSetter& setter : kLightSetters) {
        for (int channel = 0; channel < 3; ++channel) {
            SCOPED_TRACE(std::string(setter.name) + " channel " + std::to_string(channel));
            // Alpha is neither 0 nor 1, so a function that read the channels one place off would
            // let it show up in the base colour.
            std::array<float, 4> sample{0.5f, 0.0f, 0.0f, 0.0f};
            // Colour channels start at index 1, after alpha.
            sample[static_cast<std::size_t>(channel) + 1] = 1.0f;
            QFRenderContext context{};
            initRenderContext(context);
            setter.set(context, white.data(), sample, kObscureRgb, 1.0f);
            const float base[3] = {context.baseR, context.baseG, context.baseB};
            for (int k = 0; k < 3; ++k) {
                // Exact equality holds even where 8-bit tinting gives 254 in place of 255, because
                // the remaining channel is divided by itself.
                EXPECT_EQ(base[k], k == channel ? 1.0f : 0.0f) << k;
            }
        }
    }
}

TEST(QFRenderContext, PermutedColourAndSampleGivePermutedLight)
{
    // Whatever the mode, the three channels are treated alike: permuting
    // the light colour and the sample's colour channels permutes the base
    // colour and keeps the brightness.
    const std::array<std::uint8_t, 3> colour{250, 120, 30};
    // The tint moves the peak: 250, 120, 30 times these factors is about 62, 105, 15, so green is
    // the largest channel in the tinting modes and red in the others.
    const std::array<float, 3> tint{0.25f, 0.875f, 0.5f};
    // One rotation and two swaps; the rotation would expose an exchange of two channels that a
    // swap alone could undo.
    const std::array<int, 3> orders[] = {{1, 2, 0}, {2, 1, 0}, {0, 2, 1}};
    for (const LightSetter& setter : kLightSetters) {
        // This loop needs the mode constants to be consecutive, with kObscureNone first and
        // kObscureInverseLuminance last.
        for (std::int16_t mode = kObscureNone; mode <= kObscureInverseLuminance; ++mode) {
            // Builds the light for one channel order: the colour and the tint are permuted
            // together, while alpha stays 0.75 in front. The context is returned by value so that
            // two results can be compared.
            const auto light = [&](const std::array<int, 3>& order) {
                const Colour c{0, colour[static_cast<std::size_t>(order[0])], colour[static_cast<std::size_t>(order[1])],
                               colour[static_cast<std::size_t>(order[2])]};
                const std::array<float, 4> sample{0.75f, tint[static_cast<std::size_t>(order[0])],
                                                  tint[static_cast<std::size_t>(order[1])],
                                                  tint[static_cast<std::size_t>(order[2])]};
                QFRenderContext context{};
                initRenderContext(context);
                setter.set(context, c.data(), sample, mode, 1.5f);
                return context;
            };
            // The identity order gives the reference that the permuted lights are measured
            // against.
            const QFRenderContext original = light({0, 1, 2});
            const float base[3] = {original.baseR, original.baseG, original.baseB};
            for (const auto& order : orders) {
                SCOPED_TRACE(std::string(setter.name) + " mode " + std::to_string(mode) + " order " +
                             std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
                const QFRenderContext other = light(order);
                // With order 1, 2, 0 the red input is the original green, so the new red must
                // equal the original green bit for bit, and likewise for the other two.
                EXPECT_EQ(other.baseR, base[order[0]]);
                EXPECT_EQ(other.baseG, base[order[1]]);
                EXPECT_EQ(other.baseB, base[order[2]]);
                // The luminance weighs the channels apart, so it moves with
                // the permutation; every other mode keeps the brightness.
                if (mode != kObscureLuminance && mode != kObscureInverseLuminance) {
                    EXPECT_EQ(other.brightness, original.brightness);
                }
            }
        }
    }
}

TEST(QFRenderContext, FlareCentreFollowsTheLightByTheOffset)
{
    QFRenderContext context{};
    initRenderContext(context);
    context.width = 1000;
    context.height = 500;
    context.lightX = 300.0f;
    context.lightY = 200.0f;
    QFFlareRecord flare;

    // The offset is off in a new record, so the centre is the middle of the 1000 × 500 frame
    // wherever the light is.
    updateFlareCentre(context, flare);
    EXPECT_EQ(context.centreFollowsLight, 0);
    EXPECT_EQ(context.centreX, 500.0f);
    EXPECT_EQ(context.centreY, 250.0f);

    flare.centreOffsetEnabled = 1;
    // An offset of 0.5 is the neutral value: the centre then lies exactly on the light.
    flare.centreOffsetX = 0.5f;
    flare.centreOffsetY = 0.5f;
    updateFlareCentre(context, flare);
    EXPECT_EQ(context.centreFollowsLight, 1);
    EXPECT_EQ(context.centreX, 300.0f);
    EXPECT_EQ(context.centreY, 200.0f);

    // Offsets 0, 0: half a frame right of and below the light.
    flare.centreOffsetX = 0.0f;
    flare.centreOffsetY = 0.0f;
    updateFlareCentre(context, flare);
    // Both results fit light + (0.5 - offset) × frame size: 300 + 0.5 × 1000 = 800 and 200 + 0.5 ×
    // 500 = 450. Raising the offset thus moves the centre left and up.
    EXPECT_EQ(context.centreX, 800.0f);
    EXPECT_EQ(context.centreY, 450.0f);
}

} // namespace
