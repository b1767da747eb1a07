/*
 * Takes each command the host sends through one C entry point, passes it to the function that
 * handles it, and answers with the host's error code. The entry function refuses a call without
 * its input or output record, then dispatches inside a try block, so a handler may report failure
 * either by returning a code or by throwing. Commands that carry an untyped extra record have it
 * checked and cast on the way. Parameter changes from Premiere Pro also pass a time limit, whose
 * last time is kept in the effect globals between calls.
 */
#include "host/EntryPoint.h"

#include "core/ExceptionInfo.h"
#include "host/EditorLaunch.h"
#include "host/GlobalCommands.h"
#include "host/SmartRender.h"
#include "host/abstraction/HostError.h"
#include "host/abstraction/PluginHost_AE_Impl.h"
#include "host/api/EffectEvents.h"
#include "host/api/HostCommands.h"
#include "host/api/SmartRender.h"
#include "host/frame/FrameRender.h"
#include "host/params/EffectParams.h"
#include "host/params/LightNameData.h"
#include "host/params/ParamsUI.h"
#include "host/state/EffectGlobals.h"
#include "host/state/SequenceData.h"
#include "host/ui/EffectControlsEvents.h"

#include <ctime>
#include <new>

namespace {

using hostapi::Command;

/// Premiere Pro sends a user-changed-parameter command for every step of a
/// drag; at most one in two seconds is handled.
constexpr std::int64_t kPremiereParamChangeSeconds = 2;

std::int64_t secondsNow() noexcept
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

hostapi::Error paramsSetupCommand(hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                                  hostapi::World* output)
{
    PluginHost_AE_Impl host(in, out, params, output);
    return paramsSetup(host);
}

hostapi::Error userChangedParamCommand(hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                                       const hostapi::UserChangedParamExtra& extra)
{
    if (in.appId != hostapi::kAppPremierePro) {
        return userChangedParam(in, out, params, extra.paramIndex);
    }
    EffectGlobals& globals = effectGlobals();
    // The clock counts whole seconds and the comparison includes equality: after a change stamped
    // 100, calls at 101 and 102 are dropped (100 + 2 >= 102) and one at 103 is handled. A dropped
    // call still reports success to the host.
    if (globals.lastPremiereParamChange + kPremiereParamChangeSeconds >= secondsNow()) {
        return hostapi::kErrNone;
    }
    const hostapi::Error error = userChangedParam(in, out, params, extra.paramIndex);
    // Stamped after the handler returns, so the time it took does not use up the pause. A returned
    // error still starts the pause; an exception skips this line and leaves the old stamp.
    globals.lastPremiereParamChange = secondsNow();
    return error;
}

/// The extra record of a command that needs one; null when the host sent
/// none.
template <class Extra>
Extra* extraAs(void* extra) noexcept
{
    // The cast checks nothing: the command alone decides the record's type, so each case must name
    // the type that belongs to its command. Null stays null, which the callers test for.
    return static_cast<Extra*>(extra);
}

hostapi::Error dispatch(std::int32_t command, hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                        hostapi::World* output, void* extra)
{
    switch (static_cast<Command>(command)) {
    case Command::About:
        return about(in, out);
    case Command::GlobalSetup:
        return globalSetupCommand(in, out);
    case Command::GlobalSetdown:
        return globalSetdownCommand(in, out);
    case Command::ParamsSetup:
        return paramsSetupCommand(in, out, params, output);
    case Command::SequenceSetup:
        return sequenceSetup(in, out);
    case Command::SequenceResetup:
        return sequenceResetup(in, out);
    case Command::SequenceFlatten:
        return sequenceFlatten(in, out);
    case Command::SequenceSetdown:
        return sequenceSetdown(in, out);
    case Command::Render:
        return render(in, out, params, output);
    case Command::UserChangedParam:
        // The handler takes the record by reference, so null has to be turned away before it is
        // dereferenced.
        if (auto* changed = extraAs<hostapi::UserChangedParamExtra>(extra)) {
            return userChangedParamCommand(in, out, params, *changed);
        }
        return hostapi::kErrBadCallbackParam;
    case Command::UpdateParamsUI:
        return updateParamsUI(in, out, params);
    case Command::Event:
        if (auto* event = extraAs<hostapi::EventExtra>(extra)) {
            return handleEvent(in, out, params, output, *event);
        }
        return hostapi::kErrBadCallbackParam;
    case Command::ArbitraryCallback:
        if (auto* arbitrary = extraAs<hostapi::ArbitraryExtra>(extra)) {
            return handleArbitraryCallback(in, *arbitrary);
        }
        return hostapi::kErrBadCallbackParam;
    case Command::SmartPreRender:
        if (auto* preRender = extraAs<hostapi::PreRenderExtra>(extra)) {
            return smartPreRender(in, *preRender);
        }
        return hostapi::kErrBadCallbackParam;
    case Command::SmartRender:
        if (auto* smart = extraAs<hostapi::SmartRenderExtra>(extra)) {
            return smartRender(in, out, *smart);
        }
        return hostapi::kErrBadCallbackParam;
    case Command::DoDialog:
        return doDialog(in, out, params, output, effectGlobals().hostMainWindow);
    // These need no work here and, like a command number without a case, end in the success return
    // below.
    case Command::FrameSetup:
    case Command::FrameSetdown:
        break;
    }
    return hostapi::kErrNone;
}

} // namespace

// Being noexcept, this function would end the host's process if an exception left it, hence the
// final catch-all.
extern "C" hostapi::Error EntryPointFunc(std::int32_t command, hostapi::InData* in, hostapi::OutData* out,
                                         hostapi::ParamDef* params[], hostapi::World* output, void* extra) noexcept
{
    if (in == nullptr || out == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    try {
        return dispatch(command, *in, *out, params, output, extra);
    } catch (const HostError& error) {
        return error.code();
    } catch (const std::bad_alloc&) {
        return hostapi::kErrOutOfMemory;
    } catch (const App::ExceptionInfo& error) {
        // Only the out-of-memory code keeps its meaning; any other code becomes internal damage.
        return error.code == App::ExceptionInfo::kOutOfMemory ? hostapi::kErrOutOfMemory
                                                                : hostapi::kErrInternalDamage;
    } catch (...) {
        return hostapi::kErrInternalDamage;
    }
}
