/*
 * Checks how the gradients turn a pixel position into a returned parameter and four colour bytes.
 * Between the ends the three colour bytes are blended and the fourth is left as the caller had it;
 * at or past an end the stored colour is copied with its fourth byte. The tests therefore prefill
 * the output with a marker wherever a blend must leave that byte alone.
 */
#include "render/raster/QFGradient.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

using Bytes = std::array<std::uint8_t, 4>;

TEST(QFGradient, BlendsBetweenItsColoursAndCopiesThemWholeAtTheEnds)
{
    const QFGradient gradient({10, 20, 200, 1}, {110, 220, 0, 2});
    Bytes out{7, 7, 7, 7};
    // The parameter comes back unclamped even though the colour stops at the end.
    EXPECT_FLOAT_EQ(gradient.colourAt(-0.5f, 0.0f, 0.0f, out), -0.5f);
    EXPECT_EQ(out, (Bytes{10, 20, 200, 1}));
    EXPECT_FLOAT_EQ(gradient.colourAt(1.0f, 0.0f, 0.0f, out), 1.0f);
    EXPECT_EQ(out, (Bytes{110, 220, 0, 2}));
    out = {7, 7, 7, 7};
    EXPECT_FLOAT_EQ(gradient.colourAt(0.25f, 0.0f, 0.0f, out), 0.25f);
    EXPECT_EQ(out, (Bytes{35, 70, 150, 7}));
    // Nothing is expected of the result; the call only has to return.
    gradient.colourAt(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, out);
}

/// A fall-off along x from the origin over 10 pixels, black to 200 grey.
std::unique_ptr<QFInverseFallOffGradient> fallOff(std::int32_t shape, float intensity)
{
    auto gradient = std::make_unique<QFInverseFallOffGradient>();
    gradient->colour0 = {0, 0, 0, 9};
    gradient->colour1 = {200, 100, 40, 8};
    gradient->directionX = 10.0f;
    // Matches directionX squared, so x = 5 projects to 5 × 10 / 100 = 0.5.
    gradient->squaredLength = 100.0f;
    gradient->fallOff = 2.0f;
    gradient->intensity = intensity;
    gradient->shape = shape;
    return gradient;
}

TEST(QFInverseFallOffGradient, ShapesTheProjectionAndScalesByIntensity)
{
    // Blends truncate: 0.125 × 100 = 12.5 gives 12. Intensity 3 takes red to 300, held at 255,
    // while the returned parameter stays 0.5. The unlisted shape 7 acts as linear.
    const struct {
        std::int32_t shape;
        float intensity;
        float parameter;
        Bytes colour;
    } cases[] = {
        {kFallOffLinear, 1.0f, 0.5f, {100, 50, 20, 0x77}},
        {kFallOffSquare, 1.0f, 0.25f, {50, 25, 10, 0x77}},
        {kFallOffCube, 1.0f, 0.125f, {25, 12, 5, 0x77}},
        // e^((0.5 − 1) × 2) = 0.3679.
        {kFallOffExponential, 1.0f, 0.36787944f, {73, 36, 14, 0x77}},
        {7, 1.0f, 0.5f, {100, 50, 20, 0x77}},
        {kFallOffLinear, 3.0f, 0.5f, {255, 150, 60, 0x77}},
    };
    for (const auto& c : cases) {
        const auto gradient = fallOff(c.shape, c.intensity);
        Bytes out{0x77, 0x77, 0x77, 0x77};
        const QFGradient& base = *gradient;
        // The 0.9 must have no effect, since the fall-off projects x and y itself.
        EXPECT_FLOAT_EQ(base.colourAt(0.9f, 5.0f, 3.0f, out), c.parameter) << c.shape;
        EXPECT_EQ(out, c.colour) << c.shape;
    }
}

TEST(QFInverseFallOffGradient, EndsIgnoreTheIntensity)
{
    const auto gradient = fallOff(kFallOffLinear, 2.0f);
    Bytes out{};
    EXPECT_FLOAT_EQ(gradient->colourAt(0.0f, 0.0f, 0.0f, out), 0.0f);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 9}));
    // Projects to −1.2, yet gives the end colour: distance counts on both sides of the origin.
    gradient->colourAt(0.0f, -12.0f, 50.0f, out);
    EXPECT_EQ(out, (Bytes{200, 100, 40, 8}));
    // A zero direction is undefined at the origin: the start colour.
    gradient->squaredLength = 0.0f;
    gradient->directionX = 0.0f;
    gradient->colourAt(0.0f, 0.0f, 0.0f, out);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 9}));
}

} // namespace
