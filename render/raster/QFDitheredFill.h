#pragma once

// The 8-bit smooth fill of polygons from float colours, dithered apart from
// the pixels it is screened onto: the dither depends only on the polygon and
// the clip rectangle, so it can be made once and screened band by band.

#include "render/base/QFHookArray.h"
#include "render/raster/QFPolygon.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct QFRenderContext;

/// Polygons (colour channels of polygons) the 8-bit smooth fill dithers
/// side by side at most: the lanes of scratch cells it can use.
inline constexpr int kQFDitherLanes = 8;

/// One column of a row of the dither's scratch: a pixel's value (its level
/// once dithered) and an error taken in from the row above.
struct QFDitherCell {
    float value;
    float error;
};

/// Cells a row of the scratch holds beyond its columns on either side: a
/// row's errors land there when its next row lies far off to one side.
inline constexpr int kQFDitherCellPad = 64;

/// Scratch of the 8-bit smooth fill: for each of `lanes` polygons dithered
/// side by side (a whole number of groups of four), three rows of cells,
/// from the engine's allocation hook. Sized for the context's clip
/// rectangle, so that any polygon fits once its box is clipped.
class QFSmoothFillRows {
public:
    explicit QFSmoothFillRows(const QFRenderContext& context, int lanes = 1);

    /// False when the hook had no memory for the rows.
    explicit operator bool() const noexcept { return static_cast<bool>(block_); }
    /// Columns each row holds.
    int columns() const noexcept { return columns_; }
    int lanes() const noexcept { return lanes_; }
    /// Cell 0 of row `row` (0 .. 2) of the lane; cells from
    /// −kQFDitherCellPad to columns() + kQFDitherCellPad − 1 exist.
    QFDitherCell* cells(int lane, int row) const noexcept
    {
        return block_.get() + (static_cast<std::size_t>(lane) * kRowsPerLane + static_cast<std::size_t>(row)) *
                                  rowCells() +
               kQFDitherCellPad;
    }

private:
    static constexpr std::size_t kRowsPerLane = 3;

    std::size_t rowCells() const noexcept { return static_cast<std::size_t>(columns_) + 2 * kQFDitherCellPad; }

    int columns_;
    int lanes_;
    QFHookArray<QFDitherCell> block_;
};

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
        used_ = 0;
        channels_ = 3;
    }
    /// Values per pixel: 3, or 1 when the fill is grey (the same value for
    /// the three channels). Set before the first row.
    int channels() const noexcept { return channels_; }
    void setChannels(int channels) noexcept { channels_ = channels; }
    /// Appends row y (rows come top to bottom) and returns room for its
    /// channels × count values, which the caller writes.
    std::uint8_t* addRow(int y, int first, int count);
    /// The rows from `top` to `bottom` (exclusive).
    std::span<const Row> rowsWithin(int top, int bottom) const noexcept;
    const std::uint8_t* valuesOf(const Row& row) const noexcept { return values_.get() + row.offset; }
    /// Makes room for `rows` rows of `values` values in all, so that adding
    /// them allocates nothing more.
    void reserve(std::size_t rows, std::size_t values);
    std::size_t byteSize() const noexcept { return rows_.size() * sizeof(Row) + used_; }

private:
    std::vector<Row> rows_;
    std::unique_ptr<std::uint8_t[]> values_; ///< `capacity_` values, the first `used_` of them in rows
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    int channels_ = 3;
};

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
