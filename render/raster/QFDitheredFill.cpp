#include "render/raster/QFDitheredFill.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFPass.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/pixels/QFScreen8.h"
#include "render/raster/QFPolygonRows.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <emmintrin.h>

using qfpolygon::fillTarget;
using qfpolygon::smoothSpan;
using qfpolygon::SmoothSpan;
using qfpolygon::vertexCount;

namespace {

// ---- Dithered smooth fill at 8 bits ---------------------------------------------

/// A row of diffusion errors (`stride` per column, one for each channel
/// dithered) and the columns written since it was last cleared, so that
/// clearing costs what a span touched rather than the whole box.
class ErrorRow {
public:
    explicit ErrorRow(float* values, int stride = 3) noexcept : values_(values), stride_(stride) {}

    float* data() const noexcept { return values_; }

    void touch(int begin, int end) noexcept
    {
        if (begin >= end) {
            return;
        }
        dirtyBegin_ = dirtyBegin_ < dirtyEnd_ ? std::min(dirtyBegin_, begin) : begin;
        dirtyEnd_ = std::max(dirtyEnd_, end);
    }

    void clear() noexcept
    {
        if (dirtyBegin_ < dirtyEnd_) {
            std::fill(values_ + dirtyBegin_ * stride_, values_ + dirtyEnd_ * stride_, 0.0f);
        }
        dirtyBegin_ = dirtyEnd_ = 0;
    }

private:
    float* values_;
    int stride_;
    int dirtyBegin_ = 0;
    int dirtyEnd_ = 0;
};

/// A float in lane 0 of an SSE register, the other lanes 0: the dither's
/// chain from pixel to pixel stays in such registers. (A float made into one
/// afresh costs a trip through an integer register on the chain.)
using Lane = __m128;

inline Lane laneOf(const float* value) noexcept
{
    return _mm_load_ss(value);
}

inline float valueOf(Lane lane) noexcept
{
    return _mm_cvtss_f32(lane);
}

/// Sets `byte` to clamp(trunc(v × 255), 0, 255) and returns what v loses
/// to it, v − byte × 0.0039 (0.0039 standing for 1/255). Limiting v × 255 to
/// 0 .. 255 before truncating gives the same byte (NaN gives 0 either way).
/// Every lane but the first stays 0.
inline Lane quantiseByte(Lane value, std::uint8_t& byte) noexcept
{
    const __m128 white = _mm_set_ss(255.0f);
    // maxss gives its second operand, 0, when the first is NaN.
    const __m128 limited = _mm_min_ss(_mm_max_ss(_mm_mul_ss(value, white), _mm_setzero_ps()), white);
    const __m128i whole = _mm_cvttps_epi32(limited);
    byte = static_cast<std::uint8_t>(_mm_cvtsi128_si32(whole));
    return _mm_sub_ss(value, _mm_mul_ss(_mm_cvtepi32_ps(whole), _mm_set_ss(0.0039f)));
}

/// The dither of one span in progress: the pixels first .. first + count −
/// 1 of a row, visited in direction `dir`, `Channels` colour channels at a
/// time (three, or one for a grey fill), into `out`; the values (from
/// pixel `first` on) and the error rows hold `Channels` floats a column.
/// Each pixel's error goes 7/16 to the next pixel of the row and 3/16, 5/16
/// and 1/16 to the pixels behind, below and ahead of it in the next row; a
/// neighbour's share is kept only when the neighbour's column lies in
/// 0 .. boxWidth − 1. The error carried
/// along the row stays in registers, and each slot of the next row's errors
/// is summed in registers in the order the pixels reach it, ((0 + ahead
/// share) + own share) + behind share, then written once.
template <int Channels>
struct SpanDither {
    const float* values;
    const float* errorIn;
    float* errorOut;
    std::uint8_t* out;
    int first;
    int boxWidth;
    int dir;
    int count;
    int done;      ///< pixels dithered
    int x;         ///< the column of the next pixel
    int middleEnd; ///< where the pixels that stepMiddles may take end
    Lane carry[Channels];
    float ownSlot[Channels];    ///< the next row's slot below pixel x
    float behindSlot[Channels]; ///< and the one below the pixel before it

    bool inBox(int column) const noexcept { return column >= 0 && column < boxWidth; }
    /// True when the n-th pixel has both neighbours in the box and one
    /// after it: it then takes every branch of stepSpan the same way.
    bool inMiddle(int n) const noexcept
    {
        const int column = (dir > 0 ? first : first + count - 1) + n * dir;
        return n + 1 < count && inBox(column - dir) && inBox(column + dir);
    }
};

template <int Channels>
SpanDither<Channels> startSpan(const float* values, int first, int end, int boxWidth, const float* errorIn,
                               float* errorOut, std::uint8_t* out, int dir) noexcept
{
    SpanDither<Channels> span{values, errorIn, errorOut, out, first, boxWidth, dir, end - first, 0,
                              dir > 0 ? first : end - 1, 0, {}, {}, {}};
    for (int c = 0; c < Channels; ++c) {
        span.carry[c] = laneOf(&errorIn[span.x * Channels + c]);
        span.ownSlot[c] = 0.0f;
        span.behindSlot[c] = 0.0f;
    }
    return span;
}

/// Dithers the span's next pixel.
template <int Channels>
inline void stepSpan(SpanDither<Channels>& s) noexcept
{
    const int x = s.x;
    const int dir = s.dir;
    std::uint8_t* const quantised = s.out + static_cast<std::ptrdiff_t>(x - s.first) * Channels;
    Lane errors[Channels];
    float e[Channels];
    for (int c = 0; c < Channels; ++c) {
        // value + carry, as addition in either order gives the same bits.
        errors[c] = quantiseByte(_mm_add_ss(laneOf(&s.values[(x - s.first) * Channels + c]), s.carry[c]), quantised[c]);
        e[c] = valueOf(errors[c]);
        s.ownSlot[c] += e[c] * 0.3125f;
    }
    const int behind = x - dir;
    if (s.inBox(behind)) {
        for (int c = 0; c < Channels; ++c) {
            s.errorOut[behind * Channels + c] = s.behindSlot[c] + e[c] * 0.1875f;
        }
    } else if (s.done > 0) {
        for (int c = 0; c < Channels; ++c) {
            s.errorOut[behind * Channels + c] = s.behindSlot[c];
        }
    }
    const int ahead = x + dir;
    const bool aheadInBox = s.inBox(ahead);
    for (int c = 0; c < Channels; ++c) {
        s.behindSlot[c] = s.ownSlot[c];
        s.ownSlot[c] = aheadInBox ? 0.0f + e[c] * 0.0625f : 0.0f;
    }
    if (s.done + 1 < s.count) {
        for (int c = 0; c < Channels; ++c) {
            const Lane below = laneOf(&s.errorIn[ahead * Channels + c]);
            s.carry[c] = aheadInBox ? _mm_add_ss(below, _mm_mul_ss(errors[c], _mm_set_ss(0.4375f))) : below;
        }
    }
    ++s.done;
    s.x = ahead;
}

/// Writes the slots the span's last pixel left in registers.
template <int Channels>
void finishSpan(const SpanDither<Channels>& s) noexcept
{
    // x is now one past the last pixel.
    for (int c = 0; c < Channels; ++c) {
        s.errorOut[(s.x - s.dir) * Channels + c] = s.behindSlot[c];
    }
    if (s.inBox(s.x)) {
        for (int c = 0; c < Channels; ++c) {
            s.errorOut[s.x * Channels + c] = s.ownSlot[c];
        }
    }
}

constexpr int kDitherLanes = kQFDitherLanes;

/// Steps the first `K` of `spans` on by `steps` pixels of their middles, a
/// pixel of each in turn: their dithers are independent of each other, so
/// the processor overlaps their chains from pixel to pixel. Every pixel
/// takes stepSpan's path with both neighbours in the box, the arithmetic
/// the same; the state is kept in locals, which stay in registers.
template <int Channels, int K>
void stepMiddles(const std::array<SpanDither<Channels>*, kDitherLanes>& spans, int steps) noexcept
{
    const float* values[K];
    const float* below[K]; // the next pixel's slot of the errors taken in
    float* behind[K];      // the slot of the errors passed on behind the pixel
    std::uint8_t* out[K];
    std::ptrdiff_t stride[K];
    Lane carry[K][Channels];
    float ownSlot[K][Channels];
    float behindSlot[K][Channels];
    for (int k = 0; k < K; ++k) {
        const SpanDither<Channels>& s = *spans[static_cast<std::size_t>(k)];
        values[k] = s.values + (s.x - s.first) * Channels;
        below[k] = s.errorIn + (s.x + s.dir) * Channels;
        behind[k] = s.errorOut + (s.x - s.dir) * Channels;
        out[k] = s.out + (s.x - s.first) * Channels;
        stride[k] = s.dir * Channels;
        for (int c = 0; c < Channels; ++c) {
            carry[k][c] = s.carry[c];
            ownSlot[k][c] = s.ownSlot[c];
            behindSlot[k][c] = s.behindSlot[c];
        }
    }
    for (int step = 0; step < steps; ++step) {
#pragma GCC unroll 4
        for (int k = 0; k < K; ++k) {
            Lane errors[Channels];
            float e[Channels];
            for (int c = 0; c < Channels; ++c) {
                errors[c] = quantiseByte(_mm_add_ss(laneOf(&values[k][c]), carry[k][c]), out[k][c]);
                e[c] = valueOf(errors[c]);
                ownSlot[k][c] += e[c] * 0.3125f;
                behind[k][c] = behindSlot[k][c] + e[c] * 0.1875f;
                behindSlot[k][c] = ownSlot[k][c];
                ownSlot[k][c] = 0.0f + e[c] * 0.0625f;
                carry[k][c] = _mm_add_ss(laneOf(&below[k][c]), _mm_mul_ss(errors[c], _mm_set_ss(0.4375f)));
            }
            values[k] += stride[k];
            below[k] += stride[k];
            behind[k] += stride[k];
            out[k] += stride[k];
        }
    }
    for (int k = 0; k < K; ++k) {
        SpanDither<Channels>& s = *spans[static_cast<std::size_t>(k)];
        s.done += steps;
        s.x += steps * s.dir;
        for (int c = 0; c < Channels; ++c) {
            s.carry[c] = carry[k][c];
            s.ownSlot[c] = ownSlot[k][c];
            s.behindSlot[c] = behindSlot[k][c];
        }
    }
}

/// True when the three colour channels of every vertex are equal: the
/// channels then dither alike, value for value, and one of them serves all.
bool greyFill(const QFPolygon& polygon) noexcept
{
    for (int k = 0; k < vertexCount(polygon); ++k) {
        const float* const colour = polygon.vertices[k].rgbaF;
        if (std::memcmp(&colour[0], &colour[1], sizeof(float)) != 0 ||
            std::memcmp(&colour[0], &colour[2], sizeof(float)) != 0) {
            return false;
        }
    }
    return true;
}

/// The polygon moved so that its box corner (minX, minY) is the origin: the
/// 8-bit fill works in box coordinates, and the rounding of its spans
/// follows from that.
QFPolygon boxLocalCopy(const QFPolygon& polygon) noexcept
{
    QFPolygon local = polygon;
    const float dx = static_cast<float>(polygon.minX);
    const float dy = static_cast<float>(polygon.minY);
    for (int k = 0; k < vertexCount(polygon); ++k) {
        local.vertices[k].x -= dx;
        local.vertices[k].y -= dy;
    }
    return local;
}

/// The columns of one row of a polygon's 8-bit fill, in the polygon's local
/// columns: begin .. end inclusive (none when end < begin).
struct RowColumns {
    int begin;
    int end;

    int count() const noexcept { return std::max(0, end - begin + 1); }
};

/// One row of a polygon's 8-bit fill: its columns and the value and slope
/// of each channel at its first column.
struct RowPlan {
    int y;
    RowColumns columns;
    float value[3];
    float slope[3];
};

/// Sets the float values of up to kQFValueRows of `plans`' rows, row r from
/// `rows`' value row r of `lane` on, each stepping on from its first value
/// by its slope, `Channels` a pixel. Rows are independent of each other,
/// so they go side by side and their chains of additions overlap.
template <int Channels>
void fillRowValues(std::span<const RowPlan> plans, const QFSmoothFillRows& rows, int lane) noexcept
{
    constexpr auto kSide = static_cast<std::size_t>(kQFValueRows);
    for (std::size_t group = 0; group < plans.size(); group += kSide) {
        const std::size_t count = std::min(kSide, plans.size() - group);
        float* slots[kSide];
        float value[kSide][Channels];
        float slope[kSide][Channels];
        int left[kSide];
        int common = std::numeric_limits<int>::max();
        for (std::size_t r = 0; r < count; ++r) {
            const RowPlan& plan = plans[group + r];
            slots[r] = rows.values(lane, static_cast<int>(r));
            left[r] = plan.columns.count();
            common = std::min(common, left[r]);
            for (int c = 0; c < Channels; ++c) {
                value[r][c] = plan.value[c];
                slope[r][c] = plan.slope[c];
            }
        }
        if (count == kSide) {
            for (int n = 0; n < common; ++n) {
                for (std::size_t r = 0; r < kSide; ++r) {
                    for (int c = 0; c < Channels; ++c) {
                        slots[r][c] = value[r][c];
                        value[r][c] += slope[r][c];
                    }
                    slots[r] += Channels;
                }
            }
            for (std::size_t r = 0; r < kSide; ++r) {
                left[r] -= common;
            }
        }
        for (std::size_t r = 0; r < count; ++r) {
            for (int n = 0; n < left[r]; ++n) {
                for (int c = 0; c < Channels; ++c) {
                    slots[r][c] = value[r][c];
                    value[r][c] += slope[r][c];
                }
                slots[r] += Channels;
            }
        }
    }
}

/// The 8-bit smooth fill of one polygon, dithered row by row into its fill
/// through one lane of the scratch rows. The box is clipped to the clip
/// rectangle first (its rows to the pass's), so the scratch rows need only
/// the clip's width; the dither then runs over the visible columns only.
class PolygonDither {
public:
    PolygonDither(const QFPolygon& polygon, const QFRenderContext& context) noexcept
        : polygon_(&polygon), boxLeft_(std::max<int>(polygon.minX, context.clipLeft)),
          boxWidth_(std::min<int>(polygon.maxX, context.clipRight - 1) - boxLeft_),
          firstRow_(std::max<int>(polygon.minY, passClipTop(context))),
          lastRow_(std::min<int>(polygon.maxY, passClipBottom(context) - 1))
    {
    }

    /// True when no pixel of the box lies in the clip.
    bool empty() const noexcept { return boxWidth_ < 0 || firstRow_ > lastRow_; }
    /// The pixels of the clipped box, what the dither's work grows with.
    std::int64_t boxArea() const noexcept
    {
        return empty() ? 0 : std::int64_t{boxWidth_ + 1} * std::int64_t{lastRow_ - firstRow_ + 1};
    }
    /// True when `rows` can hold the clipped box.
    bool fits(const QFSmoothFillRows* rows) const noexcept
    {
        return rows != nullptr && *rows && rows->columns() >= boxWidth_ + 1;
    }

    /// Readies the dither of a polygon that is not empty into `out`, whose
    /// rows and values are allocated once at their exact sizes, through lane
    /// `lane` of `rows`, which fit: plans every row its span crosses into
    /// `plans`.
    template <int Channels>
    void start(const QFSmoothFillRows& rows, int lane, std::vector<RowPlan>& plans, QFDitheredFill& out)
    {
        const QFPolygon local = boxLocalCopy(*polygon_);
        offset_ = boxLeft_ - polygon_->minX;
        rows_ = &rows;
        lane_ = lane;
        plans_ = &plans;
        out_ = &out;
        const std::size_t pixels = planRows(local, Channels);
        out.clear();
        out.setChannels(Channels);
        out.reserve(plans.size(), pixels * Channels);
        rowA_ = ErrorRow(rows.errorsA(lane), Channels);
        rowB_ = ErrorRow(rows.errorsB(lane), Channels);
        rowA_.touch(0, boxWidth_ + 1);
        rowB_.touch(0, boxWidth_ + 1);
        rowA_.clear();
        rowB_.clear();
        errorIn_ = &rowA_;
        errorOut_ = &rowB_;
        next_ = 0;
    }

    /// Moves on to the next row the polygon's span crosses: adds its row to
    /// the fill and clears the errors it passes on; sets the values of the
    /// next few rows when their value rows are used up. False when no row
    /// is left.
    template <int Channels>
    bool nextRow()
    {
        const std::vector<RowPlan>& plans = *plans_;
        if (next_ == plans.size()) {
            return false;
        }
        const std::size_t slot = next_ % static_cast<std::size_t>(kQFValueRows);
        if (slot == 0) {
            fillRowValues<Channels>(std::span(plans).subspan(next_).first(
                                        std::min(plans.size() - next_, static_cast<std::size_t>(kQFValueRows))),
                                    *rows_, lane_);
        }
        const RowPlan& plan = plans[next_];
        y_ = plan.y;
        columns_ = plan.columns;
        rowValues_ = rows_->values(lane_, static_cast<int>(slot));
        quantised_ = out_->addRow(y_, boxLeft_ + columns_.begin - offset_, columns_.count());
        errorOut_->clear();
        return true;
    }

    /// True when the current row has pixels to dither.
    bool rowHasPixels() const noexcept { return columns_.count() > 0; }

    /// The current row's dither, serpentine: rows of odd parity (counted
    /// from the polygon's top) left to right, even ones right to left.
    template <int Channels>
    SpanDither<Channels> rowSpan() const noexcept
    {
        const int dir = ((y_ - polygon_->minY) & 1) != 0 ? 1 : -1;
        return startSpan<Channels>(rowValues_, columns_.begin - offset_, columns_.end - offset_ + 1, boxWidth_,
                                   errorIn_->data(), errorOut_->data(), quantised_, dir);
    }

    /// Ends the current row once its span is dithered: its errors become
    /// those the next row takes in.
    void endRow() noexcept
    {
        if (rowHasPixels()) {
            const int first = columns_.begin - offset_;
            const int end = columns_.end - offset_ + 1;
            errorOut_->touch(std::max(first - 1, 0), std::min(end + 1, boxWidth_ + 1));
            errorIn_->touch(std::max(first - 1, 0), std::min(end + 1, boxWidth_ + 1));
        }
        std::swap(errorIn_, errorOut_);
        ++next_;
    }

private:
    /// The span's columns first .. last within the clipped box.
    RowColumns clippedColumns(int first, int last) const noexcept
    {
        return {std::max(first, offset_), std::min(last, offset_ + boxWidth_)};
    }

    /// Plans every row of the clipped box that the polygon's span crosses,
    /// with the first value of each channel dithered: limited to 0 .. 1 at
    /// the span's first pixel, then stepped on to the clip's first column.
    std::size_t planRows(const QFPolygon& local, int channels)
    {
        std::vector<RowPlan>& plans = *plans_;
        plans.clear();
        std::size_t pixels = 0;
        for (int y = firstRow_; y <= lastRow_; ++y) {
            float left = 0.0f;
            float right = 0.0f;
            float leftColour[4];
            float rightColour[4];
            if (!polygonSpanRgbaF(local, static_cast<float>(y - polygon_->minY), left, right, leftColour,
                                  rightColour)) {
                continue;
            }
            const SmoothSpan span = smoothSpan(left, right, leftColour, rightColour);
            RowPlan plan{y, clippedColumns(span.first, span.last), {}, {}};
            for (int c = 0; c < channels; ++c) {
                plan.value[c] = std::clamp(
                    leftColour[c] + span.slope[c] * (static_cast<float>(span.first) - span.left), 0.0f, 1.0f);
                if (plan.columns.begin > span.first) {
                    plan.value[c] += span.slope[c] * static_cast<float>(plan.columns.begin - span.first);
                }
                plan.slope[c] = span.slope[c];
            }
            plans.push_back(plan);
            pixels += static_cast<std::size_t>(plan.columns.count());
        }
        return pixels;
    }

    const QFPolygon* polygon_;
    int boxLeft_;
    int boxWidth_;
    int firstRow_;
    int lastRow_;
    int y_ = 0;
    int offset_ = 0; ///< box column 0 in the polygon's local columns
    const QFSmoothFillRows* rows_ = nullptr;
    int lane_ = 0;
    std::vector<RowPlan>* plans_ = nullptr;
    std::size_t next_ = 0; ///< the plan of the current row
    QFDitheredFill* out_ = nullptr;
    const float* rowValues_ = nullptr;
    ErrorRow rowA_{nullptr};
    ErrorRow rowB_{nullptr};
    ErrorRow* errorIn_ = nullptr;
    ErrorRow* errorOut_ = nullptr;
    RowColumns columns_{0, -1};
    std::uint8_t* quantised_ = nullptr;
};

/// One lane of the dither: the polygon it works on and the span of that
/// polygon's current row.
template <int Channels>
struct DitherLane {
    std::optional<PolygonDither> polygon;
    SpanDither<Channels> span;
    std::vector<RowPlan> plans; ///< of its polygon's rows
};

/// Dithers the polygons of `polygons` with `Channels` channels to dither
/// (one: grey) into the fills of the same index, taken in the order of
/// `order`, one polygon to a lane of `rows`. The middles of the lanes' spans
/// go side by side; a lane whose span is done goes on to its polygon's next
/// row, or to the next polygon, on its own, so that the lanes stay full
/// until the polygons run out. Every polygon's values come out as when it
/// is dithered alone. Each polygon must fit the rows.
template <int Channels>
void ditherPolygons(std::span<const QFPolygon> polygons, std::span<const std::size_t> order,
                    const QFRenderContext& context, const QFSmoothFillRows& rows, std::span<QFDitheredFill> fills)
{
    std::size_t next = 0;
    // Gives the lane the next polygon it can dither; false when none is left.
    const auto takePolygon = [&](DitherLane<Channels>& lane, int index) {
        while (next < order.size()) {
            const std::size_t k = order[next++];
            const QFPolygon& polygon = polygons[k];
            if (greyFill(polygon) != (Channels == 1)) {
                continue;
            }
            lane.polygon.emplace(polygon, context);
            if (!lane.polygon->empty()) {
                lane.polygon->template start<Channels>(rows, index, lane.plans, fills[k]);
                return true;
            }
        }
        lane.polygon.reset();
        return false;
    };
    // Ends the lane's span and row.
    const auto endRow = [](DitherLane<Channels>& lane) {
        SpanDither<Channels>& span = lane.span;
        while (span.done < span.count) {
            stepSpan(span);
        }
        finishSpan(span);
        lane.polygon->endRow();
    };
    // Moves the lane on to the next span with pixels for stepMiddles, its
    // first pixels dithered and the rows without such pixels done on the
    // way; false when no polygon is left.
    const auto nextMiddle = [&](DitherLane<Channels>& lane, int index) {
        for (;;) {
            if (!lane.polygon && !takePolygon(lane, index)) {
                return false;
            }
            if (!lane.polygon->template nextRow<Channels>()) {
                lane.polygon.reset();
                continue;
            }
            if (!lane.polygon->rowHasPixels()) {
                lane.polygon->endRow();
                continue;
            }
            SpanDither<Channels>& span = lane.span;
            span = lane.polygon->template rowSpan<Channels>();
            while (span.done < span.count && !span.inMiddle(span.done)) {
                stepSpan(span);
            }
            // The middle pixels run on from here (a few checks from the end).
            int last = span.count - 1;
            while (last >= span.done && !span.inMiddle(last)) {
                --last;
            }
            span.middleEnd = last + 1;
            if (span.middleEnd > span.done) {
                return true;
            }
            endRow(lane);
        }
    };
    const int laneCount = std::clamp(rows.lanes(), 1, kDitherLanes);
    std::array<DitherLane<Channels>, kDitherLanes> lanes;
    std::array<int, kDitherLanes> active{}; // the lanes with middle pixels left
    int count = 0;
    for (int index = 0; index < laneCount; ++index) {
        if (nextMiddle(lanes[static_cast<std::size_t>(index)], index)) {
            active[static_cast<std::size_t>(count++)] = index;
        }
    }
    while (count > 0) {
        std::array<SpanDither<Channels>*, kDitherLanes> spans{};
        int steps = std::numeric_limits<int>::max();
        for (int k = 0; k < count; ++k) {
            SpanDither<Channels>& span = lanes[static_cast<std::size_t>(active[static_cast<std::size_t>(k)])].span;
            spans[static_cast<std::size_t>(k)] = &span;
            steps = std::min(steps, span.middleEnd - span.done);
        }
        switch (count) {
        case 1:
            stepMiddles<Channels, 1>(spans, steps);
            break;
        case 2:
            stepMiddles<Channels, 2>(spans, steps);
            break;
        case 3:
            stepMiddles<Channels, 3>(spans, steps);
            break;
        default:
            stepMiddles<Channels, 4>(spans, steps);
            break;
        }
        int kept = 0;
        for (int k = 0; k < count; ++k) {
            const int index = active[static_cast<std::size_t>(k)];
            DitherLane<Channels>& lane = lanes[static_cast<std::size_t>(index)];
            if (lane.span.done == lane.span.middleEnd) {
                endRow(lane);
                if (!nextMiddle(lane, index)) {
                    continue;
                }
            }
            active[static_cast<std::size_t>(kept++)] = index;
        }
        count = kept;
    }
}

/// Dithers `polygons` into the fills of the same index, the grey ones and
/// the others apart, several side by side. Each polygon must fit the rows.
void ditherPolygons(std::span<const QFPolygon> polygons, const QFRenderContext& context, const QFSmoothFillRows& rows,
                    std::span<QFDitheredFill> fills)
{
    if (polygons.size() == 1) {
        const std::size_t only = 0;
        ditherPolygons<1>(polygons, std::span(&only, 1), context, rows, fills);
        ditherPolygons<3>(polygons, std::span(&only, 1), context, rows, fills);
        return;
    }
    // The largest first, so that the lanes run out of work at about the
    // same time rather than one lane finishing a large polygon alone.
    std::vector<std::size_t> order(polygons.size());
    std::vector<std::int64_t> areas(polygons.size());
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        order[k] = k;
        areas[k] = PolygonDither(polygons[k], context).boxArea();
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return areas[a] > areas[b]; });
    ditherPolygons<1>(polygons, order, context, rows, fills);
    ditherPolygons<3>(polygons, order, context, rows, fills);
}

/// The 8-bit smooth fill of one polygon from float colours into `out`.
bool ditherFill(const QFPolygon& polygon, const QFRenderContext& context, const QFSmoothFillRows* rows,
                QFDitheredFill& out)
{
    out.clear();
    const PolygonDither dither(polygon, context);
    if (dither.empty()) {
        return true;
    }
    if (!dither.fits(rows)) {
        return false;
    }
    ditherPolygons(std::span(&polygon, 1), context, *rows, std::span(&out, 1));
    return true;
}

/// Screens one row of a fill whose pixels hold `Step` values each (three,
/// or one shared by the three channels of a grey fill).
template <int Step>
void screenRow(const std::uint8_t* quantised, int count, std::uint8_t* pixel, std::ptrdiff_t bytesPerPixel,
               const std::uint8_t* table) noexcept
{
    for (int i = 0; i < count; ++i, quantised += Step, pixel += bytesPerPixel) {
        const std::uint8_t red = quantised[0];
        const std::uint8_t green = quantised[Step == 3 ? 1 : 0];
        const std::uint8_t blue = quantised[Step == 3 ? 2 : 0];
        const std::uint8_t outRed = pixel[0];
        const std::uint8_t outGreen = pixel[1];
        const std::uint8_t outBlue = pixel[2];
        pixel[0] = QFPixelTraits<std::uint8_t>::screen(outRed, red, table);
        pixel[1] = QFPixelTraits<std::uint8_t>::screen(outGreen, green, table);
        pixel[2] = QFPixelTraits<std::uint8_t>::screen(outBlue, blue, table);
    }
}

/// How the dithered fills are screened onto an output: through the screen
/// table, or, where the table is the formula's own and the pixels have an
/// alpha byte before their colours, by the formula four pixels at a time.
struct FillScreen {
    const QFOutputPixels<std::uint8_t>& output;
    const std::uint8_t* table;
    bool byFormula;

    /// Through the table.
    FillScreen(const QFOutputPixels<std::uint8_t>& pixels, const std::uint8_t* screenTable) noexcept
        : output(pixels), table(screenTable), byFormula(false)
    {
    }

    /// By the formula where it gives the table's entries. Finding that out
    /// reads the whole table: worth it for the many fills of one group.
    static FillScreen forMany(const QFOutputPixels<std::uint8_t>& pixels, const std::uint8_t* screenTable) noexcept
    {
        FillScreen screen(pixels, screenTable);
        screen.byFormula = pixels.bytesPerPixel == 4 && pixels.firstChannel == 1 && isFormulaScreenTable(screenTable);
        return screen;
    }
};

/// Screens `rows` of the dithered fill, which lie in the output's clip
/// rows.
void screenRows(const QFDitheredFill& fill, std::span<const QFDitheredFill::Row> rows, const FillScreen& screen) noexcept
{
    const bool grey = fill.channels() == 1;
    const QFOutputPixels<std::uint8_t>& output = screen.output;
    for (const QFDitheredFill::Row& row : rows) {
        std::uint8_t* const pixel = output.colourAt(row.first, row.y);
        if (screen.byFormula) {
            // The pixel starts with its alpha, the byte before its colours.
            if (grey) {
                screenPixelsByFormula<1>(fill.valuesOf(row), row.count, pixel - 1);
            } else {
                screenPixelsByFormula<3>(fill.valuesOf(row), row.count, pixel - 1);
            }
        } else if (grey) {
            screenRow<1>(fill.valuesOf(row), row.count, pixel, output.bytesPerPixel, screen.table);
        } else {
            screenRow<3>(fill.valuesOf(row), row.count, pixel, output.bytesPerPixel, screen.table);
        }
    }
}

/// Screens the dithered fill over the output's clip rows.
void screenFill(const QFDitheredFill& fill, const QFOutputPixels<std::uint8_t>& output, const QFRenderContext& context)
{
    screenRows(fill, fill.rowsWithin(context.clipTop, context.clipBottom), FillScreen(output, context.globalTables));
}

} // namespace

// ---- Scratch rows -----------------------------------------------------------------------

QFSmoothFillRows::QFSmoothFillRows(const QFRenderContext& context, int lanes)
    : columns_(std::max(0, context.clipRight - context.clipLeft) + 1), lanes_(std::max(1, lanes)),
      block_(static_cast<std::size_t>(columns_) * 3u * kRowsPerLane * static_cast<std::size_t>(lanes_))
{
}

bool qfpolygon::fillDithered(const QFPolygon& polygon, const QFRenderContext& context, const QFSmoothFillRows* rows)
{
    QFOutputPixels<std::uint8_t> output;
    if (!fillTarget(context, output)) {
        return true;
    }
    try {
        QFDitheredFill fill;
        if (!ditherFill(polygon, context, rows, fill)) {
            return false;
        }
        screenFill(fill, output, context);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ditherPolygonSmoothF(const QFPolygon& polygon, const QFRenderContext& context, const QFSmoothFillRows* rows,
                          QFDitheredFill& fill)
{
    QFOutputPixels<std::uint8_t> output;
    fill.clear();
    if (context.bitDepth != 8 || !fillTarget(context, output)) {
        return true;
    }
    return ditherFill(polygon, context, rows, fill);
}

std::size_t ditherPolygonsSmoothF(std::span<const QFPolygon> polygons, const QFRenderContext& context,
                                  const QFSmoothFillRows* rows, std::span<QFDitheredFill> fills)
{
    polygons = polygons.first(std::min(polygons.size(), fills.size()));
    for (QFDitheredFill& fill : fills) {
        fill.clear();
    }
    QFOutputPixels<std::uint8_t> output;
    if (context.bitDepth != 8 || !fillTarget(context, output)) {
        return polygons.size();
    }
    std::size_t ready = 0;
    bool anyRows = false;
    for (; ready < polygons.size(); ++ready) {
        const PolygonDither dither(polygons[ready], context);
        if (!dither.empty()) {
            if (!dither.fits(rows)) {
                break;
            }
            anyRows = true;
        }
    }
    if (anyRows) {
        ditherPolygons(polygons.first(ready), context, *rows, fills.first(ready));
    }
    return ready;
}

void screenDitheredFill(const QFDitheredFill& fill, QFRenderContext& context)
{
    QFOutputPixels<std::uint8_t> output;
    if (context.bitDepth == 8 && fillTarget(context, output)) {
        screenFill(fill, output, context);
    }
}

void screenDitheredFills(std::span<const QFDitheredFill> fills, QFRenderContext& context)
{
    QFOutputPixels<std::uint8_t> output;
    if (context.bitDepth != 8 || !fillTarget(context, output)) {
        return;
    }
    // A few rows at a time, every fill in turn: each pixel is screened by
    // the fills in their order as before, while the rows stay in cache
    // instead of the whole frame being walked once per fill. The fills go in
    // groups of kGroup, each fill's rows left to screen kept on the stack; a
    // group is done over the whole clip before the next begins.
    constexpr std::size_t kGroup = 64;
    const FillScreen screen = FillScreen::forMany(output, context.globalTables);
    for (std::size_t groupStart = 0; groupStart < fills.size(); groupStart += kGroup) {
        const std::span<const QFDitheredFill> group = fills.subspan(groupStart, std::min(kGroup, fills.size() - groupStart));
        std::array<std::span<const QFDitheredFill::Row>, kGroup> left;
        for (std::size_t k = 0; k < group.size(); ++k) {
            left[k] = group[k].rowsWithin(context.clipTop, context.clipBottom);
        }
        for (int top = context.clipTop; top < context.clipBottom; top += kPolygonRowsAtATime) {
            const int bottom = std::min<int>(context.clipBottom, top + kPolygonRowsAtATime);
            for (std::size_t k = 0; k < group.size(); ++k) {
                std::size_t count = 0;
                while (count < left[k].size() && left[k][count].y < bottom) {
                    ++count;
                }
                screenRows(group[k], left[k].first(count), screen);
                left[k] = left[k].subspan(count);
            }
        }
    }
}

std::uint8_t* QFDitheredFill::addRow(int y, int first, int count)
{
    rows_.push_back({y, first, count, values_.size()});
    values_.resize(values_.size() + static_cast<std::size_t>(count) * static_cast<std::size_t>(channels_));
    return values_.data() + rows_.back().offset;
}

std::span<const QFDitheredFill::Row> QFDitheredFill::rowsWithin(int top, int bottom) const noexcept
{
    const auto low = std::lower_bound(rows_.begin(), rows_.end(), top, [](const Row& row, int y) { return row.y < y; });
    const auto high = std::lower_bound(low, rows_.end(), bottom, [](const Row& row, int y) { return row.y < y; });
    return {low, high};
}
