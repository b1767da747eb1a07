#include "host/frame/LFO.h"

#include "host/frame/FrameTiming.h"
#include "platform/CRand.h"
#include "render/base/QFFloatToInt.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// One full turn as the behaviours have always written it.
constexpr float kTurn = 6.28318f;
/// Where the Pulse sine has its minimum: 3π/2.
constexpr float kPulsePhase = 4.712385f;
/// A negative or zero "Flickers per Second" counts as this many.
constexpr double kFewestFlickers = 0.1;

/// The looping behaviours as RenderSettings::looping numbers them.
enum Looping : std::int32_t { kNone = 0, kBlink = 1, kFlicker = 2, kPulse = 3, kStrobe = 4 };

std::int32_t saturated(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

/// The position of `t` within its period of `period` frames (period above
/// 0), 0 to period − 1 also before frame 0, where a time-reversed layer's
/// frames lie.
std::int32_t wrapped(std::int32_t t, std::int32_t period) noexcept
{
    const std::int32_t remainder = t % period;
    return remainder < 0 ? remainder + period : remainder;
}

/// The number of whole periods before `t`, counted down below frame 0.
std::int32_t periodsBefore(std::int32_t t, std::int32_t period) noexcept
{
    return static_cast<std::int32_t>((std::int64_t{t} - wrapped(t, period)) / period);
}

float stepFor(std::int32_t cycle) noexcept
{
    return kTurn / static_cast<float>(cycle);
}

/// Frames per flicker: the layer's frame rate divided by the flickers per
/// second, at least 1. The slider stops at 0.1, but a value below it (a
/// host that ignores the range, an expression) would divide by 0 or less.
std::int32_t framesPerFlicker(double fps, double flickersPerSecond) noexcept
{
    const double flickers = flickersPerSecond > 0.0 ? flickersPerSecond : kFewestFlickers;
    return std::max(1, truncClamped<std::int32_t>(std::floor(static_cast<float>(fps / flickers))));
}

/// The behaviour's own oscillator with what only its kind has.
std::unique_ptr<LFO> makeOscillator(const RenderSettings& settings, double fps, std::int32_t cycle,
                                    std::int32_t lightIndex)
{
    switch (settings.looping) {
    case kBlink:
        return std::make_unique<SquareLFO>();
    case kFlicker: {
        auto flicker = std::make_unique<PerlinNoiseLFO>();
        flicker->restFraction = static_cast<float>(settings.flickerRest / 100.0);
        flicker->framesPerFlicker = framesPerFlicker(fps, settings.flickersPerSecond);
        flicker->seedOffset = static_cast<float>(lightIndex) * 100.0f;
        return flicker;
    }
    case kPulse:
        return std::make_unique<LFO>();
    case kStrobe: {
        auto strobe = std::make_unique<StrobeLFO>();
        const double lit = std::min(1.0 - settings.strobeFade / 100.0, 1.0);
        strobe->fadeFrames = std::max(1, truncClamped<std::int32_t>(cycle * lit));
        return strobe;
    }
    default:
        return nullptr;
    }
}

} // namespace

float LFO::waveAt(std::int32_t t) const noexcept
{
    return (std::sin(static_cast<float>(t) * angularStep + kPulsePhase) + 1.0f) * 0.5f * (maximum - minimum) +
           minimum;
}

double LFO::valueAt(std::int32_t frame, [[maybe_unused]] std::int32_t lightIndex) noexcept
{
    std::int32_t t = saturated(std::int64_t{frame} + offset);
    const std::int32_t cycle = cycleLength;
    const float step = angularStep;
    if (randomness > 0.0f) {
        cycleLength = randomCycleLength(t, cycleLength, randomness);
        angularStep = stepFor(cycleLength);
    }
    double value = minimum;
    if (delay == 0 || t >= delay) {
        t = saturated(std::int64_t{t} - delay);
        value = waveAt(t);
    }
    cycleLength = cycle;
    angularStep = step;
    return value;
}

float SquareLFO::waveAt(std::int32_t t) const noexcept
{
    return std::sin(static_cast<float>(t) * angularStep) >= 0.0f ? maximum : minimum;
}

float StrobeLFO::waveAt(std::int32_t t) const noexcept
{
    if (cycleLength <= 0) {
        return minimum;
    }
    const std::int32_t a = wrapped(t, cycleLength);
    if (a > cycleLength - fadeFrames) {
        return minimum;
    }
    const float c = static_cast<float>(a) / static_cast<float>(cycleLength) - 1.0f;
    return maximum - (maximum - minimum) * (c * c * c + 1.0f);
}

float PerlinNoiseLFO::waveAt(std::int32_t t) const noexcept
{
    if (cycleLength <= 0) {
        return minimum;
    }
    const std::int32_t q = periodsBefore(t, cycleLength);
    const std::int32_t a = wrapped(t, cycleLength);
    if (a >= truncToInt((1.0f - restFraction) * static_cast<float>(cycleLength))) {
        return minimum;
    }
    // The active part of each cycle joins the previous ones, so the noise
    // runs on without jumping over the rests. Below frame 0 the flicker and
    // the place within it are counted down too, so that the blend stays
    // between its two noise values.
    const float e = static_cast<float>(t) - static_cast<float>(q) * restFraction * static_cast<float>(cycleLength);
    const std::int32_t f = truncToInt(std::floor(e / static_cast<float>(framesPerFlicker)));
    const double g = flickerNoise(truncToInt(static_cast<float>(f) + seedOffset));
    const double h = flickerNoise(truncToInt(static_cast<float>(f) + 1.0f + seedOffset));
    const float u = static_cast<float>(wrapped(truncToInt(std::floor(e)), framesPerFlicker)) /
                    static_cast<float>(framesPerFlicker);
    return static_cast<float>((g + (h - g) * u) * (maximum - minimum) + minimum);
}

double flickerNoise(std::int32_t x) noexcept
{
    // Unsigned: the hash relies on wrapping, which signed arithmetic does
    // not have.
    const auto u = static_cast<std::uint32_t>(x);
    const std::uint32_t n = u ^ (u << 13);
    const std::uint32_t m = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return std::fabs(1.0 - static_cast<double>(m) / 1073741824.0);
}

std::int32_t randomCycleLength(std::int32_t t, std::int32_t cycle, float randomness) noexcept
{
    if (t < 0) {
        return cycle;
    }
    platform::CRand::seed(2056);
    const std::int32_t spread = std::max(1, truncToInt(static_cast<float>(cycle) * randomness));
    std::int32_t length = cycle;
    std::int32_t remaining = 0;
    for (std::int32_t frame = 0;; ++frame) {
        if (remaining == 0) {
            // A length below 1 would never run out.
            length = std::max(1, cycle - platform::CRand::next() % spread);
            remaining = length;
        }
        --remaining;
        if (frame == t) {
            return length;
        }
    }
}

std::unique_ptr<LFO> makeBehaviour(const RenderSettings& settings, double fps, std::int32_t lightIndex,
                                   std::int32_t lightCount)
{
    const std::int32_t cycle = std::max(1, truncClamped<std::int32_t>(std::floor(fps * settings.cycleDuration)));
    std::unique_ptr<LFO> oscillator = makeOscillator(settings, fps, cycle, lightIndex);
    if (oscillator == nullptr) {
        return nullptr;
    }
    oscillator->cycleLength = cycle;
    oscillator->angularStep = stepFor(cycle);
    if (settings.useLights != 0 && lightCount > 0) {
        const std::int64_t perLight = truncClamped<std::int32_t>(std::floor(fps * settings.delayPerLight));
        oscillator->delay = saturated(perLight * lightIndex);
    }
    oscillator->minimum = static_cast<float>(settings.brightnessMin / 100.0);
    oscillator->maximum = static_cast<float>(settings.brightnessMax / 100.0);
    oscillator->offset = truncClamped<std::int32_t>(settings.offset * fps);
    oscillator->randomness = static_cast<float>(settings.cycleRandomness / 100.0);
    return oscillator;
}

double behaviourFactor(const hostapi::InData& in, const RenderSettings& settings, std::int32_t time,
                       std::int32_t lightIndex, std::int32_t lightCount)
{
    const std::unique_ptr<LFO> oscillator = makeBehaviour(settings, framesPerSecond(in), lightIndex, lightCount);
    if (oscillator == nullptr) {
        return 1.0;
    }
    return oscillator->valueAt(frameNumber(in, time), lightIndex);
}
