#pragma once

#include <cstdint>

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
