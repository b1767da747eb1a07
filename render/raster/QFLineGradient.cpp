#include "render/raster/QFLineGradient.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFPoint3.h"
#include "render/base/QFRenderContext.h"
#include "render/raster/QFConvexFiller.h"
#include "render/raster/QFLine.h"
#include "render/raster/QFSegmentClip.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

/// The hexagon is built from the line cut to this far around the clip
/// rectangle: the cut keeps the line's direction, so the visible band is the
/// same, and the filler never walks edges millions of pixels long.
constexpr double kPolygonBandMargin = 4096.0;

float unitClamp(float v) noexcept
{
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

QFLineGradient::QFLineGradient(const QFLine& lineToDraw, QFRenderContext& target) noexcept
    : line(&lineToDraw), context(&target), dx(lineToDraw.endX - lineToDraw.startX),
      dy(lineToDraw.endY - lineToDraw.startY), fadeCentreX(lineToDraw.startX), fadeCentreY(lineToDraw.startY),
      red(unitClamp(lineToDraw.red)), green(unitClamp(lineToDraw.green)), blue(unitClamp(lineToDraw.blue)),
      length(std::hypot(dx, dy))
{
    if (lineToDraw.fadeMode == 2) {
        fadeCentreX = (lineToDraw.startX + lineToDraw.endX) * 0.5f;
        fadeCentreY = (lineToDraw.startY + lineToDraw.endY) * 0.5f;
        length *= 0.5f;
    }
}

bool linePolygon(const QFRenderContext& context, const QFLine& line, std::array<QFPoint3, 6>& hexagon) noexcept
{
    if (!allFinite(line.startX, line.startY, line.endX, line.endY, line.red, line.green, line.blue, line.lineWidth)) {
        return false;
    }
    const float length = std::hypot(line.endX - line.startX, line.endY - line.startY);
    if (length == 0.0f || !std::isfinite(length)) {
        return false;
    }
    const float ux = (line.endX - line.startX) / length * 2.0f;
    const float uy = (line.endY - line.startY) / length * 2.0f;
    float sx = line.startX;
    float sy = line.startY;
    float ex = line.endX;
    float ey = line.endY;
    const QFBand band = bandAround(context.clipLeft, context.clipTop, context.clipRight, context.clipBottom,
                                   kPolygonBandMargin);
    if (!clipSegmentToBand(sx, sy, ex, ey, band)) {
        return false;
    }
    hexagon = {{
        {sx + ux - uy, sy + uy + ux, 0.0},
        {sx, sy, 0.0},
        {sx + ux + uy, sy + uy - ux, 0.0},
        {ex - ux + uy, ey - uy - ux, 0.0},
        {ex, ey, 0.0},
        {ex - ux - uy, ey - uy + ux, 0.0},
    }};
    return true;
}

void drawLineAsPolygon(QFRenderContext& context, const QFLine& line)
{
    std::array<QFPoint3, 6> hexagon;
    if (!linePolygon(context, line, hexagon)) {
        return;
    }
    const QFLineGradient gradient(line, context);
    constexpr std::array<std::uint8_t, 4> kStart{0, 0, 0, 255};
    QFConvexFiller filler;
    filler.fillGradient(hexagon, kStart, context, gradient);
}
