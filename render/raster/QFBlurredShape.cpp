#include "render/raster/QFBlurredShape.h"

#include "render/base/QFPass.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/pixels/QFScreen8.h"
#include "render/pixels/QFStackBlur.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

constexpr int kChannels = 3;
/// Rows, or pixel columns, each part of a shape's making takes (the stack
/// blur's own parts are as large).
constexpr int kPartSize = 64;
/// A pixel repeated at least this often is kept once, as a repeated run;
/// zeros repeated as often are not kept at all.
constexpr int kMinRepeat = 4;

template <typename T>
bool blurPart(T* pixels, int width, int height, int radius, QFStackBlurPass pass, int first, int end) noexcept
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        return stackBlurPart8(pixels, width, height, radius, pass, first, end);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return stackBlurPart16(pixels, width, height, radius, pass, first, end);
    } else {
        return stackBlurPartFloat(pixels, width, height, radius, pass, first, end);
    }
}

template <typename T>
bool zeroPixel(const T* p) noexcept
{
    return p[0] == T{} && p[1] == T{} && p[2] == T{};
}

/// Closed ranges [first, last] of a line of `count` places, gathered in
/// rising order, those closer than `gap` places merged.
class Stretches {
public:
    Stretches(int count, int gap) noexcept : count_(count), gap_(gap) {}

    void add(int first, int last)
    {
        first = std::max(first, 0);
        last = std::min(last, count_ - 1);
        if (!ranges_.empty() && first - ranges_.back().last <= gap_) {
            ranges_.back().last = std::max(ranges_.back().last, last);
        } else {
            ranges_.push_back({first, last});
        }
    }

    struct Range {
        int first;
        int last;
    };
    const std::vector<Range>& ranges() const noexcept { return ranges_; }

private:
    int count_;
    int gap_;
    std::vector<Range> ranges_;
};

// The stack blur at 8 and 16 bits forms every value from integers exactly:
// the weighted sum of the pixels within the radius (the edge pixels
// repeated beyond the buffer), divided with truncation. So a value whose
// window holds one pixel value only is that value, and a stretch of a line
// blurred on its own, with the radius's pixels on either side of it (or the
// buffer's edge) given along, has the values the whole line has there. The
// blur of a shape then works only where its window meets a change: along
// its outline. (Float sums carry their rounding from one place to the next,
// so at float depth the whole buffer is blurred, as one piece would be.)

/// The first pixel x' ≥ x (x ≥ 1) of a row of `width` pixels of
/// `pixelBytes` bytes that differs from the pixel before it, or `width`: the
/// row's bytes compared with themselves one pixel on, a block at a time.
int nextChange(const std::uint8_t* row, std::size_t pixelBytes, int x, int width) noexcept
{
    constexpr std::size_t kBlock = 64;
    std::size_t i = static_cast<std::size_t>(x) * pixelBytes;
    const std::size_t end = static_cast<std::size_t>(width) * pixelBytes;
    while (i < end) {
        const std::size_t n = std::min(kBlock, end - i);
        if (std::memcmp(row + i, row + i - pixelBytes, n) == 0) {
            i += n;
            continue;
        }
        while (row[i] == row[i - pixelBytes]) {
            ++i;
        }
        return static_cast<int>(i / pixelBytes);
    }
    return width;
}

/// The horizontal pass over one row of `width` pixels, in place, only
/// within the radius of a change along it. `original` and `piece` hold a
/// row each. False when the blur could not get its memory (the row is then
/// left partly as it was).
template <typename T>
bool blurRowNearChanges(T* row, int width, int radius, T* original, T* piece)
{
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(row);
    constexpr std::size_t kPixelBytes = kChannels * sizeof(T);
    // Column x takes part when its window [x − r, x + r] holds a change (a
    // pixel unlike the one before it).
    Stretches work(width, 2 * radius + 1);
    for (int x = nextChange(bytes, kPixelBytes, 1, width); x < width; x = nextChange(bytes, kPixelBytes, x + 1, width)) {
        work.add(x - radius, x + radius - 1);
    }
    if (work.ranges().empty()) {
        return true;
    }
    std::copy_n(row, static_cast<std::size_t>(width) * kChannels, original);
    bool whole = true;
    for (const Stretches::Range& range : work.ranges()) {
        const int from = std::max(0, range.first - radius);
        const int to = std::min(width - 1, range.last + radius);
        const int count = to - from + 1;
        std::copy_n(original + from * kChannels, count * kChannels, piece);
        if (!blurPart(piece, count, 1, radius, QFStackBlurPass::rows, 0, 1)) {
            whole = false;
            continue;
        }
        std::copy_n(piece + (range.first - from) * kChannels, (range.last - range.first + 1) * kChannels,
                    row + range.first * kChannels);
    }
    return whole;
}

/// The vertical pass over pixel columns [first, end) of the buffer, in
/// place, only within the radius of a row of those columns that differs
/// from the row above it. Stretches that reach within twice the radius of
/// each other are worked as one, so that no stretch reads a value another
/// has already written.
template <typename T>
bool blurColumnsNearChanges(T* buffer, int width, int height, int radius, int first, int end,
                            QFBlurredShape::Workspace& workspace)
{
    const std::size_t rowValues = static_cast<std::size_t>(width) * kChannels;
    const int columns = end - first;
    const std::size_t stripValues = static_cast<std::size_t>(columns) * kChannels;
    T* const strip = buffer + static_cast<std::size_t>(first) * kChannels;
    Stretches work(height, 2 * radius + 1);
    for (int y = 1; y < height; ++y) {
        const T* const row = strip + static_cast<std::size_t>(y) * rowValues;
        if (!std::equal(row, row + stripValues, row - rowValues)) {
            work.add(y - radius, y + radius - 1);
        }
    }
    if (work.ranges().empty()) {
        return true;
    }
    int longest = 0;
    for (const Stretches::Range& range : work.ranges()) {
        longest = std::max(longest, std::min(height - 1, range.last + radius) - std::max(0, range.first - radius) + 1);
    }
    const QFBlurredShape::Workspace::Lease lease(workspace, stripValues * static_cast<std::size_t>(longest) * sizeof(T));
    auto* const piece = reinterpret_cast<T*>(lease.bytes());
    if (piece == nullptr) {
        return false;
    }
    bool whole = true;
    for (const Stretches::Range& range : work.ranges()) {
        const int from = std::max(0, range.first - radius);
        const int to = std::min(height - 1, range.last + radius);
        const int rows = to - from + 1;
        for (int y = from; y <= to; ++y) {
            std::copy_n(strip + static_cast<std::size_t>(y) * rowValues, stripValues,
                        piece + static_cast<std::size_t>(y - from) * stripValues);
        }
        if (!blurPart(piece, columns, rows, radius, QFStackBlurPass::columns, 0, columns)) {
            whole = false;
            continue;
        }
        for (int y = range.first; y <= range.last; ++y) {
            std::copy_n(piece + static_cast<std::size_t>(y - from) * stripValues, stripValues,
                        strip + static_cast<std::size_t>(y) * rowValues);
        }
    }
    return whole;
}

/// The 8-bit screen of `count` output pixels (four bytes, alpha first, from
/// `pixel`'s alpha) by the formula: by the values `values` (three a pixel)
/// one by one, or by the one value `values` points at when `repeated`.
void screenRunByFormula(std::uint8_t* pixel, int count, const std::uint8_t* values, bool repeated) noexcept
{
    if (repeated) {
        const std::uint8_t value[kChannels] = {values[0], values[1], values[2]};
        screenPixelsByFormula(value, count, pixel);
    } else {
        screenPixelsByFormula<3>(values, count, pixel);
    }
}

/// Packs rows of the blurred buffer into a chunk of runs. A row like the
/// one before it shares its runs.
template <typename T>
class RowPacker {
public:
    RowPacker(QFBlurredShape::Chunk& chunk, std::uint32_t index) noexcept : chunk_(chunk), index_(index) {}

    /// The runs of `row` (`width` pixels); `previous` is the row before it
    /// in this chunk, or null.
    QFBlurredShape::RowRuns pack(const T* row, const T* previous, int width, const QFBlurredShape::RowRuns& before)
    {
        constexpr std::size_t kPixelBytes = kChannels * sizeof(T);
        const std::size_t rowBytes = static_cast<std::size_t>(width) * kPixelBytes;
        if (previous != nullptr && std::memcmp(row, previous, rowBytes) == 0) {
            return before;
        }
        const auto first = static_cast<std::uint32_t>(chunk_.runs.size());
        const auto* const bytes = reinterpret_cast<const std::uint8_t*>(row);
        const auto keep = [this, bytes](int from, int to, bool repeated) {
            chunk_.runs.push_back(
                {from, to - from, static_cast<std::uint32_t>(chunk_.values.size() / kPixelBytes), repeated});
            const std::uint8_t* const start = bytes + static_cast<std::size_t>(from) * kPixelBytes;
            chunk_.values.insert(chunk_.values.end(), start,
                                 start + static_cast<std::size_t>(repeated ? 1 : to - from) * kPixelBytes);
        };
        int loose = -1; // where the pixels kept one by one begin
        int x = 0;
        while (x < width) {
            const int next = nextChange(bytes, kPixelBytes, x + 1, width);
            if (next - x >= kMinRepeat) {
                if (loose >= 0) {
                    keep(loose, x, false);
                    loose = -1;
                }
                if (!zeroPixel(row + x * kChannels)) {
                    keep(x, next, true);
                }
            } else if (loose < 0) {
                loose = x;
            }
            x = next;
        }
        if (loose >= 0) {
            keep(loose, width, false);
        }
        return {index_, first, static_cast<std::uint32_t>(chunk_.runs.size()) - first};
    }

private:
    QFBlurredShape::Chunk& chunk_;
    std::uint32_t index_;
};

} // namespace

bool blurGeometry(const QFRenderContext& context, const QFRect& shape, const QFRect& drawn, float radius,
                  QFBlurGeometry& geometry) noexcept
{
    const int passTop = passClipTop(context);
    const int passBottom = passClipBottom(context);
    const int clipLeft = context.clipLeft;
    const int clipRight = context.clipRight;
    if (clipLeft >= clipRight || passTop >= passBottom) {
        return false;
    }
    const float limited = std::min(radius, static_cast<float>(kMaxStackBlurRadius));
    const int r = static_cast<int>(limited);
    const int margin = static_cast<int>(limited * 2.0f);
    geometry.radius = r;
    geometry.drawn = drawn;
    geometry.composite = {std::max(shape.left - margin, clipLeft), std::max(shape.top - margin, passTop),
                          std::min(shape.right + margin, clipRight), std::min(shape.bottom + margin, passBottom)};
    if (geometry.composite.isEmpty()) {
        return false;
    }
    const QFRect reached{std::max(drawn.left - r, clipLeft), std::max(drawn.top - r, passTop),
                         std::min(drawn.right + r, clipRight), std::min(drawn.bottom + r, passBottom)};
    QFRect area{drawn.left - 1, drawn.top - 1, drawn.right + 1, drawn.bottom + 1};
    if (!reached.isEmpty()) {
        area = {std::min(area.left, reached.left), std::min(area.top, reached.top), std::max(area.right, reached.right),
                std::max(area.bottom, reached.bottom)};
    }
    geometry.area = {std::max(area.left, clipLeft - r), std::max(area.top, passTop - r),
                     std::min(area.right, clipRight + r), std::min(area.bottom, passBottom + r)};
    return true;
}

std::uint8_t* QFBlurredShape::Workspace::bytes(std::size_t size) noexcept
{
    if (size > size_) {
        block_.reset();
        size_ = 0;
        block_.reset(new (std::nothrow) std::uint8_t[size]);
        if (block_) {
            size_ = size;
        }
    }
    return block_.get();
}

QFBlurredShape::Workspace::Lease::Lease(Workspace& workspace, std::size_t size) noexcept : workspace_(workspace)
{
    {
        const std::lock_guard lock(workspace.mutex_);
        for (auto spare = workspace.spares_.begin(); spare != workspace.spares_.end(); ++spare) {
            if (spare->size >= size) {
                block_ = std::move(spare->block);
                size_ = spare->size;
                workspace.spares_.erase(spare);
                return;
            }
        }
    }
    block_.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(size, 1)]);
    size_ = block_ ? std::max<std::size_t>(size, 1) : 0;
}

QFBlurredShape::Workspace::Lease::~Lease()
{
    if (!block_) {
        return;
    }
    const std::lock_guard lock(workspace_.mutex_);
    try {
        workspace_.spares_.push_back({std::move(block_), size_});
    } catch (const std::bad_alloc&) {
        // Not kept: the next part asks for a block of its own.
    }
}

std::shared_ptr<const QFBlurredShape> QFBlurredShape::make(const QFRenderContext& context,
                                                           const QFBlurGeometry& geometry,
                                                           const QFShapeRowDrawer& drawRows, Workspace* workspace)
{
    Workspace own;
    Workspace& work = workspace != nullptr ? *workspace : own;
    switch (context.bitDepth) {
    case 8: return makeDepth<std::uint8_t>(context, geometry, drawRows, work);
    case 16: return makeDepth<std::uint16_t>(context, geometry, drawRows, work);
    case 32: return makeDepth<float>(context, geometry, drawRows, work);
    default: return nullptr;
    }
}

template <typename T>
std::shared_ptr<const QFBlurredShape> QFBlurredShape::makeDepth(const QFRenderContext& context,
                                                                const QFBlurGeometry& geometry,
                                                                const QFShapeRowDrawer& drawRows, Workspace& workspace)
{
    std::shared_ptr<QFBlurredShape> shape(new (std::nothrow) QFBlurredShape(geometry, QFPixelTraits<T>::kBitDepth));
    if (!shape || geometry.area.isEmpty()) {
        return shape;
    }
    const QFRect& area = geometry.area;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const int r = geometry.radius;
    const std::size_t rowValues = static_cast<std::size_t>(width) * kChannels;
    const std::size_t rowBytes = rowValues * sizeof(T);
    auto* const buffer = reinterpret_cast<T*>(workspace.bytes(rowBytes * static_cast<std::size_t>(height)));
    if (buffer == nullptr) {
        return nullptr;
    }
    const auto bytes = reinterpret_cast<std::uint8_t*>(buffer);
    const auto rowAt = [buffer, rowValues](int y) { return buffer + static_cast<std::size_t>(y) * rowValues; };
    const int rowParts = (height + kPartSize - 1) / kPartSize;
    const int columnParts = (width + kPartSize - 1) / kPartSize;
    const auto rowsOf = [height](int part, int& first, int& end) {
        first = part * kPartSize;
        end = std::min(height, first + kPartSize);
    };

    std::atomic<bool> blurred{true};
    const auto note = [&blurred](bool whole) {
        if (!whole) {
            blurred = false;
        }
    };
    // Rows are drawn and blurred along in one go; a row drawn as the one
    // before it was blurs as it did.
    forEachPart(context, rowParts, [&](int part) {
        int first = 0;
        int end = 0;
        rowsOf(part, first, end);
        drawRows(bytes, rowBytes, area.top + first, area.top + end);
        const Workspace::Lease lease(workspace, 3 * rowBytes);
        auto* const drawnBefore = reinterpret_cast<T*>(lease.bytes());
        if (drawnBefore == nullptr) {
            note(false);
            return;
        }
        T* const original = drawnBefore + rowValues;
        T* const piece = original + rowValues;
        for (int y = first; y < end; ++y) {
            T* const row = rowAt(y);
            if (y > first && std::memcmp(row, drawnBefore, rowBytes) == 0) {
                std::memcpy(row, rowAt(y - 1), rowBytes);
                continue;
            }
            std::memcpy(drawnBefore, row, rowBytes);
            if constexpr (std::is_floating_point_v<T>) {
                note(blurPart(buffer, width, height, r, QFStackBlurPass::rows, y, y + 1));
            } else {
                note(blurRowNearChanges(row, width, r, original, piece));
            }
        }
    });
    forEachPart(context, columnParts, [&](int part) {
        const int first = part * kPartSize;
        const int end = std::min(width, first + kPartSize);
        if constexpr (std::is_floating_point_v<T>) {
            note(blurPart(buffer, width, height, r, QFStackBlurPass::columns, first, end));
        } else {
            note(blurColumnsNearChanges(buffer, width, height, r, first, end, workspace));
        }
    });
    if (!blurred) {
        // The parts may be partly blurred: the shape is drawn again and left
        // as it is.
        drawRows(bytes, rowBytes, area.top, area.bottom);
    }

    // Each part of rows packs into a chunk of its own.
    std::atomic<bool> packed{true};
    try {
        shape->chunks_.resize(static_cast<std::size_t>(rowParts));
        shape->rows_.resize(static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    forEachPart(context, rowParts, [&](int part) {
        int first = 0;
        int end = 0;
        rowsOf(part, first, end);
        RowPacker<T> packer(shape->chunks_[static_cast<std::size_t>(part)], static_cast<std::uint32_t>(part));
        try {
            for (int y = first; y < end; ++y) {
                const auto row = static_cast<std::size_t>(y);
                shape->rows_[row] = packer.pack(rowAt(y), y > first ? rowAt(y - 1) : nullptr, width,
                                                y > first ? shape->rows_[row - 1] : RowRuns{});
            }
        } catch (const std::bad_alloc&) {
            packed = false;
        }
    });
    if (!packed) {
        return nullptr;
    }
    return shape;
}

QFBlurredShape::Target::Target(QFRenderContext& context) noexcept : context_(context)
{
    if (context.bitDepth == 8 && context.globalTables != nullptr) {
        // Both need a look at the whole table: done once for every shape
        // screened through this target.
        byFormula_ = context.bytesPerPixel == 4 && isFormulaScreenTable(context.globalTables);
        zeroKeeps_ = byFormula_ || QFPixelTraits<std::uint8_t>::zeroScreenKeepsOutput(context.globalTables);
    }
}

void QFBlurredShape::screen(QFRenderContext& context) const
{
    screen(Target(context));
}

void QFBlurredShape::screen(const Target& target) const
{
    if (target.context_.bitDepth != bitDepth_) {
        return;
    }
    switch (bitDepth_) {
    case 8:
        screenDepth<std::uint8_t>(target);
        break;
    case 16:
        screenDepth<std::uint16_t>(target);
        break;
    default:
        screenDepth<float>(target);
        break;
    }
}

template <typename T>
void QFBlurredShape::screenDepth(const Target& target) const
{
    const QFRenderContext& context = target.context_;
    QFOutputPixels<T> output;
    const std::uint8_t* const table = context.globalTables;
    if (!outputPixels(context, output) || (sizeof(T) == 1 && table == nullptr)) {
        return;
    }
    const QFRect& composite = geometry_.composite;
    const QFRect& area = geometry_.area;
    const int top = std::max<int>(composite.top, context.clipTop);
    const int bottom = std::min<int>(composite.bottom, context.clipBottom);
    if (top >= bottom || composite.left >= composite.right) {
        return;
    }
    // Where the buffer holds zeros an 8-bit screen through a table whose
    // zero column is the identity changes nothing; the 16-bit screen lifts
    // a channel by one, and the float one may round.
    const bool zeroKeeps = sizeof(T) == 1 && target.zeroKeeps_;
    const bool byFormula = sizeof(T) == 1 && target.byFormula_ && output.firstChannel == 1;
    const std::ptrdiff_t step = output.bytesPerPixel / static_cast<std::ptrdiff_t>(sizeof(T));
    const auto screenPixel = [table](T* to, const T* from) {
        to[0] = QFPixelTraits<T>::screen(to[0], from[0], table);
        to[1] = QFPixelTraits<T>::screen(to[1], from[1], table);
        to[2] = QFPixelTraits<T>::screen(to[2], from[2], table);
    };
    static constexpr T kNothing[kChannels] = {};
    for (int y = top; y < bottom; ++y) {
        T* out = output.colourAt(composite.left, y);
        int x = composite.left;
        const auto zerosUpTo = [&](int to) {
            if (zeroKeeps) {
                out += static_cast<std::ptrdiff_t>(to - x) * step;
                x = to;
                return;
            }
            for (; x < to; ++x, out += step) {
                screenPixel(out, kNothing);
            }
        };
        if (y >= area.top && y < area.bottom && !rows_.empty()) {
            const RowRuns& row = rows_[static_cast<std::size_t>(y - area.top)];
            const Chunk& chunk = chunks_[row.chunk];
            const auto* const values = reinterpret_cast<const T*>(chunk.values.data());
            for (std::uint32_t i = row.first; i < row.first + row.count; ++i) {
                const Run& run = chunk.runs[i];
                const int start = area.left + run.x;
                const int from = std::max(start, composite.left);
                const int to = std::min(start + run.length, composite.right);
                if (from >= to) {
                    if (start >= composite.right) {
                        break;
                    }
                    continue;
                }
                zerosUpTo(from);
                const T* pixel =
                    values + (static_cast<std::size_t>(run.offset) +
                              (run.repeated ? 0u : static_cast<std::size_t>(from - start))) *
                                 kChannels;
                if constexpr (sizeof(T) == 1) {
                    if (byFormula) {
                        // The output pixel begins with its alpha, the byte
                        // before its colours.
                        screenRunByFormula(out - 1, to - from, pixel, run.repeated);
                        out += static_cast<std::ptrdiff_t>(to - from) * step;
                        x = to;
                        continue;
                    }
                }
                const std::size_t advance = run.repeated ? 0 : kChannels;
                for (; x < to; ++x, out += step, pixel += advance) {
                    screenPixel(out, pixel);
                }
            }
        }
        zerosUpTo(composite.right);
    }
}

template <typename T>
void QFBlurredShape::pixel(int x, int y, T (&channels)[3]) const noexcept
{
    channels[0] = channels[1] = channels[2] = T{};
    const QFRect& area = geometry_.area;
    if (bitDepth_ != QFPixelTraits<T>::kBitDepth || rows_.empty() || y < area.top || y >= area.bottom ||
        x < area.left || x >= area.right) {
        return;
    }
    const RowRuns& row = rows_[static_cast<std::size_t>(y - area.top)];
    const Chunk& chunk = chunks_[row.chunk];
    const auto* const values = reinterpret_cast<const T*>(chunk.values.data());
    for (std::uint32_t i = row.first; i < row.first + row.count; ++i) {
        const Run& run = chunk.runs[i];
        const int column = x - area.left;
        if (column >= run.x && column < run.x + run.length) {
            const std::size_t at = run.offset + (run.repeated ? 0u : static_cast<std::size_t>(column - run.x));
            std::copy_n(values + at * kChannels, kChannels, channels);
            return;
        }
    }
}

template void QFBlurredShape::pixel<std::uint8_t>(int, int, std::uint8_t (&)[3]) const noexcept;
template void QFBlurredShape::pixel<std::uint16_t>(int, int, std::uint16_t (&)[3]) const noexcept;
template void QFBlurredShape::pixel<float>(int, int, float (&)[3]) const noexcept;

std::size_t QFBlurredShape::byteSize() const noexcept
{
    std::size_t bytes = sizeof(*this) + rows_.capacity() * sizeof(RowRuns);
    for (const Chunk& chunk : chunks_) {
        bytes += sizeof(Chunk) + chunk.runs.capacity() * sizeof(Run) + chunk.values.capacity();
    }
    return bytes;
}
