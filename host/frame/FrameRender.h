#pragma once

#include "host/api/HostRecords.h"

/// The render command: copies the input layer into the output and draws
/// the instance's flare over it at the light's location (projected
/// through the camera when "Light Source Z Location" is not 0), then
/// un-multiplies on request. Holds the render lock throughout. Returns 0,
/// the host's error (517 when the user cancelled), 4 or 512.
hostapi::Error render(hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                      hostapi::World* output);
