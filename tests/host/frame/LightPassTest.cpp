// The per-light pass: how many sub-frames a shutter takes, where they lie,
// and what the engine is told while it draws them.

#include "host/EntryPoint.h"
#include "host/frame/CompositionFixture.h"
#include "host/frame/LightPass.h"
#include "render/HostProgress.h"
#include "tools/host/HostSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(LightPass, SubFramesFollowTheDistanceTheShutterSweeps)
{
    struct Case {
        double distance;
        double shutter;
        std::int32_t high;
        std::int32_t draft;
    };
    for (const Case c : {Case{0.0, 180.0, 4, 3}, Case{0.2, 180.0, 12, 4}, Case{10.0, 180.0, 16, 8},
                         Case{0.05, 180.0, 4, 3}, Case{1e300, 720.0, 16, 8},
                         Case{std::numeric_limits<double>::quiet_NaN(), 180.0, 4, 3}}) {
        EXPECT_EQ(c.high, subFrameCount(c.distance, c.shutter, true)) << c.distance;
        EXPECT_EQ(c.draft, subFrameCount(c.distance, c.shutter, false)) << c.distance;
    }
}

TEST(LightPass, SubFramesSpanTheOpenPartOfTheFrame)
{
    // k / (n − 1) × shutter / 360: a half-open shutter ends half-way to the
    // next frame's state, a fully open one at it and never beyond.
    EXPECT_EQ(0.0f, subFramePosition(0, 4, 180.0));
    EXPECT_FLOAT_EQ(1.0f / 6.0f, subFramePosition(1, 4, 180.0));
    EXPECT_FLOAT_EQ(0.5f, subFramePosition(3, 4, 180.0));
    EXPECT_FLOAT_EQ(1.0f, subFramePosition(3, 4, 360.0));
    EXPECT_FLOAT_EQ(1.0f, subFramePosition(7, 8, 720.0));
    EXPECT_EQ(0.0f, subFramePosition(0, 1, 180.0));
}

TEST(LightPass, TheEngineKnowsWhenItDrawsSubFrames)
{
    standin::HostSession session(&EntryPointFunc);
    ASSERT_NO_FATAL_FAILURE(hosttest::setUpInstance(session));
    std::vector<int> flags;
    session.progressAnswer = [&flags](std::int32_t, std::int32_t) {
        flags.push_back(motionBlurPassFlag);
        return hostapi::kErrNone;
    };
    standin::Frame input(standin::Depth::Bits8, 32, 32);
    standin::Frame output(standin::Depth::Bits8, 32, 32);
    ASSERT_EQ(hostapi::kErrNone, session.render(&input, output));
    EXPECT_EQ(std::vector<int>(14, 0), flags);

    flags.clear();
    session.in().shutterAngle = 180 << 16;
    ASSERT_EQ(hostapi::kErrNone, session.render(&input, output));
    // The 14 elements of the default flare in 4 sub-frames.
    EXPECT_EQ(std::vector<int>(56, 1), flags);
    EXPECT_EQ(0, motionBlurPassFlag);
}

TEST(LightPass, ALightDarkAtBothEndsOfTheShutterDrawsNothing)
{
    // A few elements of the default flare draw whatever the brightness:
    // a pass whose every sub-frame is dark must not reach the engine, as
    // without motion blur. A light that comes on by the next frame still
    // streaks.
    struct Case {
        const char* name;
        bool useLights;
        double now; ///< the light's intensity, or Brightness at the location
        double next;
        bool drawn;
    };
    for (const Case c : {Case{"Brightness 0", false, 0.0, 0.0, false}, Case{"intensity 0", true, 0.0, 0.0, false},
                         Case{"negative intensity", true, -50.0, -50.0, false},
                         Case{"coming on", true, 0.0, 100.0, true}}) {
        standin::HostSession session(&EntryPointFunc);
        ASSERT_NO_FATAL_FAILURE(hosttest::setUpInstance(session));
        session.scene().defaultCameraDistance = 200.0;
        hosttest::addSceneLight(session.scene(), "Light", {24, 16, 0}).light->intensity.keys = {
            {0.0, {c.now}}, {1.0 / 30.0, {c.next}}};
        std::string error;
        const auto set = [&](const char* name, const std::string& value) {
            ASSERT_TRUE(session.setValue(name, value, error)) << error;
        };
        set("Light Source Location", "24,16");
        if (c.useLights) {
            set("Use Lights", "on");
            set("Use Light Intensity", "on");
        } else {
            set("Brightness", std::to_string(c.now));
        }
        session.in().shutterAngle = 180 << 16;
        standin::Frame input(standin::Depth::Bits8, 48, 32);
        standin::Frame output(standin::Depth::Bits8, 48, 32);
        ASSERT_EQ(hostapi::kErrNone, session.render(&input, output)) << c.name;
        double brightest = 0.0;
        for (std::int32_t y = 0; y < output.height(); ++y) {
            for (std::int32_t x = 0; x < output.width(); ++x) {
                for (int channel = 0; channel < 4; ++channel) {
                    brightest = std::max(brightest, output.channel(x, y, channel));
                }
            }
        }
        EXPECT_EQ(c.drawn, brightest > 0.0) << c.name;
        session.teardown();
    }
}

} // namespace
