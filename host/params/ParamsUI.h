#pragma once

#include "host/api/HostRecords.h"
#include "host/api/HostSuites.h"

#include <cstdint>

/// The update-parameters-UI command: on Premiere Pro hides the parameters
/// it cannot serve; elsewhere enables and disables the parameters that
/// depend on "Use Lights" and "Looping Behavior". Does nothing, once, after
/// the dialog command on Premiere Pro.
hostapi::Error updateParamsUI(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params);

/// The user-changed-parameter command for parameter `index`: a change of
/// "Use Light Intensity", "Color from Light(s)", "Use Depth Scale" or
/// "Looping Behavior" refreshes the behaviour group; any other leaves every
/// parameter's state as it is (the next update-parameters-UI command
/// follows "Use Lights").
hostapi::Error userChangedParam(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                                std::int32_t index);

/// Enables or disables parameter `index` through the suite (a copy of its
/// definition with the disabled UI flag cleared or set); nothing when the
/// array has no such entry.
void setParamEnabled(const hostapi::InData& in, hostapi::ParamDef** params, std::int32_t index, bool enabled,
                     const hostapi::ParamUtilsSuite2& suite);
