#pragma once

#include "host/abstraction/HostSuites.h"
#include "host/api/HostRecords.h"
#include "host/frame/CompositionLights.h"

#include <cstdint>

class PluginHost_AE_Impl;

/// What the composition's 3D layers between the camera and a light let
/// through.
struct Obscuration3D {
    std::uint8_t sample[4]; ///< alpha, red, green, blue: the average over the layers hit
    double transmittance;   ///< the product of (1 − alpha) over the layers hit
    std::int32_t count;     ///< layers hit; sample and transmittance only mean something above 0
};

/// Where the segment from `from` to `to` (camera space) meets the plane
/// through a, b and c; false when it runs parallel to it (or lies in it) or
/// meets it beyond either end.
bool segmentMeetsPlane(const double from[3], const double to[3], const double a[3], const double b[3],
                       const double c[3], double hit[3]) noexcept;

/// The obscuration of `light` (listed at effect time `time`) by every 3D
/// layer of the composition whose video is on, except the effect's own: each
/// layer the line of sight crosses inside its frame is rendered and sampled
/// there (`halfSize` and `threshold` as for the obscuration layer), its
/// opacity applied. Host errors are returned; a missing suite throws.
hostapi::Error measureObscuration(const PluginHost_AE_Impl& host, const hostapi::InData& in, AegpSuites& suites,
                                  std::int32_t time, const LightRecord& light, double halfSize, double threshold,
                                  Obscuration3D& result);
