#pragma once

#include "render/base/QFHookArray.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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

/// Polygons the 8-bit smooth fill dithers side by side at most: the lanes
/// of scratch rows it can use.
inline constexpr int kQFDitherLanes = 4;

/// Rows of float values the 8-bit smooth fill of a polygon sets at a time.
inline constexpr int kQFValueRows = 4;

/// Scratch rows of the 8-bit smooth fill, three floats per column: for each
/// of `lanes` polygons dithered side by side, kQFValueRows rows of colour
/// values and two rows of diffusion errors, from the engine's allocation
/// hook. Sized for the context's clip rectangle, so that any polygon fits
/// once its box is clipped.
class QFSmoothFillRows {
public:
    explicit QFSmoothFillRows(const QFRenderContext& context, int lanes = 1);

    /// False when the hook had no memory for the rows.
    explicit operator bool() const noexcept { return static_cast<bool>(block_); }
    /// Columns each row holds.
    int columns() const noexcept { return columns_; }
    int lanes() const noexcept { return lanes_; }
    /// Value row `row` (0 .. kQFValueRows − 1) of the lane.
    float* values(int lane, int row) const noexcept { return rowOf(lane, row); }
    float* errorsA(int lane = 0) const noexcept { return rowOf(lane, kQFValueRows); }
    float* errorsB(int lane = 0) const noexcept { return rowOf(lane, kQFValueRows + 1); }

private:
    static constexpr std::size_t kRowsPerLane = kQFValueRows + 2;

    std::size_t rowFloats() const noexcept { return static_cast<std::size_t>(columns_) * 3u; }
    float* rowOf(int lane, int row) const noexcept
    {
        return block_.get() + (static_cast<std::size_t>(lane) * kRowsPerLane + static_cast<std::size_t>(row)) *
                                  rowFloats();
    }

    int columns_;
    int lanes_;
    QFHookArray<float> block_;
};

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

/// The 8-bit smooth fill of a polygon dithered but not drawn: for each row
/// of the polygon's box within the pass's clip rows (QFPass) and the clip
/// rectangle's columns, the pixels its span covers and the value each
/// colour channel screens there. The dither depends only on the polygon and
/// the clip rectangle, never on the pixels below, so it can be made once
/// and screened band by band.
class QFDitheredFill {
public:
    struct Row {
        int y;
        int first; ///< the first pixel column
        int count; ///< pixels
        std::size_t offset; ///< of the row's values
    };

    void clear() noexcept
    {
        rows_.clear();
        values_.clear();
        channels_ = 3;
    }
    /// Values per pixel: 3, or 1 when the fill is grey (the same value for
    /// the three channels). Set before the first row.
    int channels() const noexcept { return channels_; }
    void setChannels(int channels) noexcept { channels_ = channels; }
    /// Appends row y (rows come top to bottom) and returns its channels ×
    /// count values.
    std::uint8_t* addRow(int y, int first, int count);
    /// The rows from `top` to `bottom` (exclusive).
    std::span<const Row> rowsWithin(int top, int bottom) const noexcept;
    const std::uint8_t* valuesOf(const Row& row) const noexcept { return values_.data() + row.offset; }
    /// Makes room for `rows` rows of `values` values in all, so that adding
    /// them allocates nothing more.
    void reserve(std::size_t rows, std::size_t values)
    {
        rows_.reserve(rows);
        values_.reserve(values);
    }
    std::size_t byteSize() const noexcept { return rows_.size() * sizeof(Row) + values_.size(); }

private:
    std::vector<Row> rows_;
    std::vector<std::uint8_t> values_;
    int channels_ = 3;
};

/// Rows a group of many polygons is drawn over before the next rows: few
/// enough that the output's rows stay in cache while the polygons cross them.
inline constexpr int kPolygonRowsAtATime = 16;

/// fillPolygonSmoothF at 16 and 32 bits over the rows from `top` to
/// `bottom` (exclusive) only, so that a caller can draw many polygons a few
/// rows at a time; every pixel comes out as from the whole fill. Draws
/// nothing at other depths.
void fillPolygonSmoothFRows(const QFPolygon& polygon, QFRenderContext& context, int top, int bottom);

/// The 8-bit fillPolygonSmoothF without drawing: its dithered values into
/// `fill` (empty for another depth or a context that cannot be drawn into).
/// False, as fillPolygonSmoothF, when `rows` is missing or too narrow.
/// Throws std::bad_alloc when the fill or its working memory cannot be had.
bool ditherPolygonSmoothF(const QFPolygon& polygon, const QFRenderContext& context, const QFSmoothFillRows* rows,
                          QFDitheredFill& fill);

/// ditherPolygonSmoothF for each of `polygons` into the fill of the same
/// index (`fills` holds as many), the values of each the same as alone.
/// Polygons are dithered side by side, one to each lane of `rows`, so that
/// the work of one overlaps that of the others. Returns how many polygons,
/// from the first, were dithered: all, or those before the first for which
/// ditherPolygonSmoothF would return false (that one and the later ones are
/// left empty). Throws std::bad_alloc when a fill or the working memory
/// cannot be had.
std::size_t ditherPolygonsSmoothF(std::span<const QFPolygon> polygons, const QFRenderContext& context,
                                  const QFSmoothFillRows* rows, std::span<QFDitheredFill> fills);

/// Screens the rows of `fill` within the context's clip rows onto its 8-bit
/// output.
void screenDitheredFill(const QFDitheredFill& fill, QFRenderContext& context);
/// screenDitheredFill for each of `fills` in turn, with the same pixels
/// (each screened by the fills in their order), a few rows at a time so
/// that the output's rows stay in cache while the fills cross them.
void screenDitheredFills(std::span<const QFDitheredFill> fills, QFRenderContext& context);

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
