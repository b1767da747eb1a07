#pragma once

#include <cstdint>

struct QFRenderContext;

// The polygon elements: Single Poly, Polygon Spread and Star Caustic (their
// entry points are in QFElementRenderers.h), and the star they draw.

/// Star Caustics have at most this many lobes (an even number); more only
/// sample the same outline more finely than a pixel.
inline constexpr int kMaxStarCausticLobes = 8192;

/// A star of `lobes` points (rounded up to an even number, at most
/// kMaxStarCausticLobes) of radius `radius` (at least 3) centred at (cx, cy),
/// its axis turned by `angle` degrees; `anamorphic` doubles it horizontally.
/// Its core is filled flat with `rgba` (red, green, blue, fourth byte), its
/// rim falls off to black. Nothing for lobes ≤ 0 or non-finite values.
/// False, with nothing drawn, when its point arrays cannot be had from the
/// engine's allocation hook; otherwise true.
bool drawStarCaustic(std::int16_t lobes, float radius, float angle, float cx, float cy, const std::uint8_t rgba[4],
                     QFRenderContext& context, bool anamorphic);
