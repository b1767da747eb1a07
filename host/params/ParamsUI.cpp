/*
 * Answers the host's update-UI and user-changed-parameter commands by sending altered copies of
 * parameter definitions through the parameter utilities suite. Each command hands the suite it
 * acquires to helpers, which read the current values from the parameter array and derive the
 * enabled states from "Use Lights" and "Looping Behavior". Only UI flags are altered, not
 * parameter values, so running the rules again on the same values gives the same result. On
 * Premiere Pro the update command hides a fixed list of parameters instead of applying those
 * rules.
 */
#include "host/params/ParamsUI.h"

#include "host/abstraction/HostSuites.h"
#include "host/abstraction/ParamArrayView.h"
#include "host/params/EffectParams.h"
#include "host/state/EffectGlobals.h"

#include <array>

namespace {

constexpr const char* kAcquireFailed = "Failed to acquire suite.";
constexpr const char* kReleaseFailed = "Failed to release suite.";

/// Parameters off while "Use Lights" is on: the single location.
constexpr std::array kLocationParams{kParamLocationLayer, kParamLightLocation, kParamLightZ};
/// Parameters on only while "Use Lights" is on.
constexpr std::array kPerLightParams{kParamUseDepthScale,   kParamDepthScale,  kParamColorFromLights,
                                     kParamUseLightIntensity, kParamDelayOrder, kParamDelayPerLight,
                                     kParamObscuration3D};
/// Parameters on whenever a looping behaviour is chosen.
constexpr std::array kLoopingParams{kParamBrightnessMax, kParamBrightnessMin, kParamOffset, kParamCycleDuration,
                                    kParamCycleRandomness};
/// Parameters Premiere Pro cannot serve (lights, depth, 3D, colour).
constexpr std::array kPremiereHiddenParams{kParamColor,         kParamUseDepthScale, kParamObscuration3D,
                                           kParamUseLights,     kParamUseLightIntensity, kParamLightNaming,
                                           kParamDepthScale,    kParamColorFromLights};

using ParamUtils = ScopedSuite<hostapi::ParamUtilsSuite2>;

// Every definition change made by these functions ends in this call. The suite entry may be null,
// in which case the change is dropped without an error.
void updateDefinition(const hostapi::InData& in, std::int32_t index, const hostapi::ParamDef& def,
                      const hostapi::ParamUtilsSuite2& suite)
{
    if (suite.updateParamUI != nullptr) {
        suite.updateParamUI(in.effectRef, index, &def);
    }
}

// Only adds flags, and nothing here removes them, so a repeated update command leaves the
// parameters hidden. Entries the array does not hold are skipped.
void hideParamsForPremiere(const hostapi::InData& in, hostapi::ParamDef** params,
                           const hostapi::ParamUtilsSuite2& suite)
{
    const ParamArrayView view(in, params);
    for (const std::int32_t index : kPremiereHiddenParams) {
        if (const hostapi::ParamDef* param = view.at(index)) {
            hostapi::ParamDef copy = *param;
            copy.uiFlags |= hostapi::kUIInvisible | hostapi::kUINoEffectControls;
            updateDefinition(in, index, copy, suite);
        }
    }
}

// With Flicker (3) chosen, the common looping parameters and both flicker parameters are enabled
// and the strobe fade is disabled; with None (1), all of these are disabled. The two delay
// parameters ignore the choice and follow "Use Lights" alone.
hostapi::Error updateBehaviorParamsUI(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                                      const hostapi::ParamUtilsSuite2& suite)
{
    const ParamArrayView view(in, params);
    const std::int32_t looping = view.intValue(kParamLoopingBehavior);
    const bool useLights = view.boolValue(kParamUseLights);
    for (const std::int32_t index : kLoopingParams) {
        setParamEnabled(in, params, index, looping > kLoopingNone, suite);
    }
    setParamEnabled(in, params, kParamStrobeFade, looping == kLoopingStrobe, suite);
    setParamEnabled(in, params, kParamFlickersPerSecond, looping == kLoopingFlicker, suite);
    setParamEnabled(in, params, kParamFlickerRest, looping == kLoopingFlicker, suite);
    setParamEnabled(in, params, kParamDelayOrder, useLights, suite);
    setParamEnabled(in, params, kParamDelayPerLight, useLights, suite);
    // Combined with OR so that output flags set earlier in the command survive.
    out.flags |= hostapi::kOutRefreshUI;
    return hostapi::kErrNone;
}

// The location list and the per-light list get opposite states. The two delay parameters are in
// the per-light list and are also set by the behaviour rules from the same "Use Lights" value, so
// a change to their rule has to be made in both places.
hostapi::Error updateDependentParamsUI(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                                       const hostapi::ParamUtilsSuite2& suite)
{
    const bool useLights = ParamArrayView(in, params).boolValue(kParamUseLights);
    for (const std::int32_t index : kLocationParams) {
        setParamEnabled(in, params, index, !useLights, suite);
    }
    for (const std::int32_t index : kPerLightParams) {
        setParamEnabled(in, params, index, useLights, suite);
    }
    if (useLights) {
        return updateBehaviorParamsUI(in, out, params, suite);
    }
    return hostapi::kErrNone;
}

/// The enable and disable rules of every parameter that depends on another.
hostapi::Error updateAllDependentParams(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                                        const hostapi::ParamUtilsSuite2& suite)
{
    const hostapi::Error error = updateDependentParamsUI(in, out, params, suite);
    if (error != hostapi::kErrNone) {
        return error;
    }
    return updateBehaviorParamsUI(in, out, params, suite);
}

} // namespace

void setParamEnabled(const hostapi::InData& in, hostapi::ParamDef** params, std::int32_t index, bool enabled,
                     const hostapi::ParamUtilsSuite2& suite)
{
    const hostapi::ParamDef* param = ParamArrayView(in, params).at(index);
    if (param == nullptr) {
        return;
    }
    // The flag changes on a copy, which leaves the array entry as the host passed it. The other UI
    // flags are carried over, so enabling a parameter does not reveal a hidden one.
    hostapi::ParamDef copy = *param;
    if (enabled) {
        copy.uiFlags &= ~hostapi::kUIDisabled;
    } else {
        copy.uiFlags |= hostapi::kUIDisabled;
    }
    updateDefinition(in, index, copy, suite);
}

hostapi::Error updateParamsUI(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params)
{
    EffectGlobals& globals = effectGlobals();
    // A one-shot request, consumed before the suite is acquired, so a suite failure cannot leave
    // it pending.
    if (globals.skipNextParamsUIUpdate) {
        globals.skipNextParamsUIUpdate = false;
        return hostapi::kErrNone;
    }
    const ParamUtils suite(in, out, kAcquireFailed, kReleaseFailed);
    if (!suite) {
        return suite.error();
    }
    if (in.appId == hostapi::kAppPremierePro) {
        hideParamsForPremiere(in, params, *suite.get());
        return hostapi::kErrNone;
    }
    return updateAllDependentParams(in, out, params, *suite.get());
}

hostapi::Error userChangedParam(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                                std::int32_t index)
{
    const ParamUtils suite(in, out, kAcquireFailed, kReleaseFailed);
    if (!suite) {
        return suite.error();
    }
    // "Use Lights" is left to the next update of the whole panel; these
    // four refresh only the behaviour group.
    switch (index) {
    case kParamUseLightIntensity:
    case kParamColorFromLights:
    case kParamUseDepthScale:
    case kParamLoopingBehavior:
        // The result can be dropped because the behaviour update has no path that returns an
        // error.
        updateBehaviorParamsUI(in, out, params, *suite.get());
        break;
    default:
        break;
    }
    return hostapi::kErrNone;
}
