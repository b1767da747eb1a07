// The render context for one composition light.

#include "host/frame/CameraProjection.h"
#include "host/frame/CompositionFixture.h"
#include "host/frame/RenderAtLights.h"
#include "render/base/QFRenderContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace hosttest {
namespace {

// Checks the render context built for one composition light: its place on screen, brightness,
// colour, depth scale and dimming by a layer in between. The fixture turns a scene light into a
// context by listing the lights, reading the camera position and passing both to
// setUpLightContext. Tests fill the scene and switch settings on first, because contextFor reads
// both when it is called. The depth formula is also tested alone, with this function passed in as
// its exponential.
double exponential(double x)
{
    return std::exp(x);
}

TEST(DepthFactor, FallsWithTheDistanceOverTheDepthScale)
{
    // 5 × e^(−1000 / 500) = 5 × 0.135335, about 0.67668; at distance 0 the factor peaks at 5.
    EXPECT_NEAR(0.67668, depthFactor(1000.0, 500.0, &exponential), 5e-6);
    EXPECT_DOUBLE_EQ(5.0, depthFactor(0.0, 500.0, &exponential));
    // A depth scale below 1 counts as 1.
    for (const double scale : {0.0, 0.5, -20.0}) {
        EXPECT_DOUBLE_EQ(5.0 / std::exp(2.0), depthFactor(2.0, scale, &exponential)) << scale;
    }
}

class LightContext : public CompositionTest {
protected:
    void SetUp() override
    {
        CompositionTest::SetUp();
        settings.brightness = 100.0;
        settings.red = settings.green = settings.blue = 1.0;
        settings.depthScale = 500.0;
        settings.obscurationType = 1; // Alpha
    }

    /// The context for the one light "Light", white and at 50 %,
    /// 1000 in front of the default camera.
    QFRenderContext contextFor()
    {
        std::vector<LightRecord> lights;
        EXPECT_EQ(hostapi::kErrNone, enumerateLights(in(), *suites, in().currentTime, "Light", lights));
        EXPECT_EQ(1u, lights.size());
        double camera[4] = {};
        EXPECT_EQ(hostapi::kErrNone, getCameraPosition(in(), *suites, in().currentTime, camera));
        QFRenderContext context{};
        initRenderContext(context);
        // A failed EXPECT does not stop the helper, so an empty list must not reach front().
        if (!lights.empty()) {
            EXPECT_EQ(hostapi::kErrNone, setUpLightContext(renderTarget(output), *suites, settings, in().currentTime,
                                                           lights.front(), camera, context));
        }
        return context;
    }

    void addTheLight()
    {
        standin::SceneLayer& light = addLight("Light", {1060, 440, -1000});
        // Three different channel values, so swapped channels would show.
        light.light->color = std::array<double, 3>{1.0, 0.5, 0.0};
        light.light->intensity = std::array<double, 1>{50.0};
    }

    // Zeroed, so the switches for the light's intensity, colour, depth and obscuration stay off
    // until a test sets them.
    RenderSettings settings{};
    standin::Frame output{standin::Depth::Bits8, 8, 8};
};

TEST_F(LightContext, TakesTheParametersUnlessTheLightIsAskedFor)
{
    addTheLight();
    const QFRenderContext context = contextFor();
    // (1060, 440, -1000) seen from (960, 540, -2000) through a plane 2000
    // away: twice as far from the centre.
    EXPECT_FLOAT_EQ(1160.0f, context.lightX);
    EXPECT_FLOAT_EQ(340.0f, context.lightY);
    // From the setting of 100, not the light's 50; likewise green stays 1 although the light has
    // 0.5.
    EXPECT_FLOAT_EQ(1.0f, context.brightness);
    EXPECT_FLOAT_EQ(1.0f, context.baseG);
    EXPECT_FLOAT_EQ(1.0f, context.scale);
}

TEST_F(LightContext, TakesTheLightsColourIntensityAndDepth)
{
    addTheLight();
    settings.useLightIntensity = 1;
    settings.colorFromLights = 1;
    settings.useDepthScale = 1;
    const QFRenderContext context = contextFor();
    EXPECT_FLOAT_EQ(0.5f, context.brightness);
    EXPECT_FLOAT_EQ(1.0f, context.baseR);
    // The light's 0.5 passes through a byte: 127.5 truncates to 127.
    EXPECT_FLOAT_EQ(127.0f / 255.0f, context.baseG);
    EXPECT_FLOAT_EQ(0.0f, context.baseB);
    EXPECT_FLOAT_EQ(0.5f * 127.0f / 255.0f, context.colorG);
    // About 1009.95 from the camera, along the line of sight rather than in z alone, which gives a
    // scale near 0.663.
    const double distance = std::hypot(100.0, std::hypot(100.0, 1000.0));
    EXPECT_FLOAT_EQ(static_cast<float>(5.0 / std::exp(distance / 500.0)), context.scale);
}

TEST_F(LightContext, ThreeDLayersObscureWithTheObscurationType)
{
    addTheLight();
    // Centred half-way between the camera (960, 540, −2000) and the light, so the line of sight
    // meets the pane's centre.
    addSolid("Pane", {1010, 490, -1500}, 100, 100, 0.5);
    EXPECT_FLOAT_EQ(1.0f, contextFor().brightness);
    settings.obscuration3D = 1;
    // Alpha: the brightness times what the pane lets through.
    EXPECT_FLOAT_EQ(127.0f / 255.0f, contextFor().brightness);
}

} // namespace
} // namespace hosttest
