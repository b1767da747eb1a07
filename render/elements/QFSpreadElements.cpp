#include "render/base/QFFloatToInt.h"
#include "render/base/QFNoise.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFRadialElements.h"
#include "render/elements/QFShapeElements.h"
#include "render/elements/QFSpreadRandoms.h"
#include "render/raster/QFPath.h"
#include "render/raster/QFRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

/// The most sub-elements a spread draws: the editor's largest count, to
/// which the flare reader also holds a file's count.
constexpr int kMaxSubElements = 100;
/// Every shape is filled at full strength.
constexpr int kFullAlpha = 256;

int subElementCount(const QFElementRecord& element) noexcept
{
    return std::min<int>(element.count, kMaxSubElements);
}

/// The smallest blur of a softened sub-element: 0.45 % of the frame width
/// per unit of softness.
float minimumBlur(const QFRenderContext& context, float soft) noexcept
{
    return static_cast<float>(context.width) * 0.0045f * soft;
}

/// A sub-element's blur: a softness of 0 never blurs; any other softness
/// blurs by at least the minimum.
float softBlur(float blur, float soft, float minBlur) noexcept
{
    return boundedBlurRadius(soft > 0.0f ? std::max(minBlur, blur) : blur);
}

/// Colour gains shared by the sub-elements of one spread: the element's
/// brightness times the light colour per channel, and a light factor.
struct SpreadGains {
    float red;
    float green;
    float blue;
    float light; ///< kL
};

/// Vertical PolySpread's colour: level × gain × kL × colour × jitter per
/// channel, in that order.
std::array<std::uint8_t, 4> levelledColour(const QFElementRecord& element, const SpreadGains& gains, float level,
                                           const QFSpreadColour& jitter) noexcept
{
    return fillColour(level * gains.red * gains.light * static_cast<float>(element.color1.r) * jitter.red,
                      level * gains.green * gains.light * static_cast<float>(element.color1.g) * jitter.green,
                      level * gains.blue * gains.light * static_cast<float>(element.color1.b) * jitter.blue);
}

/// The spreads' colour: colour × kL × gain × jitter per channel, in that
/// order.
std::array<std::uint8_t, 4> spreadColour(const QFElementRecord& element, const SpreadGains& gains,
                                         const QFSpreadColour& jitter) noexcept
{
    return fillColour(static_cast<float>(element.color1.r) * gains.light * gains.red * jitter.red,
                      static_cast<float>(element.color1.g) * gains.light * gains.green * jitter.green,
                      static_cast<float>(element.color1.b) * gains.light * gains.blue * jitter.blue);
}

} // namespace

bool renderVerticalPolySpread(const QFElementRecord& element, QFRenderContext& context)
{
    const QFShapeBand band(context);
    if (!band.drawable()) {
        return true;
    }
    const int w = context.width;
    const float width = static_cast<float>(w);
    const float largerSide = static_cast<float>(std::max(context.width, context.height));
    const float soft = std::clamp(element.ext[0], 0.0f, 100.0f) / 25.0f;
    const float minBlur = minimumBlur(context, soft);
    const SpreadGains gains{element.brightness * context.colorR, element.brightness * context.colorG,
                            element.brightness * context.colorB, element.brightness * context.brightness};
    const float sizeScale = element.scale * context.scale;
    const float dx = context.centreX - context.lightX;
    const float dy = context.centreY - context.lightY;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float start = element.position - element.softness / 10.0f;
    const float span = 2.0f * element.softness / 10.0f;
    // The ellipses fade in as the light leaves the flare centre.
    const float near = 2.0f * distance / width > 0.5f ? 1.0f : 4.0f * distance / width;
    if (!allFinite(soft, distance, start, span, sizeScale, element.angle, element.aux1)) {
        return true;
    }

    QF_Rasterizer rasterizer(3);
    rasterizer.pushState();
    QFPath ellipse;
    const int count = subElementCount(element);
    for (int i = 0; i < count; ++i) {
        if (!subElementVisible(distance, largerSide, i)) {
            continue;
        }
        const int b = element.seed1 + i;
        const int sized = element.seed1 < 0 ? 0 : b;
        const float k = hashNoise(element.seed1 < 0 ? 900 : b + 900);
        const float j = hashNoise(b + 600);
        const float g = k < 0.0f ? k + 1.0f : 1.0f - k;
        const float level = std::min(g, 0.5f) * 1.5f * near + 0.25f;
        // t = 0 is the flare centre, −1 the light; positive t lies beyond the
        // centre.
        const float t = (k + 1.0f + j * (distance / width) * 0.5f) * span + start;
        const float x = context.centreX + t * dx;
        const float y = context.centreY + t * dy;
        const float size =
            (hashNoiseAbs(sized + 920) * width * 5.0f / 100.0f + static_cast<float>(5 * w / 100) * (k * k)) * sizeScale;
        const float blur = static_cast<float>(w / 25) * (k * k) * hashNoiseAbs(sized + 520) * soft;
        rasterizer.blurRadius = softBlur(blur, soft, minBlur);
        const std::array<std::uint8_t, 4> colour = levelledColour(
            element, gains, level, spreadColourFactors(b, element.seed1, element.seed2, element.seed3));
        const float rx = size * element.angle;
        const float ry = size * element.aux1;
        if (band.reaches(x, y, std::max(std::fabs(rx), std::fabs(ry)), rasterizer.blurRadius)) {
            ellipse.setEllipse({x, y, 0.0}, rx, ry);
            rasterizer.fillPath(context, ellipse, colour, kFullAlpha, nullptr, 0.0);
        }
    }
    rasterizer.popState();
    return true;
}

bool renderSpread(const QFElementRecord& element, QFRenderContext& context, int mode)
{
    const QFShapeBand band(context);
    if (!band.drawable()) {
        return true;
    }
    const int w = context.width;
    const float width = static_cast<float>(w);
    const float largerSide = static_cast<float>(std::max(context.width, context.height));
    const float soft = std::clamp(element.softness, 0.0f, 100.0f) / 50.0f;
    const float minBlur = minimumBlur(context, soft);
    const QFCentre anchor = elementPosition(element, context);
    const float sizeScale = element.scale * context.scale;
    const SpreadGains gains{element.brightness * context.colorR, element.brightness * context.colorG,
                            element.brightness * context.colorB, 0.35f * context.brightness};
    // With spread tracking the sub-elements vanish one by one as the anchor
    // leaves the flare centre; without it all of them are drawn.
    float distance = 0.0f;
    if (element.blend != 0.0f) {
        const float ax = context.centreX - anchor.x;
        const float ay = context.centreY - anchor.y;
        distance = std::sqrt(ax * ax + ay * ay);
    }
    const float horizontalSpread = element.ext[0] / 5.0f;
    const float verticalSpread = element.ext[1];
    if (!allFinite(anchor.x, anchor.y, sizeScale, horizontalSpread, verticalSpread, element.angle, element.aux1)) {
        return true;
    }

    QF_Rasterizer rasterizer(3);
    rasterizer.pushState();
    QFPath shape;
    float previousHeight = 0.0f;
    const int count = subElementCount(element);
    for (int i = 0; i < count; ++i) {
        if (!subElementVisible(distance, largerSide, i)) {
            continue;
        }
        const int b = element.seed1 + i;
        const int sized = element.seed1 < 0 ? 0 : b;
        const float g = hashNoiseAbs(element.seed1 < 0 ? 900 : element.seed2 + i + 900);
        const QFSpreadSizes sizes = spreadSizeRandoms(i, element.seed1);
        const float w1 = static_cast<float>(w / 6) * sizeScale * sizes.p;
        const float w2 = w1 * sizes.q;
        const float x = anchor.x - width * sizes.r * horizontalSpread * hashNoiseAbs(sized + 105);
        // The vertical scatter uses the previous sub-element's height; the
        // first one sits on the anchor's row.
        const float y = anchor.y + 2.0f * previousHeight * hashNoise(sized + 900) * verticalSpread;
        previousHeight = w2;
        const std::array<std::uint8_t, 4> colour =
            spreadColour(element, gains, spreadColourFactors(b, element.seed1, element.seed2, element.seed3));
        const float blur = static_cast<float>(3 * w / 100) * (g * g) * hashNoiseAbs(sized + 520) * soft;
        rasterizer.blurRadius = softBlur(blur, soft, minBlur);
        const float rx = w1 * element.angle;
        const float ry = w2 * element.aux1;
        // Shapes without a positive size draw nothing, rectangles as ellipses.
        if (!(rx > 0.0f && ry > 0.0f) || !band.reaches(x, y, std::max(rx, ry), rasterizer.blurRadius)) {
            continue;
        }
        if (mode == 1) {
            const std::array<float, 4> box{x - rx, y - ry, x + rx, y + ry};
            shape.setRoundedRect(box, std::min(std::max(1.0f, ry / 4.0f), rx), true, true, true, true);
        } else {
            shape.setEllipse({x, y, 0.0}, rx, ry);
        }
        rasterizer.fillPath(context, shape, colour, kFullAlpha, nullptr, 0.0);
    }
    rasterizer.popState();
    return true;
}
