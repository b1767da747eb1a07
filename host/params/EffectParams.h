#pragma once

#include "host/api/HostParams.h"
#include "host/params/RenderSettings.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

class PluginHost_API;

/// Host indices of the effect's parameters (0 is the input layer).
enum ParamIndex : std::int32_t {
    kParamInput = 0,
    kParamLocationGroup = 1,
    kParamLightLocation = 2,
    kParamLightZ = 3,
    kParamUseLights = 4,
    kParamLightNaming = 5,
    kParamLocationLayer = 6,
    kParamLocationGroupEnd = 7,
    kParamObscurationGroup = 8,
    kParamObscurationType = 9,
    kParamObscurationLayer = 10,
    kParamSourceSize = 11,
    kParamThreshold = 12,
    kParamObscuration3D = 13,
    kParamObscurationGroupEnd = 14,
    kParamLensGroup = 15,
    kParamBrightness = 16,
    kParamUseLightIntensity = 17,
    kParamScale = 18,
    kParamColor = 19,
    kParamColorFromLights = 20,
    kParamAngle = 21,
    kParamUseDepthScale = 22,
    kParamDepthScale = 23,
    kParamLensGroupEnd = 24,
    kParamBehaviorGroup = 25,
    kParamLoopingBehavior = 26,
    kParamStrobeFade = 27,
    kParamFlickersPerSecond = 28,
    kParamFlickerRest = 29,
    kParamBrightnessMax = 30,
    kParamBrightnessMin = 31,
    kParamCycleDuration = 32,
    kParamCycleRandomness = 33,
    kParamOffset = 34,
    kParamDelayPerLight = 35,
    kParamDelayOrder = 36,
    kParamBehaviorGroupEnd = 37,
    kParamEdgeGroup = 38,
    kParamEdgeReact = 39,
    kParamEdgeWidth = 40,
    kParamEdgeFeather = 41,
    kParamEdgeVisualization = 42,
    kParamEdgeGroupEnd = 43,
    kParamRenderingGroup = 44,
    kParamUnMult = 45,
    kParamGpu = 46,
    kParamDummy = 47,
    kParamRenderingGroupEnd = 48,
    /// Parameters the host is told about, the input layer included.
    kParamCount = 49,
};

/// "Looping Behavior" choices (1-based as the host holds them).
inline constexpr std::int32_t kLoopingNone = 1;
inline constexpr std::int32_t kLoopingFlicker = 3;
inline constexpr std::int32_t kLoopingStrobe = 5;

/// Refcon of the "Light Source Naming" parameter, handed back to its
/// data callbacks.
inline constexpr std::uintptr_t kLightNameRefcon = 0xCAFEBABE;

/// Where readRenderSettings puts a parameter's value.
struct RgbTarget {
    double RenderSettings::*red;
    double RenderSettings::*green;
    double RenderSettings::*blue;
};
using SettingTarget = std::variant<std::monostate, double RenderSettings::*, std::uint8_t RenderSettings::*,
                                   std::int32_t RenderSettings::*, RgbTarget>;

/// One declared parameter. Sliders use the four range values and the
/// default; a point's default is (defaultValue, defaultValue).
struct ParamEntry {
    std::int32_t index;
    std::int32_t id;
    hostapi::ParamType type;
    std::string_view name;
    double validMin;
    double validMax;
    double sliderMin;
    double sliderMax;
    double defaultValue;
    std::int16_t precision;
    std::int32_t flags;
    std::int32_t uiFlags;
    std::string_view choices; ///< popups: "A|B|C"
    SettingTarget target;
};

/// The parameter set-up command: declares every parameter (appended in
/// order), sets the output's parameter count to 49 and returns 0; the
/// first failing declaration ends it with the host's error and leaves the
/// count unset.
hostapi::Error paramsSetup(PluginHost_API& host);
