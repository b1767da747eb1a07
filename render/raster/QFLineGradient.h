// Include circle with QFConvexFiller, QFLine, QFLineBatch: the filler inlines line gradients, lines fill through it.
#pragma once

#include "render/base/QFFloatToInt.h"
#include "render/base/QFHypot.h"
#include "render/base/QFPoint3.h"
#include "render/raster/QFGradient.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct QFLine;
struct QFRenderContext;

/// The colour of a line drawn as a polygon: the line's intensities, limited
/// to 0..1, fading with the distance from the line's start point (or its
/// midpoint with fade mode 2), at 0.45 of white. The base's two colours are
/// not used. Refers to the line and context it was made for; both must
/// outlive it. Final, and colourAt is defined here, so that the line fill
/// calls it directly and inlines it in its pixel loop.
class QFLineGradient final : public QFGradient {
public:
    QFLineGradient(const QFLine& line, QFRenderContext& context) noexcept;

    /// The colour at pixel (x, y): with d = hypot(fadeCentreX − x,
    /// fadeCentreY − y) and f = (length − d) / length, channel k becomes
    /// trunc(max(0, f × c_k) × 0.45 × 255). The fourth byte and t are not
    /// used; returns t.
    float colourAt(float t, float x, float y, std::span<std::uint8_t, 4> out) const noexcept override
    {
        const float d = hypotFloat(fadeCentreX - x, fadeCentreY - y);
        const float f = (length - d) / length;
        const float channels[3] = {red, green, blue};
        for (std::size_t k = 0; k < 3; ++k) {
            // max(0, NaN) is 0: a degenerate length draws black.
            const float v = std::max(0.0f, f * channels[k]) * 0.45f * 255.0f;
            out[k] = static_cast<std::uint8_t>(std::clamp(truncToInt(v), 0, 255));
        }
        return t;
    }

    /// colourAt for the pixels (first + k, y), k below count, four bytes a
    /// pixel into `out` (the fourth not written): the same values, worked
    /// out four pixels at a time.
    void rowColours(int first, int count, float y, std::uint8_t* out) const noexcept;

    const QFLine* line;
    QFRenderContext* context;
    float dx;
    float dy;
    float fadeCentreX; ///< the raw start point, or the midpoint with fade mode 2
    float fadeCentreY;
    float red;
    float green;
    float blue;
    float length; ///< of the line; halved with fade mode 2
};

/// The polygon drawLineAsPolygon fills for `line` in `context`: a hexagon of
/// half-width 2 whose ends are pointed at the two end points, built from the
/// line cut to a band around the clip rectangle. False when it draws
/// nothing: a zero-length line, one with a non-finite value, or one that
/// misses the band.
bool linePolygon(const QFRenderContext& context, const QFLine& line, std::array<QFPoint3, 6>& hexagon) noexcept;

/// Draws the line as linePolygon's hexagon, filled with 8 × 8 sub-samples
/// per pixel and coloured by QFLineGradient, screened onto the output. A
/// zero-length line, or one with a non-finite value, draws nothing.
void drawLineAsPolygon(QFRenderContext& context, const QFLine& line);

/// drawLineAsPolygon for each of `lines` in turn, in one pass over the rows
/// they cover: every pixel ends as when the lines are drawn one after the
/// other.
void drawLinesAsPolygons(std::span<const QFLine> lines, QFRenderContext& context);
