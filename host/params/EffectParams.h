#pragma once

#include "host/api/HostParams.h"
#include "host/params/ParamIndex.h"
#include "host/params/RenderSettings.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

class PluginHost_API;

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
