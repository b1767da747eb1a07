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

private:
    struct SpanCell {
        std::uint32_t state; ///< 0 empty, 1 one crossing, 2 a span
        std::int32_t x0;
        std::int32_t x1;
    };

    template <typename T, typename WriteRow>
    void coverRows(WriteRow&& writeRow);
    template <typename ColourAt>
    void fillGradientWith(std::span<const QFPoint3> points, std::span<const std::uint8_t, 4> colour,
                          QFRenderContext& context, ColourAt colourAt);
    bool prepare(std::span<const QFPoint3> points, const QFRenderContext& context);
    void addEdge(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) noexcept;
    void addCrossing(std::int32_t x, std::int32_t y) noexcept;

    std::int32_t targetWidth = 0;  ///< allocated size in sub-pixels
    std::int32_t targetHeight = 0;
    std::unique_ptr<SpanCell[]> cells;           ///< one per sub-scanline of the target
    std::unique_ptr<std::uint8_t[]> coverageRow; ///< one byte per pixel column, by absolute column
    std::unique_ptr<std::int32_t[]> deltaRow;    ///< the row's coverage being summed, as differences
    std::int32_t shift = 3;
    std::int32_t scale = 8;
    std::int32_t mask = 7;
    std::int32_t coverageUnit = 4; ///< 256 / 4^shift, 255 at shift 0
    std::int32_t minX = 0;         ///< sub-pixel box of the current polygon, right and bottom exclusive
    std::int32_t minY = 0;
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;
};
