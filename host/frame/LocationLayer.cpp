#include "host/frame/LocationLayer.h"

#include "host/abstraction/CheckedOutParam.h"
#include "host/abstraction/ParamArrayView.h"
#include "host/params/EffectParams.h"

#include <cmath>
#include <cstdint>

namespace {

/// Σ column × alpha, Σ row × alpha and Σ alpha over every pixel; the alpha
/// is the first channel of a pixel.
template <typename Channel>
bool weightedCentre(const hostapi::World& layer, LightLocation& centre) noexcept
{
    double sumX = 0.0;
    double sumY = 0.0;
    double sumAlpha = 0.0;
    for (std::int32_t y = 0; y < layer.height; ++y) {
        const auto* row = reinterpret_cast<const Channel*>(layer.data + std::int64_t{y} * layer.rowBytes);
        for (std::int32_t x = 0; x < layer.width; ++x) {
            const double alpha = static_cast<double>(row[std::int64_t{x} * 4]);
            if (alpha > 0.0) {
                sumX += x * alpha;
                sumY += y * alpha;
                sumAlpha += alpha;
            }
        }
    }
    if (!(sumAlpha > 0.0) || !std::isfinite(sumX + sumY + sumAlpha)) {
        return false;
    }
    centre = {sumX / sumAlpha, sumY / sumAlpha};
    return true;
}

} // namespace

bool alphaCentroid(const hostapi::World& layer, FrameDepth depth, LightLocation& centre) noexcept
{
    if (!isUsableWorld(layer, depth)) {
        return false;
    }
    switch (depth) {
    case FrameDepth::Bits16:
        return weightedCentre<std::uint16_t>(layer, centre);
    case FrameDepth::Float:
        return weightedCentre<float>(layer, centre);
    case FrameDepth::Bits8:
        break;
    }
    return weightedCentre<std::uint8_t>(layer, centre);
}

hostapi::Error locationFromLayer(const hostapi::InData& in, hostapi::ParamDef** params, FrameDepth outputDepth,
                                 LightLocation& location)
{
    const CheckedOutParam layer(in, kParamLocationLayer, in.currentTime, in.timeStep, in.timeScale);
    if (layer.error() != hostapi::kErrNone) {
        return layer.error();
    }
    const hostapi::World& world = layer.def().u.layer.world;
    // The float reading follows the output's format, the 16-bit one the
    // layer's own deep flag.
    const FrameDepth depth = outputDepth == FrameDepth::Float               ? FrameDepth::Float
                             : (world.flags & hostapi::kWorldDeep) != 0 ? FrameDepth::Bits16
                                                                          : FrameDepth::Bits8;
    if (!alphaCentroid(world, depth, location)) {
        const ParamPoint point = ParamArrayView(in, params).pointValue(kParamLightLocation);
        location = {point.x, point.y};
    }
    return hostapi::kErrNone;
}
