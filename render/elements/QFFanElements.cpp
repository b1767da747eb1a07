// The fan elements: Chroma Fan (20), Chroma Hoop (15), Aperture Reflection
// (14) and Random Fan (11), each a fan of short anti-aliased lines from one
// point or one frame edge. Chroma Fan and Chroma Hoop draw every segment
// three times, in red, green and blue at slightly different places, which
// gives their colour fringes. Their only randomness is the hash noise.
//
// Element records come from files: a renderer draws nothing when a value it
// reads is not finite, and caps its counts (kMax... below) at the most the
// editor's ranges give, where the flare reader holds a file's values too, so
// that no record, read or made, keeps a render busy longer than the largest
// flare the editor can make. The lines themselves are cut to the frame
// before anything is turned into integers.
//
// A seed, count, side count or colour byte divided by a constant is divided
// as a float. In whole numbers most of these quotients (Chroma Fan's noise
// and radial offset, Chroma Hoop's noise and arc completeness, the aperture
// offset, width and size) would be 0 over the editor's whole range and the
// colours black; only quotients of the frame size are whole-number ones.
#include "render/elements/QFFanElements.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFNoise.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFElementLines.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFRadialElements.h"
#include "render/raster/QFLine.h"
#include "render/raster/QFLineBatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

/// Segments of a Chroma Fan, rays × cycles, six lines each: 30 rays per
/// unit of density up to 16, and up to 100 cycles. Past the cap the fan
/// keeps its angular extent with fewer rays.
constexpr int kMaxChromaFanSegments = 16 * 30 * 100;
/// Steps of a Chroma Hoop, two spokes of three lines each: 25 per unit of
/// density up to 100.
constexpr int kMaxHoopSteps = 25 * 100;
/// Spokes of one aperture fan: 5 per unit of spread up to 50.
constexpr int kMaxApertureSpokes = 5 * 50;
/// Pairs of fans of a Random Fan, each of up to 384 rays.
constexpr int kMaxRandomFans = 100;

using Colour = QFLineColour;

/// (colorR × c.r, colorG × c.g, colorB × c.b) / 255 × factor.
Colour tintedColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, float factor,
                    const QFRenderContext& context) noexcept
{
    return {static_cast<float>(r) / 255.0f * factor * context.colorR,
            static_cast<float>(g) / 255.0f * factor * context.colorG,
            static_cast<float>(b) / 255.0f * factor * context.colorB};
}

float unitLimit(float v) noexcept
{
    return std::clamp(v, 0.0f, 1.0f);
}

/// The context has a frame and finite values for everything the fans read.
bool contextDrawable(const QFRenderContext& context) noexcept
{
    return context.width > 0 && context.height > 0 &&
           allFinite(context.colorR, context.colorG, context.colorB, context.brightness, context.scale, context.angle,
                     context.lightX, context.lightY, context.centreX, context.centreY);
}

/// The context can be drawn into and the element's values are finite.
template <typename... Floats>
bool drawable(const QFRenderContext& context, Floats... values) noexcept
{
    return contextDrawable(context) && allFinite(values...);
}

QFLine fanLine(float x0, float y0, float x1, float y1, const Colour& colour, std::int16_t fadeMode) noexcept
{
    return {x0, y0, x1, y1, colour.red, kElementLineWidth, colour.green, colour.blue, fadeMode};
}

// ---- Chroma Fan ----------------------------------------------------------------------

/// Draws the segment from p + a to p + b and its mirror image through p.
void drawMirroredPair(QFCentre p, float ax, float ay, float bx, float by, const Colour& colour, QFLineBatch& lines)
{
    lines.draw(fanLine(p.x + ax, p.y + ay, p.x + bx, p.y + by, colour, kFadeFromMiddle));
    lines.draw(fanLine(p.x - ax, p.y - ay, p.x - bx, p.y - by, colour, kFadeFromMiddle));
}

// ---- Chroma Hoop ---------------------------------------------------------------------

/// The fixed values of one Chroma Hoop.
struct Hoop {
    QFCentre centre;  ///< P
    QFCentre light;
    Colour colour;    ///< r, g, b
    float length;     ///< o: the inner end's share of each spoke
    float spread;     ///< Hs: how far red and blue are pushed apart
    bool anamorphic;
};

/// One spoke at angle `turn` of the point q (relative to P): its green line
/// at the place itself, red pulled in by the spread and blue pushed out.
void drawHoopSpoke(const Hoop& hoop, float qx, float qy, float turn, float intensity, QFLineBatch& lines)
{
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    float ux = qx * c + qy * s + hoop.centre.x - hoop.light.x;
    const float uy = qy * c - qx * s + hoop.centre.y - hoop.light.y;
    if (hoop.anamorphic) {
        ux *= 2.0f;
    }
    const float lx = hoop.light.x;
    const float ly = hoop.light.y;
    const float o = hoop.length;
    const float hs = hoop.spread;
    const Colour green{0.0f, intensity * hoop.colour.green, 0.0f};
    const Colour red{intensity * hoop.colour.red, 0.0f, 0.0f};
    const Colour blue{0.0f, 0.0f, intensity * hoop.colour.blue};
    lines.draw(fanLine(lx + ux, ly + uy, lx + o * ux, ly + o * uy, green, kFadeFromMiddle));
    lines.draw(fanLine(lx + ux / hs, ly + uy / hs, lx + o * ux / hs, ly + o * uy / hs, red, kFadeFromMiddle));
    lines.draw(fanLine(lx + ux * hs, ly + uy * hs, lx + o * ux * hs, ly + o * uy * hs, blue, kFadeFromMiddle));
}

// ---- Aperture Reflection -------------------------------------------------------------

/// One frame edge that spokes can grow from.
struct ApertureEdge {
    float distance; ///< δ: the light's distance to the edge moved outward
    float originX;
    float originY;
    float angle;    ///< degrees
    bool coreNoise; ///< the core spokes of this edge are jittered
};

/// Spokes of a fan of c spokes: truncated, and limited to 0..the cap before
/// it is narrowed to 16 bits (where a wrapped negative count could turn
/// positive).
std::int16_t spokeCount(float c) noexcept
{
    return static_cast<std::int16_t>(std::clamp(truncClamped<int>(c), 0, kMaxApertureSpokes));
}

} // namespace

float smoothNoise(float x) noexcept
{
    const float a = hashNoise(truncToInt(x));
    const float b = hashNoise(truncToInt(x + 1.0f));
    return a + (b - a) * (x - std::trunc(x));
}

bool renderChromaFan(const QFElementRecord& element, QFRenderContext& context)
{
    if (element.count <= 0 || !drawable(context, element.position, element.brightness, element.scale,
                                        element.softness, element.angle)) {
        return true;
    }
    const int cycles = element.count;
    const int rays = std::min(element.sides < 1 ? 1 : element.sides * 30, std::max(1, kMaxChromaFanSegments / cycles));
    const float centreIndex = static_cast<float>(rays) * 0.5f;
    // The whole fan spans seed1 / 11.1 degrees.
    const float spacing = static_cast<float>(element.seed1) / 11.111111f / 57.29578f / static_cast<float>(rays);
    const float turn = element.angle / -57.29578f;
    const float noise = static_cast<float>(element.seed3 + 50) / 1000.0f;
    const auto w = static_cast<float>(context.width);
    const float radialStart = static_cast<float>(element.seed2 - 1) / 2000.0f * w * context.scale * element.scale;
    const float step = context.scale * element.scale * w * 0.15f / static_cast<float>(cycles);
    const float gain = frameFactor(context) * element.brightness;
    const Colour colour{unitLimit(gain * context.colorR * static_cast<float>(element.color1.r) / 255.0f / 10.0f),
                        unitLimit(gain * context.colorG * static_cast<float>(element.color1.g) / 255.0f / 10.0f),
                        unitLimit(gain * context.colorB * static_cast<float>(element.color1.b) / 255.0f / 10.0f)};
    const QFCentre p = axisPosition(context, element.position);
    const float fringe = element.softness / 100.0f;
    const float wide = element.check1 != 0 ? 2.0f : 1.0f;
    const bool taper = element.check2 != 0;
    QFLineBatch lines(context);

    for (int i = 0; i < rays; ++i) {
        const auto ray = static_cast<float>(i);
        const float t = taper ? (centreIndex - std::fabs(ray - centreIndex)) / centreIndex : 1.0f;
        const float o = hashNoise(i) * noise * spacing + (ray - centreIndex) * spacing + turn;
        const float sinO = std::sin(o);
        const float cosO = std::cos(o);
        const float vx = -sinO * step * wide;
        const float vy = cosO * step;
        const float sx = -sinO * radialStart * wide;
        const float sy = cosO * radialStart;
        const float fx = fringe * vx;
        const float fy = fringe * vy;
        for (int j = 0; j < cycles; ++j) {
            const float weight = static_cast<float>(cycles - j) / static_cast<float>(cycles);
            const auto near = static_cast<float>(j);
            const auto far = static_cast<float>(j + 1);
            const float ax = sx + near * vx;
            const float ay = sy + near * vy;
            const float bx = sx + far * vx;
            const float by = sy + far * vy;
            drawMirroredPair(p, ax - fx, ay - fy, bx - fx, by - fy, {colour.red * t * weight, 0.0f, 0.0f}, lines);
            drawMirroredPair(p, ax, ay, bx, by, {0.0f, colour.green * t * weight, 0.0f}, lines);
            drawMirroredPair(p, ax + fx, ay + fy, bx + fx, by + fy, {0.0f, 0.0f, colour.blue * t * weight}, lines);
        }
    }
    return true;
}

bool renderChromaHoop(const QFElementRecord& element, QFRenderContext& context)
{
    if (element.count <= 0 || !drawable(context, element.position, element.brightness, element.scale,
                                        element.softness, element.angle)) {
        return true;
    }
    const auto w = static_cast<float>(context.width);
    const float dx = context.centreX - context.lightX;
    const float dy = context.centreY - context.lightY;
    // The hoop fades in as the light leaves the flare centre.
    float s = 2.0f * std::sqrt(dx * dx + dy * dy) / w;
    if (s < 1.0f) {
        s = s * s;
    }
    s = s * static_cast<float>(std::min(3, context.width / 320)) * element.brightness;

    const int steps = std::min(element.count * 25, kMaxHoopSteps);
    const float half = std::max(1.0f, static_cast<float>(steps) * 0.5f);
    const float apogee = context.scale * element.scale;
    const QFCentre p = axisPosition(context, element.position);
    const float toCentreX = p.x - context.lightX;
    const float toCentreY = p.y - context.lightY;
    const float k = static_cast<float>(element.sides - 2) / 15.0f;
    const float arcStep = static_cast<float>(element.seed1) / 2000.0f * 3.1415925f / static_cast<float>(steps);
    const float halfStep = arcStep * 0.5f;
    const float chroma = (element.angle + 90.0f) / 600.0f;
    const float length = element.softness / 10.0f;
    const Hoop hoop{p,
                    {context.lightX, context.lightY},
                    tintedColour(element.color1.r, element.color1.g, element.color1.b, s, context),
                    length,
                    chroma * length + (1.0f - chroma),
                    element.check1 != 0};
    QFLineBatch lines(context);
    for (int e = 0; e < steps; ++e) {
        const float remaining = static_cast<float>(steps - e) / half;
        const float fade = static_cast<float>(e) > half ? 0.2f * (remaining * remaining) : 0.2f;
        const float along = static_cast<float>(e) / static_cast<float>(steps);
        const float n = (1.0f - along * along) * apogee + 1.0f;
        const float qx = n * toCentreX;
        const float qy = n * toCentreY;
        const float base = static_cast<float>(e) * arcStep + halfStep;
        const int g = 1001 + 2 * e;
        drawHoopSpoke(hoop, qx, qy, hashNoise(g - 1) * halfStep * k + base, (hashNoise(e) * k + 1.0f) * fade, lines);
        drawHoopSpoke(hoop, qx, qy, -(hashNoise(g) * halfStep * k + base), (hashNoise(e + 6000) * k + 1.0f) * fade,
                      lines);
    }
    return true;
}

bool drawApertureSpokes(float length, std::int16_t count, float gain, float originX, float originY, float angle,
                        QFRenderContext& context, float red, float green, float blue, float noise, float width,
                        float reach)
{
    if (count <= 0 || context.width <= 0) {
        return true;
    }
    const float t = static_cast<float>(count) * 0.5f;
    const int first = truncToInt(t);
    const int middle = count / 2;
    const auto longest = static_cast<float>(truncToInt(length * gain + length * 10.0f));
    const float direction = angle / 57.29578f;
    const float along = angle / -57.29578f;
    const float cosAlong = std::cos(along);
    const float sinAlong = std::sin(along);
    const float place = (originX + originY) / static_cast<float>(context.width) * 600.0f;
    const float spacing = width * (reach / static_cast<float>(count));
    const float squared[3] = {red * red, green * green, blue * blue};
    QFLineBatch lines(context);
    for (int i = 0; i < count; ++i) {
        const float jitter = smoothNoise(static_cast<float>(i - first + 801) + angle + place) * noise + 1.0f;
        const float offset = static_cast<float>(i) - t;
        const float spoke = jitter * 0.003f * offset + direction;
        const float tent = 1.0f - std::fabs(static_cast<float>(middle - i) / t);
        const float reachOfSpoke = (tent * 0.75f + 0.25f) * longest;
        const float shift = offset * spacing * -0.5f;
        const float sx = originX + shift * cosAlong;
        const float sy = originY - shift * sinAlong;
        const float level = tent * tent * gain;
        const Colour colour{unitLimit(level * squared[0] * jitter), unitLimit(level * squared[1] * jitter),
                            unitLimit(level * squared[2] * jitter)};
        lines.draw(fanLine(sx, sy, sx + -std::sin(spoke) * reachOfSpoke, sy + std::cos(spoke) * reachOfSpoke,
                           colour, kFadeFromStart));
    }
    return true;
}

bool renderApertureReflection(const QFElementRecord& element, QFRenderContext& context)
{
    if (!drawable(context, element.position, element.brightness, element.scale, element.softness)) {
        return true;
    }
    const auto w = static_cast<float>(context.width);
    const auto h = static_cast<float>(context.height);
    float reach = (static_cast<float>(element.seed1) / 32000.0f + 0.05f) * w;
    if (!(reach > 0.0f)) {
        reach = 0.01f;
    }
    const float offset = static_cast<float>(element.seed2 - 1000) / 8000.0f * w;
    const float gain = frameFactor(context) * element.brightness;
    const Colour outer = tintedColour(element.color1.r, element.color1.g, element.color1.b, gain, context);
    const Colour inner = tintedColour(element.color2.r, element.color2.g, element.color2.b, gain, context);
    const float length = static_cast<float>(context.width / 4) * element.scale;
    const float width = static_cast<float>(element.count) / 20.0f;
    const float noise = static_cast<float>(element.sides - 3) * 0.0625f;
    const QFCentre p = axisPosition(context, element.position);
    // Each edge line is moved outward by the offset; the core spokes of the
    // left edge carry no jitter.
    const ApertureEdge edges[4] = {
        {std::fabs(-offset - context.lightX), 0.0f, p.y, -90.0f, false},
        {std::fabs(w + offset - context.lightX), w, p.y, 90.0f, true},
        {std::fabs(-offset - context.lightY), p.x, 0.0f, 0.0f, true},
        {std::fabs(h + offset - context.lightY), p.x, h, 180.0f, true},
    };
    const float reachCubed = reach * reach * reach;
    for (const ApertureEdge& edge : edges) {
        if (!(reach > edge.distance)) {
            continue;
        }
        const float k = 1.0f - edge.distance * edge.distance * edge.distance / reachCubed;
        const float c = (std::max(k, 0.0f) * 0.5f + 0.5f) * element.softness * 5.0f;
        const Colour outerColour = outer.scaled(k);
        if (!drawApertureSpokes(length, spokeCount(c), 1.0f, edge.originX, edge.originY, edge.angle, context,
                                outerColour.red, outerColour.green, outerColour.blue, noise, width, reach)) {
            return false;
        }
        if (element.check2 == 0) {
            continue;
        }
        const Colour innerColour = inner.scaled(k);
        if (!drawApertureSpokes(length / 3.0f, spokeCount(c * 0.5f), 1.0f, edge.originX, edge.originY, edge.angle,
                                context, innerColour.red, innerColour.green, innerColour.blue,
                                edge.coreNoise ? noise : 0.0f, width * 0.5f, reach)) {
            return false;
        }
    }
    return true;
}

bool drawRandomFanRays(QFRenderContext& context, float length, std::int16_t count, float strength, float x, float y,
                       float angle, float phase)
{
    // Four rays per count, counted in int: 4 × 32767 does not fit 16 bits.
    const int rays = 4 * std::max<int>(count, 1);
    const int middle = rays / 2;
    const float halfWidth = static_cast<float>(rays) * 0.5f;
    const auto reach = static_cast<float>(truncToInt(length * strength + length * 10.0f) / 2);
    // Slightly less than π / 180 per degree, and about a quarter of a degree
    // between rays.
    const float base = angle * 0.0174407958984375f;
    const Colour colour{context.baseR, context.baseG, context.baseB};
    // In frames that take the polygon path the rays go through one batch,
    // which leaves out what a ray cannot change (a fan's bright rays soon
    // turn the frame around their origin white).
    const bool polygons = context.width > kNarrowScanMaxSize || context.height > kNarrowScanMaxSize;
    QFLineBatch lines(context);
    for (int k = 0; k < rays; ++k) {
        const float theta = static_cast<float>(k - middle) * 0.0043487548828125f + base;
        const float tent = std::fabs(1.0f - std::fabs(static_cast<float>(middle - k) / halfWidth));
        const float twinkle = triangleWave(hashNoise(k + 100) + context.angle * 2.0f) + 0.1f;
        const float pick = static_cast<float>(k + 800) + phase * 100.0f + angle;
        const float weight = twinkle * hashNoiseAbs(truncToInt(pick)) * strength * (tent * tent);
        const QFLine ray = fanLine(x, y, x + std::sin(theta) * reach, y + std::cos(theta) * reach,
                                   colour.scaled(weight), kFadeFromStart);
        if (polygons) {
            lines.draw(ray);
        } else if (!drawLine(ray, context)) {
            return false;
        }
    }
    return true;
}

bool renderRandomFan(const QFElementRecord& element, QFRenderContext& context)
{
    if (!drawable(context, element.position, element.brightness, element.scale, element.angle)) {
        return true;
    }
    const float gain = frameFactor(context) * element.brightness;
    // The fans take their colour from a copy of the context; the caller's
    // stays as it was.
    QFRenderContext fanContext = context;
    fanContext.baseR = gain * context.colorR * static_cast<float>(element.color1.r) / 255.0f;
    fanContext.baseG = gain * context.colorG * static_cast<float>(element.color1.g) / 255.0f;
    fanContext.baseB = gain * context.colorB * static_cast<float>(element.color1.b) / 255.0f;
    const float strengthBase = 2.0f * std::max({fanContext.baseR, fanContext.baseG, fanContext.baseB});
    const float lengthBase = static_cast<float>(context.width / 20) * context.scale * element.scale;
    const float angleBase = element.angle - 15.0f;
    const QFCentre p = axisPosition(context, element.position);
    const int fans = std::min(std::max<int>(element.count, 1), kMaxRandomFans);
    for (int q = 0; q < fans; ++q) {
        const int i = element.seed1 + 175 + q;
        const int u = element.seed1 * 31 - 4 + 30 * q;
        const float turn = hashNoise(i + 725) * context.angle * 42.324f;
        const float direction = hashNoise(u) * 180.0f + angleBase + turn;
        const float strength = (hashNoiseAbs(i) + 0.25f) * strengthBase;
        const auto rays = static_cast<std::int16_t>((hashNoiseAbs(i + 675) + 0.2f) * 80.0f);
        const float length = (hashNoiseAbs(i + 75) + 0.2f) * lengthBase;
        if (!drawRandomFanRays(fanContext, length, rays, strength, p.x, p.y, direction, 0.0f) ||
            !drawRandomFanRays(fanContext, length, rays, strength, p.x, p.y, direction + 180.0f, 0.0f)) {
            return false;
        }
    }
    return true;
}
