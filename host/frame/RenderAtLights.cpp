/*
 * Repeats the flare for the composition lights that match the naming text. renderAtLights lists
 * the lights with the camera at the current time, then alternates set-up and pass on one shared
 * render context, so a light's set-up has to finish before its pass starts. For motion blur the
 * pass gets a callback that sets up the same light one frame later, from a second list made on
 * first demand. Errors travel straight up and stop the loop.
 */
#include "host/frame/RenderAtLights.h"

#include "host/frame/CameraProjection.h"
#include "host/frame/FrameTiming.h"
#include "host/frame/LightPass.h"
#include "host/frame/Obscuration3D.h"
#include "host/frame/ObscurationSample.h"
#include "host/params/LightNameData.h"
#include "render/base/QFRenderContext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

/// The lights to render at one time, in render order, and where the
/// camera is then.
struct LightsAtTime {
    std::vector<LightRecord> lights;
    // The distance in setUpLightContext reads the first three of the four values.
    double cameraPosition[4];
};

// Empties `found` first, so a struct may be used again. The camera is read even when no light
// matched. After an error `found` may be half filled and must not be used.
hostapi::Error listLights(const RenderTarget& target, AegpSuites& suites, const RenderSettings& settings,
                          const std::string& nameText, std::int32_t time, LightsAtTime& found)
{
    const hostapi::InData& in = target.in;
    found.lights.clear();
    if (const hostapi::Error error = enumerateLights(in, suites, time, nameText, found.lights);
        error != hostapi::kErrNone) {
        return error;
    }
    // The settings hold the popup choice from 0, so 0 is "None"; without looping the lights keep
    // the order in which they were enumerated.
    if (!found.lights.empty() && settings.looping != 0) {
        // Seeded with the total time, Randomize gives every frame the same
        // order.
        orderLights(found.lights, static_cast<LightOrder>(settings.delayOrder),
                    static_cast<std::uint32_t>(in.totalTime));
    }
    return getCameraPosition(in, suites, time, found.cameraPosition);
}

/// A sample of the 3D layers (bytes) in every depth.
ObscurationSample sampleFromBytes(const std::uint8_t bytes[4]) noexcept
{
    ObscurationSample sample{};
    for (int channel = 0; channel < 4; ++channel) {
        sample.bits8[channel] = bytes[channel];
        sample.floats[channel] = static_cast<float>(bytes[channel] / 255.0);
        // Full scale in 16 bits is 32768 here, not 65535: 255 gives 32768, and 128 gives 16448
        // after truncation.
        sample.bits16[channel] = static_cast<std::uint16_t>(bytes[channel] / 255.0 * 32768.0);
    }
    return sample;
}

/// Each channel of `sample` at least as large as `floor`'s.
void raiseTo(ObscurationSample& sample, const ObscurationSample& floor) noexcept
{
    for (int channel = 0; channel < 4; ++channel) {
        sample.bits8[channel] = std::max(sample.bits8[channel], floor.bits8[channel]);
        sample.bits16[channel] = std::max(sample.bits16[channel], floor.bits16[channel]);
        sample.floats[channel] = std::max(sample.floats[channel], floor.floats[channel]);
    }
}

// Returns a pointer into `lights`, good until the vector changes, or null when no light has that
// layer index.
const LightRecord* findLight(const std::vector<LightRecord>& lights, std::int32_t layerIndex) noexcept
{
    const auto found = std::find_if(lights.begin(), lights.end(),
                                    [layerIndex](const LightRecord& light) { return light.layerIndex == layerIndex; });
    return found != lights.end() ? &*found : nullptr;
}

// Caps the size before the cast, so that a huge list cannot turn into a negative count.
std::int32_t countOf(const std::vector<LightRecord>& lights) noexcept
{
    return static_cast<std::int32_t>(
        std::min<std::size_t>(lights.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
}

} // namespace

double depthFactor(double distance, double depthScale, double (*exp)(double)) noexcept
{
    // A distance equal to the depth scale gives 5 ÷ e, about 1.84; with a depth scale of 500 the
    // factor falls to 1 at about 805 pixels. The slider goes down to 0, and the lower bound of 1
    // keeps that from dividing by zero.
    return kMostDepthFactor / exp(distance / std::max(depthScale, 1.0));
}

hostapi::Error setUpLightContext(const RenderTarget& target, AegpSuites& suites, const RenderSettings& settings,
                                 std::int32_t time, const LightRecord& light, const double cameraPosition[4],
                                 QFRenderContext& context)
{
    // The colour may be set up to three times below, and the last call wins: first without
    // obscuration, then with the 3D sample, then with the layer sample. After an error the context
    // is only partly set up and should not be drawn.
    context.lightX = static_cast<float>(light.projectedX);
    context.lightY = static_cast<float>(light.projectedY);
    // The slider is in percent, so 100 becomes 1.0; the light's intensity is taken as it stands.
    const float brightness =
        settings.useLightIntensity != 0 ? light.intensity : static_cast<float>(settings.brightness / 100.0);
    if (settings.useDepthScale != 0) {
        const auto& ansi = suites.get<hostapi::AnsiSuite1>();
        // Two nested two-sided calls give the distance in space: differences of 3, 4 and 12 give
        // hypot(4, 12) ≈ 12.65, then hypot(3, 12.65) = 13.
        const double distance =
            ansi.hypot(light.position[0] - cameraPosition[0],
                       ansi.hypot(light.position[1] - cameraPosition[1], light.position[2] - cameraPosition[2]));
        // With depth scale switched off, context.scale keeps what the caller put there.
        context.scale = static_cast<float>(depthFactor(distance, settings.depthScale, ansi.exp));
    }
    const bool lightColour = settings.colorFromLights != 0;
    const std::uint8_t colour[4] = {255, colourByte(lightColour ? light.red : settings.red),
                                    colourByte(lightColour ? light.green : settings.green),
                                    colourByte(lightColour ? light.blue : settings.blue)};
    setLightColor8(context, colour, nullptr, kObscureNone, brightness);

    // Goes back from the settings' count from 0 to the popup's count from 1: "Alpha" is stored as
    // 1 and passed on as 2.
    const auto mode = static_cast<std::int16_t>(settings.obscurationType + 1);
    std::optional<ObscurationSample> layers3D;
    if (settings.obscuration3D != 0) {
        Obscuration3D measured{};
        if (const hostapi::Error error = measureObscuration(target.host, target.in, suites, time, light,
                                                            settings.sourceSize, settings.threshold, measured);
            error != hostapi::kErrNone) {
            return error;
        }
        // With a count of 0 there is no sample, so the unobscured colour stands and the layer
        // sample below is not raised.
        if (measured.count > 0) {
            layers3D = sampleFromBytes(measured.sample);
            setLightColour(context, target.depth, colour, &*layers3D, mode, brightness);
        }
    }
    ObscurationSample layer2D{};
    std::int16_t mode2D = 0;
    bool found = false;
    // The source size is cut to a whole number here, 2.9 to 2, while the 3D measurement above
    // takes it uncut.
    if (const hostapi::Error error =
            obscurationAtLocation(target.host, target.in, time, settings, std::trunc(settings.sourceSize),
                                  light.projectedX, light.projectedY, layer2D, mode2D, found);
        error != hostapi::kErrNone) {
        return error;
    }
    // Where both samples exist, the larger value per channel is used under the layer's mode, and
    // this call replaces the colour set from the 3D sample alone.
    if (found) {
        if (layers3D) {
            raiseTo(layer2D, *layers3D);
        }
        setLightColour(context, target.depth, colour, &layer2D, mode2D, brightness);
    }
    return hostapi::kErrNone;
}

hostapi::Error renderAtLights(const RenderTarget& target, QFRenderContext& context, const RenderSettings& settings)
{
    const hostapi::InData& in = target.in;
    AegpSuites suites(in);
    const std::string nameText = lightSourceName(in, target.params);
    LightsAtTime now{};
    if (const hostapi::Error error = listLights(target, suites, settings, nameText, in.currentTime, now);
        error != hostapi::kErrNone) {
        return error;
    }
    // The next frame's lights are listed once, and only when a
    // motion-blurred pass asks for them.
    const std::int32_t nextTime = nextFrameTime(in);
    std::optional<LightsAtTime> next;
    const std::int32_t count = countOf(now.lights);
    for (std::int32_t index = 0; index < count; ++index) {
        const LightRecord& light = now.lights[static_cast<std::size_t>(index)];
        if (const hostapi::Error error =
                setUpLightContext(target, suites, settings, in.currentTime, light, now.cameraPosition, context);
            error != hostapi::kErrNone) {
            return error;
        }
        // Captures by reference, `light` included, so it may be called only while this turn of the
        // loop runs.
        const EndStateBuilder endState = [&](QFRenderContext& end) {
            if (!next) {
                next.emplace();
                if (const hostapi::Error error = listLights(target, suites, settings, nameText, nextTime, *next);
                    error != hostapi::kErrNone) {
                    // Dropping the half-filled list makes a later call list the lights again
                    // instead of taking it for complete.
                    next.reset();
                    return error;
                }
            }
            // A light gone by the next frame keeps its place.
            const LightRecord* later = findLight(next->lights, light.layerIndex);
            // Matched by layer index and not by position, since lights may appear, vanish or
            // change order between the two frames. Without a match `end` is left as it was handed
            // in.
            return later != nullptr
                       ? setUpLightContext(target, suites, settings, nextTime, *later, next->cameraPosition, end)
                       : hostapi::kErrNone;
        };
        if (const hostapi::Error error = renderLight(target, context, settings, index, count, endState);
            error != hostapi::kErrNone) {
            return error;
        }
    }
    return hostapi::kErrNone;
}
