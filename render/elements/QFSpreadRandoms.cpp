/*
 * Turns a sub-element's index and the element's seeds into repeatable size and colour factors by
 * hashing sums of them, with no state kept between calls, so skipping one sub-element leaves the
 * others' factors unchanged.
 */
#include "render/elements/QFSpreadRandoms.h"

#include "render/base/QFNoise.h"

QFSpreadSizes spreadSizeRandoms(int index, int seed) noexcept
{
    // 64-bit sums: a caller's index plus a seed must not overflow.
    const auto hashAt = [base = static_cast<std::int64_t>(index) + seed](int offset) {
        return hashNoiseAbs(static_cast<std::int32_t>(base + offset));
    };
    const float p = hashAt(0);
    const float q = hashAt(120);
    const float r = hashAt(220);
    const float c = hashAt(500);
    if (index < 5) {
        // Keeps the reach of the first five between 0.3 and 0.5, whichever size c picks.
        const float spread = r * 0.2f + 0.3f;
        return c < 0.15f ? QFSpreadSizes{p * 0.25f, q * 0.1f, spread}
                         : QFSpreadSizes{p * 0.5f + 0.8f, q * 0.025f, spread};
    }
    if (index <= 8) {
        return c < 0.35f ? QFSpreadSizes{p * 0.3f, q * 0.35f, r} : QFSpreadSizes{p * 0.4f + 0.2f, q * 0.1f, r * 0.45f};
    }
    return c < 0.65f ? QFSpreadSizes{p * 0.5f + 0.8f, q * 0.025f, r} : QFSpreadSizes{p * 0.2f, q * 0.5f, r};
}

QFSpreadColour spreadColourFactors(int b, std::int16_t firstSeed, std::int16_t brightnessSeed,
                                   std::int16_t colourSeed) noexcept
{
    // The remainders keep the dividend's sign (C's %); the sums are taken in
    // 64 bits so that no index can overflow them.
    const auto eighth = [](std::int64_t v) { return static_cast<int>(v % 8); };
    const std::int64_t base = b;
    // The remainder repeats every eight steps: with brightnessSeed 3, b = 10 and b = 18 both give
    // 930 % 8 = 938 % 8 = 2, hence level 5.
    const int level = brightnessSeed < 0 ? eighth(firstSeed + 920) : brightnessSeed + eighth(base + 920);
    const float g = 1.0f - hashNoiseAbs(level);
    if (colourSeed < 0) {
        return {g, g, g};
    }
    // The multiples 1, 3 and 5 move the channels apart: b = 1 with colourSeed 2 gives remainders
    // 3, 7 and 7. No channel exceeds g.
    return {g * hashNoiseAbs(brightnessSeed + eighth(base + colourSeed + 7200)),
            g * hashNoiseAbs(brightnessSeed + eighth(base + 3 * colourSeed + 7400)),
            g * hashNoiseAbs(brightnessSeed + eighth(base + 5 * colourSeed + 7500))};
}
