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
//
// Each polygon (each colour channel of a coloured one) is dithered row by
// row, serpentine, with Floyd–Steinberg diffusion; its values depend only on
// its own rows, so many are dithered at once, each in a lane of SSE
// registers: the chains of additions from pixel to pixel, which bound the
// speed of one dither, then overlap. A lane keeps two rows of cells, one
// its current row reads and one it writes for its next row, both in the
// order in which the row that reads them visits its pixels: cell i holds
// the value of the row's pixel i (its quantised level once dithered) and the
// error pixel i + 1 takes in from the row above (cell −1 the first pixel's).
// So every lane reads its cells forwards and writes its next row's cells
// backwards, whichever way its rows run, and the lanes' cells can be
// loaded and stored side by side. A row running left to right works out
// its own values as it goes and, pixel for pixel, those of the next row
// (which runs the other way and needs them in hand); each sum is the one a
// row of values stepped from its first pixel gives.

constexpr int kGroupLanes = 4; ///< lanes in one SSE register

/// Sets `byte` to clamp(trunc(v × 255), 0, 255) and returns what v loses
/// to it, v − byte × 0.0039 (0.0039 standing for 1/255). Limiting v × 255 to
/// 0 .. 255 before truncating gives the same byte (NaN gives 0 either way).
inline __m128 quantise(__m128 value, __m128& level) noexcept
{
    const __m128 white = _mm_set1_ps(255.0f);
    // maxps gives its second operand, 0, where the first is NaN.
    const __m128 limited = _mm_min_ps(_mm_max_ps(_mm_mul_ps(value, white), _mm_setzero_ps()), white);
    level = _mm_cvtepi32_ps(_mm_cvttps_epi32(limited));
    return _mm_sub_ps(value, _mm_mul_ps(level, _mm_set1_ps(0.0039f)));
}

/// One scalar of quantise, with the same arithmetic.
inline float quantise(float value, float& level) noexcept
{
    __m128 levels;
    const float error = _mm_cvtss_f32(quantise(_mm_set_ss(value), levels));
    level = _mm_cvtss_f32(levels);
    return error;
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

/// One row of a polygon's 8-bit fill in box columns: pixels b .. e (none
/// when e < b), the first value and slope of each channel, and where its
/// dithered values go.
struct RowPlan {
    int b;
    int e;
    int dir; ///< +1 left to right, −1 right to left
    float value[3];
    float slope[3];
    std::uint8_t* out;

    int count() const noexcept { return std::max(0, e - b + 1); }
    /// The column of pixel 0, the first the row visits.
    int x0() const noexcept { return dir > 0 ? b : e; }
};

/// The 8-bit smooth fill of one polygon planned row by row: its box cut to
/// the clip rectangle's columns and the pass's rows, and the rows its span
/// crosses, each already given its row (of its exact size) in the fill.
class PolygonPlan {
public:
    PolygonPlan(const QFPolygon& polygon, const QFRenderContext& context) noexcept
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
    /// A neighbour column takes a share of a pixel's error only within the
    /// box's first boxWidth columns.
    bool inBox(int column) const noexcept { return column >= 0 && column < boxWidth_; }
    /// The box's last column: columns 0 .. boxWidth() are dithered, and
    /// the first boxWidth() of them take shares of their neighbours' errors.
    int boxWidth() const noexcept { return boxWidth_; }
    int channels() const noexcept { return channels_; }
    const std::vector<RowPlan>& rows() const noexcept { return rows_; }

    /// Plans every row of the clipped box that the polygon's span crosses,
    /// with the first value of each channel: limited to 0 .. 1 at the
    /// span's first pixel, then stepped on to the box's first column; and
    /// gives each its row of `out`, allocated once at its exact size.
    void plan(QFDitheredFill& out)
    {
        channels_ = greyFill(*polygon_) ? 1 : 3;
        const QFPolygon local = boxLocalCopy(*polygon_);
        const int offset = boxLeft_ - polygon_->minX;
        rows_.reserve(static_cast<std::size_t>(lastRow_ - firstRow_ + 1));
        ys_.reserve(rows_.capacity());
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
            const int begin = std::max(span.first, offset);
            const int end = std::min(span.last, offset + boxWidth_);
            RowPlan row{begin - offset, end - offset, ((y - polygon_->minY) & 1) != 0 ? 1 : -1, {}, {}, nullptr};
            for (int c = 0; c < channels_; ++c) {
                row.value[c] = std::clamp(
                    leftColour[c] + span.slope[c] * (static_cast<float>(span.first) - span.left), 0.0f, 1.0f);
                if (begin > span.first) {
                    row.value[c] += span.slope[c] * static_cast<float>(begin - span.first);
                }
                row.slope[c] = span.slope[c];
            }
            rows_.push_back(row);
            ys_.push_back(y);
            pixels += static_cast<std::size_t>(row.count());
        }
        out.clear();
        out.setChannels(channels_);
        out.reserve(rows_.size(), pixels * static_cast<std::size_t>(channels_));
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            rows_[r].out = out.addRow(ys_[r], boxLeft_ + rows_[r].b, rows_[r].count());
        }
    }

private:
    const QFPolygon* polygon_;
    int boxLeft_;
    int boxWidth_;
    int firstRow_;
    int lastRow_;
    int channels_ = 1;
    std::vector<RowPlan> rows_;
    std::vector<int> ys_;
};

/// What the lanes dither: one channel of one polygon.
struct DitherJob {
    std::size_t polygon;
    int channel;
};

/// The state of four lanes, one value each, as the registers that dither
/// them side by side load it; each lane's own code works on its column.
struct alignas(16) LaneGroup {
    float carry[kGroupLanes];      ///< the error the next pixel takes in
    float ownSlot[kGroupLanes];    ///< the next row's error below the pixel being dithered
    float behindSlot[kGroupLanes]; ///< and below the pixel before it
    float ownValue[kGroupLanes];   ///< the next pixel's value, for rows worked out as they run
    float ownSlope[kGroupLanes];
    float nextValue[kGroupLanes];  ///< the next row's value at the current column
    float nextSlope[kGroupLanes];
    std::int32_t readsValues[kGroupLanes]; ///< all ones: the values are in the cells
    std::int32_t nextColumn[kGroupLanes];  ///< the current column less the next row's first
    QFDitherCell* read[kGroupLanes];       ///< the current pixel's cell
    QFDitherCell* write[kGroupLanes];      ///< the cell of the error it leaves behind
};

/// One lane: the job it works on, the row it is in, and the state of that
/// row's dither (in its column of a LaneGroup).
class DitherLane {
public:
    /// `cells` are the lane's three rows of scratch cells (the third for
    /// standing idle), `columns` the scratch's columns.
    DitherLane(std::array<QFDitherCell*, 3> cells, int columns, LaneGroup& group, int index) noexcept
        : cells_(cells), columns_(columns), group_(&group), k_(index)
    {
        standIdle();
    }

    bool busy() const noexcept { return plan_ != nullptr; }

    /// Takes up a job: the polygon's first row, its cells set as the row
    /// above would leave them (no errors, and values when it runs right to
    /// left).
    void start(const PolygonPlan& plan, int channel) noexcept
    {
        plan_ = &plan;
        channel_ = channel;
        row_ = 0;
        const RowPlan& first = plan.rows().front();
        QFDitherCell* const cells = cells_[0];
        clearCells(cells, first.count());
        if (first.dir < 0) {
            writeValuesRightToLeft(cells, first, first.b, first.e, first.value[channel]);
        }
        startRow();
    }

    /// True while the current row has a pixel left to dither.
    bool inRow() const noexcept { return i_ < row().count(); }
    /// True when the lane's next pixel is the first of a run the lanes take
    /// side by side.
    bool atSideBySide() const noexcept { return i_ >= sideBegin_ && i_ < sideEnd_; }
    int sideStepsLeft() const noexcept { return sideEnd_ - i_; }

    /// Sets the lane's column of the group for the run side by side that
    /// starts at its next pixel.
    void enterSideBySide() noexcept
    {
        const RowPlan& row = this->row();
        const int x = row.x0() + i_ * row.dir;
        group_->read[k_] = &read_[i_];
        // The cell of the error this pixel leaves behind it.
        group_->write[k_] = &write_[(x - row.dir - next().x0()) * next().dir - 1];
        group_->readsValues[k_] = row.dir < 0 ? -1 : 0;
        group_->nextColumn[k_] = x - next().b;
    }

    /// Takes back the lane after `steps` pixels side by side.
    void tookSteps(int steps) noexcept { i_ += steps; }

    /// Dithers the current row's next pixel on its own, with every rule of
    /// the box's edges.
    void step() noexcept
    {
        const RowPlan& row = this->row();
        const int x = row.x0() + i_ * row.dir;
        QFDitherCell& cell = read_[i_];
        float value = cell.value;
        if (row.dir > 0) {
            value = ownValue();
            ownValue() += row.slope[channel_];
        }
        float level = 0.0f;
        const float e = quantise(value + carry(), level);
        const float below = cell.error;
        cell.value = level;
        ownSlot() += e * 0.3125f;
        const int behind = x - row.dir;
        if (plan_->inBox(behind)) {
            writeError(behind, behindSlot() + e * 0.1875f);
        } else if (i_ > 0) {
            writeError(behind, behindSlot());
        }
        const bool aheadInBox = plan_->inBox(x + row.dir);
        behindSlot() = ownSlot();
        ownSlot() = aheadInBox ? 0.0f + e * 0.0625f : 0.0f;
        if (i_ + 1 < row.count()) {
            carry() = aheadInBox ? below + e * 0.4375f : below;
        }
        if (nextValues_ && x >= next().b && x <= next().e) {
            write_[next().e - x].value = nextValue();
            nextValue() += next().slope[channel_];
        }
        ++i_;
    }

    /// Ends the current row once its pixels are dithered: the errors its
    /// last pixel left, the next row's values still missing, its levels
    /// into the fill; then goes on to the next row, or ends the job.
    void endRow() noexcept
    {
        const RowPlan& row = this->row();
        const int count = row.count();
        if (count > 0) {
            const int last = row.x0() + (count - 1) * row.dir;
            writeError(last, behindSlot());
            if (plan_->inBox(last + row.dir)) {
                writeError(last + row.dir, ownSlot());
            }
            if (nextValues_) {
                // The next row's pixels right of this one's.
                nextValue() = writeValuesRightToLeft(write_, next(), std::max(row.e + 1, next().b), next().e,
                                                     nextValue());
            }
            writeLevels(row, count);
        }
        ++row_;
        if (row_ == static_cast<int>(plan_->rows().size())) {
            plan_ = nullptr;
            standIdle();
            return;
        }
        startRow();
    }

    /// Puts the lane's pointers back on its idle cells after a run side by
    /// side it stood out of.
    void standIdle() noexcept
    {
        group_->read[k_] = cells_[2];
        group_->write[k_] = cells_[2] + columns_;
        group_->carry[k_] = group_->ownSlot[k_] = group_->behindSlot[k_] = 0.0f;
        group_->ownValue[k_] = group_->ownSlope[k_] = group_->nextValue[k_] = group_->nextSlope[k_] = 0.0f;
        group_->readsValues[k_] = 0;
        group_->nextColumn[k_] = 0;
    }

private:
    const RowPlan& row() const noexcept { return plan_->rows()[static_cast<std::size_t>(row_)]; }
    const RowPlan& next() const noexcept { return plan_->rows()[static_cast<std::size_t>(row_ + 1)]; }
    bool hasNext() const noexcept { return row_ + 1 < static_cast<int>(plan_->rows().size()); }

    float& carry() noexcept { return group_->carry[k_]; }
    float& ownSlot() noexcept { return group_->ownSlot[k_]; }
    float& behindSlot() noexcept { return group_->behindSlot[k_]; }
    float& ownValue() noexcept { return group_->ownValue[k_]; }
    float& nextValue() noexcept { return group_->nextValue[k_]; }

    /// Cells −1 .. count − 1 of a row to zero.
    static void clearCells(QFDitherCell* cells, int count) noexcept
    {
        // Zero bits are zero floats.
        std::memset(static_cast<void*>(cells - 1), 0, static_cast<std::size_t>(std::max(count, 0) + 1) * sizeof(QFDitherCell));
    }

    /// Zeros the errors the next row takes in at the columns this row
    /// leaves no error at: every column of its own, one each side where it
    /// lies in the box, and nothing for a row without pixels.
    void clearUnwrittenErrors(const RowPlan& row, const RowPlan& following) noexcept
    {
        int written = row.b;
        int writtenEnd = row.b - 1;
        if (row.count() > 0) {
            written = plan_->inBox(row.b - 1) ? row.b - 1 : row.b;
            writtenEnd = plan_->inBox(row.e + 1) ? row.e + 1 : row.e;
        }
        const auto clear = [&](int from, int to) {
            for (int column = from; column <= to; ++column) {
                write_[(column - following.x0()) * following.dir - 1].error = 0.0f;
            }
        };
        if (writtenEnd < written) {
            clear(following.b, following.e);
            return;
        }
        clear(following.b, std::min(following.e, written - 1));
        clear(std::max(following.b, writtenEnd + 1), following.e);
    }

    /// The values of `row`'s columns from..to, stepped left to right from
    /// `value` at column `from`, into the cells of a row that runs right to
    /// left. Returns the value at column to + 1.
    float writeValuesRightToLeft(QFDitherCell* cells, const RowPlan& row, int from, int to, float value) const noexcept
    {
        for (int column = from; column <= to; ++column) {
            cells[row.e - column].value = value;
            value += row.slope[channel_];
        }
        return value;
    }

    /// The error the next row takes in at `column`, into its cell when the
    /// next row reads it.
    void writeError(int column, float error) noexcept
    {
        if (!hasNext()) {
            return;
        }
        const int j = (column - next().x0()) * next().dir - 1;
        if (j >= -1 && j <= next().count() - 2) {
            write_[j].error = error;
        }
    }

    /// The row's levels, from its cells in the order it ran, into its row
    /// of the fill in column order.
    void writeLevels(const RowPlan& row, int count) const noexcept
    {
        const int channels = plan_->channels();
        std::uint8_t* const out = row.out + channel_;
        int i = 0;
        if (channels == 1) {
            // Eight cells at a time: their levels as bytes, turned round
            // for a row that ran right to left.
            const auto levelsOf = [&](int first) {
                const __m128 low = _mm_loadu_ps(&read_[first].value);
                const __m128 high = _mm_loadu_ps(&read_[first + 2].value);
                return _mm_cvttps_epi32(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
            };
            for (; i + 8 <= count; i += 8) {
                __m128i words = _mm_packs_epi32(levelsOf(i), levelsOf(i + 4));
                int column = i;
                if (row.dir < 0) {
                    words = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
                    words = _mm_shuffle_epi32(words, _MM_SHUFFLE(1, 0, 3, 2));
                    column = count - 8 - i;
                }
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + column), _mm_packus_epi16(words, words));
            }
        }
        for (; i < count; ++i) {
            const int column = row.dir > 0 ? i : count - 1 - i;
            out[column * channels] = static_cast<std::uint8_t>(read_[i].value);
        }
    }

    void startRow() noexcept
    {
        const RowPlan& row = this->row();
        read_ = cells_[static_cast<std::size_t>(row_ & 1)];
        write_ = cells_[static_cast<std::size_t>((row_ + 1) & 1)];
        i_ = 0;
        carry() = read_[-1].error;
        ownSlot() = 0.0f;
        behindSlot() = 0.0f;
        ownValue() = row.value[channel_];
        group_->ownSlope[k_] = row.dir > 0 ? row.slope[channel_] : 0.0f;
        nextValue() = 0.0f;
        group_->nextSlope[k_] = 0.0f;
        nextValues_ = false;
        sideBegin_ = sideEnd_ = 0;
        if (!hasNext()) {
            return;
        }
        const RowPlan& following = next();
        clearUnwrittenErrors(row, following);
        if (following.dir < 0 && following.count() > 0) {
            if (row.dir > 0 && row.count() > 0) {
                // Worked out pixel by pixel as this row runs; first those
                // left of it.
                nextValues_ = true;
                nextValue() = writeValuesRightToLeft(write_, following, following.b,
                                                     std::min(row.b - 1, following.e), following.value[channel_]);
                group_->nextSlope[k_] = following.slope[channel_];
            } else {
                writeValuesRightToLeft(write_, following, following.b, following.e, following.value[channel_]);
            }
        }
        if (following.dir != -row.dir) {
            return;
        }
        // Side by side: the pixels with both neighbours in the box whose
        // error behind lands in a cell of the scratch row (the next row's,
        // or the padding round it). The last pixel is one of them: the error
        // it would carry on is never taken in.
        const int width = plan_->boxWidth();
        int begin = 0;
        int end = row.count();
        const auto keep = [&](int first, int last) {
            begin = std::max(begin, first);
            end = std::min(end, last);
        };
        constexpr int kReach = kQFDitherCellPad - 1;
        if (row.dir > 0) {
            keep(1 - row.b, width - 1 - row.b);
            keep(0, following.e + kReach - row.b + 1);
        } else {
            keep(row.e - width + 2, row.e);
            keep(0, row.e - (following.b - kReach) + 1);
        }
        if (begin < end) {
            sideBegin_ = begin;
            sideEnd_ = end;
        }
    }

    std::array<QFDitherCell*, 3> cells_;
    int columns_;
    LaneGroup* group_;
    int k_;
    const PolygonPlan* plan_ = nullptr;
    int channel_ = 0;
    int row_ = 0;
    QFDitherCell* read_ = nullptr;
    QFDitherCell* write_ = nullptr;
    int i_ = 0;               ///< the current row's next pixel
    bool nextValues_ = false; ///< this row works out the next row's values
    int sideBegin_ = 0;       ///< pixels [sideBegin_, sideEnd_) go side by side
    int sideEnd_ = 0;
};

/// Dithers `steps` pixels of every lane of `groups` side by side, a group
/// of four lanes to a register: every pixel takes the path of
/// DitherLane::step with both neighbours in the box and a next pixel after
/// it, in the same arithmetic, lane for lane. Idle lanes dither zeros.
template <int Groups>
void stepSideBySide(std::array<LaneGroup, Groups>& groups, int steps) noexcept
{
    struct Live {
        __m128 carry;
        __m128 ownSlot;
        __m128 behindSlot;
        __m128 ownValue;
        __m128 ownSlope;
        __m128 nextValue;
        __m128 nextSlope;
        __m128 readsValues;
        __m128i nextColumn;
    };
    std::array<Live, Groups> live;
    for (int g = 0; g < Groups; ++g) {
        const LaneGroup& group = groups[static_cast<std::size_t>(g)];
        live[static_cast<std::size_t>(g)] = {_mm_load_ps(group.carry),
                                             _mm_load_ps(group.ownSlot),
                                             _mm_load_ps(group.behindSlot),
                                             _mm_load_ps(group.ownValue),
                                             _mm_load_ps(group.ownSlope),
                                             _mm_load_ps(group.nextValue),
                                             _mm_load_ps(group.nextSlope),
                                             _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(group.readsValues))),
                                             _mm_load_si128(reinterpret_cast<const __m128i*>(group.nextColumn))};
    }
    const __m128 ownShare = _mm_set1_ps(0.3125f);
    const __m128 behindShare = _mm_set1_ps(0.1875f);
    const __m128 aheadBelowShare = _mm_set1_ps(0.0625f);
    const __m128 aheadShare = _mm_set1_ps(0.4375f);
    const __m128i before = _mm_set1_epi32(-1);
    const __m128i one = _mm_set1_epi32(1);
    const auto load = [](const QFDitherCell* cell) {
        return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(cell)));
    };
    const auto storeLow = [](QFDitherCell* cell, __m128 pair) { _mm_storel_pi(reinterpret_cast<__m64*>(cell), pair); };
    const auto storeHigh = [](QFDitherCell* cell, __m128 pair) { _mm_storeh_pi(reinterpret_cast<__m64*>(cell), pair); };
    // The cells' pointers in hand: stores to cells cannot change them.
    std::array<std::array<QFDitherCell*, kGroupLanes>, Groups> reads;
    std::array<std::array<QFDitherCell*, kGroupLanes>, Groups> writes;
    for (int g = 0; g < Groups; ++g) {
        for (int k = 0; k < kGroupLanes; ++k) {
            reads[static_cast<std::size_t>(g)][static_cast<std::size_t>(k)] = groups[static_cast<std::size_t>(g)].read[k];
            writes[static_cast<std::size_t>(g)][static_cast<std::size_t>(k)] = groups[static_cast<std::size_t>(g)].write[k];
        }
    }
    const auto step = [&](int s) {
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g) {
            const std::array<QFDitherCell*, kGroupLanes>& read = reads[static_cast<std::size_t>(g)];
            const std::array<QFDitherCell*, kGroupLanes>& write = writes[static_cast<std::size_t>(g)];
            Live& lane = live[static_cast<std::size_t>(g)];
            // The four lanes' cells: values and the errors below ahead.
            const __m128 first = _mm_unpacklo_ps(load(read[0] + s), load(read[1] + s));
            const __m128 second = _mm_unpacklo_ps(load(read[2] + s), load(read[3] + s));
            const __m128 cellValues = _mm_movelh_ps(first, second);
            const __m128 below = _mm_movehl_ps(second, first);
            const __m128 value =
                _mm_or_ps(_mm_and_ps(lane.readsValues, cellValues), _mm_andnot_ps(lane.readsValues, lane.ownValue));
            lane.ownValue = _mm_add_ps(lane.ownValue, lane.ownSlope);
            __m128 level;
            const __m128 e = quantise(_mm_add_ps(value, lane.carry), level);
            lane.ownSlot = _mm_add_ps(lane.ownSlot, _mm_mul_ps(e, ownShare));
            const __m128 behind = _mm_add_ps(lane.behindSlot, _mm_mul_ps(e, behindShare));
            lane.behindSlot = lane.ownSlot;
            lane.ownSlot = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(e, aheadBelowShare));
            lane.carry = _mm_add_ps(below, _mm_mul_ps(e, aheadShare));
            // Each pixel's level into its own cell; the error it leaves
            // behind, and the next row's value here, into the next row's.
            const __m128 levelsLow = _mm_unpacklo_ps(level, below);
            const __m128 levelsHigh = _mm_unpackhi_ps(level, below);
            storeLow(read[0] + s, levelsLow);
            storeHigh(read[1] + s, levelsLow);
            storeLow(read[2] + s, levelsHigh);
            storeHigh(read[3] + s, levelsHigh);
            const __m128 nextLow = _mm_unpacklo_ps(lane.nextValue, behind);
            const __m128 nextHigh = _mm_unpackhi_ps(lane.nextValue, behind);
            storeLow(write[0] - s, nextLow);
            storeHigh(write[1] - s, nextLow);
            storeLow(write[2] - s, nextHigh);
            storeHigh(write[3] - s, nextHigh);
            // The next row's values step on from its first column.
            const __m128 stepOn = _mm_castsi128_ps(_mm_cmpgt_epi32(lane.nextColumn, before));
            lane.nextValue = _mm_or_ps(_mm_and_ps(stepOn, _mm_add_ps(lane.nextValue, lane.nextSlope)),
                                       _mm_andnot_ps(stepOn, lane.nextValue));
            lane.nextColumn = _mm_add_epi32(lane.nextColumn, one);
        }
    };
    // Two steps at a time: each pointer loaded once for both.
    int s = 0;
    for (; s + 2 <= steps; s += 2) {
        step(s);
        step(s + 1);
    }
    if (s < steps) {
        step(s);
    }
    for (int g = 0; g < Groups; ++g) {
        LaneGroup& group = groups[static_cast<std::size_t>(g)];
        const Live& lane = live[static_cast<std::size_t>(g)];
        _mm_store_ps(group.carry, lane.carry);
        _mm_store_ps(group.ownSlot, lane.ownSlot);
        _mm_store_ps(group.behindSlot, lane.behindSlot);
        _mm_store_ps(group.ownValue, lane.ownValue);
        _mm_store_ps(group.nextValue, lane.nextValue);
        _mm_store_si128(reinterpret_cast<__m128i*>(group.nextColumn), lane.nextColumn);
        for (int k = 0; k < kGroupLanes; ++k) {
            group.read[k] += steps;
            group.write[k] -= steps;
        }
    }
}

/// Dithers `jobs` into the fills of their polygons through the lanes of
/// `rows`, `Groups` registers of kGroupLanes lanes: each lane takes the next
/// job when its own is done, dithers on its own the pixels at its rows'
/// ends, and the pixels between go side by side with the other lanes'.
template <int Groups>
void ditherJobs(std::span<const DitherJob> jobs, std::span<PolygonPlan> plans, std::span<QFDitheredFill> fills,
                const QFSmoothFillRows& rows)
{
    constexpr int kLanes = Groups * kGroupLanes;
    std::array<LaneGroup, Groups> groups{};
    std::vector<DitherLane> lanes;
    lanes.reserve(kLanes);
    for (int l = 0; l < kLanes; ++l) {
        lanes.emplace_back(std::array<QFDitherCell*, 3>{rows.cells(l, 0), rows.cells(l, 1), rows.cells(l, 2)},
                           rows.columns(), groups[static_cast<std::size_t>(l / kGroupLanes)], l % kGroupLanes);
    }
    std::vector<char> planned(plans.size(), 0);
    std::size_t nextJob = 0;
    // Dithers the lane on its own until its next pixel goes side by side;
    // false when no job is left for it.
    const auto prepare = [&](DitherLane& lane) {
        for (;;) {
            if (!lane.busy()) {
                if (nextJob == jobs.size()) {
                    return false;
                }
                const DitherJob job = jobs[nextJob++];
                PolygonPlan& plan = plans[job.polygon];
                if (planned[job.polygon] == 0) {
                    plan.plan(fills[job.polygon]);
                    planned[job.polygon] = 1;
                }
                if (plan.rows().empty()) {
                    continue;
                }
                lane.start(plan, job.channel);
            }
            if (!lane.inRow()) {
                lane.endRow();
            } else if (lane.atSideBySide()) {
                lane.enterSideBySide();
                return true;
            } else {
                lane.step();
            }
        }
    };
    // Steps are counted from the start: each busy lane leaves its run at
    // step ends[l], idle lanes never; a run of steps goes to the first end.
    constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    std::array<std::int64_t, kLanes> ends{};
    std::array<std::int64_t, kLanes> entered{};
    std::int64_t now = 0;
    int running = 0;
    const auto enter = [&](int l) {
        DitherLane& lane = lanes[static_cast<std::size_t>(l)];
        if (prepare(lane)) {
            entered[static_cast<std::size_t>(l)] = now;
            ends[static_cast<std::size_t>(l)] = now + lane.sideStepsLeft();
            return true;
        }
        ends[static_cast<std::size_t>(l)] = kNever;
        return false;
    };
    for (int l = 0; l < kLanes; ++l) {
        running += enter(l) ? 1 : 0;
    }
    while (running > 0) {
        const std::int64_t next = *std::min_element(ends.begin(), ends.end());
        stepSideBySide<Groups>(groups, static_cast<int>(next - now));
        now = next;
        for (int l = 0; l < kLanes; ++l) {
            DitherLane& lane = lanes[static_cast<std::size_t>(l)];
            if (ends[static_cast<std::size_t>(l)] == kNever) {
                // Back to the start of its idle cells.
                lane.standIdle();
            } else if (ends[static_cast<std::size_t>(l)] == now) {
                lane.tookSteps(static_cast<int>(now - entered[static_cast<std::size_t>(l)]));
                running -= enter(l) ? 0 : 1;
            }
        }
    }
}

/// Dithers `polygons` into the fills of the same index, the largest first
/// so that the lanes run out of work at about the same time. Each polygon
/// must fit the rows.
void ditherPolygons(std::span<const QFPolygon> polygons, const QFRenderContext& context, const QFSmoothFillRows& rows,
                    std::span<QFDitheredFill> fills)
{
    std::vector<PolygonPlan> plans;
    plans.reserve(polygons.size());
    std::vector<std::size_t> order;
    order.reserve(polygons.size());
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        plans.emplace_back(polygons[k], context);
        if (!plans.back().empty()) {
            order.push_back(k);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return plans[a].boxArea() > plans[b].boxArea(); });
    std::vector<DitherJob> jobs;
    jobs.reserve(order.size() * 3);
    for (const std::size_t k : order) {
        const int channels = greyFill(polygons[k]) ? 1 : 3;
        for (int c = 0; c < channels; ++c) {
            jobs.push_back({k, c});
        }
    }
    static_assert(kQFDitherLanes == 2 * kGroupLanes);
    if (rows.lanes() == kGroupLanes) {
        ditherJobs<1>(jobs, plans, fills, rows);
    } else {
        ditherJobs<2>(jobs, plans, fills, rows);
    }
}

/// The 8-bit smooth fill of one polygon from float colours into `out`.
bool ditherFill(const QFPolygon& polygon, const QFRenderContext& context, const QFSmoothFillRows* rows,
                QFDitheredFill& out)
{
    out.clear();
    const PolygonPlan plan(polygon, context);
    if (plan.empty()) {
        return true;
    }
    if (!plan.fits(rows)) {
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
    : columns_(std::max(0, context.clipRight - context.clipLeft) + 1),
      lanes_((std::clamp(lanes, 1, kQFDitherLanes) + kGroupLanes - 1) / kGroupLanes * kGroupLanes),
      block_(rowCells() * kRowsPerLane * static_cast<std::size_t>(lanes_))
{
    // A lane without work dithers zeros in its third row.
    if (block_) {
        for (int lane = 0; lane < lanes_; ++lane) {
            std::fill(cells(lane, 2) - kQFDitherCellPad, cells(lane, 2) + columns_ + kQFDitherCellPad, QFDitherCell{});
        }
    }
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
        const PolygonPlan plan(polygons[ready], context);
        if (!plan.empty()) {
            if (!plan.fits(rows)) {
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
    const std::size_t values = static_cast<std::size_t>(std::max(count, 0)) * static_cast<std::size_t>(channels_);
    if (used_ + values > capacity_) {
        reserve(rows_.size() + 1, std::max(used_ + values, 2 * capacity_));
    }
    rows_.push_back({y, first, count, used_});
    used_ += values;
    return values_.get() + rows_.back().offset;
}

void QFDitheredFill::reserve(std::size_t rows, std::size_t values)
{
    rows_.reserve(rows);
    if (values > capacity_) {
        // The dither writes every value it keeps room for: no need to clear.
        std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[values]);
        if (used_ > 0) {
            std::memcpy(grown.get(), values_.get(), used_);
        }
        values_ = std::move(grown);
        capacity_ = values;
    }
}

std::span<const QFDitheredFill::Row> QFDitheredFill::rowsWithin(int top, int bottom) const noexcept
{
    const auto low = std::lower_bound(rows_.begin(), rows_.end(), top, [](const Row& row, int y) { return row.y < y; });
    const auto high = std::lower_bound(low, rows_.end(), bottom, [](const Row& row, int y) { return row.y < y; });
    return {low, high};
}
