// Include circle with QFConvexFiller, QFLineBatch, QFLineGradient: the filler inlines line gradients, lines fill through it.
#pragma once

#include <cstdint>

struct QFRenderContext;

/// A straight anti-aliased line whose colour fades with the distance from a
/// fade centre. Built on the stack by the caller, one per line.
struct QFLine {
    float startX; ///< output pixels, x to the right
    float startY; ///< y downward
    float endX;
    float endY;
    float red;       ///< 1.0 = the depth's white; may exceed 1.0
    float lineWidth; ///< pixels; the narrow scan uses half of it on each side
    float green;
    float blue;
    std::int16_t fadeMode; ///< 2: fade from the midpoint to both ends; else from the start point
};

/// Frames at most this many pixels wide and high take the narrow scan;
/// larger ones the polygon path.
inline constexpr int kNarrowScanMaxSize = 1024;

/// Draws `line`, screened onto the context's output: the narrow three-pixel
/// scan in frames of at most 1024 × 1024 pixels, the polygon path of
/// drawLineAsPolygon in larger ones. A line with a non-finite value draws
/// nothing. Always returns true.
bool drawLine(const QFLine& line, QFRenderContext& context);

/// Draws `line` through the polygon path whatever the frame size; true.
bool drawWideLine(const QFLine& line, QFRenderContext& context);

/// The narrow scan at bit depth 8 or 16; any other depth draws nothing.
/// Meant for widths up to 2 pixels. Returns true.
bool drawLineAA(const QFLine& line, QFRenderContext& context);

/// The narrow scan at bit depth 32 (float); true.
bool drawLineFloat(const QFLine& line, QFRenderContext& context);

/// The major steps (columns or rows) the narrow scan visits for `line` in
/// the context's clip rectangle: its work, at most the clip's extent along
/// the line's longer axis plus one; 0 for a line with a non-finite value.
std::int64_t narrowScanSteps(const QFLine& line, const QFRenderContext& context) noexcept;

/// A fan of `count` polygon lines from (cx, cy), ray i at i / 255 radians
/// plus `turn` whole turns, of length trunc(length × gain + length × 10) / 2
/// (integer division), brightest in the middle of the fan: ray i has the
/// colour w × (fr², fg², fb²) limited to 0..1, with w = gain × (1 −
/// |(⌊count / 2⌋ − i) / (count / 2)|)², each with the bytes of drawWideLine
/// (through one QFLineBatch). Nothing for count ≤ 0; true.
bool drawRayFan(float length, int count, float gain, float cx, float cy, float turn, QFRenderContext& context,
                float fr, float fg, float fb);

/// The editor preview's red guide cross: both frame diagonals, 1 pixel wide,
/// brightest at the frame centre and fading to the corners. Returns true.
bool drawGuideLines(QFRenderContext& context);
