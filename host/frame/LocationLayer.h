#pragma once

#include "host/abstraction/OutputFormat.h"
#include "host/api/HostRecords.h"

/// The light's location in output pixels.
struct LightLocation {
    double x;
    double y;
};

/// The light's location at the current time, or (`nextFrame`) at the next
/// frame: the alpha-weighted centre of the "Location Layer" when it has
/// pixels that are not all transparent, else "Light Source Location" (at
/// the current time as the parameter array holds it, at the next frame as
/// checked out, at the downsampled resolution). Returns the host's checkout
/// error or 0.
hostapi::Error locationFromLayer(const hostapi::InData& in, hostapi::ParamDef** params, FrameDepth outputDepth,
                                 bool nextFrame, LightLocation& location);

/// The alpha-weighted centre of a layer's pixels (`depth` tells how to read
/// them); false when the layer cannot be walked or all its alpha is 0.
bool alphaCentroid(const hostapi::World& layer, FrameDepth depth, LightLocation& centre) noexcept;
