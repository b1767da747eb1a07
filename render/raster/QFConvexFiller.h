// Include circle with QFLine, QFLineBatch, QFLineGradient: the filler inlines line gradients, lines fill through it.
#pragma once

#include "render/base/QFPoint3.h"
#include "render/base/QFRenderContext.h"

#include <cstdint>
#include <memory>
#include <span>

class QFGradient;
class QFLineGradient;

/// Scan-converts convex polygons with sub-pixel coverage and blends them
/// into a render context's output: one span per sub-scanline instead of edge
/// lists, one blend per pixel per row. A polygon that is not convex keeps
/// only the first two crossings of each sub-scanline.
///
/// Points are in output pixels. Only pixels inside the context's clip
/// rectangle and its size are written. The filler keeps its buffers between
/// fills and grows them for larger targets; it belongs to one thread.
class QFConvexFiller {
public:
    /// A filler with 8 × 8 sub-samples per pixel (shift 3), as every caller
    /// uses; no memory is taken until the first fill.
    QFConvexFiller() noexcept { init(3); }
    QFConvexFiller(const QFConvexFiller&) = delete;
    QFConvexFiller& operator=(const QFConvexFiller&) = delete;

    /// Sets 2^shift sub-samples per pixel edge (shift limited to 0..4) and
    /// frees the buffers.
    void init(int shift) noexcept;
    /// Frees the buffers; the next fill allocates them again.
    void release() noexcept;
    /// Allocates a coverage row for width + 1 columns and height << shift
    /// span cells. False (and no buffers) when either cannot be had or a size is
    /// not positive.
    bool resize(int width, int height) noexcept;

    /// Blends every covered pixel with `colour` (red, green, blue; the fourth
    /// byte is not read) in coverage mode 2: linear at 8-bit depth, screen at
    /// 16-bit and float. With a callback, its colourAt(t, column, row, colour)
    /// is asked first for each pixel and may rewrite the colour's first three
    /// bytes; t starts at the first point's z and grows by the last point's z
    /// after every call. Nothing happens for fewer than three points, a point
    /// that is not finite, an empty target or clip, or when memory runs out.
    void fill(std::span<const QFPoint3> points, std::span<const std::uint8_t, 4> colour, QFRenderContext& context,
              const QFGradient* callback);

    /// Screens the callback's colour at every covered pixel, scaled by the
    /// pixel's coverage f = v / 255: 8-bit screenTable[d × 256 + trunc(c × f)],
    /// 16-bit with the source trunc((c << 8) × f), float
    /// 1 − (1 − c / 255 × f) × (1 − d). `colour` is the starting colour
    /// handed to the callback. Same preconditions as fill.
    void fillGradient(std::span<const QFPoint3> points, std::span<const std::uint8_t, 4> colour,
                      QFRenderContext& context, const QFGradient& callback);
    /// fillGradient for a line's gradient, whose colourAt the pixel loop
    /// calls directly instead of through the virtual table.
    void fillGradient(std::span<const QFPoint3> points, std::span<const std::uint8_t, 4> colour,
                      QFRenderContext& context, const QFLineGradient& callback);
    /// A polygon to fill with a line's gradient.
    struct LinePolygon {
        std::span<const QFPoint3> points;
        const QFLineGradient* gradient;
    };
    /// fillGradient of each polygon with its line gradient (the starting
    /// colour black) in turn, in one pass over the pixel rows they cover:
    /// each row gets the polygons one after the other, so every pixel ends
    /// as when each polygon is filled over the whole clip before the next.
    /// The gradient's colourAt is worked out four pixels at a time.
    void fillLineGradients(std::span<const LinePolygon> polygons, QFRenderContext& context);

private:
    struct SpanCell {
        std::uint32_t state; ///< 0 empty, 1 one crossing, 2 a span
        std::int32_t x0;
        std::int32_t x1;
    };

    /// The sub-pixel box of one polygon, right and bottom exclusive, and
    /// its span cells: cells[y − minY] for sub-scanline y.
    struct Spans {
        std::int32_t minX = 0;
        std::int32_t minY = 0;
        std::int32_t maxX = 0;
        std::int32_t maxY = 0;
        SpanCell* cells = nullptr;
    };

    template <typename WriteRow>
    void coverRows(WriteRow&& writeRow);
    /// Sums the spans of pixel row `row` into the coverage row and hands it
    /// to writeRow(row, columnStart, columnEnd), where the two columns bound
    /// what the row's spans reached. The differences row is zero before and
    /// after.
    template <typename WriteRow>
    void coverRow(const Spans& spans, int row, WriteRow&& writeRow);
    template <typename ColourAt>
    void fillGradientWith(std::span<const QFPoint3> points, std::span<const std::uint8_t, 4> colour,
                          QFRenderContext& context, ColourAt colourAt);
    /// Grows the buffers for the context's frame: the coverage rows, and
    /// with `spanCells` the cells of every sub-scanline; false when they
    /// cannot be had or the frame is empty.
    bool fitFrame(const QFRenderContext& context, bool spanCells);
    /// The box of `points` clamped to the clip rectangle within the frame;
    /// false when it is empty or a point is not finite.
    bool boxFor(std::span<const QFPoint3> points, const QFRenderContext& context, Spans& spans) const noexcept;
    /// The spans of the polygon's edges in its box's cells.
    void addEdges(std::span<const QFPoint3> points, Spans& spans) const noexcept;
    bool prepare(std::span<const QFPoint3> points, const QFRenderContext& context);
    void addEdge(Spans& spans, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const noexcept;
    static void addCrossing(Spans& spans, std::int32_t x, std::int32_t y) noexcept;

    std::int32_t targetWidth = 0;  ///< allocated size in sub-pixels
    std::int32_t targetHeight = 0;
    std::unique_ptr<SpanCell[]> cells;           ///< one per sub-scanline of the target
    std::unique_ptr<std::uint8_t[]> coverageRow; ///< one byte per pixel column, by absolute column
    std::unique_ptr<std::int32_t[]> deltaRow;    ///< the row's coverage being summed, as differences
    std::int32_t rowWidth = 0;                   ///< columns of the two rows, when they outgrow the target
    std::int32_t shift = 3;
    std::int32_t scale = 8;
    std::int32_t mask = 7;
    std::int32_t coverageUnit = 4; ///< 256 / 4^shift, 255 at shift 0
    Spans current;                 ///< the polygon being filled; its cells are those of the target
};
