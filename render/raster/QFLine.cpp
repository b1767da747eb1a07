#include "render/raster/QFLine.h"

#include "render/base/QFApproxLength.h"
#include "render/base/QFFloatToInt.h"
#include "render/base/QFHypot.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/raster/QFLineBatch.h"
#include "render/raster/QFLineGradient.h"
#include "render/raster/QFSegmentClip.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace {

/// 2π as the nearest float.
constexpr float kTwoPi = 6.2831855f;

/// Lines are cut to this far around the clip rectangle before the narrow
/// scan turns their coordinates into integers. It is far enough that no line
/// an element can see is changed by the cut (a cut would move the scan's
/// reference column and shift the line by a fraction of a pixel).
constexpr double kScanBandMargin = 1 << 20;

/// Beyond this fade length the scan measures distances with hypotf instead
/// of the integer table.
constexpr float kFarFadeLength = 16000.0f;

/// floor(v) for the scan's reference pixel, saturating like truncToInt.
int floorToInt(float v) noexcept
{
    return truncToInt(std::floor(v));
}

int clampToInt(std::int64_t v) noexcept
{
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

/// The coverage of a fully covered pixel: the depth's white.
template <typename T>
constexpr float kFullCoverage = static_cast<float>(QFPixelTraits<T>::kWhite);

/// The value screened onto a channel for a coverage (0..white) and an
/// intensity (0 or more): the product, truncated in 8 and 16 bits and
/// limited to white.
template <typename T>
T lineSource(float coverage, float intensity) noexcept
{
    if constexpr (std::is_floating_point_v<T>) {
        return std::min(1.0f, coverage * intensity);
    } else {
        return static_cast<T>(std::min<int>(QFPixelTraits<T>::kWhite, truncToInt(coverage * intensity)));
    }
}

/// One pass of the narrow scan: the pixels of one major step, written by
/// their minor coordinate.
template <typename T>
class ScanWriter {
public:
    ScanWriter(const QFOutputPixels<T>& output, const QFRenderContext& context, bool xMajor) noexcept
        : output_(output), table_(context.globalTables), left_(context.clipLeft), top_(context.clipTop),
          right_(context.clipRight), bottom_(context.clipBottom), xMajor_(xMajor)
    {
    }

    void setIntensity(float red, float green, float blue) noexcept
    {
        red_ = red;
        green_ = green;
        blue_ = blue;
    }

    /// Screens the line's colour at `coverage` (limited to 0..white) onto
    /// the pixel at minor coordinate k of major step i, when it lies inside
    /// the clip rectangle.
    void plot(int i, int k, float coverage) const noexcept
    {
        const int x = xMajor_ ? i : k;
        const int y = xMajor_ ? k : i;
        if (x < left_ || x >= right_ || y < top_ || y >= bottom_) {
            return;
        }
        const float c = std::clamp(coverage, 0.0f, kFullCoverage<T>);
        T* const pixel = output_.colourAt(x, y);
        pixel[0] = QFPixelTraits<T>::screen(pixel[0], lineSource<T>(c, red_), table_);
        pixel[1] = QFPixelTraits<T>::screen(pixel[1], lineSource<T>(c, green_), table_);
        pixel[2] = QFPixelTraits<T>::screen(pixel[2], lineSource<T>(c, blue_), table_);
    }

private:
    QFOutputPixels<T> output_;
    const std::uint8_t* table_;
    int left_;
    int top_;
    int right_;
    int bottom_;
    bool xMajor_;
    float red_ = 0.0f;
    float green_ = 0.0f;
    float blue_ = 0.0f;
};

/// Major steps [first, last] of the narrow scan.
struct StepRange {
    int first;
    int last;
};

/// The steps of `steps` whose pixels can lie in the minor range [low, high)
/// of the clip rectangle. Step i writes only within 2 pixels of its minor
/// coordinate c = (i − first) × slope + minorStart (worked out in float, a
/// fraction of a pixel off the exact value even a million pixels out), so
/// the steps whose c lies more than 3 pixels outside the range write
/// nothing: a band of a pass, or a frame the line only grazes, is scanned
/// for the steps that reach it, not for the line's whole length.
StepRange stepsReaching(StepRange steps, int first, float slope, float minorStart, int low, int high) noexcept
{
    constexpr double kReach = 3.0;
    const double below = static_cast<double>(low) - kReach - static_cast<double>(minorStart);
    const double above = static_cast<double>(high) + kReach - static_cast<double>(minorStart);
    if (slope == 0.0f) {
        return below <= 0.0 && above >= 0.0 ? steps : StepRange{steps.first, steps.first - 1};
    }
    const double a = static_cast<double>(first) + below / static_cast<double>(slope);
    const double b = static_cast<double>(first) + above / static_cast<double>(slope);
    const double from = std::floor(std::min(a, b)) - 1.0;
    const double to = std::ceil(std::max(a, b)) + 1.0;
    // A nearly upright (or level) line beside the range reaches it only
    // billions of steps away, beyond int: turning such a bound into an int
    // is undefined (x86 gives INT_MIN, which made the scan walk 2^31 steps
    // that draw nothing). A range wholly beyond the steps is empty.
    if (from > static_cast<double>(steps.last) || to < static_cast<double>(steps.first)) {
        return {steps.first, steps.first - 1};
    }
    return {static_cast<int>(std::max(static_cast<double>(steps.first), from)),
            static_cast<int>(std::min(static_cast<double>(steps.last), to))};
}

bool lineIsFinite(const QFLine& line) noexcept
{
    return allFinite(line.startX, line.startY, line.endX, line.endY, line.red, line.green, line.blue,
                     line.lineWidth);
}

/// Where the narrow scan runs for a line: its axis, its fade, and the major
/// steps it visits.
struct ScanGeometry {
    bool xMajor = false;
    bool far = false;        ///< fade distances by hypot instead of the table
    float fadeLength = 0.0f;
    std::int64_t cx = 0;     ///< fade centre
    std::int64_t cy = 0;
    float slope = 0.0f;      ///< minor per major step
    float minorStart = 0.0f;
    int first = 0;           ///< the line's first major step, before clipping
    StepRange steps{0, -1};  ///< the steps visited; empty when none
};

/// The scan of a finite line over the context's clip rectangle.
ScanGeometry scanGeometry(const QFLine& line, const QFRenderContext& context) noexcept
{
    ScanGeometry scan;
    // End points at pixel centres.
    float sx = line.startX + 0.5f;
    float sy = line.startY + 0.5f;
    float ex = line.endX + 0.5f;
    float ey = line.endY + 0.5f;

    // The fade centre and length come from the points the caller gave,
    // before any swap or cut.
    const bool fromMiddle = line.fadeMode == 2;
    scan.cx = fromMiddle ? truncToInt((sx + ex) * 0.5f) : truncToInt(sx);
    scan.cy = fromMiddle ? truncToInt((sy + ey) * 0.5f) : truncToInt(sy);
    const int a = truncToInt(std::fabs(ex - sx));
    const int b = truncToInt(std::fabs(ey - sy));
    scan.fadeLength = std::hypot(static_cast<float>(a), static_cast<float>(b));
    scan.far = scan.fadeLength > kFarFadeLength;
    if (scan.fadeLength == 0.0f) {
        scan.fadeLength = 0.1f;
    }
    if (fromMiddle) {
        scan.fadeLength *= 0.5f;
    }

    // Scan along the longer axis, in increasing order; a 45° line by rows.
    const bool xMajor = std::fabs(ex - sx) > std::fabs(ey - sy);
    scan.xMajor = xMajor;
    if ((xMajor && ex < sx) || (!xMajor && ey < sy)) {
        std::swap(sx, ex);
        std::swap(sy, ey);
    }
    const QFBand band = bandAround(context.clipLeft, context.clipTop, context.clipRight, context.clipBottom,
                                   kScanBandMargin);
    if (!clipSegmentToBand(sx, sy, ex, ey, band)) {
        return scan;
    }
    const float dx = ex - sx;
    const float dy = ey - sy;
    scan.slope = xMajor ? (dx != 0.0f ? dy / dx : 0.0f) : (dy != 0.0f ? dx / dy : 0.0f);
    scan.minorStart = xMajor ? sy : sx;
    scan.first = floorToInt(xMajor ? sx : sy);
    const int last = floorToInt(xMajor ? ex : ey);
    const int clipMin = xMajor ? context.clipLeft : context.clipTop;
    const int clipMax = xMajor ? context.clipRight : context.clipBottom;
    const int start = std::max(scan.first, clipMin);
    // The exclusive clip edge itself is visited; the pixel test drops it.
    const int stop = std::min(last, clipMax);
    if (start > clipMax || last < clipMin) {
        return scan;
    }
    scan.steps = stepsReaching({start, stop}, scan.first, scan.slope, scan.minorStart,
                               xMajor ? context.clipTop : context.clipLeft,
                               xMajor ? context.clipBottom : context.clipRight);
    return scan;
}

/// The narrow scan: one to three pixels across the line per major step,
/// with the fade measured once per step.
template <typename T>
void scanLine(const QFLine& line, const QFRenderContext& context) noexcept
{
    QFOutputPixels<T> output;
    if (!outputPixels(context, output) || (QFPixelTraits<T>::kBitDepth == 8 && context.globalTables == nullptr) ||
        !lineIsFinite(line)) {
        return;
    }
    const ScanGeometry scan = scanGeometry(line, context);
    const bool xMajor = scan.xMajor;
    const float hw = line.lineWidth * 0.5f;
    constexpr float kFull = kFullCoverage<T>;
    ScanWriter<T> writer(output, context, xMajor);
    for (int i = scan.steps.first; i <= scan.steps.last; ++i) {
        // The minor coordinate is measured from the first pixel column (or
        // row), not from the exact start: the system's sub-pixel offset.
        const float c = static_cast<float>(i - scan.first) * scan.slope + scan.minorStart;
        const int ic = truncToInt(c);
        const std::int64_t offsetX = xMajor ? scan.cx - i : scan.cx - ic;
        const std::int64_t offsetY = xMajor ? scan.cy - ic : scan.cy - i;
        const float d = scan.far ? hypotFloat(static_cast<float>(offsetX), static_cast<float>(offsetY))
                                 : static_cast<float>(approxLength(clampToInt(offsetX), clampToInt(offsetY)));
        const float f = (scan.fadeLength - d) / scan.fadeLength;
        writer.setIntensity(std::max(0.0f, f * line.red), std::max(0.0f, f * line.green),
                            std::max(0.0f, f * line.blue));

        const float lo = c - hw;
        const float hi = c + hw;
        const int hiPixel = truncToInt(hi);
        const float tail = (hi - static_cast<float>(hiPixel)) * kFull;
        if (truncToInt(lo) == ic) {
            writer.plot(i, ic, (static_cast<float>(ic + 1) - lo) * kFull);
            writer.plot(i, ic + 1, tail);
        } else {
            const int j = truncToInt(c - 1.0f);
            writer.plot(i, j, (static_cast<float>(ic) - lo) * kFull);
            if (hiPixel == ic) {
                writer.plot(i, j + 1, tail);
            } else {
                writer.plot(i, j + 1, kFull);
                writer.plot(i, j + 2, tail);
            }
        }
    }
}

float unitClamp(float v) noexcept
{
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

std::int64_t narrowScanSteps(const QFLine& line, const QFRenderContext& context) noexcept
{
    if (!lineIsFinite(line)) {
        return 0;
    }
    const StepRange steps = scanGeometry(line, context).steps;
    return std::max<std::int64_t>(0, std::int64_t{steps.last} - steps.first + 1);
}

bool drawLine(const QFLine& line, QFRenderContext& context)
{
    if (context.width > kNarrowScanMaxSize || context.height > kNarrowScanMaxSize) {
        drawLineAsPolygon(context, line);
    } else if (context.bitDepth == 32) {
        drawLineFloat(line, context);
    } else {
        drawLineAA(line, context);
    }
    return true;
}

bool drawWideLine(const QFLine& line, QFRenderContext& context)
{
    drawLineAsPolygon(context, line);
    return true;
}

bool drawLineAA(const QFLine& line, QFRenderContext& context)
{
    if (context.bitDepth == 8) {
        scanLine<std::uint8_t>(line, context);
    } else if (context.bitDepth == 16) {
        scanLine<std::uint16_t>(line, context);
    }
    return true;
}

bool drawLineFloat(const QFLine& line, QFRenderContext& context)
{
    if (context.bitDepth == 32) {
        scanLine<float>(line, context);
    }
    return true;
}

bool drawRayFan(float length, int count, float gain, float cx, float cy, float turn, QFRenderContext& context,
                float fr, float fg, float fb)
{
    if (count <= 0) {
        return true;
    }
    const float reach = static_cast<float>(truncToInt(length * gain + length * 10.0f) / 2);
    const int middle = count / 2;
    const float half = static_cast<float>(count) / 2.0f;
    const float red = fr * fr;
    const float green = fg * fg;
    const float blue = fb * fb;
    QFLineBatch lines(context);
    for (int i = 0; i < count; ++i) {
        const float angle = static_cast<float>(i) / 255.0f + turn * kTwoPi;
        const float tent = 1.0f - std::fabs(static_cast<float>(middle - i) / half);
        const float w = gain * (tent * tent);
        const QFLine ray{cx, cy, cx + std::sin(angle) * reach, cy + std::cos(angle) * reach,
                         unitClamp(w * red), 1.8f, unitClamp(w * green), unitClamp(w * blue), 1};
        lines.draw(ray);
    }
    return true;
}

bool drawGuideLines(QFRenderContext& context)
{
    const float w = static_cast<float>(context.width);
    const float h = static_cast<float>(context.height);
    drawLine(QFLine{w, 0.0f, 0.0f, h, 1.0f, 1.0f, 0.0f, 0.0f, 2}, context);
    drawLine(QFLine{w, h, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 2}, context);
    return true;
}
