/*
 * Turns seeds into repeatable values in two ways: a generator whose results depend on how many
 * draws came before, and a stateless lattice hash that depends only on coordinates and seed.
 * fractalNoise sums valueNoise layers, and each layer blends four hashed corners whose indices
 * wrapIndex keeps inside the period.
 */
#include "tools/assets/ProceduralNoise.h"

#include <cmath>

std::uint64_t TextureRandom::next() noexcept
{
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float TextureRandom::uniform() noexcept
{
    // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and 1 is
    // never reached.
    return static_cast<float>(next() >> 40) / static_cast<float>(1u << 24);
}

int TextureRandom::below(int count) noexcept
{
    // Needs count above 0, since zero would divide by zero.
    return static_cast<int>(next() % static_cast<std::uint64_t>(count));
}

namespace {

float latticeValue(int x, int y, std::uint32_t seed) noexcept
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

} // namespace

int wrapIndex(int i, int period) noexcept
{
    // The remainder takes the sign of i: -1 with period 4 gives -1, which becomes 3.
    const int m = i % period;
    return m < 0 ? m + period : m;
}

float smooth(float t) noexcept
{
    return t * t * (3.0f - 2.0f * t);
}

float valueNoise(float u, float v, int periodU, int periodV, std::uint32_t seed) noexcept
{
    // Floor, not truncation, keeps the fraction in 0..1 below zero: -0.25 lies in cell -1 at 0.75.
    const float fu = std::floor(u);
    const float fv = std::floor(v);
    const int x0 = wrapIndex(static_cast<int>(fu), periodU);
    const int y0 = wrapIndex(static_cast<int>(fv), periodV);
    const int x1 = wrapIndex(x0 + 1, periodU);
    const int y1 = wrapIndex(y0 + 1, periodV);
    const float tu = smooth(u - fu);
    const float tv = smooth(v - fv);
    const float top = latticeValue(x0, y0, seed) + (latticeValue(x1, y0, seed) - latticeValue(x0, y0, seed)) * tu;
    const float bottom = latticeValue(x0, y1, seed) + (latticeValue(x1, y1, seed) - latticeValue(x0, y1, seed)) * tu;
    return top + (bottom - top) * tv;
}

float fractalNoise(float u, float v, int periodU, int periodV, int octaves, std::uint32_t seed) noexcept
{
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        // The seed shift gives each octave its own lattice values.
        sum += weight * valueNoise(u, v, periodU, periodV, seed + static_cast<std::uint32_t>(octave) * 101u);
        total += weight;
        weight *= 0.5f;
        u *= 2.0f;
        v *= 2.0f;
        // The periods double along with the coordinates, so every octave still repeats over the
        // first one's span.
        periodU *= 2;
        periodV *= 2;
    }
    return sum / total;
}
