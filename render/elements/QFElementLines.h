#pragma once

#include "render/base/QFRenderContext.h"

#include <algorithm>
#include <cstdint>

// What the elements drawn from anti-aliased lines (spikes, stars, stripes,
// sparkles, fans, hoops, aperture spokes) share.

/// Every element line is 1.8 pixels wide.
inline constexpr float kElementLineWidth = 1.8f;

/// QFLine::fadeMode values: fade from the start point, or from the midpoint
/// towards both ends.
inline constexpr std::int16_t kFadeFromStart = 1;
inline constexpr std::int16_t kFadeFromMiddle = 2;

/// A line colour: 1.0 is the depth's white, larger values are allowed.
struct QFLineColour {
    float red;
    float green;
    float blue;

    QFLineColour scaled(float factor) const noexcept { return {factor * red, factor * green, factor * blue}; }
};

/// The frame factor F1 = min(3, (W / 320 + 1) × 0.5), W / 320 in integers:
/// line elements grow stronger on larger frames, up to three times.
inline float frameFactor(const QFRenderContext& context) noexcept
{
    return std::min(3.0f, static_cast<float>(context.width / 320 + 1) * 0.5f);
}
