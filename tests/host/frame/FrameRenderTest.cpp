// The render command when the host cannot put the input layer into the
// output: its fill or copy answers an error.

#include "host/EntryPoint.h"
#include "tools/host/HostSession.h"

#include <gtest/gtest.h>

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
        ASSERT_EQ(hostapi::kErrNone, session.globalSetup());
        ASSERT_EQ(hostapi::kErrNone, session.paramsSetup());
        ASSERT_EQ(hostapi::kErrNone, session.sequenceSetup());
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

} // namespace
