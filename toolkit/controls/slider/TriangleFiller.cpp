#include "toolkit/controls/slider/TriangleFiller.h"

#include "toolkit/graphics/BlendTable.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

namespace VY {
namespace {

constexpr int kShift = 3; // 8 sub-pixels per pixel
constexpr int kSubPixels = 1 << kShift;
constexpr int kMask = kSubPixels - 1;
constexpr int kSampleCoverage = 4; // 8 x 8 x 4 = 256 for a covered pixel

/// The crossings of one sample row with the shape's edges.
struct SubRow {
    int count = 0;
    int left = -1;
    int right = -1;
};

/// The filler's buffers, kept for the life of the module.
struct ScanBuffers {
    std::vector<std::uint8_t> coverage; ///< one byte per pixel column, plus one
    std::vector<SubRow> rows;           ///< one record per sample row
};

ScanBuffers& buffers()
{
    static ScanBuffers shared;
    return shared;
}

/// The sample rows and columns a fill may touch: [top, bottom) x [left, right).
struct Extent {
    int top;
    int bottom;
    int left;
    int right;
    bool isEmpty() const noexcept { return top >= bottom || left >= right; }
};

void addCrossing(SubRow& row, int x, const Extent& extent)
{
    if (row.count == 0) {
        row.left = x;
        row.count = 1;
        return;
    }
    if (row.count != 1) {
        return; // a third crossing: not a convex shape's row
    }
    row.right = std::max(row.left, x);
    row.left = std::min(row.left, x);
    row.count = 2;
    if (!(row.left < extent.right && row.right > extent.left)) {
        row = SubRow{}; // the span lies wholly outside
    }
}

/// A vertex in samples.
struct SamplePoint {
    std::int64_t x;
    std::int64_t y;
};

void addEdge(SamplePoint from, SamplePoint to, const Extent& extent, std::vector<SubRow>& rows)
{
    if (from.y == to.y) {
        return;
    }
    const bool down = to.y > from.y;
    const std::int64_t count = down ? to.y - from.y : from.y - to.y;
    const double slope = static_cast<double>(to.x - from.x) / static_cast<double>(count);
    // Each edge covers the half-open run of rows between its ends, so a
    // shared vertex is crossed once. Only the rows inside the extent are
    // visited, however far away the vertices lie.
    const std::int64_t first = down ? std::max<std::int64_t>(0, extent.top - from.y)
                                    : std::max<std::int64_t>(0, from.y - extent.bottom);
    const std::int64_t last = down ? std::min<std::int64_t>(count, extent.bottom - from.y)
                                   : std::min<std::int64_t>(count, from.y - extent.top);
    for (std::int64_t k = first; k < last; ++k) {
        const std::int64_t row = down ? from.y + k : from.y - 1 - k;
        if (row < extent.top || row >= extent.bottom) {
            continue;
        }
        const double x = static_cast<double>(from.x) + slope / 2.0 + slope * static_cast<double>(k);
        const double crossing = std::clamp(std::trunc(x + 0.5), -2147483648.0, 2147483647.0);
        addCrossing(rows[static_cast<std::size_t>(row)], static_cast<int>(crossing), extent);
    }
}

/// Adds 4 per sample from left to right (inclusive) to the pixel columns.
void accumulate(std::vector<std::uint8_t>& coverage, int left, int right)
{
    int samples = right - left + 1;
    int column = left >> kShift;
    int share = std::min(samples, kSubPixels - (left & kMask)) * kSampleCoverage;
    while (samples > 0) {
        std::uint8_t& c = coverage[static_cast<std::size_t>(column)];
        c = static_cast<std::uint8_t>(std::min(255, c + share));
        samples -= share / kSampleCoverage;
        ++column;
        share = std::min(samples, kSubPixels) * kSampleCoverage;
    }
}

} // namespace

bool reserveScanBuffers(int width, int height)
{
    ScanBuffers& b = buffers();
    const std::size_t columns = static_cast<std::size_t>(std::max(width, 0)) + 1;
    const std::size_t rows = static_cast<std::size_t>(std::max(height, 0)) * kSubPixels;
    try {
        if (b.coverage.size() < columns) {
            b.coverage.assign(columns, 0);
        }
        if (b.rows.size() < rows) {
            b.rows.assign(rows, SubRow{});
        }
    } catch (const std::bad_alloc&) {
        b = ScanBuffers{};
        return false;
    } catch (const std::length_error&) {
        b = ScanBuffers{};
        return false;
    }
    return true;
}

void fillTriangleAA(const Point points[3], std::uint32_t colour, ImageBuffer& target, const Rect* clip)
{
    const Rect area = target.drawableArea(clip);
    if (area.isEmpty() || !reserveScanBuffers(target.width(), target.height())) {
        return;
    }
    ScanBuffers& b = buffers();

    SamplePoint v[3];
    for (int i = 0; i < 3; ++i) {
        v[i] = SamplePoint{std::int64_t{points[i].x} * kSubPixels, std::int64_t{points[i].y} * kSubPixels};
    }
    const auto held = [](std::int64_t value, int low, int high) {
        return static_cast<int>(std::clamp<std::int64_t>(value, low, high));
    };
    const int top = area.top * kSubPixels;
    const int bottom = area.bottom * kSubPixels;
    const int left = area.left * kSubPixels;
    const int right = area.right * kSubPixels;
    const Extent extent{
        held(std::min({v[0].y, v[1].y, v[2].y}), top, bottom),
        held(std::max({v[0].y, v[1].y, v[2].y}), top, bottom),
        held(std::min({v[0].x, v[1].x, v[2].x}), left, right),
        held(std::max({v[0].x, v[1].x, v[2].x}), left, right),
    };
    if (extent.isEmpty()) {
        return;
    }
    std::fill(b.rows.begin() + extent.top, b.rows.begin() + extent.bottom, SubRow{});
    addEdge(v[0], v[1], extent, b.rows);
    addEdge(v[1], v[2], extent, b.rows);
    addEdge(v[2], v[0], extent, b.rows);

    const int firstColumn = extent.left >> kShift;
    const int lastColumn = (extent.right - 1) >> kShift;
    const BlendTable& table = blendTable();
    for (int row = extent.top; row < extent.bottom; ++row) {
        if (row == extent.top || (row & kMask) == 0) {
            std::fill(b.coverage.begin() + firstColumn, b.coverage.begin() + lastColumn + 1, std::uint8_t{0});
        }
        const SubRow& r = b.rows[static_cast<std::size_t>(row)];
        if (r.count == 2) {
            // Samples outside the extent are never counted: they would land
            // in columns the fill does not own.
            const int from = std::max(r.left, extent.left);
            const int to = std::min(r.right, extent.right - 1);
            if (from <= to) {
                accumulate(b.coverage, from, to);
            }
        }
        if ((row & kMask) == kMask || row == extent.bottom - 1) {
            std::uint8_t* p = target.pixelAt(firstColumn, row >> kShift);
            for (int column = firstColumn; column <= lastColumn; ++column, p += 4) {
                blendPixelWith(table, colour, p, b.coverage[static_cast<std::size_t>(column)]);
            }
        }
    }
}

} // namespace VY
