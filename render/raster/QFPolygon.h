// Include circle with QFPolygonRows: row helpers on the record, serving its fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct QFRenderContext;

/// Vertices and edges a polygon can hold.
inline constexpr int kQFPolygonCapacity = 72;

/// preparePolygon keeps vertex coordinates within ± this many pixels, so
/// that every span computation stays finite.
inline constexpr float kQFPolygonCoordinateLimit = 16777216.0f;

/// One vertex: its place in output pixels and its colour, as bytes (red,
/// green, blue, a fourth byte) and as floats (1.0 = white). Fills read the
/// first three channels only.
struct QFPolygonVertex {
    float x;
    float y;
    std::uint8_t rgba[4];
    float rgbaF[4];
};

/// A convex polygon of at most 72 vertices, built on the stack. Edge k runs
/// from vertex edgeFrom[k] to vertex edgeTo[k]; callers close the polygon by
/// listing its edges. The box is set by preparePolygon.
struct QFPolygon {
    std::int16_t count; ///< vertices and edges in use
    QFPolygonVertex vertices[kQFPolygonCapacity];
    std::int16_t edgeFrom[kQFPolygonCapacity];
    std::int16_t edgeTo[kQFPolygonCapacity];
    std::int16_t minX; ///< each the truncation toward zero of the extreme vertex coordinate
    std::int16_t maxX;
    std::int16_t minY;
    std::int16_t maxY;
};

/// Readies a polygon for the fills: limits `count` to 0..72, empties a
/// polygon with a non-finite vertex coordinate (count 0), keeps coordinates
/// within ±kQFPolygonCoordinateLimit, sets the box from the first `count`
/// vertices (vertex 0 alone when count < 2; saturated to 16 bits) and turns
/// every edge to run downward.
void preparePolygon(QFPolygon& polygon) noexcept;

/// The span where the first two edges crossing scanline y (y(from) < y ≤
/// y(to); horizontal edges never cross) meet it, left to right; false when
/// fewer than two edges cross. Edges naming a vertex outside the polygon's
/// capacity are skipped.
bool polygonSpan(const QFPolygon& polygon, float y, float& left, float& right) noexcept;
/// As polygonSpan, with the byte colours at both ends (each channel
/// interpolated and truncated).
bool polygonSpanRgba(const QFPolygon& polygon, float y, float& left, float& right, std::span<std::uint8_t, 4> leftRgba,
                     std::span<std::uint8_t, 4> rightRgba) noexcept;
/// As polygonSpan, with the float colours at both ends.
bool polygonSpanRgbaF(const QFPolygon& polygon, float y, float& left, float& right, std::span<float, 4> leftRgba,
                      std::span<float, 4> rightRgba) noexcept;

/// Scratch rows of the 8-bit smooth fill (QFDitheredFill.h).
class QFSmoothFillRows;

/// Fills the polygon with vertex 0's byte colour, screened onto the output
/// and modulated by the context's texture when it has the output's depth.
/// Returns true.
bool fillPolygonFlat(const QFPolygon& polygon, QFRenderContext& context);

/// Fills the polygon with its float vertex colours interpolated along each
/// span. At 16 and 32 bits the colour is modulated by the context's texture
/// and `rows` is not used; at 8 bits it is dithered into the screen (serpentine
/// error diffusion) through `rows`, and false, with nothing drawn, when
/// `rows` is missing or narrower than the polygon's clipped box. Otherwise
/// true.
bool fillPolygonSmoothF(QFPolygon& polygon, QFRenderContext& context, QFSmoothFillRows* rows);

/// Rows a group of many polygons is drawn over before the next rows: few
/// enough that the output's rows stay in cache while the polygons cross them.
inline constexpr int kPolygonRowsAtATime = 16;

/// fillPolygonSmoothF at 16 and 32 bits over the rows from `top` to
/// `bottom` (exclusive) only, so that a caller can draw many polygons a few
/// rows at a time; every pixel comes out as from the whole fill. Draws
/// nothing at other depths.
void fillPolygonSmoothFRows(const QFPolygon& polygon, QFRenderContext& context, int top, int bottom);

/// Fills the polygon with its byte vertex colours interpolated along each
/// span (8.8 fixed point at 8 bits; at 16 and 32 bits each vertex's float
/// colour is set from its bytes and fillPolygonSmoothF draws it). Modulated
/// by the context's texture. Returns true.
bool fillPolygonSmooth8(QFPolygon& polygon, QFRenderContext& context);

/// A regular polygon of `sides` sides with rounded corners, filled with
/// `rgba` inside and falling off linearly to black across a rim band of
/// radius × softness / 100 pixels (at least 2), centred at (cx, cy) and
/// turned by `angle` degrees; `anamorphic` doubles it horizontally. Draws
/// nothing for fewer than 3 sides, too many sides for a corner point each,
/// non-finite values or a polygon wholly off the frame. False only when its
/// scratch memory cannot be had.
bool drawSoftPolygon(float softness, std::int16_t sides, float radius, float angle, float cx, float cy,
                     const std::uint8_t rgba[4], QFRenderContext& context, bool anamorphic);
