// The polygon elements: Single Poly (16), one soft-edged regular polygon on
// the flare axis; Polygon Spread (3), a seeded scatter of such polygons on
// the far side of the flare centre; and Star Caustic (6), a star whose core
// is filled flat and whose rim fades to black, turned to face the flare
// centre. Single Poly and Polygon Spread may modulate their colour by the
// element's noise or lens texture.
//
// Element records come from files: a renderer draws nothing when a value it
// reads is not finite and caps its counts far above what the editor makes;
// colour bytes are limited to 0..255 before they are stored.
#include "render/elements/QFPolygonElements.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFHookArray.h"
#include "render/base/QFNoise.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFRadialElements.h"
#include "render/elements/QFSpreadRandoms.h"
#include "render/raster/QFPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

/// Polygons of a Polygon Spread (the editor makes at most 100); all of them
/// lie on one short stretch of the flare axis.
constexpr int kMaxSpreadPolygons = 1024;

/// 2π as the nearest float.
constexpr float kTwoPi = 6.2831855f;

/// The context has a frame and finite values for everything these elements
/// read.
bool contextDrawable(const QFRenderContext& context) noexcept
{
    return context.width > 0 && context.height > 0 &&
           allFinite(context.colorR, context.colorG, context.colorB, context.brightness, context.scale,
                     context.lightX, context.lightY, context.centreX, context.centreY);
}

template <typename... Floats>
bool drawable(const QFRenderContext& context, Floats... values) noexcept
{
    return contextDrawable(context) && allFinite(values...);
}

/// A colour channel as a byte: trunc(min(255, v)), and 0 for negative (or
/// NaN) values, which no byte can hold.
std::uint8_t colourByte(float v) noexcept
{
    return static_cast<std::uint8_t>(std::clamp(truncToInt(std::min(255.0f, v)), 0, 255));
}

/// The four bytes of a polygon colour: red, green, blue and 255.
struct PolygonColour {
    std::uint8_t rgba[4];
};

PolygonColour polygonColour(float red, float green, float blue) noexcept
{
    return {{colourByte(red), colourByte(green), colourByte(blue), 255}};
}

// ---- Star Caustic ---------------------------------------------------------------------

/// One corner of a star triangle.
struct StarPoint {
    float x;
    float y;
    const std::uint8_t* rgba;
};

/// Fills the triangle (a, b, c), edges 0→1, 1→2, 2→0: flat with a's colour
/// or smooth from each corner's colour.
bool fillTriangle(QFPolygon& triangle, const StarPoint (&corners)[3], bool smooth, QFRenderContext& context)
{
    triangle.count = 3;
    for (std::int16_t k = 0; k < 3; ++k) {
        QFPolygonVertex& vertex = triangle.vertices[k];
        vertex.x = corners[k].x;
        vertex.y = corners[k].y;
        std::copy_n(corners[k].rgba, 4, vertex.rgba);
        triangle.edgeFrom[k] = k;
        triangle.edgeTo[k] = static_cast<std::int16_t>((k + 1) % 3);
    }
    preparePolygon(triangle);
    return smooth ? fillPolygonSmooth8(triangle, context) : fillPolygonFlat(triangle, context);
}

} // namespace

bool renderSinglePoly(const QFElementRecord& element, QFRenderContext& context)
{
    QFElementTexture texture(element, context);
    if (!drawable(context, element.position, element.brightness, element.scale)) {
        return true;
    }
    const QFCentre p = axisPosition(context, element.position);
    const auto w = static_cast<float>(context.width);
    const float dy = context.centreY - p.y;
    const float dx = context.centreX - p.x;
    const float d = std::sqrt(dy * dy + dx * dx);
    const float u = d / w > 0.5f ? 1.0f : 2.0f * d / w;
    float level = element.brightness * context.brightness;
    if (element.check2 != 0) {
        // A negative fade rate dims the polygon near the flare centre, a
        // positive one far from it. The rate divides as reals, as the Image
        // Sprite's centre fade does: in whole numbers every rate from 1 to
        // 99 would be 0, and the "Center Fade Rate" a dead control there.
        const float v = static_cast<float>(element.count - 50) / 50.0f;
        const float a = std::fabs(v);
        level = level * ((1.0f - a) + (v < 0.0f ? a * u : (1.0f - u) * v));
    }
    // The element's brightness enters twice.
    const float gain = level * element.brightness;
    const PolygonColour colour = polygonColour(gain * context.colorR * static_cast<float>(element.color1.r),
                                               gain * context.colorG * static_cast<float>(element.color1.g),
                                               gain * context.colorB * static_cast<float>(element.color1.b));
    const float radius = context.scale * element.scale * static_cast<float>(context.width / 20);
    texture.placeAt(p);
    return drawSoftPolygon(element.softness, element.sides, radius, element.angle, p.x, p.y, colour.rgba, context,
                           element.check1 != 0);
}

bool renderPolygonSpread(const QFElementRecord& element, QFRenderContext& context)
{
    QFElementTexture texture(element, context);
    if (!drawable(context, element.position, element.brightness, element.scale, element.softness, element.ext[2])) {
        return true;
    }
    const auto w = static_cast<float>(context.width);
    const auto mx = static_cast<float>(std::max(context.width, context.height));
    const float lx = context.centreX - context.lightX;
    const float ly = context.centreY - context.lightY;
    const float d = std::sqrt(lx * lx + ly * ly);
    const float near = 2.0f * d / w > 0.5f ? 1.0f : 4.0f * d / w;
    const float size = context.scale * element.scale;
    const float spread = element.softness;
    const float axisStart = element.position - spread / 10.0f;
    const float verticalStep = static_cast<float>(context.height / 3);
    const float be = element.brightness;
    const float bc = context.brightness;
    const int count = std::min<int>(element.count, kMaxSpreadPolygons);
    bool allDrawn = true;
    for (int i = 0; i < count; ++i) {
        // Polygons vanish one by one as the light moves away from the
        // flare centre.
        if (!(d < mx - 0.25f * mx * hashNoiseAbs(i))) {
            continue;
        }
        const int m = i + element.seed1;
        const float n = element.seed1 < 0 ? hashNoise(900) : hashNoise(m + 900);
        const float jitter = hashNoise(m + 600);
        const float q = jitter * (d / w) * 0.5f;
        // Positive places lie on the far side of the flare centre from the
        // light.
        const float place = (n + 1.0f + q) * spread / 5.0f + axisStart;
        const QFCentre centre{context.centreX + place * lx,
                              context.centreY + place * ly + jitter * verticalStep * element.ext[2] / 100.0f};
        const float v = std::min(1.0f - std::fabs(n), 0.5f) * 1.5f * near + 0.25f;
        // The size seed is a 16-bit value.
        const int o = element.seed1 < 0 ? 0 : static_cast<std::int16_t>(element.seed1 + i);
        const float radius = hashNoiseAbs(o + 920) * w * 5.0f / 100.0f * size +
                             static_cast<float>(context.width / 20) * size * (n * n);
        const float rim = hashNoiseAbs(o + 520) * 50.0f;
        const QFSpreadColour f = spreadColourFactors(m, element.seed1, element.seed2, element.seed3);
        // The element's brightness enters twice.
        const PolygonColour colour =
            polygonColour(v * be * context.colorR * be * bc * static_cast<float>(element.color1.r) * f.red,
                          v * be * context.colorG * be * bc * static_cast<float>(element.color1.g) * f.green,
                          v * be * context.colorB * be * bc * static_cast<float>(element.color1.b) * f.blue);
        texture.placeAt(centre);
        // A failed polygon does not stop the others, but it is reported.
        allDrawn = drawSoftPolygon(rim, element.sides, radius, element.angle, centre.x, centre.y, colour.rgba, context,
                                   element.check1 != 0) &&
                   allDrawn;
    }
    return allDrawn;
}

bool drawStarCaustic(std::int16_t lobes, float radius, float angle, float cx, float cy, const std::uint8_t rgba[4],
                     QFRenderContext& context, bool anamorphic)
{
    if (lobes <= 0 || !allFinite(radius, angle, cx, cy)) {
        return true;
    }
    // Rounded up to even in int: 32767 + 1 does not fit 16 bits.
    const int n = std::min(lobes + (lobes & 1), kMaxStarCausticLobes);
    const float r = std::max(3.0f, radius);
    const float k = anamorphic ? 2.0f : 1.0f;
    const auto points = static_cast<std::size_t>(n) + 1;
    const QFHookArray<float> outerX(points);
    const QFHookArray<float> outerY(points);
    const QFHookArray<float> innerX(points);
    const QFHookArray<float> innerY(points);
    if (!outerX || !outerY || !innerX || !innerY) {
        return false;
    }
    float* const ox = outerX.get();
    float* const oy = outerY.get();
    float* const ix = innerX.get();
    float* const iy = innerY.get();
    const float step = kTwoPi / static_cast<float>(n);
    const float phi = angle / 57.29578f;
    const float sinPhi = std::sin(phi);
    const float cosPhi = std::cos(phi);
    for (int i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) * step;
        const float sinA = std::sin(a);
        const float cosA = std::cos(a);
        const float sinCubed = sinA * sinA * sinA;
        const float ex = r * sinCubed;
        const float ey = r * cosA;
        ox[i] = cx + k * (ex * cosPhi + ey * sinPhi);
        oy[i] = cy - (ey * cosPhi - ex * sinPhi);
        const float gx = 0.25f * r * sinCubed;
        const float gy = 0.04f * r * (cosA * cosA * cosA);
        ix[i] = cx + k * (gx * cosPhi + gy * sinPhi);
        iy[i] = cy - (gy * cosPhi - gx * sinPhi);
    }
    ox[n] = ox[0];
    oy[n] = oy[0];
    ix[n] = ix[0];
    iy[n] = iy[0];

    constexpr std::uint8_t kBlack[4] = {0, 0, 0, 0};
    QFPolygon triangle{};
    for (int i = 0; i < n; ++i) {
        if (!fillTriangle(triangle, {{ix[i], iy[i], rgba}, {ix[i + 1], iy[i + 1], rgba}, {cx, cy, rgba}}, false,
                          context)) {
            return false;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!fillTriangle(triangle, {{ix[i], iy[i], rgba}, {ox[i], oy[i], kBlack}, {ox[i + 1], oy[i + 1], kBlack}},
                          true, context) ||
            !fillTriangle(triangle,
                          {{ox[i + 1], oy[i + 1], kBlack}, {ix[i + 1], iy[i + 1], rgba}, {ix[i], iy[i], rgba}}, true,
                          context)) {
            return false;
        }
    }
    return true;
}

bool renderStarCaustic(const QFElementRecord& element, QFRenderContext& context)
{
    if (!drawable(context, element.position, element.brightness, element.scale)) {
        return true;
    }
    const QFCentre p = axisPosition(context, element.position);
    const float dx = context.centreX - p.x;
    const float dy = context.centreY - p.y;
    const float s = std::min(1.0f, 2.0f * std::sqrt(dx * dx + dy * dy) / static_cast<float>(context.width));
    const PolygonColour colour =
        polygonColour(s * context.colorR * static_cast<float>(element.color1.r) * element.brightness,
                      s * context.colorG * static_cast<float>(element.color1.g) * element.brightness,
                      s * context.colorB * static_cast<float>(element.color1.b) * element.brightness);
    const float radius = static_cast<float>(context.width / 10) * element.scale * context.scale;
    // The star's axis turns to face the flare centre (57.2, not 180 / π).
    const float angle = std::atan2(dy, dx) * 57.2f + 90.0f;
    return drawStarCaustic(element.sides, radius, angle, p.x, p.y, colour.rgba, context, element.check1 != 0);
}
