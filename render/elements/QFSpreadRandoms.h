#pragma once

#include <cstdint>

/// The three seeded factors of a spread's sub-element: p (size), q (a
/// second size, usually the height) and r (a reach), each in [0, 1.3].
struct QFSpreadSizes {
    float p;
    float q;
    float r;
};

/// The size factors of sub-element `index` of a spread seeded by `seed`.
/// The index alone picks one of three regimes (below 5, 5 to 8, 9 and
/// more), each choosing between a small and a large shape by a fourth hash
/// value; the same arguments always give the same factors.
QFSpreadSizes spreadSizeRandoms(int index, int seed) noexcept;

/// Colour factors of one sub-element, each in [0, 1].
struct QFSpreadColour {
    float red;
    float green;
    float blue;
};

/// The colour jitter of a spread's sub-element whose hash index is `b`
/// (the element's first seed plus the sub-element's index). `brightnessSeed`
/// below 0 gives every sub-element the same brightness factor; `colourSeed`
/// below 0 makes the three channels equal (no change of hue). Every
/// sub-element takes one of eight hash values per channel.
QFSpreadColour spreadColourFactors(int b, std::int16_t firstSeed, std::int16_t brightnessSeed,
                                   std::int16_t colourSeed) noexcept;
