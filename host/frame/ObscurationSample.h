#pragma once

#include "host/abstraction/OutputFormat.h"
#include "host/api/HostRecords.h"
#include "host/api/HostWorld.h"
#include "host/params/RenderSettings.h"

#include <cstdint>

class PluginHost_AE_Impl;
struct QFRenderContext;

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

/// The "Obscuration Layer" at effect time `time` sampled around (x, y)
/// with `halfSize` and the settings' Threshold: `found` and mode
/// Obscuration Type + 1 when the layer has pixels, else mode 0. Returns
/// the host's checkout error or 0.
hostapi::Error obscurationAtLocation(const PluginHost_AE_Impl& host, const hostapi::InData& in, std::int32_t time,
                                     const RenderSettings& settings, double halfSize, double x, double y,
                                     ObscurationSample& sample, std::int16_t& mode, bool& found);

/// A colour channel (0..1) as the byte the colour setters take: clamped,
/// truncated, NaN as 0.
std::uint8_t colourByte(double channel) noexcept;

/// Gives the context its light colour and brightness through the engine's
/// setter for the output's depth, with the sample of that depth (null: no
/// sample, which acts as mode 0).
void setLightColour(QFRenderContext& context, FrameDepth depth, const std::uint8_t colour[4],
                    const ObscurationSample* sample, std::int16_t mode, float brightness) noexcept;
