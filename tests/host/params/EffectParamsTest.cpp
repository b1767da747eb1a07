// Reading the host's parameter values into the render settings.

#include "host/EntryPoint.h"
#include "host/abstraction/PluginHost_AE_Impl.h"
#include "host/params/EffectParams.h"
#include "host/params/RenderSettings.h"
#include "tools/host/HostSession.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();

TEST(EffectParams, PopupValuesReadZeroBasedAndNeverWrap)
{
    standin::HostSession session(&EntryPointFunc);
    ASSERT_EQ(hostapi::kErrNone, session.globalSetup());
    ASSERT_EQ(hostapi::kErrNone, session.paramsSetup());
    std::vector<hostapi::ParamDef*> params;
    for (std::int32_t index = 0; index < session.in().paramCount; ++index) {
        params.push_back(&session.value(index));
    }
    PluginHost_AE_Impl host(session.in(), session.out(), params.data(), nullptr);

    struct Popup {
        std::int32_t index;
        std::int32_t RenderSettings::*field;
    };
    const Popup popups[] = {{kParamObscurationType, &RenderSettings::obscurationType},
                            {kParamLoopingBehavior, &RenderSettings::looping},
                            {kParamDelayOrder, &RenderSettings::delayOrder}};
    struct Case {
        std::int32_t hostValue;
        std::int32_t read;
    };
    // A damaged value from the host reads as itself less one; the lowest
    // value stays the lowest instead of wrapping to the highest.
    const Case cases[] = {{1, 0}, {4, 3}, {0, -1}, {-7, -8}, {kHighest, kHighest - 1}, {kLowest, kLowest}};
    for (const Popup& popup : popups) {
        for (const Case& c : cases) {
            session.value(popup.index).u.popup.value = c.hostValue;
            RenderSettings settings{};
            readRenderSettings(host, settings);
            EXPECT_EQ(c.read, settings.*popup.field) << "parameter " << popup.index << ", value " << c.hostValue;
        }
        session.value(popup.index).u.popup.value = 1;
    }
}

} // namespace
