// Star Filter (new), element type 29: a star of tapered rays, each a
// quadrilateral filled with a gradient that is brightest at the star's inner
// circle and fades toward the tip, and a polygon at the centre. The star is
// drawn into a temporary layer, so that the rays blend with one another
// there, softened with the stack blur and screened onto the output as a
// whole.
#include "render/elements/QFElementRenderers.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFPoint3.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFLayer.h"
#include "render/pixels/QFStackBlur.h"
#include "render/raster/QFConvexFiller.h"
#include "render/raster/QFGradient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

namespace {

/// 2π as this element has it (slightly less than the nearest float).
constexpr float kTurn = 6.283184f;
constexpr int kMaxRays = 71;

using Colour = std::array<std::uint8_t, 4>;

/// The star's measures for one frame.
struct Star {
    float cx;
    float cy;
    int rays;
    float length;      ///< d: centre to the middle of a ray's tip
    float inner;       ///< e: radius of the inner circle
    float tipHalf;     ///< hw: half the width of a ray's tip
    float firstAngle;  ///< a0
    float step;        ///< angle between rays
    float intensity;   ///< A
    float fallOff;     ///< k of the exponential fade, 4 to 20
    float blurRadius;  ///< u
    float stretch;     ///< s: 2 anamorphic, else 1
    Colour rayColour;  ///< R
    Colour centreColour;
};

std::uint8_t rayChannel(std::uint8_t colour, float light) noexcept
{
    const float v = std::clamp(static_cast<float>(colour) * light / 255.0f, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(truncToInt(v * 255.0f));
}

std::uint8_t centreChannel(std::uint8_t channel, float intensity) noexcept
{
    return static_cast<std::uint8_t>(truncToInt(std::clamp(static_cast<float>(channel) * intensity, 0.0f, 255.0f)));
}

Star measureStar(const QFElementRecord& element, const QFRenderContext& context) noexcept
{
    Star star{};
    const float w = static_cast<float>(context.width);
    const float sc = context.scale * element.scale;
    const float b = context.brightness;
    star.rays = std::clamp<int>(element.count, 1, kMaxRays);
    star.cx = (context.lightX - context.centreX) * element.position + context.centreX;
    star.cy = (context.lightY - context.centreY) * element.position + context.centreY;
    float d = w * 7.0f / 100.0f * sc;
    d = d + d * b; // the rays lengthen with the light's brightness
    star.length = d;
    star.inner = element.ext[1] / 40.0f * d * 0.25f;
    star.tipHalf = (d * kTurn / static_cast<float>(star.rays) * 0.5f * (element.ext[2] / 50.0f)) * 0.5f;
    star.firstAngle = element.angle * kTurn / 360.0f;
    star.step = kTurn / static_cast<float>(star.rays);
    star.rayColour = {rayChannel(element.color1.r, context.colorR), rayChannel(element.color1.g, context.colorG),
                      rayChannel(element.color1.b, context.colorB), 255};
    star.intensity = b * element.brightness;
    star.centreColour = {centreChannel(star.rayColour[0], star.intensity),
                         centreChannel(star.rayColour[1], star.intensity),
                         centreChannel(star.rayColour[2], star.intensity), 255};
    star.fallOff = std::clamp(element.ext[4], 20.0f, 100.0f) / 100.0f * 20.0f;
    star.blurRadius = w * 3.0f / 100.0f * (element.softness / 200.0f) * sc;
    star.stretch = element.check1 != 0 ? 2.0f : 1.0f;
    return star;
}

/// Ray k: a quadrilateral from the inner circle's chord between the ray's
/// bounding angles out to a tip 2 × hw wide at distance d, with a gradient
/// from the tip (black) to the base on the inner circle (the ray colour).
void fillRay(const Star& star, int k, QFConvexFiller& filler, QFLayer& layer)
{
    const float a0 = star.firstAngle + static_cast<float>(k) * star.step;
    const float a1 = star.firstAngle + static_cast<float>(k + 1) * star.step;
    const float axis = a0 + star.step * 0.5f;
    const float s = star.stretch;
    const float baseX = star.cx + star.inner * std::cos(a0);
    const float baseY = star.cy + star.inner * std::sin(a0);
    const float reach = s * star.length;
    const float tipX = star.cx + reach * std::cos(axis);
    const float tipY = star.cy + reach * std::sin(axis);

    QFInverseFallOffGradient gradient;
    gradient.colour0 = {0, 0, 0, 255};
    gradient.colour1 = star.rayColour;
    gradient.originX = tipX;
    gradient.originY = tipY;
    gradient.directionX = baseX - tipX;
    gradient.directionY = baseY - tipY;
    gradient.squaredLength = gradient.directionX * gradient.directionX + gradient.directionY * gradient.directionY;
    gradient.intensity = star.intensity;
    gradient.shape = kFallOffExponential;
    gradient.fallOff = star.fallOff;

    const float d = star.length;
    const float hw = star.tipHalf;
    const float cosAxis = std::cos(axis);
    const float sinAxis = std::sin(axis);
    const std::array<QFPoint3, 4> quad{{
        {star.cx + s * (d * cosAxis - hw * sinAxis), star.cy + d * sinAxis + hw * cosAxis, 0.0},
        {star.cx + s * (d * cosAxis + hw * sinAxis), star.cy + d * sinAxis - hw * cosAxis, 0.0},
        {star.cx + s * star.inner * std::cos(a0), star.cy + star.inner * std::sin(a0), 0.0},
        {star.cx + s * star.inner * std::cos(a1), star.cy + star.inner * std::sin(a1), 0.0},
    }};
    filler.fill(quad, star.rayColour, layer, &gradient);
}

void fillCentre(const Star& star, QFConvexFiller& filler, QFLayer& layer)
{
    std::array<QFPoint3, kMaxRays> points{};
    const float r = 1.05f * star.inner;
    for (int k = 0; k < star.rays; ++k) {
        const float a = star.firstAngle + static_cast<float>(k) * star.step;
        points[static_cast<std::size_t>(k)] = {star.cx + star.stretch * r * std::cos(a), star.cy + r * std::sin(a), 0.0};
    }
    filler.fill(std::span(points.data(), static_cast<std::size_t>(star.rays)), star.centreColour, layer, nullptr);
}

void blurLayer(QFLayer& layer, float radius) noexcept
{
    const int r = truncToInt(radius);
    switch (layer.bitDepth) {
    case 8:
        stackBlur8(layer.pixels, layer.width, layer.height, r);
        break;
    case 16:
        stackBlur16(reinterpret_cast<std::uint16_t*>(layer.pixels), layer.width, layer.height, r);
        break;
    case 32:
        stackBlurFloat(reinterpret_cast<float*>(layer.pixels), layer.width, layer.height, r);
        break;
    default:
        break;
    }
}

bool starFinite(const QFElementRecord& element, const QFRenderContext& context) noexcept
{
    return allFinite(context.lightX, context.lightY, context.centreX, context.centreY, context.scale,
                     context.brightness, context.colorR, context.colorG, context.colorB, element.position,
                     element.brightness, element.scale, element.softness, element.angle, element.ext[1],
                     element.ext[2], element.ext[4]);
}

} // namespace

bool renderStarFilterNew(const QFElementRecord& element, QFRenderContext& context)
{
    if (!starFinite(element, context)) {
        return true;
    }
    const Star star = measureStar(element, context);
    QFLayer layer{};
    if (!createLayer(&context, &layer)) {
        return true;
    }
    QFConvexFiller filler;
    filler.init(3);
    for (int k = 0; k < star.rays; ++k) {
        fillRay(star, k, filler, layer);
    }
    fillCentre(star, filler, layer);
    filler.release();
    if (star.blurRadius > 0.0f) {
        blurLayer(layer, star.blurRadius);
    }
    compositeLayerScreen(layer, context);
    freeLayer(&layer, 1);
    return true;
}
