#pragma once

#include "host/abstraction/OutputFormat.h"
#include "host/api/HostWorld.h"

#include <cstdint>

/// One pixel of the obscuring layer in every depth, alpha, red, green,
/// blue, each at the host's scale (255, 0x8000, 1.0 = full).
struct ObscurationSample {
    std::uint8_t bits8[4];
    std::uint16_t bits16[4];
    float floats[4];
};

/// The box average of the layer around (x, y): rows and columns from
/// (int)(pos − halfSize) to (int)(pos + halfSize), clamped into the layer.
/// Integer layers average with integer division, float layers in float.
/// With a threshold above 0 (percent), channels below it become 0. A layer
/// that cannot be walked, or an empty box, gives full values (nothing
/// obscured). `depth` is the layer's own.
ObscurationSample sampleObscuration(const hostapi::World& layer, FrameDepth depth, double halfSize, double x,
                                    double y, double threshold) noexcept;
