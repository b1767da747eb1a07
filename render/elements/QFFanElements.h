#pragma once

#include <cstdint>

struct QFRenderContext;

// The fan elements, drawn as fans of short anti-aliased lines: Chroma Fan,
// Chroma Hoop, Aperture Reflection and Random Fan (their entry points are
// in QFElementRenderers.h), and the fans they are made of.

/// One fan of `count` spokes growing from the frame edge at (originX,
/// originY) in the direction `angle` degrees (0 down, 90 left), spaced
/// width × reach / (2 × count) pixels apart along the edge. The spokes in the
/// middle of the fan are the longest (up to trunc(length × gain + length ×
/// 10) pixels) and brightest; each is jittered in angle and brightness by
/// `noise` and coloured (L² × gain) × colour² × jitter, limited to 0..1,
/// brightest at the edge. Nothing for count ≤ 0. Returns true.
bool drawApertureSpokes(float length, std::int16_t count, float gain, float originX, float originY, float angle,
                        QFRenderContext& context, float red, float green, float blue, float noise, float width,
                        float reach);

/// One fan of 4 × max(count, 1) rays from (x, y) around the direction
/// `angle` degrees, each trunc(length × strength + length × 10) / 2 pixels
/// long (integer division), brightest in the middle of the fan and
/// twinkling with the context's angle; `phase` picks other twinkle values.
/// The rays are coloured by the context's base colour (`baseR`, `baseG`,
/// `baseB`, which the caller sets on a copy of its context) and drawn with
/// drawLine, fading from the origin. False when a line fails.
bool drawRandomFanRays(QFRenderContext& context, float length, std::int16_t count, float strength, float x, float y,
                       float angle, float phase);

/// Value noise: hashNoise at trunc(x) and trunc(x + 1), blended linearly by
/// x − trunc(x). Continuous for x ≥ 0 and equal to hashNoise at whole
/// numbers.
float smoothNoise(float x) noexcept;
