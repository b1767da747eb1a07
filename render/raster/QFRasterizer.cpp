#include "render/raster/QFRasterizer.h"

#include "core/ExceptionInfo.h"
#include "render/base/QFPass.h"
#include "render/base/QFSetupCache.h"
#include "render/base/QFSetupKinds.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/raster/QFBlurredShape.h"
#include "render/raster/QFCoverageFill.h"
#include "render/raster/QFPath.h"
#include "render/raster/QFSubPixel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace {

/// The vertex block never holds more than this many vertices: far more than
/// any outline needs, and its byte size stays well inside int32 arithmetic.
constexpr std::int32_t kMaxVertices = 1 << 26;

/// Sizes of a target in pixels; frames are at most 32,767 pixels a side.
int targetSide(int pixels) noexcept
{
    return std::clamp(pixels, 0, static_cast<int>(INT16_MAX));
}

/// Pops the rasterizer's state when a fill ends, however it ends.
class StateScope {
public:
    explicit StateScope(QF_Rasterizer& rasterizer) : rasterizer_(rasterizer) { rasterizer_.pushState(); }
    StateScope(const StateScope&) = delete;
    StateScope& operator=(const StateScope&) = delete;
    ~StateScope() { rasterizer_.popState(); }

private:
    QF_Rasterizer& rasterizer_;
};

} // namespace

/// Where a row of coverage goes: pixels of one depth addressed in output
/// coordinates, the rectangle that may be written, and how to blend.
template <typename T>
struct QFFillTarget {
    QFOutputPixels<T> pixels;
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 0;
    int clipBottom = 0;
    const std::uint8_t* screenTable = nullptr;
};

namespace {

/// How a fill's coverage lies: its working box (sub-pixels) and the
/// sub-sample grid.
struct CoverageGrid {
    QFRect box;
    int shift;
    int unit; ///< what one sub-sample adds to its pixel's coverage
};

/// The output of `context` as a fill target over its clip rectangle; false
/// when its layout does not fit depth T.
template <typename T>
bool outputTarget(const QFRenderContext& context, QFFillTarget<T>& target) noexcept
{
    if (!outputPixels(context, target.pixels)) {
        return false;
    }
    target.clipLeft = context.clipLeft;
    target.clipTop = context.clipTop;
    target.clipRight = context.clipRight;
    target.clipBottom = context.clipBottom;
    target.screenTable = context.globalTables;
    return true;
}

/// Calls span(s, g, h) for each span of sub-samples g..h (inclusive, cut to
/// the box) of the sub-scanlines s of pixel row `pixelRow` inside the
/// grid's box, in order. `forEachCrossing(s, f)` calls f(x, winding) for the
/// crossings of sub-scanline s in order.
template <typename ForEachCrossing, typename Span>
void forEachSpan(const CoverageGrid& grid, int pixelRow, const ForEachCrossing& forEachCrossing, const Span& span)
{
    const QFRect& box = grid.box;
    for (int i = 0; i < (1 << grid.shift); ++i) {
        const int s = (pixelRow << grid.shift) + i;
        if (s < box.top || s >= box.bottom) {
            continue;
        }
        // Non-zero winding: a span runs from the crossing where the sum
        // leaves 0 to the one where it returns, both sub-samples included.
        int sum = 0;
        int g = 0;
        forEachCrossing(s, [&](std::int32_t x, std::int32_t winding) {
            const int before = sum;
            sum += winding;
            if (before == 0) {
                g = x;
            } else if (sum == 0) {
                const int h = x;
                if (h < box.left || g >= box.right) {
                    return;
                }
                span(s, std::max(g, box.left), std::min(h, box.right - 1));
            }
        });
    }
}

/// Blends the coverage of pixel row `pixelRow` of the grid's box into the
/// target (every column of the box inside the clip, also those of coverage
/// 0). `deltas` holds at least the box's columns + 2 values.
template <typename T, typename Blender, typename ForEachCrossing>
void renderCoverageRow(const QFFillTarget<T>& target, int pixelRow, const Blender& blender, int alpha,
                       const CoverageGrid& grid, const ForEachCrossing& forEachCrossing, std::int32_t* deltas)
{
    if (pixelRow < target.clipTop || pixelRow >= target.clipBottom) {
        return;
    }
    const QFRect& box = grid.box;
    const int shift = grid.shift;
    const int firstColumn = box.left >> shift;
    const int columns = (box.right - box.left) >> shift;
    std::fill_n(deltas, static_cast<std::size_t>(columns) + 2, 0);
    forEachSpan(grid, pixelRow, forEachCrossing, [&](int, int g, int h) {
        addSpanCoverage(deltas, firstColumn, g, h, shift, grid.unit);
    });

    const int start = std::max(firstColumn, target.clipLeft);
    const int end = std::min(firstColumn + columns, target.clipRight);
    if (start >= end) {
        return; // the row's coverage lies wholly left or right of the clip
    }
    std::int32_t coverage = 0;
    for (int column = firstColumn; column < start; ++column) {
        coverage += deltas[column - firstColumn];
    }
    for (int column = start; column < end; ++column) {
        coverage += deltas[column - firstColumn];
        const int v = std::min(coverage, 255);
        // Coverage 0 leaves 8-bit and float pixels as they are, but the
        // 16-bit screen still lifts them by one: the look of stored presets.
        if (v == 0 && sizeof(T) != 2) {
            continue;
        }
        blender.blend(target.pixels.colourAt(column, pixelRow), alpha >= 256 ? v : (alpha * v) >> 8);
    }
}

/// Scratch for one coverage row of a box `columns` wide.
std::unique_ptr<std::int32_t[]> coverageScratch(int columns)
{
    std::unique_ptr<std::int32_t[]> deltas(new (std::nothrow) std::int32_t[static_cast<std::size_t>(columns) + 2]);
    if (!deltas) {
        App::throwOutOfMemory();
    }
    return deltas;
}

/// The linear blend into a buffer of zeros: what QFCoverageBlender puts
/// over a zero pixel, worked out once for each coverage and copied.
template <typename T>
class IntoZeros {
public:
    explicit IntoZeros(const QFCoverageBlender<T>& blender) noexcept
    {
        for (int v = 0; v < 256; ++v) {
            T* const pixel = values_[v];
            pixel[0] = pixel[1] = pixel[2] = T{};
            blender.blend(pixel, v);
        }
    }

    /// The blend of coverage 0..255 into the channels at `channels`, which
    /// hold zeros.
    void blend(T* channels, int coverage) const noexcept
    {
        channels[0] = values_[coverage][0];
        channels[1] = values_[coverage][1];
        channels[2] = values_[coverage][2];
    }

private:
    T values_[256][3];
};

/// One change of coverage along a row: from `column` on, `amount` more.
struct CoverageStep {
    int column;
    int amount;
};

/// Draws pixel row `row` of the grid's coverage into `line` (the pixels of
/// `area`'s row, three channels), every pixel of it: the bytes
/// renderCoverageRow blends into a row of zeros, worked out from the spans'
/// ends instead of column by column, each stretch of one coverage written at
/// once. `steps` is scratch.
template <typename T, typename ForEachCrossing>
void drawRowWhole(T* line, const QFRect& area, int row, const IntoZeros<T>& values, int alpha, const CoverageGrid& grid,
                  const ForEachCrossing& forEachCrossing, std::vector<CoverageStep>& steps)
{
    const int shift = grid.shift;
    const int firstColumn = grid.box.left >> shift;
    const int columns = (grid.box.right - grid.box.left) >> shift;
    const int start = std::clamp(firstColumn, area.left, area.right);
    const int end = std::clamp(firstColumn + columns, start, area.right);
    // Left and right of the box the row stays black.
    std::fill(line, line + static_cast<std::ptrdiff_t>(start - area.left) * 3, T{});
    std::fill(line + static_cast<std::ptrdiff_t>(end - area.left) * 3,
              line + static_cast<std::ptrdiff_t>(area.right - area.left) * 3, T{});
    if (start >= end) {
        return;
    }
    // The steps addSpanCoverage adds to a row of differences.
    steps.clear();
    const int scale = 1 << shift;
    const int mask = scale - 1;
    forEachSpan(grid, row, forEachCrossing, [&](int, int g, int h) {
        const auto add = [&steps](int from, int to, int amount) {
            steps.push_back({from, amount});
            steps.push_back({to, -amount});
        };
        const int first = g >> shift;
        const int last = h >> shift;
        if (first == last) {
            add(first, first + 1, (h - g + 1) * grid.unit);
            return;
        }
        add(first, first + 1, (scale - (g & mask)) * grid.unit);
        if (last > first + 1) {
            add(first + 1, last, scale * grid.unit);
        }
        add(last, last + 1, ((h & mask) + 1) * grid.unit);
    });
    std::sort(steps.begin(), steps.end(), [](const CoverageStep& a, const CoverageStep& b) { return a.column < b.column; });
    std::int32_t coverage = 0;
    std::size_t next = 0;
    for (int column = start; column < end;) {
        while (next < steps.size() && steps[next].column <= column) {
            coverage += steps[next++].amount;
        }
        const int stretchEnd = next < steps.size() ? std::min(steps[next].column, end) : end;
        const int v = std::min(coverage, 255);
        // Coverage 0 leaves a zero at 8 bits and in float; the 16-bit screen
        // lifts it by one.
        const int blended = alpha >= 256 ? v : (alpha * v) >> 8;
        T* pixel = line + static_cast<std::ptrdiff_t>(column - area.left) * 3;
        for (int c = column; c < stretchEnd; ++c, pixel += 3) {
            values.blend(pixel, blended);
        }
        column = stretchEnd;
    }
}

/// What draws a blurred fill's shape into its buffer: the grid's rows with
/// the linear mode, `forEachCrossing` giving each sub-scanline's crossings
/// (read by several threads at once).
template <typename T, typename ForEachCrossing>
QFShapeRowDrawer shapeRowDrawer(const CoverageGrid& grid, ForEachCrossing forEachCrossing,
                                std::span<const std::uint8_t, 4> colour, int alpha, const QFRect& area,
                                const std::uint8_t* screenTable)
{
    const std::array<std::uint8_t, 4> bytes{colour[0], colour[1], colour[2], colour[3]};
    return [grid, forEachCrossing, bytes, alpha, area, screenTable](std::uint8_t* buffer, std::size_t rowBytes,
                                                                    int first, int end) {
        const IntoZeros<T> blender(QFCoverageBlender<T>(QF_Rasterizer::kModeLinear, bytes, screenTable));
        std::vector<CoverageStep> steps;
        const int drawnTop = grid.box.top >> grid.shift;
        const int drawnBottom = grid.box.bottom >> grid.shift;
        // A row whose sub-scanlines have the spans of the row above it is
        // that row again (most rows of a large shape are).
        std::vector<std::int32_t> spans;
        std::vector<std::int32_t> spansAbove;
        for (int row = first; row < end; ++row) {
            std::uint8_t* const line = buffer + static_cast<std::size_t>(row - area.top) * rowBytes;
            if (row < drawnTop || row >= drawnBottom) {
                std::memset(line, 0, rowBytes);
                continue;
            }
            spans.clear();
            forEachSpan(grid, row, forEachCrossing, [&spans, row, &grid](int s, int g, int h) {
                spans.insert(spans.end(), {s - (row << grid.shift), g, h});
            });
            if (row > std::max(first, drawnTop) && spans == spansAbove) {
                std::memcpy(line, line - rowBytes, rowBytes);
            } else {
                drawRowWhole(reinterpret_cast<T*>(line), area, row, blender, alpha, grid, forEachCrossing, steps);
            }
            spans.swap(spansAbove);
        }
    };
}

/// The key of a blurred shape in the set-up cache: what its buffer depends
/// on besides the coverage, which the caller adds.
QFSetupKey blurredShapeKey(int bitDepth, const QFBlurGeometry& geometry, int alpha,
                           std::span<const std::uint8_t, 4> colour)
{
    QFSetupKey key(kBlurredShapeSetup);
    key.add(bitDepth).add(geometry.area).add(geometry.composite).add(geometry.radius).add(alpha);
    key.addBytes({colour.data(), 3});
    return key;
}

} // namespace

QF_Rasterizer::QF_Rasterizer(int quality)
{
    setQuality(quality);
}

QF_Rasterizer::~QF_Rasterizer() = default;

void QF_Rasterizer::setQuality(int quality) noexcept
{
    quality_ = quality;
    shift_ = quality >= 1 && quality <= 4 ? quality : 0;
    scale_ = 1 << shift_;
    mask_ = scale_ - 1;
    // A pixel covered by all scale × scale sub-samples sums to 256, stored
    // as 255.
    coverageUnit_ = shift_ == 0 ? 255 : 256 >> (2 * shift_);
}

void QF_Rasterizer::pushState()
{
    stateStack_.push_back({quality_, mode, blurRadius});
}

void QF_Rasterizer::popState() noexcept
{
    if (stateStack_.empty()) {
        return;
    }
    const State state = stateStack_.back();
    stateStack_.pop_back();
    setQuality(state.quality);
    mode = state.mode;
    blurRadius = state.blurRadius;
}

void QF_Rasterizer::begin(bool clear, int width, int height)
{
    width = targetSide(width);
    height = targetSide(height);
    if (!hasTarget_) {
        if (!vertices_) {
            vertices_.reset(static_cast<Vertex*>(std::malloc(sizeof(Vertex) * (kVertexStep + 1))));
            vertexCapacity_ = vertices_ ? kVertexStep : 0;
        }
        resize(width, height);
    } else if (targetWidth_ < width << shift_ || targetHeight_ < height << shift_) {
        // Grown to cover both sizes, so that alternating frames do not make
        // it reallocate each time.
        resize(std::max(width, targetWidth_ >> shift_), std::max(height, targetHeight_ >> shift_));
    }
    if (clear) {
        clearCrossings();
        fillBox_ = {};
        contourCount_ = 0;
    }
    resetBounds();
}

void QF_Rasterizer::resetBounds() noexcept
{
    vertexCount_ = 0;
    contourSpoiled_ = false;
    minX_ = INT32_MAX;
    minY_ = INT32_MAX;
    maxX_ = 0;
    maxY_ = 0;
}

void QF_Rasterizer::resize(int width, int height)
{
    // Until everything is in place the rasterizer has no target, so that an
    // allocation failure leaves it consistent (and empty).
    hasTarget_ = false;
    targetWidth_ = 0;
    targetHeight_ = 0;
    rowTable_.reset();
    coverageRow_.reset();
    coverageCapacity_ = 0;
    blocksInUse_ = 0;
    cellsUsed_ = 0;

    const std::int32_t rows = height << shift_;
    // One entry per column and one beyond, for the differences.
    coverageRow_.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(width) + 2]);
    rowTable_.reset(new (std::nothrow) Cell*[static_cast<std::size_t>(rows)]());
    if (!coverageRow_ || !rowTable_) {
        rowTable_.reset();
        coverageRow_.reset();
        App::throwOutOfMemory();
    }
    coverageCapacity_ = width + 2;
    if (blocks_.empty()) {
        std::unique_ptr<CellBlock> block(new (std::nothrow) CellBlock);
        if (!block) {
            App::throwOutOfMemory();
        }
        blocks_.push_back(std::move(block));
    }
    blocksInUse_ = 1;
    targetWidth_ = width << shift_;
    targetHeight_ = rows;
    hasTarget_ = true;
}

void QF_Rasterizer::clearCrossings() noexcept
{
    if (rowTable_) {
        std::fill_n(rowTable_.get(), static_cast<std::size_t>(targetHeight_), nullptr);
    }
    blocksInUse_ = blocks_.empty() ? 0 : 1;
    cellsUsed_ = 0;
}

void QF_Rasterizer::addPath(const QFPath& path, bool clear, int width, int height, double strokeWidth)
{
    begin(clear, width, height);
    replay(path, strokeWidth);
}

void QF_Rasterizer::replay(const QFPath& path, double strokeWidth)
{
    std::size_t next = 0;
    const auto point = [&path, &next]() {
        return next < path.points.size() ? path.points[next++] : QFPoint3{};
    };
    for (const std::int32_t command : path.commands) {
        switch (command) {
        case kPathMoveTo: {
            const QFPoint3 p = point();
            moveTo(p.x, p.y);
            break;
        }
        case kPathLineTo: {
            const QFPoint3 p = point();
            lineTo(p.x, p.y);
            break;
        }
        case kPathCurveTo: {
            const QFPoint3 c1 = point();
            const QFPoint3 c2 = point();
            const QFPoint3 end = point();
            curveTo(c1, c2, end);
            break;
        }
        case kPathArcTo: {
            const QFPoint3 centre = point();
            const QFPoint3 end = point();
            arcTo(centre, end);
            break;
        }
        case kPathClose:
            if (strokeWidth != 0.0) {
                widenToBand(strokeWidth);
            }
            closeContour();
            break;
        default:
            return;
        }
    }
}

void QF_Rasterizer::moveTo(double x, double y)
{
    vertexCount_ = 0;
    contourSpoiled_ = false;
    currentX_ = x;
    currentY_ = y;
    addVertex(x, y);
}

void QF_Rasterizer::lineTo(double x, double y)
{
    currentX_ = x;
    currentY_ = y;
    addVertex(x, y);
}

void QF_Rasterizer::curveTo(const QFPoint3& control1, const QFPoint3& control2, const QFPoint3& end)
{
    curve = {{currentX_, currentY_, 0.0}, control1, control2, end};
    currentX_ = end.x;
    currentY_ = end.y;
    flatten(0.5, 10);
}

void QF_Rasterizer::emitSegment(const QFBezierCurve&, const QFPoint3& end)
{
    addVertex(end.x, end.y);
}

void QF_Rasterizer::arcTo(const QFPoint3& centre, const QFPoint3& end)
{
    const double startX = currentX_ - centre.x;
    const double startY = currentY_ - centre.y;
    const double endX = end.x - centre.x;
    const double endY = end.y - centre.y;
    const double a0 = std::atan2(startY, startX);
    const double r0 = std::sqrt(startX * startX + startY * startY);
    const double a1 = std::atan2(endY, endX);
    const double r1 = std::sqrt(endX * endX + endY * endY);
    double delta = a1 - a0;
    if (delta > 3.141592) {
        delta -= 6.283184;
    } else if (delta < -3.141592) {
        delta += 6.283184;
    }
    const double steps = std::abs(delta * std::max(r0, r1)) * 0.5 + 0.5;
    if (!std::isfinite(steps) || !std::isfinite(r1)) {
        contourSpoiled_ = true;
        return;
    }
    const int n = steps >= kMaxArcVertices ? kMaxArcVertices : static_cast<int>(steps);
    if (n == 0) {
        return;
    }
    // Angle and radius advance by repeated addition.
    const double angleStep = delta / n;
    const double radiusStep = (r1 - r0) / n;
    double angle = a0;
    double radius = r0;
    for (int k = 1; k <= n; ++k) {
        angle += angleStep;
        radius += radiusStep;
        addVertex(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
    currentX_ = end.x;
    currentY_ = end.y;
}

void QF_Rasterizer::addVertex(double x, double y)
{
    if (!vertices_) {
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        contourSpoiled_ = true;
        return;
    }
    appendVertex({toSubPixel(x, scale_, 0.5), toSubPixel(y, scale_, 0.5)});
}

void QF_Rasterizer::appendVertex(Vertex v)
{
    if (!vertices_) {
        return;
    }
    if (vertexCount_ >= vertexCapacity_) {
        const std::int32_t capacity = vertexCapacity_ + kVertexStep;
        // The block keeps one spare vertex beyond its capacity.
        void* const grown = capacity <= kMaxVertices
                                ? std::realloc(vertices_.get(), sizeof(Vertex) * (static_cast<std::size_t>(capacity) + 1))
                                : nullptr;
        if (grown == nullptr) {
            // The list is dropped, and with it every later vertex and contour.
            vertices_.reset();
            vertexCapacity_ = 0;
            vertexCount_ = 0;
            return;
        }
        static_cast<void>(vertices_.release());
        vertices_.reset(static_cast<Vertex*>(grown));
        vertexCapacity_ = capacity;
    }
    vertices_.get()[vertexCount_++] = v;
    minX_ = std::min(minX_, v.x);
    minY_ = std::min(minY_, v.y);
    maxX_ = std::max(maxX_, v.x + 1);
    maxY_ = std::max(maxY_, v.y + 1);
}

void QF_Rasterizer::widenToBand(double width)
{
    if (!vertices_ || vertexCount_ == 0) {
        return;
    }
    // Appending may move the block, so every vertex is read through its
    // index, and the walk covers only the vertices that were there before.
    const std::int32_t count = vertexCount_;
    const double s = scale_;
    const auto at = [this, s](std::int32_t i) {
        const Vertex v = vertices_.get()[i];
        return QFPoint3{v.x / s, v.y / s, 0.0};
    };
    QFPoint3 anchor = at(count - 1);
    const QFPoint3 first = at(0);
    for (std::int32_t i = count - 2; i >= 0 && vertices_; --i) {
        const QFPoint3 v = at(i);
        const double dx = v.x - anchor.x;
        const double dy = v.y - anchor.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0) {
            const double offsetX = dy * width / length;
            const double offsetY = -dx * width / length;
            addVertex(anchor.x + offsetX, anchor.y + offsetY);
            addVertex(v.x + offsetX, v.y + offsetY);
            anchor = v;
        }
    }
    addVertex(first.x, first.y);
}

void QF_Rasterizer::closeContour()
{
    if (!vertices_ || vertexCount_ < 4 || contourSpoiled_) {
        return;
    }
    Vertex* const v = vertices_.get();
    v[vertexCount_ - 1] = v[0];

    QFRect contour{minX_, minY_, maxX_, maxY_};
    if (shift_ > 0) {
        contour.left &= ~mask_;
        contour.top &= ~mask_;
        contour.right = (contour.right + mask_) & ~mask_;
        contour.bottom = (contour.bottom + mask_) & ~mask_;
    }
    if (!contour.isEmpty()) {
        if (targetWidth_ <= 0 || targetHeight_ <= 0) {
            contour = {};
        } else {
            contour.left = std::clamp(contour.left, 0, targetWidth_);
            contour.right = std::clamp(contour.right, 0, targetWidth_);
            contour.top = std::clamp(contour.top, 0, targetHeight_);
            contour.bottom = std::clamp(contour.bottom, 0, targetHeight_);
        }
    }
    if (!contour.isEmpty()) {
        fillBox_ = fillBox_.isEmpty() ? contour
                                      : QFRect{std::min(fillBox_.left, contour.left), std::min(fillBox_.top, contour.top),
                                               std::max(fillBox_.right, contour.right),
                                               std::max(fillBox_.bottom, contour.bottom)};
    }
    if (contourSink_ != nullptr) {
        QFClipPolygon& polygon = contourSink_->emplace_back();
        polygon.reserve(static_cast<std::size_t>(vertexCount_));
        for (std::int32_t i = 0; i < vertexCount_; ++i) {
            polygon.push_back({v[i].x, v[i].y});
        }
    }
    if (contour.isEmpty() || contour.left >= targetWidth_ || contour.top >= targetHeight_ || contour.right <= 0 ||
        contour.bottom <= 0) {
        return;
    }
    box_ = contour;
    ++contourCount_;
    for (std::int32_t i = 0; i + 1 < vertexCount_; ++i) {
        addEdge(v[i].x, v[i].y, v[i + 1].x, v[i + 1].y);
    }
}

void QF_Rasterizer::addEdge(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    if ((y0 < box_.top && y1 < box_.top) || (y0 >= box_.bottom && y1 >= box_.bottom) || y0 == y1) {
        return;
    }
    const bool down = y1 > y0;
    const std::int32_t winding = down ? 1 : -1;
    const std::int64_t n = down ? std::int64_t{y1} - y0 : std::int64_t{y0} - y1;
    const double step = (static_cast<double>(x1) - static_cast<double>(x0)) / static_cast<double>(n);
    // Visit k is sub-scanline y0 + k going down, y0 − 1 − k going up; the
    // walk covers only the visits inside the box rows.
    const std::int64_t first = down ? std::max<std::int64_t>(0, std::int64_t{box_.top} - y0)
                                    : std::max<std::int64_t>(0, std::int64_t{y0} - box_.bottom);
    const std::int64_t end = down ? std::min<std::int64_t>(n, std::int64_t{box_.bottom} - y0)
                                  : std::min<std::int64_t>(n, std::int64_t{y0} - box_.top);
    // The edge is evaluated at the middle of each sub-scanline.
    double x = static_cast<double>(x0) + step * (static_cast<double>(first) + 0.5);
    for (std::int64_t k = first; k < end; ++k) {
        addCrossing(static_cast<std::int32_t>(x + 0.5), static_cast<std::int32_t>(down ? y0 + k : y0 - 1 - k),
                    winding);
        x += step;
    }
}

QF_Rasterizer::Cell* QF_Rasterizer::takeCell()
{
    if (cellsUsed_ == kCellsPerBlock || blocksInUse_ == 0) {
        if (blocksInUse_ == blocks_.size()) {
            std::unique_ptr<CellBlock> block(new (std::nothrow) CellBlock);
            if (!block) {
                App::throwOutOfMemory();
            }
            try {
                blocks_.push_back(std::move(block));
            } catch (const std::bad_alloc&) {
                App::throwOutOfMemory();
            }
        }
        ++blocksInUse_;
        cellsUsed_ = 0;
    }
    return &blocks_[blocksInUse_ - 1]->cells[cellsUsed_++];
}

void QF_Rasterizer::addCrossing(std::int32_t x, std::int32_t y, std::int32_t winding)
{
    if (y < box_.top || y >= box_.bottom) {
        return;
    }
    Cell* const cell = takeCell();
    cell->x = x;
    cell->winding = winding;
    // Sorted by x; equal x keep the order in which they came.
    Cell** link = &rowTable_[static_cast<std::size_t>(y)];
    while (*link != nullptr && (*link)->x <= x) {
        link = &(*link)->next;
    }
    cell->next = *link;
    *link = cell;
}

template <typename T, typename Blender>
void QF_Rasterizer::renderRowInto(const QFFillTarget<T>& target, int pixelRow, const Blender& blender, int alpha)
{
    if (pixelRow < target.clipTop || pixelRow >= target.clipBottom) {
        return;
    }
    const int columns = (box_.right - box_.left) >> shift_;
    if (columns + 2 > coverageCapacity_) {
        coverageRow_.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(columns) + 2]);
        coverageCapacity_ = coverageRow_ ? columns + 2 : 0;
        if (!coverageRow_) {
            App::throwOutOfMemory();
        }
    }
    renderCoverageRow(target, pixelRow, blender, alpha, CoverageGrid{box_, shift_, coverageUnit_},
                      [this](int s, const auto& visit) {
                          for (const Cell* cell = rowTable_[static_cast<std::size_t>(s)]; cell != nullptr;
                               cell = cell->next) {
                              visit(cell->x, cell->winding);
                          }
                      },
                      coverageRow_.get());
}

void QF_Rasterizer::renderRow(QFRenderContext& context, int pixelRow, std::span<const std::uint8_t, 4> colour,
                              int alpha)
{
    const int limitedAlpha = std::clamp(alpha, 0, 256);
    visitDepth(context, false, [&](auto channel) {
        using T = decltype(channel);
        QFFillTarget<T> target;
        if (!outputTarget(context, target) || !hasScreenTable<T>(context, mode) || !rowTable_) {
            return false;
        }
        renderRowInto(target, pixelRow, QFCoverageBlender<T>(mode, colour, context.globalTables), limitedAlpha);
        return true;
    });
}

void QF_Rasterizer::fill(QFRenderContext& context, std::span<const std::uint8_t, 4> colour, int alpha,
                         QFRect* outBox)
{
    if (outBox != nullptr) {
        *outBox = {};
    }
    const int limitedAlpha = std::clamp(alpha, 0, 256);
    visitDepth(context, false, [&](auto channel) {
        fillDepth<decltype(channel)>(context, colour, limitedAlpha, outBox);
        return true;
    });
}

template <typename T>
void QF_Rasterizer::fillDepth(QFRenderContext& context, std::span<const std::uint8_t, 4> colour, int alpha,
                              QFRect* outBox)
{
    const bool blurred = blurRadius > 1.0f;
    QFFillTarget<T> output;
    // The blurred path screens its result, which at 8 bits needs the table.
    if (!outputTarget(context, output) || !hasScreenTable<T>(context, blurred ? 0 : mode) || !rowTable_) {
        return;
    }
    box_ = workingBox(context);
    if (box_.isEmpty()) {
        return;
    }
    if (blurred) {
        fillBlurred<T>(context, colour, alpha);
    } else {
        const QFCoverageBlender<T> blender(mode, colour, output.screenTable);
        for (int row = box_.top >> shift_; row < box_.bottom >> shift_; ++row) {
            renderRowInto(output, row, blender, alpha);
        }
    }
    if (outBox != nullptr) {
        *outBox = {box_.left >> shift_, box_.top >> shift_, box_.right >> shift_, box_.bottom >> shift_};
    }
}

QFRect QF_Rasterizer::workingBox(const QFRenderContext& context) const noexcept
{
    if (context.width <= 0 || context.height <= 0) {
        return {};
    }
    return {std::clamp(fillBox_.left, 0, context.width << shift_), std::clamp(fillBox_.top, 0, context.height << shift_),
            std::clamp(fillBox_.right, 0, context.width << shift_),
            std::clamp(fillBox_.bottom, 0, context.height << shift_)};
}

void QF_Rasterizer::addCoverageKey(QFSetupKey& key) const
{
    key.add(box_).add(shift_).add(coverageUnit_);
    for (int s = box_.top; s < box_.bottom; ++s) {
        std::int32_t cells = 0;
        for (const Cell* cell = rowTable_[static_cast<std::size_t>(s)]; cell != nullptr; cell = cell->next) {
            ++cells;
        }
        key.add(cells);
        for (const Cell* cell = rowTable_[static_cast<std::size_t>(s)]; cell != nullptr; cell = cell->next) {
            key.add(cell->x).add(cell->winding);
        }
    }
}

template <typename T>
void QF_Rasterizer::fillBlurred(QFRenderContext& context, std::span<const std::uint8_t, 4> colour, int alpha)
{
    QFBlurGeometry geometry;
    const QFRect shape{fillBox_.left >> shift_, fillBox_.top >> shift_, fillBox_.right >> shift_,
                       fillBox_.bottom >> shift_};
    const QFRect drawn{box_.left >> shift_, box_.top >> shift_, box_.right >> shift_, box_.bottom >> shift_};
    if (!blurGeometry(context, shape, drawn, blurRadius, geometry)) {
        return;
    }
    const Cell* const* const rows = rowTable_.get();
    const QFShapeRowDrawer drawRows = shapeRowDrawer<T>(
        CoverageGrid{box_, shift_, coverageUnit_},
        [rows](int s, const auto& visit) {
            for (const Cell* cell = rows[static_cast<std::size_t>(s)]; cell != nullptr; cell = cell->next) {
                visit(cell->x, cell->winding);
            }
        },
        colour, alpha, geometry.area, context.globalTables);
    std::shared_ptr<const QFBlurredShape> made;
    if (geometry.area.isEmpty()) {
        // What was drawn lies farther than the blur reaches from the clip
        // rectangle: nothing of it can show, but the composite box is
        // screened with zeros all the same.
        made = QFBlurredShape::make(context, geometry, drawRows);
    } else {
        QFSetupKey key = blurredShapeKey(QFPixelTraits<T>::kBitDepth, geometry, alpha, colour);
        addCoverageKey(key);
        made = findSetup<QFBlurredShape>(setupCache(context), key,
                                         [&]() { return QFBlurredShape::make(context, geometry, drawRows); });
    }
    if (made != nullptr) {
        made->screen(context);
    }
}

bool QF_Rasterizer::coverPath(const QFRenderContext& context, const QFPath& path, double strokeWidth,
                              QFFillCoverage& coverage)
{
    coverage = QFFillCoverage{};
    addPath(path, true, context.width, context.height, strokeWidth);
    if (contourCount_ == 0) {
        return false;
    }
    const QFRect box = workingBox(context);
    if (box.isEmpty()) {
        return false;
    }
    coverage.shapeBox_ = fillBox_;
    coverage.box_ = box;
    coverage.shift_ = shift_;
    coverage.unit_ = coverageUnit_;
    const auto rows = static_cast<std::size_t>(box.bottom - box.top);
    coverage.rowStarts_.reserve(rows + 1);
    coverage.rowStarts_.push_back(0);
    for (int s = box.top; s < box.bottom; ++s) {
        for (const Cell* cell = rowTable_[static_cast<std::size_t>(s)]; cell != nullptr; cell = cell->next) {
            coverage.crossings_.push_back({cell->x, cell->winding});
        }
        coverage.rowStarts_.push_back(static_cast<std::uint32_t>(coverage.crossings_.size()));
    }
    return true;
}

void QF_Rasterizer::fillCoverage(QFRenderContext& context, const QFFillCoverage& coverage,
                                 std::span<const std::uint8_t, 4> colour, int alpha)
{
    if (coverage.box().isEmpty()) {
        return;
    }
    const int limitedAlpha = std::clamp(alpha, 0, 256);
    if (blurRadius > 1.0f) {
        if (const auto shape = blurCoverage(context, coverage, colour, limitedAlpha)) {
            shape->screen(context);
        }
        return;
    }
    visitDepth(context, false, [&](auto channel) {
        using T = decltype(channel);
        QFFillTarget<T> output;
        if (!outputTarget(context, output) || !hasScreenTable<T>(context, mode)) {
            return false;
        }
        const CoverageGrid grid{coverage.box(), coverage.shift_, coverage.unit_};
        const auto deltas = coverageScratch((grid.box.right - grid.box.left) >> grid.shift);
        const QFCoverageBlender<T> blender(mode, colour, output.screenTable);
        const int top = std::max<int>(grid.box.top >> grid.shift, context.clipTop);
        const int bottom = std::min<int>(grid.box.bottom >> grid.shift, context.clipBottom);
        for (int row = top; row < bottom; ++row) {
            renderCoverageRow(output, row, blender, limitedAlpha, grid,
                              [&coverage](int s, const auto& visit) { coverage.forEachCrossing(s, visit); },
                              deltas.get());
        }
        return true;
    });
}

std::shared_ptr<const QFBlurredShape> QF_Rasterizer::blurCoverage(const QFRenderContext& context,
                                                                  const QFFillCoverage& coverage,
                                                                  std::span<const std::uint8_t, 4> colour, int alpha,
                                                                  QFBlurredShape::Workspace* workspace) const
{
    if (coverage.box().isEmpty() || !(blurRadius > 1.0f)) {
        return nullptr;
    }
    const int limitedAlpha = std::clamp(alpha, 0, 256);
    const int shift = coverage.shift_;
    const QFRect& box = coverage.box();
    const QFRect& fillBox = coverage.shapeBox_;
    const QFRect shape{fillBox.left >> shift, fillBox.top >> shift, fillBox.right >> shift, fillBox.bottom >> shift};
    const QFRect drawn{box.left >> shift, box.top >> shift, box.right >> shift, box.bottom >> shift};
    QFBlurGeometry geometry;
    if (!blurGeometry(context, shape, drawn, blurRadius, geometry)) {
        return nullptr;
    }
    std::shared_ptr<const QFBlurredShape> made;
    visitDepth(context, false, [&](auto channel) {
        using T = decltype(channel);
        const QFShapeRowDrawer drawRows = shapeRowDrawer<T>(
            CoverageGrid{box, shift, coverage.unit_},
            [&coverage](int s, const auto& visit) { coverage.forEachCrossing(s, visit); }, colour, limitedAlpha,
            geometry.area, context.globalTables);
        made = QFBlurredShape::make(context, geometry, drawRows, workspace);
        return true;
    });
    return made;
}

std::size_t QFFillCoverage::byteSize() const noexcept
{
    return sizeof(*this) + rowStarts_.capacity() * sizeof(std::uint32_t) + crossings_.capacity() * sizeof(QFCrossing);
}

void QF_Rasterizer::fillPath(QFRenderContext& context, const QFPath& path, std::span<const std::uint8_t, 4> colour,
                             int alpha, QFRect* outBox, double strokeWidth)
{
    if (outBox != nullptr) {
        *outBox = {};
    }
    const StateScope state(*this);
    addPath(path, true, context.width, context.height, strokeWidth);
    if (contourCount_ > 0) {
        fill(context, colour, alpha, outBox);
    }
}

void QF_Rasterizer::collectContours(const QFPath& path, int width, int height, double strokeWidth,
                                    ContourSink& sink)
{
    contourSink_ = &sink;
    try {
        addPath(path, true, width, height, strokeWidth);
    } catch (...) {
        contourSink_ = nullptr;
        throw;
    }
    contourSink_ = nullptr;
}

void QF_Rasterizer::fillPathClipped(QFRenderContext& context, const QFPath& subject,
                                    std::span<const QFPath* const> clips, int clipType,
                                    std::span<const std::uint8_t, 4> colour, int alpha, QFRect* outBox,
                                    double strokeWidth)
{
    if (outBox != nullptr) {
        *outBox = {};
    }
    const StateScope state(*this);
    ContourSink subjectPolygons;
    collectContours(subject, context.width, context.height, strokeWidth, subjectPolygons);
    if (!vertices_) {
        return;
    }
    ContourSink clipPolygonList;
    for (const QFPath* clip : clips) {
        if (clip != nullptr) {
            collectContours(*clip, context.width, context.height, strokeWidth, clipPolygonList);
        }
    }
    const std::vector<QFClipPolygon> solution = clipPolygons(subjectPolygons, clipPolygonList, clipType);
    fillPolygons(context, solution, colour, alpha, outBox);
}

void QF_Rasterizer::fillPolygons(QFRenderContext& context, std::span<const QFClipPolygon> polygons,
                                 std::span<const std::uint8_t, 4> colour, int alpha, QFRect* outBox)
{
    // The polygons are in sub-pixels already; each point is added as a
    // vertex at scale 1 would be, (int)(x + 0.5), and its first point once
    // more to close it. Outlines and holes go into one fill, so that the
    // holes stay empty under the non-zero rule.
    const auto atScaleOne = [](std::int32_t value) {
        return static_cast<std::int32_t>(static_cast<double>(value) + 0.5);
    };
    begin(true, context.width, context.height);
    for (const QFClipPolygon& polygon : polygons) {
        if (polygon.empty()) {
            continue;
        }
        resetBounds();
        for (const QFClipPoint& point : polygon) {
            appendVertex({atScaleOne(point.x), atScaleOne(point.y)});
        }
        appendVertex({atScaleOne(polygon.front().x), atScaleOne(polygon.front().y)});
        closeContour();
    }
    if (contourCount_ > 0) {
        fill(context, colour, alpha, outBox);
    }
}

QF_Rasterizer& processRasterizer()
{
    static QF_Rasterizer rasterizer(3);
    return rasterizer;
}
