#include "render/base/QFFloatToInt.h"
#include "render/base/QFNoise.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFShapeElements.h"
#include "render/raster/QFMatrix3.h"
#include "render/raster/QFPath.h"
#include "render/raster/QFRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kMaxEllipses = 10;

/// One ellipse of the chain, and for slots 1 and up the two places of its
/// clip outline (an ellipse of twice its size): where it carves the
/// previous ellipse, and where it trims this one when it is the last.
struct TiltedEllipse {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    float cutX = 0.0f;
    float cutY = 0.0f;
    float trimX = 0.0f;
    float trimY = 0.0f;
};

using EllipseChain = std::array<TiltedEllipse, kMaxEllipses>;

/// What the whole chain shares.
struct ChainShape {
    float sizeScale; ///< sc
    float base;      ///< the smallest radius
    float aspect;    ///< height / width of every ellipse
    float stretch;   ///< k = 2D / width: the steps grow with the light's distance D
};

/// Lays out the n ellipses along the axis: each one's random part halves,
/// each steps on by its predecessor's diameter times the stretch and then
/// by the spacing.
void layOutChain(const QFElementRecord& element, const QFRenderContext& context, const QFFlareAxis& axis,
                 const ChainShape& shape, int n, EllipseChain& chain)
{
    const QFShapeBand band(context);
    const float width = static_cast<float>(context.width);
    float x = context.centreX + element.position * axis.dx;
    float y = context.centreY + element.position * axis.dy;
    float previousRadius = 0.0f;
    float halving = 1.0f;
    for (int i = 0; i < n; ++i) {
        const int s1 = element.seed1 < 0 ? 0 : element.seed1 + i;
        const int s2 = element.seed2 < 0 ? 0 : element.seed2 + i;
        x += axis.ux * 2.0f * previousRadius * shape.stretch;
        y += axis.uy * 2.0f * previousRadius * shape.stretch;
        const float r = hashNoiseAbs(s1 + 920) * width * 3.0f / 100.0f * shape.sizeScale / halving + shape.base;
        TiltedEllipse& ellipse = chain[static_cast<std::size_t>(i)];
        if (i > 0) {
            // The previous centre counts in whole pixels.
            const TiltedEllipse& previous = chain[static_cast<std::size_t>(i - 1)];
            const float px = static_cast<float>(band.bandedX(previous.x));
            const float py = static_cast<float>(band.bandedY(previous.y));
            const float b = hashNoise(s2 + 910);
            ellipse.cutX = (x - px) * 0.5f + px + b * 2.0f * r * axis.ux;
            ellipse.cutY = (y - py) * 0.5f + py + b * 2.0f * r * axis.uy;
            const float c = hashNoise(s2 + 920) * r + 1.2f * r;
            ellipse.trimX = x + c * axis.ux;
            ellipse.trimY = y + c * axis.uy;
        }
        ellipse.x = x;
        ellipse.y = y;
        ellipse.radius = r;
        previousRadius = r;
        x += element.softness * axis.ux;
        y += element.softness * axis.uy;
        halving *= 2.0f;
    }
}

/// An ellipse of radius r (height r × aspect) tilted by the axis angle and
/// centred at (x, y).
void setTiltedEllipse(QFPath& path, const QFMatrix3& tilt, float r, float aspect, float x, float y)
{
    path.setEllipse({0.0, 0.0, 0.0}, r, r * aspect);
    path.transform(tilt);
    path.translate(x, y);
}

} // namespace

bool renderTiltedEllipses(const QFElementRecord& element, QFRenderContext& context)
{
    const QFShapeBand band(context);
    const int n = std::min<int>(element.count, kMaxEllipses);
    QFFlareAxis axis{};
    if (!band.drawable() || n <= 0 || !flareAxis(context, axis)) {
        return true;
    }
    // The whole chain shows or none of it: one test, at index 0.
    const float m = static_cast<float>(std::max(context.width, context.height));
    const float distance = std::sqrt(axis.dx * axis.dx + axis.dy * axis.dy);
    if (!subElementVisible(distance, m, 0)) {
        return true;
    }
    ChainShape shape{};
    shape.sizeScale = context.scale * element.scale;
    shape.base = static_cast<float>(3 * context.width / 100) * shape.sizeScale;
    shape.aspect = 1.0f - std::min(element.angle, 0.95f);
    shape.stretch = 2.0f * distance / static_cast<float>(context.width);
    if (!allFinite(shape.sizeScale, shape.base, shape.aspect, element.position, element.softness)) {
        return true;
    }
    const float blur = boundedBlurRadius(std::clamp(element.ext[0], 0.0f, 100.0f) / 10.0f * shape.base);
    const int alpha = truncToInt(std::min(element.brightness / 10.0f * context.brightness, 1.0f) * 255.0f);
    const std::array<std::uint8_t, 4> colour{element.color1.r, element.color1.g, element.color1.b, 255};

    EllipseChain chain;
    layOutChain(element, context, axis, shape, n, chain);

    QF_Rasterizer rasterizer(3);
    rasterizer.pushState();
    rasterizer.blurRadius = blur;
    QFMatrix3 tilt;
    tilt.rotate(axis.angle);
    QFPath outline;
    QFPath clip;
    const std::array<const QFPath*, 1> clips{&clip};
    // Every ellipse but the last is carved by its successor's clip outline,
    // the last is trimmed by its own, and a single ellipse is drawn whole.
    // Ellipses that cannot reach the clip rectangle are not built.
    for (int j = 0; j < n; ++j) {
        const TiltedEllipse& ellipse = chain[static_cast<std::size_t>(j)];
        if (!band.reaches(ellipse.x, ellipse.y, ellipse.radius * std::max(1.0f, shape.aspect), blur)) {
            continue;
        }
        setTiltedEllipse(outline, tilt, ellipse.radius, shape.aspect, ellipse.x, ellipse.y);
        if (j + 1 < n) {
            const TiltedEllipse& next = chain[static_cast<std::size_t>(j + 1)];
            setTiltedEllipse(clip, tilt, 2.0f * next.radius, shape.aspect, next.cutX, next.cutY);
            rasterizer.fillPathClipped(context, outline, clips, kClipDifference, colour, alpha, nullptr, 0.0);
        } else if (j > 0) {
            setTiltedEllipse(clip, tilt, 2.0f * ellipse.radius, shape.aspect, ellipse.trimX, ellipse.trimY);
            rasterizer.fillPathClipped(context, outline, clips, kClipIntersection, colour, alpha, nullptr, 0.0);
        } else {
            rasterizer.fillPath(context, outline, colour, alpha, nullptr, 0.0);
        }
    }
    rasterizer.popState();
    return true;
}
