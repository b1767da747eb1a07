#pragma once

#include <cstdint>

class PluginHost_API;

/// The effect's parameters as one command reads them, in the units
/// rendering uses.
struct RenderSettings {
    double z;
    std::uint8_t useLights;
    std::int32_t obscurationType; ///< 0 RGB .. 5 Inverse Luminance
    double sourceSize;
    double threshold;
    std::uint8_t obscuration3D;
    double brightness; ///< percent
    std::uint8_t useLightIntensity;
    double scale;
    double red; ///< 0 to 1
    double green;
    double blue;
    std::uint8_t colorFromLights;
    double angle; ///< degrees
    std::uint8_t useDepthScale;
    double depthScale;
    std::int32_t looping; ///< 0 None, 1 Blink, 2 Flicker, 3 Pulse, 4 Strobe
    double strobeFade;
    double flickersPerSecond;
    double flickerRest;
    double brightnessMax;
    double brightnessMin;
    double cycleDuration;
    double cycleRandomness;
    double offset;
    double delayPerLight;
    std::int32_t delayOrder; ///< 0 Layer Order .. 3 Randomize
    double edgeReact;
    double edgeWidth;
    double edgeFeather;
    std::uint8_t edgeVisualization;
    std::uint8_t unmult;
};

/// Fills `settings` from the command's parameter array; parameters the
/// array does not hold read as 0.
void readRenderSettings(PluginHost_API& host, RenderSettings& settings) noexcept;
