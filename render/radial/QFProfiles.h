#pragma once

#include "render/base/QFRenderContext.h"

#include <array>
#include <cstdint>

// Radial profiles: one colour per distance from an element's centre, in the
// context's profile arrays of its bit depth (red, green, blue and a scratch
// array). Entry k holds the colour k / 4 pixels from the centre. Every
// builder and pass works on entries 0 .. profileLength − 1 and never past
// them, whatever radius it is given.

/// A colour on the 8-bit scale (0..255; larger values are allowed and are
/// limited per depth). At 16 bits a colour c stands for c × 256, in float
/// for c / 255, except where a builder says otherwise.
struct QFProfileColour {
    int r;
    int g;
    int b;
};

/// Builders either replace the profile (entries past what they draw are
/// cleared first) or add to it (each new value is screened over the entry
/// already there).
enum class QFProfileMode : std::uint8_t { replace, add };

/// Quadratic glow of radius x pixels (at least 2; at least 4 entries):
/// colour × (1 − (i + 1) / f)² at entry i, f = 4x.
void buildGlowProfile(float x, QFProfileColour colour, QFProfileMode mode, QFRenderContext& context) noexcept;

/// Triangular ring `width` entries wide (at least 4) at the outer edge of a
/// disc of radius x pixels (at least 4). Returns the drawn length h in entries.
float buildRingProfile(float x, QFProfileColour colour, QFProfileMode mode, int width,
                       QFRenderContext& context) noexcept;

/// Flat disc of radius x pixels (at least 2) that fades linearly over its
/// last `width` entries (at least 4). Returns the drawn length in entries.
float buildFadeDiscProfile(float x, QFProfileColour colour, QFProfileMode mode, int width,
                           QFRenderContext& context) noexcept;

/// Flat disc of radius x pixels (at least 2) whose last eight entries step
/// down to a soft rim.
void buildSoftDiscProfile(float x, QFProfileColour colour, QFProfileMode mode, QFRenderContext& context) noexcept;

/// Disc dark at the centre rising quadratically to the colour at its rim,
/// with the soft rim of buildSoftDiscProfile; replaces. Integer depths hold
/// a floor of 1 where the value would be 0.
void buildRisingDiscProfile(float x, QFProfileColour colour, QFRenderContext& context) noexcept;

/// Ring or disc of an inner ramp, a flat band and an outer ramp (widths in
/// pixels; `offset` pixels of nothing first); the ramps follow the power
/// num / den through powerLookup. Replaces the whole profile.
void buildRampProfile(float inside, float middle, float outside, float offset, QFProfileColour colour, int num,
                      int den, QFRenderContext& context) noexcept;

/// Box blur of the first (radius + extent) × 4 entries: each becomes the
/// average of the entries i − radius .. i + radius − 1 that lie in the
/// profile (read before the pass). Radius in entries, extent in pixels;
/// nothing happens for radius ≤ 0.
void blurProfile(int radius, float extent, QFRenderContext& context) noexcept;

/// Raises every entry to the power num / den (8 bits through gammaLookup8).
/// Nothing happens for den = 0.
void applyProfileGamma(int num, int den, QFRenderContext& context) noexcept;

/// The engine's constant logarithm table: t[0] = 65535 and
/// t[i] = round(7272.96 × ln(4096 / i)) for i = 1..4096.
const std::array<std::uint16_t, 4097>& logTable() noexcept;

/// About 4096 × (x / 4096)^(num / den) for x in 0..4096 (values outside are
/// limited to it), by a search in logTable. A den of 0 returns x.
int powerLookup(int x, int num, int den) noexcept;

/// About 255 × (v / 255)^(num / den) for v in 0..255 (limited to it).
int gammaLookup8(int v, int num, int den) noexcept;

/// The float value of colour c at level o: c × max(o, 0) / 256 limited to
/// 0..1 (so colour 255 at full level is 255 / 256).
float profileValueF(float level, int colour) noexcept;
