#include "render/raster/QFLineBatch.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFPoint3.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/raster/QFLine.h"
#include "render/raster/QFLineGradient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Hexagon = std::array<QFPoint3, 6>;

constexpr std::array<std::uint8_t, 4> kStart{0, 0, 0, 255};

/// Rows that hold no changeable pixel but lie between rows that do are
/// filled with them when the gap is at most this many rows: filling a white
/// row changes nothing, and one fill costs less than several.
constexpr int kLargestFilledGap = 4;

/// Every channel of the pixel is the depth's white, which screening keeps.
template <typename T>
bool isWhite(const T* channels) noexcept
{
    constexpr T kWhite = QFPixelTraits<T>::kWhite;
    return channels[0] == kWhite && channels[1] == kWhite && channels[2] == kWhite;
}

/// Where in each row a line's hexagon may put coverage. The filler's
/// crossings for a row lie at heights inside the row on the hexagon's edges
/// (moved by at most an eighth of a pixel by the sub-pixel rounding), and
/// every point of the hexagon lies within 2√2 pixels of its spine, the line
/// cut to its band (linePolygon's points 1 and 4). So the spine's columns
/// from 5 pixels above the row's middle to 5 below, widened by 3 pixels and
/// one more each side, hold every pixel the line can write in that row.
class RowReach {
public:
    explicit RowReach(const Hexagon& hexagon) noexcept
        : startX_(hexagon[1].x), startY_(hexagon[1].y), left_(std::min(hexagon[1].x, hexagon[4].x) - kMargin),
          right_(std::max(hexagon[1].x, hexagon[4].x) + kMargin)
    {
        const double dy = hexagon[4].y - hexagon[1].y;
        slope_ = dy != 0.0 ? (hexagon[4].x - hexagon[1].x) / dy : 0.0;
        halfWidth_ = dy != 0.0 ? kHalfHeight * std::fabs(slope_) + kMargin : right_ - left_;
    }

    /// Columns [first, last) of `row`, within [firstColumn, lastColumn).
    void columns(int row, int firstColumn, int lastColumn, int& first, int& last) const noexcept
    {
        const double middle = startX_ + (row + 0.5 - startY_) * slope_;
        const double from = std::max({middle - halfWidth_, left_, static_cast<double>(firstColumn)});
        const double to = std::min({middle + halfWidth_, right_, static_cast<double>(lastColumn)});
        first = static_cast<int>(from);
        last = from < to ? static_cast<int>(std::ceil(to)) : first;
    }

private:
    /// Half the height of spine that can reach a row, from its middle: half
    /// the row, a row and a half for the rounding, and the hexagon's reach.
    static constexpr double kHalfHeight = 0.5 + 1.5 + 3.0;
    /// The hexagon's reach from its spine, and a pixel for the crossings.
    static constexpr double kMargin = 3.0 + 1.0;

    double startX_;
    double startY_;
    double left_;
    double right_;
    double slope_ = 0.0;     ///< columns per row along the spine
    double halfWidth_ = 0.0; ///< of a row's columns about the spine
};

/// At 8 bits a line whose brightest channel value, trunc(c × 0.45 × 255),
/// is 0 screens 0 everywhere, which leaves every pixel as it is: the
/// gradient's fade is at most 1, so no pixel gets more than that value.
bool tooDarkForEightBits(const QFLineGradient& gradient) noexcept
{
    const auto darkest = [](float channel) { return truncToInt(channel * 0.45f * 255.0f) == 0; };
    return darkest(gradient.red) && darkest(gradient.green) && darkest(gradient.blue);
}

/// Fills rows [top, bottom) of the line into `context`: the filler run over
/// a copy of the context whose clip rectangle keeps only those rows. The
/// filler works out each row from the polygon alone, so every row it fills
/// gets the bytes a fill over the whole clip rectangle gives it.
void fillRows(QFConvexFiller& filler, const Hexagon& hexagon, const QFLineGradient& gradient,
              const QFRenderContext& context, int top, int bottom)
{
    QFRenderContext rows = context;
    rows.pixels = context.pixels + static_cast<std::ptrdiff_t>(top - context.clipTop) * context.rowBytes;
    rows.clipTop = static_cast<std::int16_t>(top);
    rows.clipBottom = static_cast<std::int16_t>(bottom);
    filler.fillGradient(hexagon, kStart, rows, gradient);
}

/// True when row `row` holds a pixel that the line may reach and that is
/// not white yet.
template <typename T>
bool rowCanChange(const QFOutputPixels<T>& output, const RowReach& reach, int row, int firstColumn, int lastColumn)
{
    int first = 0;
    int last = 0;
    reach.columns(row, firstColumn, lastColumn, first, last);
    for (int column = first; column < last; ++column) {
        if (!isWhite(output.colourAt(column, row))) {
            return true;
        }
    }
    return false;
}

template <typename T>
void fillChangeableRows(QFConvexFiller& filler, const Hexagon& hexagon, const QFLineGradient& gradient,
                        const QFRenderContext& context)
{
    QFOutputPixels<T> output;
    if (!outputPixels(context, output)) {
        return;
    }
    // The rows and columns the filler may write: the clip rectangle within
    // the frame, and of its rows those the polygon reaches.
    const int firstColumn = std::max(0, static_cast<int>(context.clipLeft));
    const int lastColumn = std::min(static_cast<int>(context.clipRight), static_cast<int>(context.width));
    double high = std::numeric_limits<double>::infinity();
    double low = -high;
    for (const QFPoint3& point : hexagon) {
        high = std::min(high, point.y);
        low = std::max(low, point.y);
    }
    const int firstRow = std::max({0, static_cast<int>(context.clipTop), truncClamped<int>(std::floor(high)) - 1});
    const int lastRow = std::min({static_cast<int>(context.clipBottom), static_cast<int>(context.height),
                                  truncClamped<int>(std::floor(low)) + 2});
    if (firstColumn >= lastColumn) {
        return;
    }
    const RowReach reach(hexagon);
    int runTop = -1;
    int runBottom = -1;
    for (int row = firstRow; row < lastRow; ++row) {
        if (!rowCanChange(output, reach, row, firstColumn, lastColumn)) {
            continue;
        }
        if (runTop >= 0 && row - runBottom > kLargestFilledGap) {
            fillRows(filler, hexagon, gradient, context, runTop, runBottom);
            runTop = -1;
        }
        if (runTop < 0) {
            runTop = row;
        }
        runBottom = row + 1;
    }
    if (runTop >= 0) {
        fillRows(filler, hexagon, gradient, context, runTop, runBottom);
    }
}

} // namespace

void QFLineBatch::draw(const QFLine& line)
{
    // The hexagon lies within 2√2 pixels of the line, and the filler's
    // rounding reaches an eighth of a pixel further: a line that keeps 4
    // pixels off one side of the clip rectangle writes nothing, which a band
    // of a pass finds out here for most of an element's lines.
    constexpr float kReach = 4.0f;
    const float top = static_cast<float>(context_.clipTop) - kReach;
    const float bottom = static_cast<float>(context_.clipBottom) + kReach;
    const float left = static_cast<float>(context_.clipLeft) - kReach;
    const float right = static_cast<float>(context_.clipRight) + kReach;
    if ((line.startY < top && line.endY < top) || (line.startY > bottom && line.endY > bottom) ||
        (line.startX < left && line.endX < left) || (line.startX > right && line.endX > right)) {
        return;
    }
    Hexagon hexagon;
    if (!linePolygon(context_, line, hexagon)) {
        return;
    }
    const QFLineGradient gradient(line, context_);
    if (context_.bitDepth == 8 && tooDarkForEightBits(gradient)) {
        return;
    }
    visitDepth(context_, false, [&](auto channel) {
        fillChangeableRows<decltype(channel)>(filler_, hexagon, gradient, context_);
        return true;
    });
}
