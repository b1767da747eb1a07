/*
 * Samples an obscuring layer around a point and passes the result to the engine along with the
 * light's colour. sampleObscuration clamps a box into the layer, averages it in the layer's own
 * depth, applies the threshold and then converts the result to the other two depths. All three are
 * filled because setLightColour picks by the output's depth, which may differ from the layer's.
 * obscurationAtLocation puts the layer checkout in front of this and derives the mode.
 */
#include "host/frame/ObscurationSample.h"

#include "host/abstraction/CheckedOutParam.h"
#include "host/params/EffectParams.h"
#include "render/base/QFRenderContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// A pixel coordinate from a double: truncated toward zero and kept
/// within 32 bits (NaN counts as 0).
std::int64_t truncatedCoordinate(double value) noexcept
{
    if (std::isnan(value)) {
        return 0;
    }
    // Converting a double outside the integer's range is undefined, so huge or infinite positions
    // are cut to the 32-bit limit first.
    constexpr double kLimit = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(std::clamp(value, -kLimit, kLimit));
}

struct Box {
    std::int64_t top;
    std::int64_t bottom; ///< inclusive
    std::int64_t left;
    std::int64_t right; ///< inclusive
};

// In a layer 100 rows high, y = 98 with a half size of 5 gives rows 93 to 99. A box wholly outside
// collapses onto the nearest edge: y = -20 gives row 0 alone.
Box clampedBox(const hostapi::World& layer, double halfSize, double x, double y) noexcept
{
    const auto clampTo = [](std::int64_t value, std::int32_t size) {
        // Needs a size of at least 1, as std::clamp requires its lower bound not to exceed the
        // upper; hence the caller's layer check comes first.
        return std::clamp<std::int64_t>(value, 0, size - 1);
    };
    return {clampTo(truncatedCoordinate(y - halfSize), layer.height), clampTo(truncatedCoordinate(y + halfSize), layer.height),
            clampTo(truncatedCoordinate(x - halfSize), layer.width), clampTo(truncatedCoordinate(x + halfSize), layer.width)};
}

// Sum must be wide enough for the whole box: the integer depths add up in 64 bits, floats in
// single precision. The box must hold at least one pixel, or the division below has a count of 0.
template <typename Channel, typename Sum>
void boxAverage(const hostapi::World& layer, const Box& box, Channel average[4]) noexcept
{
    Sum sums[4] = {};
    for (std::int64_t row = box.top; row <= box.bottom; ++row) {
        const auto* pixels = reinterpret_cast<const Channel*>(layer.data + row * layer.rowBytes);
        for (std::int64_t column = box.left; column <= box.right; ++column) {
            for (int channel = 0; channel < 4; ++channel) {
                sums[channel] += static_cast<Sum>(pixels[column * 4 + channel]);
            }
        }
    }
    // Both ends are inclusive, hence the + 1: rows 93 to 99 are 7 rows.
    const auto count = static_cast<Sum>((box.bottom - box.top + 1) * (box.right - box.left + 1));
    for (int channel = 0; channel < 4; ++channel) {
        average[channel] = static_cast<Channel>(sums[channel] / count);
    }
}

template <typename Channel>
void applyThreshold(Channel values[4], double threshold) noexcept
{
    for (int channel = 0; channel < 4; ++channel) {
        // Each channel is judged by itself, alpha included, and a value equal to the threshold
        // stays. At 50 percent in 8 bits the limit is 127.5, so 127 becomes 0 and 128 is kept.
        if (static_cast<double>(values[channel]) < threshold) {
            values[channel] = 0;
        }
    }
}

// Full in each depth, so that an early return from sampleObscuration is valid whichever depth is
// read later.
ObscurationSample unobscured() noexcept
{
    ObscurationSample sample{};
    for (int channel = 0; channel < 4; ++channel) {
        sample.bits8[channel] = 255;
        sample.bits16[channel] = hostapi::kHostWhite16;
        sample.floats[channel] = 1.0f;
    }
    return sample;
}

/// The other two depths of a sample taken in one.
void completeFrom8(ObscurationSample& sample) noexcept
{
    for (int channel = 0; channel < 4; ++channel) {
        // Multiplied before dividing to keep the precision: 128 gives 16448, and 255 gives exactly
        // 32768.
        sample.bits16[channel] = static_cast<std::uint16_t>(sample.bits8[channel] * 32768u / 255u);
        sample.floats[channel] = sample.bits8[channel] / 255.0f;
    }
}

void completeFrom16(ObscurationSample& sample) noexcept
{
    for (int channel = 0; channel < 4; ++channel) {
        // A 16-bit channel can hold more than the host's white, and 65535 would come out as 509,
        // too much for a byte. The cap affects the derived depths only; bits16 keeps its value.
        const std::uint32_t value = std::min<std::uint32_t>(sample.bits16[channel], hostapi::kHostWhite16);
        sample.bits8[channel] = static_cast<std::uint8_t>(value * 255u / 32768u);
        sample.floats[channel] = static_cast<float>(value) / 32768.0f;
    }
}

void completeFromFloat(ObscurationSample& sample) noexcept
{
    for (int channel = 0; channel < 4; ++channel) {
        // A float layer may hold NaN, which no depth can take: it counts as 0.
        if (std::isnan(sample.floats[channel])) {
            sample.floats[channel] = 0.0f;
        }
        // The clamp serves the integer depths, whose conversions would be undefined out of range.
        // The float keeps its overbright value: 2.5 stays 2.5 beside 255 and 32768.
        const float value = std::clamp(sample.floats[channel], 0.0f, 1.0f);
        sample.bits8[channel] = static_cast<std::uint8_t>(value * 255.0f);
        sample.bits16[channel] = static_cast<std::uint16_t>(value * 32768.0f);
    }
}

} // namespace

ObscurationSample sampleObscuration(const hostapi::World& layer, FrameDepth depth, double halfSize, double x,
                                    double y, double threshold) noexcept
{
    ObscurationSample sample = unobscured();
    if (!isUsableWorld(layer, depth)) {
        return sample;
    }
    const Box box = clampedBox(layer, halfSize, x, y);
    // A negative half size turns the box inside out, which would make the pixel count meaningless.
    if (box.top > box.bottom || box.left > box.right) {
        return sample;
    }
    const double fraction = threshold / 100.0;
    switch (depth) {
    case FrameDepth::Bits8:
        boxAverage<std::uint8_t, std::uint64_t>(layer, box, sample.bits8);
        // The threshold is scaled to the layer's depth and applied before the conversion, so the
        // other depths inherit the zeroed channels.
        if (threshold > 0.0) {
            applyThreshold(sample.bits8, fraction * 255.0);
        }
        completeFrom8(sample);
        break;
    case FrameDepth::Bits16:
        boxAverage<std::uint16_t, std::uint64_t>(layer, box, sample.bits16);
        if (threshold > 0.0) {
            applyThreshold(sample.bits16, fraction * 32768.0);
        }
        completeFrom16(sample);
        break;
    case FrameDepth::Float:
        boxAverage<float, float>(layer, box, sample.floats);
        // Without this test a threshold of 0 would still wipe out negative float channels.
        if (threshold > 0.0) {
            applyThreshold(sample.floats, fraction);
        }
        completeFromFloat(sample);
        break;
    }
    return sample;
}

hostapi::Error obscurationAtLocation(const PluginHost_AE_Impl& host, const hostapi::InData& in, std::int32_t time,
                                     const RenderSettings& settings, double halfSize, double x, double y,
                                     ObscurationSample& sample, std::int16_t& mode, bool& found)
{
    // Set before the checkout, so an error or an empty layer leaves mode 0 and found false; sample
    // is then not written at all.
    mode = 0;
    found = false;
    const CheckedOutParam layer(in, kParamObscurationLayer, time, in.localTimeStep, in.timeScale);
    if (layer.error() != hostapi::kErrNone) {
        return layer.error();
    }
    const hostapi::World& world = layer.def().u.layer.world;
    // No pixels means there is nothing to sample, which is a normal outcome rather than an error.
    if (world.data == nullptr) {
        return hostapi::kErrNone;
    }
    const FrameDepth layerDepth = outputDepthCode(outputPixelFormat(host, world));
    // The world belongs to the checked-out parameter, so the sampling has to happen while layer is
    // in scope.
    sample = sampleObscuration(world, layerDepth, halfSize, x, y, settings.threshold);
    // The shift by one keeps 0 free for "no sample": type 0 becomes mode 1.
    mode = static_cast<std::int16_t>(settings.obscurationType + 1);
    found = true;
    return hostapi::kErrNone;
}

std::uint8_t colourByte(double channel) noexcept
{
    // NaN needs its own case because std::clamp passes it through and its conversion to an integer
    // is undefined. 0.5 gives 127.5 and so 127.
    return std::isnan(channel) ? std::uint8_t{0} : static_cast<std::uint8_t>(std::clamp(channel * 255.0, 0.0, 255.0));
}

void setLightColour(QFRenderContext& context, FrameDepth depth, const std::uint8_t colour[4],
                    const ObscurationSample* sample, std::int16_t mode, float brightness) noexcept
{
    // The light colour stays in bytes at every depth; only the sample array changes with the
    // setter.
    switch (depth) {
    case FrameDepth::Bits8:
        setLightColor8(context, colour, sample != nullptr ? sample->bits8 : nullptr, mode, brightness);
        break;
    case FrameDepth::Bits16:
        setLightColor16(context, colour, sample != nullptr ? sample->bits16 : nullptr, mode, brightness);
        break;
    case FrameDepth::Float:
        setLightColorFloat(context, colour, sample != nullptr ? sample->floats : nullptr, mode, brightness);
        break;
    }
}
