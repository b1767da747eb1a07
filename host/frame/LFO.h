#pragma once

#include "host/api/HostRecords.h"
#include "host/params/RenderSettings.h"

#include <cstdint>
#include <memory>

/// The oscillator of a looping behaviour, which scales a light's
/// brightness frame by frame. This base is Pulse: a sine that starts at
/// the minimum and peaks half-way through each cycle. Made for one call.
class LFO {
public:
    LFO() = default;
    LFO(const LFO&) = delete;
    LFO& operator=(const LFO&) = delete;
    virtual ~LFO() = default;

    /// The wave `t` frames into its run (offset and delay already taken).
    virtual float waveAt(std::int32_t t) const noexcept;
    /// The value at `frame`: moved by the offset, with a random cycle
    /// length when randomness is above 0, the minimum until the delay has
    /// passed, then the wave. The cycle length is the same afterwards.
    virtual double valueAt(std::int32_t frame, std::int32_t lightIndex) noexcept;

    float maximum = 1.0f;
    float minimum = 0.0f;
    float angularStep = 0.20943934f; ///< radians per frame, 2π ÷ cycle length
    std::int32_t delay = 0;          ///< frames at the minimum before the wave starts
    std::int32_t cycleLength = 30;   ///< frames
    std::int32_t offset = 0;         ///< frames added to the frame number
    float randomness = 0.0f;         ///< 0 to 1: how far cycle lengths may shrink
};

/// Blink: the maximum while the sine is not negative, else the minimum.
class SquareLFO : public LFO {
public:
    float waveAt(std::int32_t t) const noexcept override;
};

/// Flicker: noise values blended from flicker to flicker over the active
/// part of each cycle, the minimum over its rest part.
class PerlinNoiseLFO : public LFO {
public:
    float waveAt(std::int32_t t) const noexcept override;

    float restFraction = 0.0f;         ///< 0 to 1 of each cycle spent at the minimum
    std::int32_t framesPerFlicker = 10;
    float seedOffset = 0.0f;           ///< gives each light its own noise
};

/// Strobe: the maximum at each cycle start, falling towards the minimum,
/// then the minimum over the last fade frames of the cycle.
class StrobeLFO : public LFO {
public:
    float waveAt(std::int32_t t) const noexcept override;

    std::int32_t fadeFrames = 0;
};

/// The flicker noise at `x`, 0 to 1: an integer hash in unsigned 32-bit
/// arithmetic (wrapping), made positive.
double flickerNoise(std::int32_t x) noexcept;

/// The cycle length in force at frame `t` when cycles last `cycle` frames
/// shortened at random by up to cycle × randomness frames: the lengths are
/// drawn from the C library sequence seeded with 2056 from frame 0 on, so
/// a frame gets the same length on every render. `cycle` when t < 0.
std::int32_t randomCycleLength(std::int32_t t, std::int32_t cycle, float randomness) noexcept;

/// The oscillator of the settings' "Looping Behavior" for one light, set up
/// for a layer running at `fps`; null for None.
std::unique_ptr<LFO> makeBehaviour(const RenderSettings& settings, double fps, std::int32_t lightIndex,
                                   std::int32_t lightCount);

/// The factor the looping behaviour gives the brightness of light
/// `lightIndex` at effect time `time`: 1 without a behaviour.
double behaviourFactor(const hostapi::InData& in, const RenderSettings& settings, std::int32_t time,
                       std::int32_t lightIndex, std::int32_t lightCount);
