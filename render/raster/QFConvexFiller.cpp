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

bool QFConvexFiller::prepare(std::span<const QFPoint3> points, const QFRenderContext& context)
{
    const int width = context.width;
    const int height = context.height;
    if (points.size() < 3 || width < 1 || height < 1) {
        return false;
    }
    if (!std::all_of(points.begin(), points.end(),
                     [](const QFPoint3& p) { return std::isfinite(p.x) && std::isfinite(p.y); })) {
        return false;
    }
    if ((targetWidth < width << shift || targetHeight < height << shift) && !resize(width, height)) {
        return false;
    }

    minX = minY = INT32_MAX;
    maxX = maxY = INT32_MIN;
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
        columnEnd = std::min(static_cast<int>(context.clipRight), width) << shift;
        rowStart = std::max(0, static_cast<int>(context.clipTop)) << shift;
        rowEnd = std::min(static_cast<int>(context.clipBottom), height) << shift;
    }
    minY = std::clamp(minY, rowStart, std::max(rowStart, rowEnd));
    maxY = std::clamp(maxY, rowStart, std::max(rowStart, rowEnd));
    minX = std::clamp(minX, columnStart, std::max(columnStart, columnEnd));
    maxX = std::clamp(maxX, columnStart, std::max(columnStart, columnEnd));
    if (minY >= maxY || minX >= maxX) {
        return false;
    }

    for (std::int32_t y = minY; y < maxY; ++y) {
        cells[static_cast<std::size_t>(y)] = SpanCell{0, -1, -1};
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QFPoint3& from = points[i];
        const QFPoint3& to = points[(i + 1) % points.size()];
        addEdge(toSubPixel(from.x, scale, 0.0), toSubPixel(from.y, scale, 0.0), toSubPixel(to.x, scale, 0.0),
                toSubPixel(to.y, scale, 0.0));
    }
    return true;
}

void QFConvexFiller::addEdge(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) noexcept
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
    const std::int64_t first = down ? std::max<std::int64_t>(0, std::int64_t{minY} - y0)
                                    : std::max<std::int64_t>(0, std::int64_t{y0} - maxY);
    const std::int64_t end = down ? std::min<std::int64_t>(n, std::int64_t{maxY} - y0)
                                  : std::min<std::int64_t>(n, std::int64_t{y0} - minY);
    // The edge is evaluated at the middle of each sub-scanline, from its
    // start point for every visit: a running sum would round differently
    // depending on where the walk starts, so a tile would not draw the
    // pixels of the whole frame.
    for (std::int64_t k = first; k < end; ++k) {
        const auto y = static_cast<std::int32_t>(down ? y0 + k : y0 - 1 - k);
        const double x = static_cast<double>(x0) + step * (static_cast<double>(k) + 0.5);
        addCrossing(static_cast<std::int32_t>(x + 0.5), y);
    }
}

void QFConvexFiller::addCrossing(std::int32_t x, std::int32_t y) noexcept
{
    if (y < minY || y >= maxY) {
        return;
    }
    SpanCell& cell = cells[static_cast<std::size_t>(y)];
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
        if (cell.x0 < maxX && minX < cell.x1) {
            cell.state = 2;
        } else {
            cell = SpanCell{0, -1, -1};
        }
        break;
    default:
        break;
    }
}

// Sums the spans of every sub-scanline into the coverage row and hands each
// finished pixel row to writeRow(row, columnStart, columnEnd), where the two
// columns bound what the row's spans reached.
template <typename T, typename WriteRow>
void QFConvexFiller::coverRows(WriteRow&& writeRow)
{
    const int columnLeft = minX >> shift;
    const int columnRight = (maxX + mask) >> shift;
    const int spanLow = columnLeft << shift;
    const int spanHigh = (columnRight << shift) - 1;
    std::int32_t* const deltas = deltaRow.get();
    std::uint8_t* const coverage = coverageRow.get();
    int reachedStart = columnRight;
    int reachedEnd = columnLeft;
    // The row of differences is cleared once here and afterwards only where
    // a pixel row's spans wrote: a long diagonal line has a box as wide as
    // the frame but touches a few columns per row.
    std::fill(deltas + columnLeft, deltas + columnRight + 1, 0);
    for (std::int32_t i = minY; i < maxY; ++i) {
        if (i == minY || (i & mask) == 0) {
            reachedStart = columnRight;
            reachedEnd = columnLeft;
        }
        const SpanCell& cell = cells[static_cast<std::size_t>(i)];
        if (cell.state == 2) {
            const int g = std::max(cell.x0, spanLow);
            const int h = std::min(cell.x1, spanHigh);
            if (g <= h) {
                addSpanCoverage(deltas, 0, g, h, shift, coverageUnit);
                reachedStart = std::min(reachedStart, g >> shift);
                reachedEnd = std::max(reachedEnd, (h >> shift) + 1);
            }
        }
        if (i == maxY - 1 || (i & mask) == mask) {
            std::int32_t sum = 0;
            for (int column = reachedStart; column < reachedEnd; ++column) {
                sum += deltas[column];
                coverage[column] = static_cast<std::uint8_t>(std::min(sum, 255));
            }
            writeRow(i >> shift, reachedStart, reachedEnd);
            // A span's differences reach one column past its end.
            if (reachedStart < reachedEnd) {
                std::fill(deltas + reachedStart, deltas + reachedEnd + 1, 0);
            }
        }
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
        coverRows<T>([&](int row, int columnStart, int columnEnd) {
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
        coverRows<T>([&](int row, int columnStart, int columnEnd) {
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
