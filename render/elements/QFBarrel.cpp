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

constexpr int kMinSlices = 2;
constexpr int kMaxSlices = 6;
/// Every shape is filled at full strength.
constexpr int kFullAlpha = 256;

/// What the slices of one Barrel share.
struct BarrelFrame {
    QFFlareAxis axis;
    float skewX;  ///< hk
    float skewY;  ///< vk
    float stepUx; ///< ux
    float stepUy; ///< uy, which already carries the vertical skew
    float unit;   ///< the first slice's radius
    float gainR;
    float gainG;
    float gainB;
    float width;
    float largerSide;
};

/// A slice: where its shapes sit and how it is turned.
struct BarrelSlice {
    float rx;
    float ry;
    float rotation; ///< rot
    float jitter;
    float lift;     ///< V
    float cx;       ///< c
    float cy;
    float cutShift; ///< a: how far the cutting rectangle moves along the slice's normal
};

/// The ellipse of radii (rx, ry) about the origin, turned by `turn` and
/// moved to (x, y).
void setTurnedEllipse(QFPath& path, const QFMatrix3& turn, float rx, float ry, float x, float y)
{
    path.setEllipse({0.0, 0.0, 0.0}, rx, ry);
    path.transform(turn);
    path.translate(x, y);
}

/// The crescent's first shape: the slice's ellipse, turned by the rotation
/// less the jitter; from the second slice on a rectangle moved along the
/// normal cuts it, leaving a crescent. Then the second shape: the same
/// ellipse turned by the rotation alone and lifted by V along the normal.
void drawSlice(QF_Rasterizer& rasterizer, QFRenderContext& context, const QFShapeBand& band, const BarrelSlice& s,
               bool cut, const std::array<std::uint8_t, 4>& colour)
{
    const float normalX = std::sin(-s.rotation);
    const float normalY = std::cos(-s.rotation);
    QFPath ellipse;
    if (band.reaches(s.cx, s.cy, s.rx, rasterizer.blurRadius)) {
        QFMatrix3 turn;
        turn.rotate(s.rotation - s.jitter);
        setTurnedEllipse(ellipse, turn, s.rx, s.ry, s.cx, s.cy);
        if (cut) {
            QFPath rectangle;
            const std::array<float, 4> box{-s.rx - 2.0f, 2.0f - s.ry, s.rx + 2.0f, s.ry + 2.0f};
            rectangle.setRoundedRect(box, 0.0, true, true, true, true);
            rectangle.transform(turn);
            rectangle.translate(s.cx - normalX * s.ry * s.cutShift, s.cy - normalY * s.ry * s.cutShift);
            const std::array<const QFPath*, 1> clips{&rectangle};
            rasterizer.fillPathClipped(context, ellipse, clips, kClipDifference, colour, kFullAlpha, nullptr, 0.0);
        } else {
            rasterizer.fillPath(context, ellipse, colour, kFullAlpha, nullptr, 0.0);
        }
    }
    const float liftedX = s.cx + normalX * s.lift;
    const float liftedY = s.cy + normalY * s.lift;
    if (band.reaches(liftedX, liftedY, s.rx, rasterizer.blurRadius)) {
        QFMatrix3 turn;
        turn.rotate(s.rotation);
        setTurnedEllipse(ellipse, turn, s.rx, s.ry, liftedX, liftedY);
        rasterizer.fillPath(context, ellipse, colour, kFullAlpha, nullptr, 0.0);
    }
}

} // namespace

bool renderBarrel(const QFElementRecord& element, QFRenderContext& context)
{
    const QFShapeBand band(context);
    BarrelFrame barrel{};
    if (!band.drawable() || !flareAxis(context, barrel.axis)) {
        return true;
    }
    const QFFlareAxis& axis = barrel.axis;
    barrel.skewX = element.ext[3] / 100.0f;
    barrel.skewY = element.ext[4] / 100.0f;
    barrel.stepUx = axis.ux;
    barrel.stepUy = axis.uy * barrel.skewY;
    barrel.unit = static_cast<float>(context.width / 32) * context.scale * element.scale;
    barrel.gainR = element.brightness * context.colorR;
    barrel.gainG = element.brightness * context.colorG;
    barrel.gainB = element.brightness * context.colorB;
    barrel.width = static_cast<float>(context.width);
    barrel.largerSide = static_cast<float>(std::max(context.width, context.height));
    float x = context.lightX + barrel.skewX * axis.dx * (element.position + 0.25f);
    float y = context.lightY + barrel.skewY * axis.dy * (element.position + 0.25f);
    if (!allFinite(x, y, barrel.stepUx, barrel.stepUy, barrel.skewX, barrel.unit, element.softness)) {
        return true;
    }
    // The brightness is carried from slice to slice: every slice dims the
    // ones after it.
    float e = element.brightness * context.brightness;
    const int n = std::clamp<int>(element.count, kMinSlices, kMaxSlices);

    QF_Rasterizer rasterizer(3);
    rasterizer.pushState();
    rasterizer.blurRadius = boundedBlurRadius(element.ext[0]);
    for (int i = 0; i < n; ++i) {
        if (!subElementVisible(axis.length, barrel.largerSide, i)) {
            continue;
        }
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        const float g = hashNoise(element.seed1 < 0 ? 915 : element.seed1 + i + 915);
        const float peak = g < 0.0f ? g + 1.0f : 1.0f - g;
        const float level = std::min(peak, 0.5f) * 1.5f + 0.25f;
        const float fromLight = std::sqrt((x - context.lightX) * (x - context.lightX) +
                                          (y - context.lightY) * (y - context.lightY));
        const float fade = std::min(1.0f, 2.0f * fromLight / barrel.width);
        e = e * std::max(1.0f - fade, 0.2f);
        const std::array<std::uint8_t, 4> colour =
            fillColour(level * barrel.gainR * e * static_cast<float>(element.color1.r),
                       level * barrel.gainG * e * static_cast<float>(element.color1.g),
                       level * barrel.gainB * e * static_cast<float>(element.color1.b));

        const float noise = hashNoiseAbs(element.seed1 + i);
        BarrelSlice s{};
        s.rotation = t > 0.25f ? axis.angle - 1.57f * t : axis.angle;
        s.jitter = t < 0.3f ? 0.25f * noise : 0.0f;
        s.rx = (1.0f - t) * barrel.unit;
        s.ry = s.rx * std::min(t + 0.05f, 0.35f);
        s.lift = std::exp(-7.0f * t) * 10.0f * s.ry + 2.0f * s.ry;
        s.cx = x + 0.5f * s.lift * barrel.stepUy;
        s.cy = y - 0.5f * s.lift * barrel.stepUx;
        s.cutShift = noise + 0.5f;
        drawSlice(rasterizer, context, band, s, i > 0, colour);

        // The vertical step carries the vertical skew twice.
        const float step = std::max(2.0f * s.rx, noise * (element.softness / 10.0f) * axis.length);
        x += step * barrel.stepUx * barrel.skewX;
        y += step * barrel.stepUy * barrel.skewY;
    }
    rasterizer.popState();
    return true;
}
