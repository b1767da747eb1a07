// Rendering at the composition's lights, with behaviours and the host's
// motion blur, through the module.

#include "EffectFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace effecttest {
namespace {

using standin::Depth;
using standin::Frame;

constexpr std::int32_t kWidth = 96;
constexpr std::int32_t kHeight = 64;
/// Effect time of one frame at the stand-in's 30 frames per second.
constexpr double kFrame = 1.0 / 30.0;

/// The largest difference of any channel between two frames of one size.
double largestDifference(const Frame& a, const Frame& b)
{
    double largest = 0.0;
    for (std::int32_t y = 0; y < a.height(); ++y) {
        for (std::int32_t x = 0; x < a.width(); ++x) {
            for (int c = 0; c < 4; ++c) {
                largest = std::max(largest, std::fabs(a.channel(x, y, c) - b.channel(x, y, c)));
            }
        }
    }
    return largest;
}

/// Red, green and blue summed.
double light(const Frame& frame, std::int32_t x, std::int32_t y)
{
    return frame.channel(x, y, 1) + frame.channel(x, y, 2) + frame.channel(x, y, 3);
}

class LightsRender : public EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        // The image plane 200 in front of the camera: lights at z = 0 land
        // where their x and y say.
        session->scene().defaultCameraDistance = 200.0;
    }

    standin::SceneLayer& addLight(const std::string& name, std::array<double, 3> position)
    {
        standin::SceneLayer layer;
        layer.name = name;
        layer.light = standin::SceneLight{};
        layer.threeD = true;
        layer.position = position;
        session->scene().layers.push_back(layer);
        return session->scene().layers.back();
    }

    std::unique_ptr<Frame> renderOver(Frame& input, hostapi::Error expected = hostapi::kErrNone)
    {
        auto output = std::make_unique<Frame>(input.depth(), input.width(), input.height());
        EXPECT_EQ(expected, session->render(&input, *output));
        return output;
    }

    void setShutter(double degrees) { session->in().shutterAngle = static_cast<hostapi::Fixed>(degrees * 65536.0); }

    std::unique_ptr<Frame> input = opaqueFrame(Depth::Bits8, kWidth, kHeight);
};

TEST_F(LightsRender, EachSelectedLightDrawsTheFlareWhereItIs)
{
    addLight("Key Light", {30, 20, 0});
    addLight("Fill Light", {70, 40, 0});
    setUpInstanceWith(*glowFlare());
    set("Light Source Location", "30,20");
    const auto atFirst = renderOver(*input);
    set("Light Source Location", "70,40");
    const auto atSecond = renderOver(*input);

    set("Use Lights", "on");
    set("Light Source Naming", "key");
    EXPECT_EQ(0.0, largestDifference(*atFirst, *renderOver(*input)));
    set("Light Source Naming", "FILL");
    EXPECT_EQ(0.0, largestDifference(*atSecond, *renderOver(*input)));

    set("Light Source Naming", "LIGHT");
    const auto both = renderOver(*input);
    EXPECT_GT(light(*both, 30, 20), light(*atSecond, 30, 20) + 0.5);
    EXPECT_GT(light(*both, 70, 40), light(*atFirst, 70, 40) + 0.5);
}

TEST_F(LightsRender, WithoutALightToFollowTheOutputIsTheInput)
{
    addLight("Light 1", {30, 20, 0});
    addLight("Behind", {30, 20, -500});
    addLight("Hidden", {30, 20, 0}).videoOn = false;
    setUpInstanceWith(*glowFlare());
    set("Use Lights", "on");
    for (const char* name : {"Spot", "Behind", "Hidden"}) {
        set("Light Source Naming", name);
        EXPECT_EQ(0.0, largestDifference(*input, *renderOver(*input))) << name;
    }
}

TEST_F(LightsRender, TheLightsIntensityAndColourServeAsTheParametersWould)
{
    standin::SceneLayer& red = addLight("Light", {40, 30, 0});
    red.light->color = std::array<double, 3>{1.0, 0.0, 0.0};
    red.light->intensity = std::array<double, 1>{50.0};
    setUpInstanceWith(*glowFlare());
    set("Light Source Location", "40,30");
    set("Brightness", "50");
    set("Color", "#FF0000");
    const auto asParameters = renderOver(*input);

    set("Brightness", "100");
    set("Color", "#FFFFFF");
    set("Use Lights", "on");
    set("Use Light Intensity", "on");
    set("Color from Light(s)", "on");
    EXPECT_EQ(0.0, largestDifference(*asParameters, *renderOver(*input)));
}

TEST_F(LightsRender, AnOpaqueThreeDLayerBetweenCameraAndLightHidesIt)
{
    addLight("Light", {40, 30, 0});
    standin::SceneLayer wall{"Wall", "", 0, 0, 0, 40, 40};
    wall.solid = std::array<double, 4>{0.0, 0.0, 0.0, 1.0};
    wall.threeD = true;
    wall.position = std::array<double, 3>{40, 30, -100};
    session->scene().layers.push_back(wall);
    setUpInstanceWith(*glowFlare());
    set("Use Lights", "on");
    set("Obscuration Type", "Alpha");
    EXPECT_GT(largestDifference(*input, *renderOver(*input)), 0.5);
    set("3D Obscuration", "on");
    EXPECT_EQ(0.0, largestDifference(*input, *renderOver(*input)));
}

TEST_F(LightsRender, AStillLightUnderAShutterGivesTheUnblurredFrame)
{
    addLight("Light", {40, 30, 100});
    setUpInstanceWith(*glowFlare());
    struct Case {
        const char* useLights;
        const char* z;
    };
    // The flare at a point, at a point in depth, and at a light: the
    // frame's end state is worked out the same way for the next frame.
    for (const Case c : {Case{"off", "0"}, Case{"off", "100"}, Case{"on", "0"}}) {
        set("Use Lights", c.useLights);
        set("Light Source Location", "40,30");
        set("Light Source Z Location", c.z);
        setShutter(0.0);
        const auto still = renderOver(*input);
        setShutter(180.0);
        const auto blurred = renderOver(*input);
        // Only the screen of the averaged sub-frames over the layer differs
        // from drawing over it directly.
        EXPECT_LE(largestDifference(*still, *blurred), 2.0 / 255.0) << c.useLights << " " << c.z;
        EXPECT_GT(largestDifference(*input, *blurred), 0.5) << c.useLights << " " << c.z;
    }
}

TEST_F(LightsRender, AMovingLightLeavesAStreakAlongItsMotion)
{
    // 30 pixels to the right per frame.
    standin::SceneLayer& moving = addLight("Light", {20, 32, 0});
    moving.position.keys = {{0.0, {20, 32, 0}}, {kFrame, {50, 32, 0}}};
    setUpInstanceWith(*glowFlare());
    set("Use Lights", "on");
    const auto still = renderOver(*input);
    setShutter(180.0);
    const auto half = renderOver(*input);
    setShutter(360.0);
    const auto whole = renderOver(*input);
    // Ahead of the light, within the half frame the shutter is open, the
    // flare has been; behind it, less of it stays.
    EXPECT_GT(light(*half, 32, 32), light(*still, 32, 32) + 0.1);
    EXPECT_LT(light(*half, 12, 32), light(*still, 12, 32));
    // A whole frame open reaches further.
    EXPECT_GT(light(*whole, 45, 32), light(*half, 45, 32) + 0.1);
    // Across the motion the streak stays as narrow as the flare.
    EXPECT_NEAR(light(*input, 32, 2), light(*half, 32, 2), 0.05);
}

TEST_F(LightsRender, TheBehaviourOfTheNextFrameEndsTheShutter)
{
    addLight("Light", {40, 30, 0});
    setUpInstanceWith(*glowFlare());
    set("Use Lights", "on");
    set("Looping Behavior", "Blink");
    // Frame 15 of the one-second cycle is lit, frame 16 dark.
    session->setTime(15 * kFrame);
    const auto lit = renderOver(*input);
    session->setTime(16 * kFrame);
    const auto dark = renderOver(*input);
    EXPECT_EQ(0.0, largestDifference(*input, *dark));
    session->setTime(15 * kFrame);
    setShutter(360.0);
    const auto fading = renderOver(*input);
    // Beside the light, where the lit flare does not saturate.
    EXPECT_LT(light(*fading, 42, 30), light(*lit, 42, 30) - 0.1);
    EXPECT_GT(light(*fading, 42, 30), light(*dark, 42, 30) + 0.1);
}

TEST_F(LightsRender, SubFramesReportProgressOverEveryTileAndSubFrame)
{
    // 600 × 300 at 8 bits is cut into 3 × 2 tiles; a still light at high
    // quality takes 4 sub-frames per tile.
    setUpInstanceWith(*hiddenElementFlare());
    setShutter(180.0);
    const auto large = opaqueFrame(Depth::Bits8, 600, 300);
    renderOver(*large);
    ASSERT_EQ(24u, session->progressReports.size());
    for (std::size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(static_cast<std::int32_t>(i), session->progressReports[i].first);
        EXPECT_EQ(24, session->progressReports[i].second);
    }

    // A host that asks to stop ends every loop at once.
    session->progressReports.clear();
    session->progressAnswer = [](std::int32_t done, std::int32_t) {
        return done == 5 ? hostapi::kErrUserCancel : hostapi::kErrNone;
    };
    renderOver(*large, hostapi::kErrUserCancel);
    EXPECT_EQ(6u, session->progressReports.size());
}

TEST_F(LightsRender, ProgressCountsPastSixteenBits)
{
    // 100 elements in 4 sub-frames over 12 × 8 tiles: 38,400 reports.
    auto flare = hiddenElementFlare();
    flare->count = 100;
    for (QFElementRecord& element : flare->elements) {
        element = flare->elements[0];
    }
    setUpInstanceWith(*flare);
    setShutter(180.0);
    Frame large(Depth::Bits8, 3072, 2048);
    renderOver(large);
    ASSERT_EQ(38400u, session->progressReports.size());
    EXPECT_EQ(32768, session->progressReports[32768].first);
    EXPECT_EQ(38399, session->progressReports.back().first);
    EXPECT_EQ(38400, session->progressReports.back().second);
}

TEST_F(LightsRender, TilePassesDrawNoEdgeBand)
{
    setUpInstanceWith(*hiddenElementFlare());
    set("Edge Visualization", "on");
    set("Edge React", "1");
    EXPECT_GT(largestDifference(*input, *renderOver(*input)), 0.5);
    setShutter(180.0);
    for (const Depth depth : {Depth::Bits8, Depth::Bits16, Depth::Float}) {
        const auto frame = opaqueFrame(depth, kWidth, kHeight);
        // Screening the empty tiles over the layer may lift 16-bit values
        // by one step.
        EXPECT_LE(largestDifference(*frame, *renderOver(*frame)), 1.0 / 32768.0) << static_cast<int>(depth);
    }
}

TEST_F(LightsRender, PremiereProDrawsNoMotionBlur)
{
    startSession(standin::SessionOptions{hostapi::kAppPremierePro});
    setUpInstanceWith(*glowFlare());
    set("Light Source Location", "40,30");
    // Lit at frame 15, dark from frame 16: sub-frames would fade it.
    set("Looping Behavior", "Blink");
    session->setTime(15 * kFrame);
    const auto lit = renderOver(*input);
    setShutter(360.0);
    EXPECT_EQ(0.0, largestDifference(*lit, *renderOver(*input)));
}

} // namespace
} // namespace effecttest
