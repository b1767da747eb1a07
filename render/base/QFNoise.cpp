/*
 * Noise and shaping curves computed from their arguments alone, with no state kept between calls.
 */
#include "render/base/QFNoise.h"

#include <algorithm>
#include <cmath>

float hashNoise(std::int32_t n) noexcept
{
    std::uint32_t v = static_cast<std::uint32_t>(n);
    v ^= v << 13;
    // For n = 0, h is 1376312589 and the result about -0.2818.
    const std::uint32_t h = (v * (v * v * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return static_cast<float>(1.0 - static_cast<double>(h) / 1073741824.0);
}

float hashNoiseAbs(std::int32_t n) noexcept
{
    return std::fabs(hashNoise(n));
}

float tentWeight(float i, int n) noexcept
{
    // Halving in float puts an odd n's peak between entries: 2.5 for n = 5.
    const float half = static_cast<float>(n) / 2.0f;
    const float weight = 1.0f - std::fabs((half - i) / half);
    // NaN (n = 0 at i = 0) fails the test and gives 0.
    return weight > 0.0f ? std::min(weight, 1.0f) : 0.0f;
}

float triangleWave(float v) noexcept
{
    const float f = v - std::trunc(v) - 0.5f;
    return (0.5f - std::fabs(f)) * 2.0f;
}
