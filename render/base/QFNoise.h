#pragma once

#include <cstdint>

/// The engine's integer hash noise, its only source of randomness: the same
/// n gives the same value on every call, thread and build. In 32-bit
/// unsigned arithmetic (wrapping): n ^= n << 13; h = (n × (n² × 15731 +
/// 789221) + 1376312589) & 0x7FFFFFFF; the result is 1 − h / 2^30, in
/// (−1, 1].
float hashNoise(std::int32_t n) noexcept;

/// |hashNoise(n)|, in [0, 1].
float hashNoiseAbs(std::int32_t n) noexcept;

/// A tent over 0..n peaking at n / 2: 1 − |(h − i) / h| with h = n / 2,
/// limited to 0..1 (0 where it is undefined, for n = 0).
float tentWeight(float i, int n) noexcept;

/// A triangle wave of period 1: 0 at whole numbers, 1 half-way between.
float triangleWave(float v) noexcept;
