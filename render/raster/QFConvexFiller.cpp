#include "render/raster/QFConvexFiller.h"

#include "render/pixels/QFPixelTraits.h"
#include "render/raster/QFCoverageFill.h"
#include "render/raster/QFGradient.h"
#include "render/raster/QFLineGradient.h"
#include "render/raster/QFSubPixel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The fill's span mode: linear at 8-bit depth, screen at the others.
constexpr int kFillMode = kCoverageBlendLinear;

/// The gradient fill's screen, with f = coverage / 255 (float). It differs
/// from the coverage blend only in float, where the colour is scaled as
/// c / 255 × f (c / 255 looked up, the same quotient).
template <typename T>
void screenGradientChannels(T* channels, std::span<const std::uint8_t, 4> colour, float f,
                            const std::uint8_t* screenTable) noexcept
{
    if constexpr (std::is_same_v<T, float>) {
        for (std::size_t c = 0; c < 3; ++c) {
            channels[c] = 1.0f - (1.0f - kByteFractions[colour[c]] * f) * (1.0f - channels[c]);
        }
    } else {
        blendCoverageFraction(channels, 0, colour, f, screenTable);
    }
}

} // namespace

void QFConvexFiller::init(int shiftValue) noexcept
{
    release();
    shift = std::clamp(shiftValue, 0, 4);
    scale = 1 << shift;
    mask = scale - 1;
    coverageUnit = shift == 0 ? 255 : 256 >> (2 * shift);
}

void QFConvexFiller::release() noexcept
{
    cells.reset();
    coverageRow.reset();
    deltaRow.reset();
    targetWidth = 0;
    targetHeight = 0;
    rowWidth = 0;
}

bool QFConvexFiller::resize(int width, int height) noexcept
{
    release();
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX) {
        return false;
    }
    const std::size_t rows = static_cast<std::size_t>(height) << shift;
    coverageRow.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(width) + 1]());
    deltaRow.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(width) + 2]());
    cells.reset(new (std::nothrow) SpanCell[rows]);
    if (!coverageRow || !deltaRow || !cells) {
        release();
        return false;
    }
    targetWidth = width << shift;
    targetHeight = height << shift;
    return true;
}

bool QFConvexFiller::fitFrame(const QFRenderContext& context, bool spanCells)
{
    const int width = context.width;
    const int height = context.height;
    if (width < 1 || height < 1) {
        return false;
    }
    if (spanCells) {
        return (targetWidth >= width << shift && targetHeight >= height << shift) || resize(width, height);
    }
    if (std::max(targetWidth >> shift, rowWidth) >= width) {
        return true;
    }
    coverageRow.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(width) + 1]());
    deltaRow.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(width) + 2]());
    rowWidth = coverageRow && deltaRow ? width : 0;
    if (rowWidth == 0) {
        release();
    }
    return rowWidth > 0;
}

bool QFConvexFiller::boxFor(std::span<const QFPoint3> points, const QFRenderContext& context,
                            Spans& spans) const noexcept
{
    if (points.size() < 3 || !std::all_of(points.begin(), points.end(), [](const QFPoint3& p) {
            return std::isfinite(p.x) && std::isfinite(p.y);
        })) {
        return false;
    }
    std::int32_t minX = INT32_MAX;
    std::int32_t minY = INT32_MAX;
    std::int32_t maxX = INT32_MIN;
    std::int32_t maxY = INT32_MIN;
    for (const QFPoint3& p : points) {
        const std::int32_t x = toSubPixel(p.x, scale, 0.0);
        const std::int32_t y = toSubPixel(p.y, scale, 0.0);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }

    // The box is clamped to the clip rectangle within the frame; an empty
    // clip rectangle leaves nothing.
    std::int32_t columnEnd = 0;
    std::int32_t columnStart = 0;
    std::int32_t rowStart = 0;
    std::int32_t rowEnd = 0;
    if (context.clipLeft < context.clipRight && context.clipTop < context.clipBottom) {
        columnStart = std::max(0, static_cast<int>(context.clipLeft)) << shift;
        columnEnd = std::min(static_cast<int>(context.clipRight), static_cast<int>(context.width)) << shift;
        rowStart = std::max(0, static_cast<int>(context.clipTop)) << shift;
        rowEnd = std::min(static_cast<int>(context.clipBottom), static_cast<int>(context.height)) << shift;
    }
    spans.minY = std::clamp(minY, rowStart, std::max(rowStart, rowEnd));
    spans.maxY = std::clamp(maxY, rowStart, std::max(rowStart, rowEnd));
    spans.minX = std::clamp(minX, columnStart, std::max(columnStart, columnEnd));
    spans.maxX = std::clamp(maxX, columnStart, std::max(columnStart, columnEnd));
    return spans.minY < spans.maxY && spans.minX < spans.maxX;
}

void QFConvexFiller::addEdges(std::span<const QFPoint3> points, Spans& spans) const noexcept
{
    std::fill(spans.cells, spans.cells + (spans.maxY - spans.minY), SpanCell{0, -1, -1});
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QFPoint3& from = points[i];
        const QFPoint3& to = points[(i + 1) % points.size()];
        addEdge(spans, toSubPixel(from.x, scale, 0.0), toSubPixel(from.y, scale, 0.0), toSubPixel(to.x, scale, 0.0),
                toSubPixel(to.y, scale, 0.0));
    }
}

bool QFConvexFiller::prepare(std::span<const QFPoint3> points, const QFRenderContext& context)
{
    if (points.size() < 3 || !fitFrame(context, true) || !boxFor(points, context, current)) {
        return false;
    }
    current.cells = cells.get() + current.minY;
    addEdges(points, current);
    return true;
}

void QFConvexFiller::addEdge(Spans& spans, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                             std::int32_t y1) const noexcept
{
    if (y0 == y1) {
        return;
    }
    const bool down = y1 > y0;
    const std::int64_t n = down ? std::int64_t{y1} - y0 : std::int64_t{y0} - y1;
    const double step = (static_cast<double>(x1) - static_cast<double>(x0)) / static_cast<double>(n);
    // Visit k runs over sub-scanline y0 + k going down, y0 − 1 − k going up;
    // only the visits inside the box rows can add a crossing, so the walk
    // starts and ends there.
    const std::int64_t first = down ? std::max<std::int64_t>(0, std::int64_t{spans.minY} - y0)
                                    : std::max<std::int64_t>(0, std::int64_t{y0} - spans.maxY);
    const std::int64_t end = down ? std::min<std::int64_t>(n, std::int64_t{spans.maxY} - y0)
                                  : std::min<std::int64_t>(n, std::int64_t{y0} - spans.minY);
    // The edge is evaluated at the middle of each sub-scanline, from its
    // start point for every visit: a running sum would round differently
    // depending on where the walk starts, so a tile would not draw the
    // pixels of the whole frame.
    for (std::int64_t k = first; k < end; ++k) {
        const auto y = static_cast<std::int32_t>(down ? y0 + k : y0 - 1 - k);
        const double x = static_cast<double>(x0) + step * (static_cast<double>(k) + 0.5);
        addCrossing(spans, static_cast<std::int32_t>(x + 0.5), y);
    }
}

void QFConvexFiller::addCrossing(Spans& spans, std::int32_t x, std::int32_t y) noexcept
{
    if (y < spans.minY || y >= spans.maxY) {
        return;
    }
    SpanCell& cell = spans.cells[y - spans.minY];
    switch (cell.state) {
    case 0:
        cell.x0 = x;
        cell.state = 1;
        break;
    case 1:
        cell.x1 = x;
        if (cell.x0 > cell.x1) {
            std::swap(cell.x0, cell.x1);
        }
        if (cell.x0 < spans.maxX && spans.minX < cell.x1) {
            cell.state = 2;
        } else {
            cell = SpanCell{0, -1, -1};
        }
        break;
    default:
        break;
    }
}

template <typename WriteRow>
void QFConvexFiller::coverRow(const Spans& spans, int row, WriteRow&& writeRow)
{
    const int columnLeft = spans.minX >> shift;
    const int columnRight = (spans.maxX + mask) >> shift;
    const int spanLow = columnLeft << shift;
    const int spanHigh = (columnRight << shift) - 1;
    std::int32_t* const deltas = deltaRow.get();
    std::uint8_t* const coverage = coverageRow.get();
    int reachedStart = columnRight;
    int reachedEnd = columnLeft;
    const std::int32_t first = std::max(spans.minY, row << shift);
    const std::int32_t end = std::min(spans.maxY, (row + 1) << shift);
    for (std::int32_t i = first; i < end; ++i) {
        const SpanCell& cell = spans.cells[i - spans.minY];
        if (cell.state == 2) {
            const int g = std::max(cell.x0, spanLow);
            const int h = std::min(cell.x1, spanHigh);
            if (g <= h) {
                addSpanCoverage(deltas, 0, g, h, shift, coverageUnit);
                reachedStart = std::min(reachedStart, g >> shift);
                reachedEnd = std::max(reachedEnd, (h >> shift) + 1);
            }
        }
    }
    std::int32_t sum = 0;
    for (int column = reachedStart; column < reachedEnd; ++column) {
        sum += deltas[column];
        coverage[column] = static_cast<std::uint8_t>(std::min(sum, 255));
    }
    writeRow(row, reachedStart, reachedEnd);
    // A span's differences reach one column past its end.
    if (reachedStart < reachedEnd) {
        std::fill(deltas + reachedStart, deltas + reachedEnd + 1, 0);
    }
}

// Sums the spans of every sub-scanline into the coverage row and hands each
// finished pixel row to writeRow(row, columnStart, columnEnd), where the two
// columns bound what the row's spans reached.
template <typename WriteRow>
void QFConvexFiller::coverRows(WriteRow&& writeRow)
{
    // The row of differences is cleared once here and afterwards only where
    // a pixel row's spans wrote: a long diagonal line has a box as wide as
    // the frame but touches a few columns per row.
    std::fill(deltaRow.get() + (current.minX >> shift), deltaRow.get() + ((current.maxX + mask) >> shift) + 1, 0);
    for (int row = current.minY >> shift; row <= (current.maxY - 1) >> shift; ++row) {
        coverRow(current, row, writeRow);
    }
}

void QFConvexFiller::fill(std::span<const QFPoint3> points, std::span<const std::uint8_t, 4> colour,
                          QFRenderContext& context, const QFGradient* callback)
{
    if (!prepare(points, context)) {
        return;
    }
    visitDepth(context, false, [&](auto channel) {
        using T = decltype(channel);
        QFOutputPixels<T> output;
        if (!outputPixels(context, output) || !hasScreenTable<T>(context, kFillMode)) {
            return false;
        }
        std::array<std::uint8_t, 4> pixelColour{colour[0], colour[1], colour[2], colour[3]};
        double t = points.front().z;
        const double tStep = points.back().z;
        const std::uint8_t* const coverage = coverageRow.get();
        coverRows([&](int row, int columnStart, int columnEnd) {
            for (int column = columnStart; column < columnEnd; ++column) {
                const int v = coverage[column];
                if (v == 0) {
                    continue;
                }
                if (callback != nullptr) {
                    callback->colourAt(static_cast<float>(t), static_cast<float>(column), static_cast<float>(row),
                                       pixelColour);
                    t += tStep;
                }
                blendCoverageChannels(output.colourAt(column, row), kFillMode, pixelColour, v, context.globalTables);
            }
        });
        return true;
    });
}

// The gradient fill, with colourAt(t, column, row, colour) standing for the
// gradient's colourAt; a template so that a concrete gradient's colour is
// inlined into the pixel loop.
template <typename ColourAt>
void QFConvexFiller::fillGradientWith(std::span<const QFPoint3> points, std::span<const std::uint8_t, 4> colour,
                                      QFRenderContext& context, ColourAt colourAt)
{
    if (!prepare(points, context)) {
        return;
    }
    visitDepth(context, false, [&](auto channel) {
        using T = decltype(channel);
        QFOutputPixels<T> output;
        if (!outputPixels(context, output) || !hasScreenTable<T>(context, 0)) {
            return false;
        }
        std::array<std::uint8_t, 4> pixelColour{colour[0], colour[1], colour[2], colour[3]};
        double t = points.front().z;
        const double tStep = points.back().z;
        const std::uint8_t* const coverage = coverageRow.get();
        coverRows([&](int row, int columnStart, int columnEnd) {
            const auto y = static_cast<float>(row);
            for (int column = columnStart; column < columnEnd; ++column) {
                const int v = coverage[column];
                if (v == 0) {
                    continue;
                }
                colourAt(static_cast<float>(t), static_cast<float>(column), y, pixelColour);
                t += tStep;
                screenGradientChannels(output.colourAt(column, row), pixelColour,
                                       kByteFractions[static_cast<std::size_t>(v)], context.globalTables);
            }
        });
        return true;
    });
}

void QFConvexFiller::fillGradient(std::span<const QFPoint3> points, std::span<const std::uint8_t, 4> colour,
                                  QFRenderContext& context, const QFGradient& callback)
{
    fillGradientWith(points, colour, context,
                     [&callback](float t, float x, float y, std::span<std::uint8_t, 4> out) {
                         callback.colourAt(t, x, y, out);
                     });
}

void QFConvexFiller::fillGradient(std::span<const QFPoint3> points, std::span<const std::uint8_t, 4> colour,
                                  QFRenderContext& context, const QFLineGradient& callback)
{
    // A copy of the gradient on the stack: the output pixels cannot alias
    // it, so its fields stay in registers across the pixel loop.
    fillGradientWith(points, colour, context,
                     [gradient = callback](float t, float x, float y, std::span<std::uint8_t, 4> out) {
                         gradient.QFLineGradient::colourAt(t, x, y, out);
                     });
}

void QFConvexFiller::fillLineGradients(std::span<const LinePolygon> polygons, QFRenderContext& context)
{
    if (!fitFrame(context, false)) {
        return;
    }
    // Every polygon's spans, each in cells of its own box's rows, and a copy
    // of its gradient (as fillGradient makes one). The polygons go in
    // batches whose cells stay within a bound, one batch after the other:
    // each pixel still gets them in their order.
    constexpr std::size_t kBatchCells = std::size_t{1} << 18;
    std::vector<Spans> prepared;
    std::vector<QFLineGradient> gradients;
    std::vector<std::size_t> drawn;
    std::size_t cellCount = 0;
    std::size_t next = 0;
    for (; next < polygons.size(); ++next) {
        Spans spans;
        if (polygons[next].points.size() < 3 || !boxFor(polygons[next].points, context, spans)) {
            continue;
        }
        const auto cellsOf = static_cast<std::size_t>(spans.maxY - spans.minY);
        if (!prepared.empty() && cellCount + cellsOf > kBatchCells) {
            break;
        }
        prepared.push_back(spans);
        gradients.push_back(*polygons[next].gradient);
        drawn.push_back(next);
        cellCount += cellsOf;
    }
    if (prepared.empty()) {
        return;
    }
    std::vector<SpanCell> spanCells(cellCount);
    int firstRow = INT32_MAX;
    int endRow = INT32_MIN;
    for (std::size_t p = 0, used = 0; p < prepared.size(); ++p) {
        Spans& spans = prepared[p];
        spans.cells = spanCells.data() + used;
        used += static_cast<std::size_t>(spans.maxY - spans.minY);
        addEdges(polygons[drawn[p]].points, spans);
        firstRow = std::min(firstRow, spans.minY >> shift);
        endRow = std::max(endRow, ((spans.maxY - 1) >> shift) + 1);
    }
    const int columns = std::max(targetWidth >> shift, rowWidth);
    std::fill(deltaRow.get(), deltaRow.get() + columns + 2, 0);
    visitDepth(context, false, [&](auto channel) {
        using T = decltype(channel);
        QFOutputPixels<T> output;
        if (!outputPixels(context, output) || !hasScreenTable<T>(context, 0)) {
            return false;
        }
        const std::uint8_t* const coverage = coverageRow.get();
        // The colours of a row's columns, four bytes each, worked out before
        // the row is screened.
        std::vector<std::uint8_t> colours(static_cast<std::size_t>(columns) * 4 + 16);
        for (int row = firstRow; row < endRow; ++row) {
            for (std::size_t p = 0; p < prepared.size(); ++p) {
                const Spans& spans = prepared[p];
                if (row < spans.minY >> shift || row > (spans.maxY - 1) >> shift) {
                    continue;
                }
                const QFLineGradient& gradient = gradients[p];
                coverRow(spans, row, [&](int pixelRow, int columnStart, int columnEnd) {
                    if (columnStart >= columnEnd) {
                        return;
                    }
                    gradient.rowColours(columnStart, columnEnd - columnStart, static_cast<float>(pixelRow),
                                        colours.data());
                    for (int column = columnStart; column < columnEnd; ++column) {
                        const int v = coverage[column];
                        if (v == 0) {
                            continue;
                        }
                        const std::span<const std::uint8_t, 4> colour(
                            colours.data() + static_cast<std::ptrdiff_t>(column - columnStart) * 4, 4);
                        screenGradientChannels(output.colourAt(column, pixelRow), colour,
                                               kByteFractions[static_cast<std::size_t>(v)], context.globalTables);
                    }
                });
            }
        }
        return true;
    });
    if (next < polygons.size()) {
        fillLineGradients(polygons.subspan(next), context);
    }
}
