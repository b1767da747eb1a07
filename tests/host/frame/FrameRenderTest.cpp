// The render command's first step: the input layer goes into the output
// once, before anything is drawn there (and the command fails when the
// host cannot put it there: its fill or copy answers an error).

#include "host/EntryPoint.h"
#include "host/frame/CompositionFixture.h"
#include "tools/host/HostSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace {

hostapi::Error failingFill(hostapi::EffectRef, const hostapi::Pixel8*, const hostapi::Rect*, hostapi::World*)
{
    return hostapi::kErrOutOfMemory;
}

hostapi::Error failingCopy(hostapi::EffectRef, const hostapi::World*, hostapi::World*, const hostapi::Rect*,
                           const hostapi::Rect*)
{
    return hostapi::kErrOutOfMemory;
}

TEST(FrameRender, AFailedFillOrCopyOfTheInputFailsTheCommand)
{
    // Drawing the flare over an output the input never reached would hand
    // the host a wrong frame as a good one.
    struct Case {
        const char* name;
        bool failFill;
        std::int32_t inputSize; ///< smaller than the output: the rest is filled
        bool smart;
    };
    for (const Case c : {Case{"copy", false, 32, false}, Case{"fill", true, 16, false},
                         Case{"copy, smart render", false, 32, true}}) {
        standin::HostSession session(&EntryPointFunc);
        ASSERT_NO_FATAL_FAILURE(hosttest::setUpInstance(session));
        hostapi::UtilityCallbacks utils = *session.in().utils;
        if (c.failFill) {
            utils.fill = &failingFill;
        } else {
            utils.copy = &failingCopy;
        }
        session.in().utils = &utils;
        standin::Frame input(standin::Depth::Bits8, c.inputSize, c.inputSize);
        standin::Frame output(standin::Depth::Bits8, 32, 32);
        const hostapi::Error error = c.smart ? session.smartRender(&input, output) : session.render(&input, output);
        EXPECT_EQ(hostapi::kErrOutOfMemory, error) << c.name;
        session.teardown();
    }
}

/// The host's own copy, counted.
int copies = 0;
hostapi::Error (*hostCopy)(hostapi::EffectRef, const hostapi::World*, hostapi::World*, const hostapi::Rect*,
                           const hostapi::Rect*) = nullptr;

hostapi::Error countedCopy(hostapi::EffectRef effect, const hostapi::World* source, hostapi::World* dest,
                           const hostapi::Rect* sourceRect, const hostapi::Rect* destRect)
{
    ++copies;
    return hostCopy(effect, source, dest, sourceRect, destRect);
}

bool samePixels(const standin::Frame& a, const standin::Frame& b)
{
    const auto rowBytes = static_cast<std::size_t>(a.width()) * 4;
    for (std::int32_t y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.row(y), b.row(y), rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

TEST(FrameRender, TheInputReachesTheOutputOnceHoweverTheRenderGoes)
{
    // The output is filled from the input when the render first needs it
    // there: after a banded pass has made its set-ups, before the GL frame,
    // the edge band or the motion-blurred tiles, and at the end when
    // nothing was drawn. Each way it is filled exactly once, and a render
    // that draws nothing hands back the input itself.
    struct Case {
        const char* name;
        std::function<void(standin::HostSession&)> set;
        bool drawsNothing;
    };
    const auto param = [](const char* name, const char* value) {
        return [name, value](standin::HostSession& session) {
            std::string error;
            ASSERT_TRUE(session.setValue(name, value, error)) << error;
        };
    };
    const Case cases[] = {
        {"the default flare", [](standin::HostSession&) {}, false},
        {"no brightness", param("Brightness", "0"), true},
        {"no scale", param("Scale", "0"), true},
        {"at composition lights, of which there are none", param("Use Lights", "on"), true},
        {"with the edge band shown", param("Edge Visualization", "on"), false},
        {"motion-blurred", [](standin::HostSession& session) { session.in().shutterAngle = 180 << 16; }, false},
        {"stopped by the host at the first element",
         [](standin::HostSession& session) {
             session.progressAnswer = [](std::int32_t, std::int32_t) { return hostapi::kErrUserCancel; };
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::HostSession session(&EntryPointFunc);
        ASSERT_NO_FATAL_FAILURE(hosttest::setUpInstance(session));
        c.set(session);
        hostapi::UtilityCallbacks utils = *session.in().utils;
        hostCopy = utils.copy;
        utils.copy = &countedCopy;
        session.in().utils = &utils;
        copies = 0;
        // A patterned layer over an output that starts as something else.
        standin::Frame input(standin::Depth::Bits8, 64, 48);
        standin::Frame output(standin::Depth::Bits8, 64, 48);
        for (std::int32_t y = 0; y < input.height(); ++y) {
            for (std::int32_t x = 0; x < input.width() * 4; ++x) {
                input.row(y)[x] = static_cast<std::uint8_t>(x * 7 + y * 13);
                output.row(y)[x] = 0x5A;
            }
        }
        session.render(&input, output);
        EXPECT_EQ(1, copies);
        EXPECT_EQ(c.drawsNothing, samePixels(input, output));
        session.teardown();
    }
}

TEST(FrameRender, AtTheLightsWithDepthScaleTheScaleParameterShapesNothing)
{
    // Each light's pass draws at its depth factor in place of "Scale": the
    // frame is the same whatever Scale says, down to its smallest values,
    // where the glows' profiles once stopped short.
    const auto renderAtScale = [](const char* scale, standin::Frame& output) {
        standin::HostSession session(&EntryPointFunc);
        ASSERT_NO_FATAL_FAILURE(hosttest::setUpInstance(session));
        session.scene().defaultCameraDistance = 200.0;
        hosttest::addSceneLight(session.scene(), "Light", {240, 160, 0});
        std::string error;
        for (const auto& [name, value] : {std::pair{"Use Lights", "on"}, std::pair{"Use Depth Scale", "on"},
                                           std::pair{"Depth Scale", "1000"}, std::pair{"Scale", scale}}) {
            ASSERT_TRUE(session.setValue(name, value, error)) << error;
        }
        standin::Frame input(standin::Depth::Bits8, 480, 320);
        ASSERT_EQ(hostapi::kErrNone, session.render(&input, output));
        session.teardown();
    };
    standin::Frame atOne(standin::Depth::Bits8, 480, 320);
    renderAtScale("1", atOne);
    for (const char* scale : {"0.05", "0.02", "0.01"}) {
        standin::Frame small(standin::Depth::Bits8, 480, 320);
        renderAtScale(scale, small);
        EXPECT_TRUE(samePixels(atOne, small)) << "Scale " << scale;
    }
}

} // namespace
