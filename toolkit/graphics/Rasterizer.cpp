#include "toolkit/graphics/Rasterizer.h"

#include "core/ExceptionInfo.h"
#include "toolkit/graphics/BlendTable.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

/// Largest sub-pixel magnitude a vertex takes: bounds (vertex + 1), box
/// rounding (+ 7) and edge deltas stay inside 32 bits.
constexpr double kMaxSubPixel = 1 << 30;

/// Skipped sub-scanlines an edge walks one by one before its first row in
/// the box; beyond that its crossing is computed directly.
constexpr std::int64_t kWalkedRows = 1 << 16;

/// truncate(8 v + 0.5), held in the range the rasterizer can add and round
/// without overflow; NaN counts as 0.
std::int32_t toSubPixel(double v) noexcept
{
    const double s = v * Rasterizer::kScale + 0.5;
    if (!(s == s)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(s, -kMaxSubPixel, kMaxSubPixel));
}

std::int32_t roundDown8(std::int32_t v) noexcept
{
    return v & ~Rasterizer::kMask;
}

std::int32_t roundUp8(std::int32_t v) noexcept
{
    return (v + Rasterizer::kMask) & ~Rasterizer::kMask;
}

} // namespace

Rasterizer::Rasterizer() = default;

Rasterizer::~Rasterizer() = default;

void Rasterizer::allocateVertices()
{
    vertices_.reset(new (std::nothrow) Vertex[kVertexStep]);
    if (!vertices_) {
        App::throwOutOfMemory();
    }
    vertexCapacity_ = kVertexStep;
    vertexCount_ = 0;
}

void Rasterizer::allocateTarget(int width, int height)
{
    try {
        coverageRow_.assign(static_cast<std::size_t>(width) + 1, 0);
        rowTable_.assign(static_cast<std::size_t>(height) << kShift, nullptr);
    } catch (const std::bad_alloc&) {
        coverageRow_.clear();
        rowTable_.clear();
        targetWidth_ = 0;
        targetHeight_ = 0;
        App::throwOutOfMemory();
    }
    targetWidth_ = width << kShift;
    targetHeight_ = height << kShift;
}

void Rasterizer::reset(int width, int height)
{
    // The previous shape is forgotten first, so that a target that cannot
    // be made leaves nothing behind for a later fill to walk.
    blocksInUse_ = 0;
    cellsUsed_ = 0;
    fillBox_ = Rect{};
    contourCount_ = 0;
    vertexCount_ = 0;
    minX_ = INT32_MAX;
    minY_ = INT32_MAX;
    maxX_ = 0;
    maxY_ = 0;
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width > kMaxTargetPixels || height > kMaxTargetPixels) {
        App::throwOutOfMemory();
    }
    // The vertex block is made again after a failed growth dropped it, so
    // that one failure does not stop every later shape.
    if (!vertices_) {
        allocateVertices();
    }
    if (targetWidth_ == 0 && targetHeight_ == 0) {
        allocateTarget(width, height);
    } else if ((width << kShift) > targetWidth_ || (height << kShift) > targetHeight_) {
        allocateTarget(width, height);
    }
    std::fill(rowTable_.begin(), rowTable_.end(), nullptr);
}

bool Rasterizer::appendVertex(Vertex v)
{
    if (!vertices_) {
        return false;
    }
    if (vertexCount_ == vertexCapacity_) {
        // Grow by a fixed step; when that fails the old block is freed and
        // the vertex list is gone until the next reset.
        const std::int64_t capacity = std::int64_t{vertexCapacity_} + kVertexStep;
        Vertex* const grown =
            capacity > INT32_MAX / 2 ? nullptr : new (std::nothrow) Vertex[static_cast<std::size_t>(capacity)];
        if (grown == nullptr) {
            vertices_.reset();
            vertexCapacity_ = 0;
            vertexCount_ = 0;
            return false;
        }
        std::copy(vertices_.get(), vertices_.get() + vertexCount_, grown);
        vertices_.reset(grown);
        vertexCapacity_ = static_cast<int>(capacity);
    }
    vertices_[static_cast<std::size_t>(vertexCount_++)] = v;
    return true;
}

void Rasterizer::addVertex(double x, double y)
{
    const Vertex v{toSubPixel(x), toSubPixel(y)};
    if (!appendVertex(v)) {
        return;
    }
    minX_ = std::min(minX_, v.x);
    minY_ = std::min(minY_, v.y);
    maxX_ = std::max(maxX_, v.x + 1);
    maxY_ = std::max(maxY_, v.y + 1);
}

void Rasterizer::moveTo(double x, double y)
{
    vertexCount_ = 0;
    currentX_ = x;
    currentY_ = y;
    addVertex(x, y);
}

void Rasterizer::lineTo(double x, double y)
{
    currentX_ = x;
    currentY_ = y;
    addVertex(x, y);
}

void Rasterizer::curveTo(const PathPoint& c1, const PathPoint& c2, const PathPoint& end)
{
    curve = BezierCurve{PathPoint{currentX_, currentY_}, c1, c2, end};
    currentX_ = end.x;
    currentY_ = end.y;
    flatten(0.5, 10);
}

void Rasterizer::emitSegment(const PathPoint&, const PathPoint& to)
{
    addVertex(to.x, to.y);
}

void Rasterizer::arcTo(const PathPoint& centre, const PathPoint& end)
{
    constexpr double kPi = 3.14159265358979;
    constexpr double kTwoPi = 6.28318530717958;
    const double a0 = std::atan2(currentY_ - centre.y, currentX_ - centre.x);
    const double r0 = std::hypot(currentX_ - centre.x, currentY_ - centre.y);
    const double a1 = std::atan2(end.y - centre.y, end.x - centre.x);
    const double r1 = std::hypot(end.x - centre.x, end.y - centre.y);
    double delta = a1 - a0;
    if (delta > kPi) {
        delta -= kTwoPi;
    } else if (delta < -kPi) {
        delta += kTwoPi;
    }
    const double steps = std::fabs(std::max(r0, r1) * delta) * 0.5 + 0.5;
    // One vertex per 2 pixels of arc, but never unbounded work for absurd
    // radii (NaN gives none).
    const int n = steps >= 1.0 ? static_cast<int>(std::min(steps, static_cast<double>(kMaxArcSteps))) : 0;
    if (n == 0) {
        return;
    }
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

void Rasterizer::widenToBand(double width)
{
    if (!vertices_ || vertexCount_ == 0) {
        return;
    }
    auto pixel = [this](int i) {
        const Vertex& v = vertices_[static_cast<std::size_t>(i)];
        return PathPoint{v.x / static_cast<double>(kScale), v.y / static_cast<double>(kScale)};
    };
    const int count = vertexCount_;
    const PathPoint first = pixel(0);
    PathPoint anchor = pixel(count - 1);
    for (int i = count - 2; i >= 0 && vertices_; --i) {
        const PathPoint p = pixel(i);
        const double dx = p.x - anchor.x;
        const double dy = p.y - anchor.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0.0)) {
            continue;
        }
        const double ox = dy * width / length;
        const double oy = -dx * width / length;
        addVertex(anchor.x + ox, anchor.y + oy);
        addVertex(p.x + ox, p.y + oy);
        anchor = p;
    }
    addVertex(first.x, first.y);
}

void Rasterizer::closeContour()
{
    if (!vertices_ || vertexCount_ < 4) {
        return;
    }
    // A contour must end on its start point; one that does not gets the
    // closing edge added rather than losing its last vertex.
    const Vertex first = vertices_[0];
    const Vertex last = vertices_[static_cast<std::size_t>(vertexCount_ - 1)];
    if ((last.x != first.x || last.y != first.y) && !appendVertex(first)) {
        return;
    }
    box = Rect{roundDown8(minX_), roundDown8(minY_), roundUp8(maxX_), roundUp8(maxY_)};
    if (!box.isEmpty()) {
        if (targetWidth_ <= 0 || targetHeight_ <= 0) {
            box = Rect{};
        } else {
            box = Rect{std::clamp(box.left, 0, targetWidth_), std::clamp(box.top, 0, targetHeight_),
                       std::clamp(box.right, 0, targetWidth_), std::clamp(box.bottom, 0, targetHeight_)};
        }
    }
    fillBox_ = unionRect(fillBox_, box);
    if (box.left >= targetWidth_ || box.top >= targetHeight_ || box.right <= 0 || box.bottom <= 0) {
        return;
    }
    ++contourCount_;
    for (int i = 0; i + 1 < vertexCount_; ++i) {
        const Vertex& a = vertices_[static_cast<std::size_t>(i)];
        const Vertex& b = vertices_[static_cast<std::size_t>(i + 1)];
        addEdge(a.x, a.y, b.x, b.y);
    }
}

Rasterizer::Cell* Rasterizer::takeCell()
{
    if (blocksInUse_ == 0 || cellsUsed_ == kCellsPerBlock) {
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
    return &blocks_[blocksInUse_ - 1]->cells[static_cast<std::size_t>(cellsUsed_++)];
}

void Rasterizer::insertCrossing(int subScanline, std::int32_t x, std::int32_t winding)
{
    Cell* const cell = takeCell();
    cell->x = x;
    cell->winding = winding;
    // After every cell whose x is less than or equal: equal crossings keep
    // their insertion order.
    Cell** link = &rowTable_[static_cast<std::size_t>(subScanline)];
    while (*link != nullptr && (*link)->x <= x) {
        link = &(*link)->next;
    }
    cell->next = *link;
    *link = cell;
}

void Rasterizer::addEdge(int x0, int y0, int x1, int y1)
{
    if ((y0 < box.top && y1 < box.top) || (y0 >= box.bottom && y1 >= box.bottom) || y0 == y1) {
        return;
    }
    const bool down = y1 > y0;
    const std::int64_t n = down ? std::int64_t{y1} - y0 : std::int64_t{y0} - y1;
    const double step = static_cast<double>(std::int64_t{x1} - x0) / static_cast<double>(n);
    const std::int32_t winding = down ? 1 : -1;
    // The k-th visited sub-scanline is y0 + k going down, y0 - 1 - k going
    // up; only those inside the box rows are kept.
    const std::int64_t first = down ? std::max<std::int64_t>(0, std::int64_t{box.top} - y0)
                                    : std::max<std::int64_t>(0, std::int64_t{y0} - box.bottom);
    const std::int64_t last = down ? std::min<std::int64_t>(n - 1, std::int64_t{box.bottom} - 1 - y0)
                                   : std::min<std::int64_t>(n - 1, std::int64_t{y0} - 1 - box.top);
    if (first > last) {
        return;
    }
    // The crossing x is advanced by repeated addition; only an edge that
    // starts very far outside the box jumps straight to its first row.
    double x = x0 + step * 0.5;
    if (first <= kWalkedRows) {
        for (std::int64_t k = 0; k < first; ++k) {
            x += step;
        }
    } else {
        x = x0 + step * (static_cast<double>(first) + 0.5);
    }
    // Crossings beyond the target's sides fill exactly as one just outside.
    const double lowest = -1.0;
    const double highest = static_cast<double>(targetWidth_);
    for (std::int64_t k = first; k <= last; ++k, x += step) {
        const int subScanline = static_cast<int>(down ? y0 + k : y0 - 1 - k);
        const double crossing = std::clamp(x + 0.5, lowest, highest);
        insertCrossing(subScanline, static_cast<std::int32_t>(crossing), winding);
    }
}

void Rasterizer::accumulateSpan(int g, int h)
{
    const int origin = box.left >> kShift;
    int amount = (h - g + 1) * kCoverageUnit;
    int column = (g >> kShift) - origin;
    int share = std::min(amount, kCoverageUnit * (kScale - (g & kMask)));
    while (amount > 0) {
        std::uint8_t& c = coverageRow_[static_cast<std::size_t>(column)];
        c = static_cast<std::uint8_t>(std::min(255, c + share));
        amount -= share;
        ++column;
        share = std::min(amount, kCoverageUnit * kScale);
    }
}

void Rasterizer::fillTo(int pixelRow, ImageBuffer& buffer, std::uint32_t colour, int alpha, bool alphaOnly)
{
    const int columns = (box.right - box.left) >> kShift;
    std::fill_n(coverageRow_.begin(), columns + 1, std::uint8_t{0});
    for (int i = 0; i < kScale; ++i) {
        const int s = (pixelRow << kShift) + i;
        if (s < box.top) {
            continue;
        }
        if (s >= box.bottom) {
            break;
        }
        int sum = 0;
        int g = 0;
        for (const Cell* c = rowTable_[static_cast<std::size_t>(s)]; c != nullptr; c = c->next) {
            const int before = sum;
            sum += c->winding;
            if (before == 0 && sum != 0) {
                g = c->x;
            } else if (before != 0 && sum == 0) {
                int h = c->x;
                if (h < box.left || g >= box.right) {
                    continue;
                }
                const int start = std::max(g, box.left);
                h = std::min(h, box.right - 1);
                accumulateSpan(start, h);
            }
        }
    }
    const bool fullStrength = alpha >= 256;
    const int strength = clampCoverage(alpha);
    const BlendTable& table = blendTable();
    std::uint8_t* p = buffer.pixelAt(box.left >> kShift, pixelRow);
    for (int i = 0; i < columns; ++i, p += 4) {
        const int v = coverageRow_[static_cast<std::size_t>(i)];
        const int k = fullStrength ? v : (strength * v) >> 8;
        if (alphaOnly) {
            p[3] = static_cast<std::uint8_t>(k);
        } else {
            blendPixelWith(table, colour, p, k);
        }
    }
}

Rasterizer& globalRasterizer()
{
    static Rasterizer rasterizer;
    return rasterizer;
}

void ImageBuffer::fillShape(std::uint32_t colour, int alpha, bool alphaOnly, const Rect* clip)
{
    Rasterizer& r = globalRasterizer();
    // In sub-pixels; no shape reaches beyond the largest target, so the
    // area is held to it before the shift.
    const Rect area = drawableArea(clip);
    auto sub = [](int v) { return std::min(v, Rasterizer::kMaxTargetPixels) << Rasterizer::kShift; };
    const Rect drawable =
        area.isEmpty() ? Rect{} : Rect{sub(area.left), sub(area.top), sub(area.right), sub(area.bottom)};
    r.box = r.fillBox().isEmpty() ? r.fillBox() : intersectRect(r.fillBox(), drawable);
    if (r.box.isEmpty()) {
        return;
    }
    for (int row = r.box.top >> Rasterizer::kShift; row < (r.box.bottom >> Rasterizer::kShift); ++row) {
        r.fillTo(row, *this, colour, alpha, alphaOnly);
    }
}
