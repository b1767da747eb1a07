/*
 * Finds where the light sits, either as the alpha-weighted centre of a layer or as a point
 * parameter. locationFromLayer checks the layer out at the current or next frame's time, chooses
 * how to read its pixels and hands them to alphaCentroid, which runs weightedCentre for that
 * channel type. A false result there is no error: it sends control on to the point parameter. Host
 * errors return before the location is written.
 */
#include "host/frame/LocationLayer.h"

#include "host/abstraction/CheckedOutParam.h"
#include "host/abstraction/ParamArrayView.h"
#include "host/frame/FrameTiming.h"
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
            // A NaN alpha fails this comparison, so one bad float pixel does not spoil the sums;
            // negative alphas are left out too.
            if (alpha > 0.0) {
                sumX += x * alpha;
                sumY += y * alpha;
                sumAlpha += alpha;
            }
        }
    }
    // An infinite alpha or an overflowing sum ends here, and centre keeps its old value.
    if (!(sumAlpha > 0.0) || !std::isfinite(sumX + sumY + sumAlpha)) {
        return false;
    }
    // Alphas 1 and 3 at columns 2 and 6 give (2 + 18) / 4 = 5.
    centre = {sumX / sumAlpha, sumY / sumAlpha};
    return true;
}

/// A downsample factor below 1 (numerator below denominator), else 1.
double shrinkFactor(const hostapi::Rational& factor) noexcept
{
    // A denominator of 0 can never pass this test, so the division is safe from it; 1/2 gives 0.5
    // and 2/1 gives 1.
    if (factor.num >= 0 && static_cast<std::uint32_t>(factor.num) < factor.den) {
        return static_cast<double>(factor.num) / static_cast<double>(factor.den);
    }
    return 1.0;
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
                                 bool nextFrame, LightLocation& location)
{
    const std::int32_t time = nextFrame ? nextFrameTime(in) : in.currentTime;
    const CheckedOutParam layer(in, kParamLocationLayer, time, in.timeStep, in.timeScale);
    if (layer.error() != hostapi::kErrNone) {
        return layer.error();
    }
    const hostapi::World& world = layer.def().u.layer.world;
    // The float reading follows the output's format, the 16-bit one the
    // layer's own deep flag.
    const FrameDepth depth = outputDepth == FrameDepth::Float               ? FrameDepth::Float
                             : (world.flags & hostapi::kWorldDeep) != 0 ? FrameDepth::Bits16
                                                                          : FrameDepth::Bits8;
    if (alphaCentroid(world, depth, location)) {
        return hostapi::kErrNone;
    }
    // The parameter array holds values for the current time only, so the next frame's point needs
    // a checkout of its own.
    if (!nextFrame) {
        const ParamPoint point = ParamArrayView(in, params).pointValue(kParamLightLocation);
        location = {point.x, point.y};
        return hostapi::kErrNone;
    }
    const CheckedOutParam point(in, kParamLightLocation, time, in.timeStep, in.timeScale);
    if (point.error() != hostapi::kErrNone) {
        return point.error();
    }
    // A checked-out point is at the full resolution, where the parameter
    // array's is already at the downsampled one.
    location = {fromFixed(point.def().u.point.x) * shrinkFactor(in.downsampleX),
                fromFixed(point.def().u.point.y) * shrinkFactor(in.downsampleY)};
    return hostapi::kErrNone;
}
