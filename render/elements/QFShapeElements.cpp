#include "render/elements/QFShapeElements.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFNoise.h"
#include "render/base/QFPass.h"
#include "render/pixels/QFStackBlur.h"
#include "render/raster/QFSubPixel.h"

#include <algorithm>
#include <cmath>

namespace {

/// Pixels beyond a shape's extent that a fill can still touch: the
/// anti-aliased edge rounds outward to whole pixels on both sides.
constexpr double kEdgeAllowance = 4.0;

// A shape that passes `reaches` lies within its extent of a centre within
// its extent and margin of a frame (at most 32,767 pixels): all of its
// points stay inside the rasterizer's coordinate range.
static_assert(32767.0 + 2.0 * kCoordinateBand + kEdgeAllowance + 2.0 * kMaxStackBlurRadius < kSubPixelCoordinateLimit);

int banded(float value, float size) noexcept
{
    return truncClamped<int>(std::clamp(value, -kCoordinateBand, size + kCoordinateBand));
}

} // namespace

QFShapeBand::QFShapeBand(const QFRenderContext& context) noexcept
    : clipLeft_(context.clipLeft), clipTop_(context.clipTop), clipRight_(context.clipRight),
      clipBottom_(context.clipBottom), width_(context.width), height_(context.height)
{
    if (context.clipTop == context.clipBottom && context.pass != nullptr) {
        // An empty band makes the set-ups of the whole pass: the shapes that
        // reach the pass's rows are filled (their blurred buffers made), and
        // nothing is written.
        clipTop_ = passClipTop(context);
        clipBottom_ = passClipBottom(context);
    }
    setDrawable();
}

QFShapeBand QFShapeBand::ofPass(const QFRenderContext& context) noexcept
{
    QFShapeBand band;
    band.clipLeft_ = context.clipLeft;
    band.clipRight_ = context.clipRight;
    band.clipTop_ = passClipTop(context);
    band.clipBottom_ = passClipBottom(context);
    band.width_ = context.width;
    band.height_ = context.height;
    band.setDrawable();
    return band;
}

void QFShapeBand::setDrawable() noexcept
{
    drawable_ = width_ > 0.0f && height_ > 0.0f && clipLeft_ < clipRight_ && clipTop_ < clipBottom_;
}

bool QFShapeBand::reaches(double x, double y, double extent, float blur) const noexcept
{
    if (!drawable_ || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(extent)) {
        return false;
    }
    const double size = std::fabs(extent);
    if (size > kCoordinateBand) {
        return false;
    }
    // A blurred fill composites its shape's box widened by twice the radius.
    const double margin = size + kEdgeAllowance + 2.0 * static_cast<double>(boundedBlurRadius(blur));
    return x + margin > clipLeft_ && x - margin < clipRight_ && y + margin > clipTop_ && y - margin < clipBottom_;
}

bool QFShapeBand::reachesBox(double x, double y, double halfWidth, double halfHeight, float blur) const noexcept
{
    if (!drawable_ || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(halfWidth) ||
        !std::isfinite(halfHeight)) {
        return false;
    }
    const double across = std::fabs(halfWidth);
    const double down = std::fabs(halfHeight);
    if (std::max(across, down) > kCoordinateBand) {
        return false;
    }
    const double spread = kEdgeAllowance + 2.0 * static_cast<double>(boundedBlurRadius(blur));
    return x + across + spread > clipLeft_ && x - across - spread < clipRight_ && y + down + spread > clipTop_ &&
           y - down - spread < clipBottom_;
}

int QFShapeBand::bandedX(float x) const noexcept
{
    return banded(x, width_);
}

int QFShapeBand::bandedY(float y) const noexcept
{
    return banded(y, height_);
}

bool flareAxis(const QFRenderContext& context, QFFlareAxis& axis) noexcept
{
    axis.dx = context.centreX - context.lightX;
    axis.dy = context.centreY - context.lightY;
    if (axis.dx == 0.0f) {
        axis.dx = 1.0f;
    }
    if (axis.dy == 0.0f) {
        axis.dy = 1.0f;
    }
    axis.length = std::hypot(axis.dx, axis.dy);
    // NaN fails the first test.
    if (!(axis.length >= kMinAxisLength) || !std::isfinite(axis.length)) {
        return false;
    }
    axis.ux = axis.dx / axis.length;
    axis.uy = axis.dy / axis.length;
    axis.angle = std::atan2(axis.dy, axis.dx);
    return true;
}

float boundedBlurRadius(float radius) noexcept
{
    // NaN fails the comparison and gives 0.
    return radius > 0.0f ? std::min(radius, static_cast<float>(kMaxStackBlurRadius)) : 0.0f;
}

bool subElementVisible(float d, float m, int i) noexcept
{
    return d < m + hashNoiseAbs(i) * (0.75f * m - m);
}

std::uint8_t colourByte(float value) noexcept
{
    // NaN fails the comparison and gives 0.
    return value > 0.0f ? static_cast<std::uint8_t>(std::min(255.0f, value)) : std::uint8_t{0};
}

std::array<std::uint8_t, 4> fillColour(float red, float green, float blue) noexcept
{
    return {colourByte(red), colourByte(green), colourByte(blue), 255};
}
