// Include circle with QFPolygon: row helpers on the record, serving its fills.
#pragma once

// What the polygon fills share between their files: how a span's ends
// become pixel columns, a smooth span's colour slopes, and whether a
// context can be drawn into. Not for use outside render/raster.

#include "render/base/QFFloatToInt.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/raster/QFPolygon.h"

#include <algorithm>

namespace qfpolygon {

/// The vertices in use: count limited to the polygon's capacity.
inline int vertexCount(const QFPolygon& polygon) noexcept
{
    return std::clamp<int>(polygon.count, 0, kQFPolygonCapacity);
}

/// Span ends are kept this far from the origin before they become columns,
/// so that a column plus one never overflows (prepared polygons stay far
/// closer).
inline constexpr float kSpanLimit = 1073741824.0f;

/// floor as the fills take it: trunc(v) for v ≥ 0, trunc(v − 1) below, so
/// that a negative whole number goes one further down.
inline int spanFloor(float v) noexcept
{
    const float limited = std::clamp(v, -kSpanLimit, kSpanLimit);
    return limited >= 0.0f ? truncToInt(limited) : truncToInt(limited - 1.0f);
}

/// One span of a smooth fill: its pixel columns (the smooth fills' floor)
/// and the colour slope per pixel.
struct SmoothSpan {
    float left;
    int first;
    int last;
    float slope[3];
};

inline SmoothSpan smoothSpan(float left, float right, const float leftColour[3], const float rightColour[3]) noexcept
{
    SmoothSpan span{left, spanFloor(left) + 1, spanFloor(right), {}};
    const float width = right - left != 0.0f ? right - left : 1.0f;
    for (int c = 0; c < 3; ++c) {
        span.slope[c] = (rightColour[c] - leftColour[c]) / width;
    }
    return span;
}

/// The output of depth T, or false when the context cannot be drawn into
/// (no pixels, a layout that does not fit, no screen table at 8 bits).
template <typename T>
bool fillTarget(const QFRenderContext& context, QFOutputPixels<T>& output) noexcept
{
    return outputPixels(context, output) && (QFPixelTraits<T>::kBitDepth != 8 || context.globalTables != nullptr);
}

/// The 8-bit smooth fill of a polygon from its float colours: dithered
/// through `rows`, then screened. False when `rows` is missing or too
/// narrow, or memory runs out.
bool fillDithered(const QFPolygon& polygon, const QFRenderContext& context, const QFSmoothFillRows* rows);

} // namespace qfpolygon
