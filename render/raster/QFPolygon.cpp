/*
 * Fills polygons row by row, screening one flat colour or colours interpolated between the edges
 * onto the output at 8, 16 or 32 bits. preparePolygon has to run first, because the span search
 * relies on its edge order and the fills on its bounding box. For each row findCrossings supplies
 * two edge crossings, which the fills clip to the context's rectangle and walk pixel by pixel,
 * passing each value through FillTexture before it is screened. drawSoftPolygon builds on these
 * fills: a flat core surrounded by a rim of quads that fade to black.
 */
#include "render/raster/QFPolygon.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFHookArray.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/pixels/QFTextureSampler.h"
#include "render/raster/QFPolygonRows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

using qfpolygon::fillDithered;
using qfpolygon::fillTarget;
using qfpolygon::smoothSpan;
using qfpolygon::SmoothSpan;
using qfpolygon::spanFloor;
using qfpolygon::vertexCount;

namespace {

/// 2π as the nearest float.
constexpr float kTwoPi = 6.2831855f;

// Indices are tested against the capacity of the vertex array, not the polygon's count, which is
// what keeps an edge from reading outside the array.
bool isVertexIndex(int index) noexcept
{
    return index >= 0 && index < kQFPolygonCapacity;
}

/// An edge crossing a scanline: its end vertices, the parameter t along it
/// and the crossing's x.
struct Crossing {
    // Both pointers refer into the polygon's own vertex array, so a crossing must not outlive the
    // polygon it was found in.
    const QFPolygonVertex* from;
    const QFPolygonVertex* to;
    float t;
    float x;
};

/// The first two edges crossing scanline y, left one first; false when
/// fewer than two cross.
bool findCrossings(const QFPolygon& polygon, float y, Crossing& left, Crossing& right) noexcept
{
    Crossing found[2]{};
    int hits = 0;
    const int count = vertexCount(polygon);
    // The search ends at the second hit in edge order. That suits convex outlines; a shape that
    // the row cuts more often is filled only between the first two edges found.
    for (int k = 0; k < count && hits < 2; ++k) {
        const int from = polygon.edgeFrom[k];
        const int to = polygon.edgeTo[k];
        if (!isVertexIndex(from) || !isVertexIndex(to)) {
            continue;
        }
        const QFPolygonVertex& a = polygon.vertices[from];
        const QFPolygonVertex& b = polygon.vertices[to];
        // The test is half-open and expects the lower y first, as preparePolygon orders it. A
        // vertex shared by an edge above and one below the row counts once, and a horizontal edge
        // never matches, so the division below cannot be by zero.
        if (a.y < y && y <= b.y) {
            // For an edge from (10, 2) to (20, 6), row 3 gives t = 0.25 and x = 12.5.
            const float t = (y - a.y) / (b.y - a.y);
            found[hits++] = {&a, &b, t, t * (b.x - a.x) + a.x};
        }
    }
    if (hits < 2) {
        return false;
    }
    // Edges come in outline order, which says nothing about sides, so the two hits are sorted by x
    // here. Equal x values keep their order.
    const bool ordered = found[0].x <= found[1].x;
    left = found[ordered ? 0 : 1];
    right = found[ordered ? 1 : 0];
    return true;
}

std::uint8_t byteAt(const Crossing& crossing, int channel) noexcept
{
    const int from = crossing.from->rgba[channel];
    const int to = crossing.to->rgba[channel];
    // The difference is signed, so a falling channel works too: from 200 to 100 at t = 0.25 gives
    // -25 + 200 = 175.
    const float value = static_cast<float>(to - from) * crossing.t + static_cast<float>(from);
    return static_cast<std::uint8_t>(std::clamp(truncToInt(value), 0, 255));
}

float floatAt(const Crossing& crossing, int channel) noexcept
{
    const float from = crossing.from->rgbaF[channel];
    const float to = crossing.to->rgbaF[channel];
    return (to - from) * crossing.t + from;
}

/// The rows of the polygon's box inside the clip rectangle, inclusive.
struct RowRange {
    int first;
    int last;
};

RowRange clippedRows(const QFPolygon& polygon, const QFRenderContext& context) noexcept
{
    // clipBottom is exclusive, hence the -1. A box wholly outside the clip rectangle yields first
    // > last, and the callers' loops then do not run.
    return {std::max<int>(polygon.minY, context.clipTop), std::min<int>(polygon.maxY, context.clipBottom - 1)};
}

/// The context's texture laid over the output at (textureX, textureY), when
/// it has the output's depth.
template <typename T>
class FillTexture {
public:
    // on_ is initialised by a call that fills sampler_, so sampler_ has to stay declared before
    // on_: members are constructed in declaration order, and the reverse would construct the
    // sampler after it had been set.
    explicit FillTexture(const QFRenderContext& context) noexcept
        : on_(textureSampler(context, sampler_)), amount_(context.noiseAmount), x_(context.textureX),
          y_(context.textureY)
    {
    }

    /// `value` under the texel of pixel (x, y), mixed by hard light.
    T apply(T value, int x, int y) const noexcept
    {
        if (!on_) {
            return value;
        }
        // The offsets are held in 64 bits so that subtracting an extreme texture position from a
        // pixel coordinate cannot overflow int.
        return mixNoise<T>(value, sampler_.sample(std::int64_t{y} - y_, std::int64_t{x} - x_), amount_);
    }

private:
    QFTextureSampler<T> sampler_;
    bool on_;
    float amount_;
    std::int64_t x_;
    std::int64_t y_;
};

/// A colour byte as a source value of depth T: the byte itself, the byte
/// × 256 (so 255 gives 0xFF00, not 0xFFFF) or the byte / 255.
template <typename T>
T sourceFromByte(std::uint8_t c) noexcept
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        return c;
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return static_cast<std::uint16_t>(c * 256);
    } else {
        return static_cast<float>(c) / 255.0f;
    }
}

template <typename T>
void screenPixel(T* pixel, int channel, T value, const std::uint8_t* table) noexcept
{
    pixel[channel] = QFPixelTraits<T>::screen(pixel[channel], value, table);
}

// ---- Flat fill ----------------------------------------------------------------

template <typename T>
void fillFlat(const QFPolygon& polygon, const QFRenderContext& context) noexcept
{
    QFOutputPixels<T> output;
    if (!fillTarget(context, output)) {
        return;
    }
    const std::uint8_t* const table = context.globalTables;
    const FillTexture<T> texture(context);
    // Only vertex 0 supplies the colour; the colours of the other vertices are ignored by the flat
    // fill.
    const std::uint8_t* const rgba = polygon.vertices[0].rgba;
    const T colour[3] = {sourceFromByte<T>(rgba[0]), sourceFromByte<T>(rgba[1]), sourceFromByte<T>(rgba[2])};
    const RowRange rows = clippedRows(polygon, context);
    for (int y = rows.first; y <= rows.last; ++y) {
        float left = 0.0f;
        float right = 0.0f;
        if (!polygonSpan(polygon, static_cast<float>(y), left, right)) {
            continue;
        }
        // The flat fill rounds its span with trunc, the smooth fills with
        // their floor.
        const int first = std::max<int>(truncToInt(left + 1.0f), context.clipLeft);
        // With left = 2.0 and right = 5.7 the span is pixels 3 to 5. The left bound is excluded
        // and the right one included, so two polygons that share an edge do not both screen the
        // pixel lying on it.
        const int last = std::min<int>(truncToInt(right), context.clipRight - 1);
        if (first > last) {
            continue;
        }
        T* pixel = output.colourAt(first, y);
        for (int x = first; x <= last; ++x, pixel = nextPixel(pixel, output.bytesPerPixel)) {
            for (int c = 0; c < 3; ++c) {
                screenPixel(pixel, c, texture.apply(colour[c], x, y), table);
            }
        }
    }
}

// ---- Smooth fills at 16 and 32 bits ---------------------------------------------

/// The float smooth fill: the first pixel's value is limited to 0..1, the
/// others step on by the slope unlimited.
void fillSmoothFloatRow(float* pixel, std::ptrdiff_t bytesPerPixel, const SmoothSpan& span, int begin, int end, int y,
                        const float leftColour[3], const FillTexture<float>& texture) noexcept
{
    float value[3];
    for (int c = 0; c < 3; ++c) {
        // The left colour belongs to the exact crossing, so it is first carried over the fraction
        // of a pixel up to the centre of span.first.
        value[c] = std::clamp(leftColour[c] + span.slope[c] * (static_cast<float>(span.first) - span.left), 0.0f, 1.0f);
        // When the clip rectangle cuts the span, the skipped pixels are made up in one step. With
        // span.first = -4 and begin = 0, four slopes are added, so clipping does not shift the
        // gradient.
        if (begin > span.first) {
            value[c] += span.slope[c] * static_cast<float>(begin - span.first);
        }
    }
    for (int x = begin; x <= end; ++x, pixel = nextPixel(pixel, bytesPerPixel)) {
        for (int c = 0; c < 3; ++c) {
            screenPixel(pixel, c, texture.apply(value[c], x, y), nullptr);
            value[c] += span.slope[c];
        }
    }
}

/// The 16-bit smooth fill in fixed point, 65535 = 1. The value runs in a
/// wide integer and is limited to 0..65535 where it is used, so that a step
/// rounded past either end never wraps a dark pixel to white or back.
void fillSmooth16Row(std::uint16_t* pixel, std::ptrdiff_t bytesPerPixel, const SmoothSpan& span, int begin, int end,
                     int y, const float leftColour[3], const FillTexture<std::uint16_t>& texture) noexcept
{
    std::int64_t value[3];
    std::int64_t step[3];
    for (int c = 0; c < 3; ++c) {
        // The step is cut to a whole number once per row: a slope of 0.001 is 65.535 and becomes
        // 65. The start below uses this same cut step, so the start and the walk agree.
        step[c] = truncToInt(span.slope[c] * 65535.0f);
        const float start = static_cast<float>(step[c]) * (static_cast<float>(span.first) - span.left) +
                            leftColour[c] * 65535.0f;
        // The limit applies to the value at span.first, before the jump to begin. Limiting after
        // the jump would make the colours depend on where the clip rectangle cuts the row.
        value[c] = std::clamp(truncToInt(start), 0, 65535) + step[c] * (begin - span.first);
    }
    for (int x = begin; x <= end; ++x, pixel = nextPixel(pixel, bytesPerPixel)) {
        for (int c = 0; c < 3; ++c) {
            const auto v = static_cast<std::uint16_t>(std::clamp<std::int64_t>(value[c], 0, 65535));
            screenPixel(pixel, c, texture.apply(v, x, y), nullptr);
            value[c] += step[c];
        }
    }
}

template <typename T>
void fillSmoothDeep(const QFPolygon& polygon, const QFRenderContext& context, int top, int bottom) noexcept
{
    QFOutputPixels<T> output;
    if (!fillTarget(context, output)) {
        return;
    }
    const FillTexture<T> texture(context);
    const RowRange clipped = clippedRows(polygon, context);
    // The caller's band narrows the clipped rows further, with bottom exclusive. Each row is
    // worked out from the polygon alone, so separate bands join without a seam; overlapping bands
    // would screen their common rows twice.
    const RowRange rows{std::max(clipped.first, top), std::min(clipped.last, bottom - 1)};
    for (int y = rows.first; y <= rows.last; ++y) {
        float left = 0.0f;
        float right = 0.0f;
        float leftColour[4];
        float rightColour[4];
        // The colour arrays start out uninitialised and are written only when the call returns
        // true, so a row without a span has to be skipped before they are read.
        if (!polygonSpanRgbaF(polygon, static_cast<float>(y), left, right, leftColour, rightColour)) {
            continue;
        }
        const SmoothSpan span = smoothSpan(left, right, leftColour, rightColour);
        const int begin = std::max<int>(span.first, context.clipLeft);
        const int end = std::min<int>(span.last, context.clipRight - 1);
        if (begin > end) {
            continue;
        }
        // The pointer starts at begin, not span.first, so the row functions receive both: one to
        // address pixels, the other to work out the colour.
        T* const pixel = output.colourAt(begin, y);
        if constexpr (std::is_same_v<T, float>) {
            fillSmoothFloatRow(pixel, output.bytesPerPixel, span, begin, end, y, leftColour, texture);
        } else {
            fillSmooth16Row(pixel, output.bytesPerPixel, span, begin, end, y, leftColour, texture);
        }
    }
}

// ---- Smooth fill at 8 bits from byte colours ------------------------------------

/// 8.8 fixed point; like the 16-bit fill the value is held wide and limited
/// where it is used.
void fillSmoothBytes(const QFPolygon& polygon, const QFRenderContext& context) noexcept
{
    QFOutputPixels<std::uint8_t> output;
    if (!fillTarget(context, output)) {
        return;
    }
    const std::uint8_t* const table = context.globalTables;
    const FillTexture<std::uint8_t> texture(context);
    const RowRange rows = clippedRows(polygon, context);
    for (int y = rows.first; y <= rows.last; ++y) {
        float left = 0.0f;
        float right = 0.0f;
        std::uint8_t leftColour[4];
        std::uint8_t rightColour[4];
        if (!polygonSpanRgba(polygon, static_cast<float>(y), left, right, leftColour, rightColour)) {
            continue;
        }
        // Floor plus one gives the first whole pixel to the right of the crossing: 2.0 gives 3,
        // and -1.5 gives -1, where truncation would give 0.
        const int first = spanFloor(left) + 1;
        const int begin = std::max<int>(first, context.clipLeft);
        const int end = std::min<int>(spanFloor(right), context.clipRight - 1);
        if (begin > end) {
            continue;
        }
        const float width = right - left != 0.0f ? right - left : 1.0f;
        std::int64_t value[3];
        std::int64_t step[3];
        for (int c = 0; c < 3; ++c) {
            // A channel falling from 255 to 0 over a width of 100 steps by -65280 / 100 = -652.8,
            // cut to -652. The small error adds up along the row, which is why values are limited
            // at each use.
            step[c] = truncToInt(static_cast<float>((rightColour[c] - leftColour[c]) * 256) / width);
            const float start = static_cast<float>(step[c]) * (static_cast<float>(first) - left) +
                                static_cast<float>(leftColour[c] * 256);
            // The first pixel's value is moved on by whole steps to begin, so a row cut by the
            // clip rectangle shows the same colours as an uncut one.
            value[c] = truncToInt(start) + step[c] * (begin - first);
        }
        std::uint8_t* pixel = output.colourAt(begin, y);
        for (int x = begin; x <= end; ++x, pixel = nextPixel(pixel, output.bytesPerPixel)) {
            for (int c = 0; c < 3; ++c) {
                // The high byte of the fixed-point value is the source.
                const auto source = static_cast<std::uint8_t>(std::clamp<std::int64_t>(value[c], 0, 0xFFFF) >> 8);
                screenPixel(pixel, c, texture.apply(source, x, y), table);
                value[c] += step[c];
            }
        }
    }
}

void rgbaToFloat(QFPolygon& polygon) noexcept
{
    // Only red, green and blue are converted; the fourth float keeps its previous value. Any rgbaF
    // colours already in the vertices are overwritten.
    for (int k = 0; k < vertexCount(polygon); ++k) {
        QFPolygonVertex& vertex = polygon.vertices[k];
        for (int c = 0; c < 3; ++c) {
            vertex.rgbaF[c] = static_cast<float>(vertex.rgba[c]) / 255.0f;
        }
    }
}

// ---- Soft polygon -----------------------------------------------------------------

/// Points per corner of a soft polygon (n) and points in all (o), or n < 1
/// when the sides leave no room for a corner point.
struct CornerPoints {
    int perCorner;
    int total;
};

CornerPoints cornerPoints(int sides, float band) noexcept
{
    // The caller guarantees at least three sides, so this division is valid. Twelve is the upper
    // bound; many sides lower it so that the corners share the vertex array.
    int n = std::min(12, kQFPolygonCapacity / sides);
    if (n < 1) {
        return {0, 0};
    }
    // Points closer than two pixels of band each are not worth having: a band of 10 with n = 12
    // gives 0.83, so n becomes 5. The caller's minimum band of 2 still leaves n = 1.
    if (band / static_cast<float>(n) < 2.0f) {
        n = truncToInt(band * 0.5f);
    }
    // Each corner takes n + 1 points, both ends of its arc included, and one more closes the ring:
    // 5 sides with n = 5 need 31 points.
    int total = sides * (n + 1) + 1;
    // Taking one from n saves one point per side, so total stays equal to sides × (n + 1) + 1. The
    // loop may bring n down to 0, which the caller treats as nothing to draw.
    while (total > kQFPolygonCapacity) {
        total -= sides;
        n -= 1;
    }
    return {n, total};
}

void setVertex(QFPolygon& polygon, int index, float x, float y, const std::uint8_t rgba[4]) noexcept
{
    QFPolygonVertex& vertex = polygon.vertices[index];
    vertex.x = x;
    vertex.y = y;
    std::copy(rgba, rgba + 4, vertex.rgba);
    // The float colour is only cleared here; for the deeper formats fillPolygonSmooth8 derives it
    // from the bytes.
    std::fill(std::begin(vertex.rgbaF), std::end(vertex.rgbaF), 0.0f);
}

void closeEdges(QFPolygon& polygon, int count) noexcept
{
    // Vertex k is joined to k + 1 and the last one back to 0. These edges follow the outline, not
    // y, so preparePolygon has to run afterwards and before any fill.
    polygon.count = static_cast<std::int16_t>(count);
    for (int k = 0; k < count; ++k) {
        polygon.edgeFrom[k] = static_cast<std::int16_t>(k);
        polygon.edgeTo[k] = static_cast<std::int16_t>(k + 1 < count ? k + 1 : 0);
    }
}

} // namespace

// ---- Polygon set-up and spans ---------------------------------------------------------

void preparePolygon(QFPolygon& polygon) noexcept
{
    const int count = vertexCount(polygon);
    polygon.count = static_cast<std::int16_t>(count);
    for (int k = 0; k < count; ++k) {
        QFPolygonVertex& vertex = polygon.vertices[k];
        // One NaN or infinite coordinate empties the whole polygon, because it would spoil the box
        // and the crossings. With count 0 no edge is searched, so the fills draw nothing.
        if (!allFinite(vertex.x, vertex.y)) {
            polygon.count = 0;
            polygon.minX = polygon.maxX = polygon.minY = polygon.maxY = 0;
            return;
        }
        // Coordinates are limited before the box is taken, so the box describes the vertices that
        // the span search will really use.
        vertex.x = std::clamp(vertex.x, -kQFPolygonCoordinateLimit, kQFPolygonCoordinateLimit);
        vertex.y = std::clamp(vertex.y, -kQFPolygonCoordinateLimit, kQFPolygonCoordinateLimit);
    }
    const int boxVertices = std::max(1, count);
    float minX = polygon.vertices[0].x;
    float maxX = minX;
    float minY = polygon.vertices[0].y;
    float maxY = minY;
    for (int k = 1; k < boxVertices; ++k) {
        minX = std::min(minX, polygon.vertices[k].x);
        maxX = std::max(maxX, polygon.vertices[k].x);
        minY = std::min(minY, polygon.vertices[k].y);
        maxY = std::max(maxY, polygon.vertices[k].y);
    }
    // Truncation toward zero may widen the box by a row but loses none. With minY = 2.7 the rows
    // start at 2, where no edge crosses; with maxY = 5.7 they end at 5, the last whole row inside.
    polygon.minX = truncClamped<std::int16_t>(minX);
    polygon.maxX = truncClamped<std::int16_t>(maxX);
    polygon.minY = truncClamped<std::int16_t>(minY);
    polygon.maxY = truncClamped<std::int16_t>(maxY);
    for (int k = 0; k < count; ++k) {
        const int from = polygon.edgeFrom[k];
        const int to = polygon.edgeTo[k];
        // Each edge is turned to run toward larger y, the only direction findCrossings accepts.
        // Level edges stay as they are, since they never cross a row. Swapping the ends does not
        // change the outline.
        if (isVertexIndex(from) && isVertexIndex(to) && polygon.vertices[from].y > polygon.vertices[to].y) {
            std::swap(polygon.edgeFrom[k], polygon.edgeTo[k]);
        }
    }
}

bool polygonSpan(const QFPolygon& polygon, float y, float& left, float& right) noexcept
{
    Crossing a{};
    Crossing b{};
    // On false the outputs are left untouched, so callers must not read them.
    if (!findCrossings(polygon, y, a, b)) {
        return false;
    }
    left = a.x;
    right = b.x;
    return true;
}

bool polygonSpanRgba(const QFPolygon& polygon, float y, float& left, float& right, std::span<std::uint8_t, 4> leftRgba,
                     std::span<std::uint8_t, 4> rightRgba) noexcept
{
    Crossing a{};
    Crossing b{};
    if (!findCrossings(polygon, y, a, b)) {
        return false;
    }
    left = a.x;
    right = b.x;
    // All four channels are interpolated, although the fills in this file use only the first
    // three.
    for (int c = 0; c < 4; ++c) {
        leftRgba[static_cast<std::size_t>(c)] = byteAt(a, c);
        rightRgba[static_cast<std::size_t>(c)] = byteAt(b, c);
    }
    return true;
}

bool polygonSpanRgbaF(const QFPolygon& polygon, float y, float& left, float& right, std::span<float, 4> leftRgba,
                      std::span<float, 4> rightRgba) noexcept
{
    Crossing a{};
    Crossing b{};
    if (!findCrossings(polygon, y, a, b)) {
        return false;
    }
    left = a.x;
    right = b.x;
    for (int c = 0; c < 4; ++c) {
        leftRgba[static_cast<std::size_t>(c)] = floatAt(a, c);
        rightRgba[static_cast<std::size_t>(c)] = floatAt(b, c);
    }
    return true;
}

// ---- Fills --------------------------------------------------------------------------------

bool fillPolygonFlat(const QFPolygon& polygon, QFRenderContext& context)
{
    // The lambda uses only the type of its argument, which selects the instance of fillFlat for
    // the output's depth.
    visitDepth(context, 0, [&](auto channel) {
        fillFlat<decltype(channel)>(polygon, context);
        return 0;
    });
    return true;
}

bool fillPolygonSmoothF(QFPolygon& polygon, QFRenderContext& context, QFSmoothFillRows* rows)
{
    // Only the 8-bit path can report failure and only it receives rows; the other depths cover the
    // whole height of the clip rectangle in one call.
    switch (context.bitDepth) {
    case 8:
        return fillDithered(polygon, context, rows);
    default:
        fillPolygonSmoothFRows(polygon, context, context.clipTop, context.clipBottom);
        return true;
    }
}

void fillPolygonSmoothFRows(const QFPolygon& polygon, QFRenderContext& context, int top, int bottom)
{
    // Depths other than 16 and 32 draw nothing here, so 8-bit output has to go through
    // fillPolygonSmoothF.
    if (context.bitDepth == 16) {
        fillSmoothDeep<std::uint16_t>(polygon, context, top, bottom);
    } else if (context.bitDepth == 32) {
        fillSmoothDeep<float>(polygon, context, top, bottom);
    }
}

bool fillPolygonSmooth8(QFPolygon& polygon, QFRenderContext& context)
{
    // At 8 bits the byte colours are interpolated directly, without the dithered fill that
    // fillPolygonSmoothF would choose.
    if (context.bitDepth == 8) {
        fillSmoothBytes(polygon, context);
        return true;
    }
    // The deeper fills read rgbaF, so it is rebuilt from the bytes first, which changes the
    // caller's polygon. The depth is not 8 at this point, so the null rows argument is never
    // handed to the dithered fill.
    rgbaToFloat(polygon);
    return fillPolygonSmoothF(polygon, context, nullptr);
}

// Draws a regular polygon with rounded corners and a soft edge, in two stages over one set of
// points. Every corner gets an inner and an outer arc; the inner points form a flat polygon, and
// each pair of neighbouring points spans a quad that fades from the colour to black. True also
// covers the cases where there is nothing to draw; false is returned only when the point buffer
// cannot be had.
bool drawSoftPolygon(float softness, std::int16_t sides, float radius, float angle, float cx, float cy,
                     const std::uint8_t rgba[4], QFRenderContext& context, bool anamorphic)
{
    // Non-finite input has to stop here, since comparisons with NaN are false and would let it
    // through the bounds test below. At least three sides also keeps the later divisions by sides
    // valid.
    if (sides < 3 || !allFinite(softness, radius, angle, cx, cy)) {
        return true;
    }
    const float width = static_cast<float>(context.width);
    const float height = static_cast<float>(context.height);
    const float reachX = anamorphic ? 2.0f * radius : radius;
    if (width < cx - reachX || cx + reachX < 0.0f || height < cy - radius || cy + radius < 0.0f) {
        return true;
    }
    const float r = std::max(radius, 3.0f);
    // softness is a percentage of the radius: r = 100 with softness 20 gives a band of 20 pixels.
    // The minimum of 2 keeps at least one step per corner arc.
    const float band = std::max(2.0f, r * softness / 100.0f);
    const CornerPoints corners = cornerPoints(sides, band);
    const int n = corners.perCorner;
    const int o = corners.total;
    if (n < 1) {
        return true;
    }
    // One block holds four arrays of o floats each: inner x, inner y, outer x and outer y.
    QFHookArray<float> points(static_cast<std::size_t>(4 * o));
    if (!points) {
        return false;
    }
    float* const innerX = points.get();
    float* const innerY = innerX + o;
    float* const outerX = innerY + o;
    float* const outerY = outerX + o;

    const float step = kTwoPi / static_cast<float>(sides);
    // The angle arrives in degrees and is divided by the degrees in a radian, so 90 becomes about
    // 1.5708.
    const float turn = angle / 57.29578f;
    // The arcs have radii of one and two bands around centres on this ring, so the fade straddles
    // r. With r = 100 and band = 20 the ring is 70, the core's corners reach 90 and the rim's
    // reach 110.
    const float ring = r - 1.5f * band;
    // The anamorphic case doubles horizontal distances from the centre only; cx itself is not
    // scaled.
    const float k = anamorphic ? 2.0f : 1.0f;
    for (int i = 0; i < sides; ++i) {
        // Corner 0 points straight up at angle 0, since y grows downward and the cosine is
        // subtracted. Further corners and positive angles go clockwise.
        const float v = static_cast<float>(i) * step + turn;
        const float ax = cx + std::sin(v) * ring * k;
        const float ay = cy - std::cos(v) * ring;
        for (int j = 0; j <= n; ++j) {
            // The arc runs half a step to either side of the corner's direction. For six sides
            // that is 30 degrees each way, so one corner's last direction equals the next one's
            // first and the side between them is straight.
            const float f = v - step / 2.0f + static_cast<float>(j) * step / static_cast<float>(n);
            const int index = i * (n + 1) + j;
            innerX[index] = ax + std::sin(f) * band * k;
            innerY[index] = ay - std::cos(f) * band;
            outerX[index] = ax + std::sin(f) * (2.0f * band) * k;
            outerY[index] = ay - std::cos(f) * (2.0f * band);
        }
    }
    // The last slot repeats the first point, so the rim loop can always take index and index + 1
    // without wrapping around.
    innerX[o - 1] = innerX[0];
    innerY[o - 1] = innerY[0];
    outerX[o - 1] = outerX[0];
    outerY[o - 1] = outerY[0];

    QFPolygon inner{};
    for (int index = 0; index < o; ++index) {
        setVertex(inner, index, innerX[index], innerY[index], rgba);
    }
    // The repeated point makes the closing edge zero in length; such an edge never crosses a row,
    // so it does no harm to the span search.
    closeEdges(inner, o);
    preparePolygon(inner);
    fillPolygonFlat(inner, context);

    constexpr std::uint8_t kBlack[4] = {0, 0, 0, 0};
    QFPolygon rim{};
    // There are o - 1 quads, one for each gap between neighbouring points. The corners go inner,
    // outer, next outer, next inner, an order that keeps the quad's edges from crossing each
    // other.
    for (int index = 0; index + 1 < o; ++index) {
        setVertex(rim, 0, innerX[index], innerY[index], rgba);
        setVertex(rim, 1, outerX[index], outerY[index], kBlack);
        setVertex(rim, 2, outerX[index + 1], outerY[index + 1], kBlack);
        setVertex(rim, 3, innerX[index + 1], innerY[index + 1], rgba);
        closeEdges(rim, 4);
        preparePolygon(rim);
        // The quads share edges with each other and with the core. Because spans exclude their
        // left bound and include the right, a pixel on a shared edge is not screened twice, which
        // would show as a bright seam.
        fillPolygonSmooth8(rim, context);
    }
    return true;
}
