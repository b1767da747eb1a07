// The spike, star and sparkle elements: Spike Ball (1), Star Filter (2),
// Stripe (10), Poly Spike (12), Photon Spike (13) and Sparkle (19), drawn as
// bundles of anti-aliased lines or thin smooth-filled triangles radiating
// from one point. Their only randomness is the hash noise keyed by the
// element's seeds and loop indices, so an element and a context always give
// the same picture.
//
// Element records come from files, so every renderer first checks that the
// values it reads are finite (drawing nothing otherwise) and caps its counts
// (kMax... below) far above anything the editor makes (counts up to 100,
// sides up to 16), so that a damaged record cannot keep a render busy for
// minutes.
#include "render/elements/QFElementRenderers.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFHookArray.h"
#include "render/base/QFNoise.h"
#include "render/base/QFPass.h"
#include "render/base/QFRenderContext.h"
#include "render/base/QFSetupCache.h"
#include "render/elements/QFElementLines.h"
#include "render/elements/QFRadialElements.h"
#include "render/base/QFSetupKinds.h"
#include "render/raster/QFLine.h"
#include "render/raster/QFLineGradient.h"
#include "render/raster/QFDitheredFill.h"
#include "render/raster/QFPolygon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace {

/// Spike pairs of a Spike Ball: count × 4 was held in 16 bits, so this is
/// the most the system could ever draw (the editor makes at most 400).
constexpr int kMaxSpikePairs = 32767;
/// Lines of a Star Filter: rays × lines per ray (the editor makes at most
/// 100 × 64).
constexpr int kMaxStarLines = 65536;
/// Stripe lines lie one pixel apart; past 2^24 a float count no longer
/// steps by one.
constexpr float kMaxStripeLines = 16777216.0f;
/// Points, and so triangles, of a Poly Spike (the editor makes at most
/// 250). Every 18 triangles already wind once around the centre.
constexpr int kMaxPolySpikePoints = 4096;
/// Fans of a Photon Spike, each of up to 270 polygon lines (the editor
/// makes at most 100).
constexpr int kMaxPhotonFans = 240;
/// Sparkles, each of two lines (the editor makes at most 10000).
constexpr int kMaxSparkles = 32768;

/// 2π as the nearest float.
constexpr float kTwoPi = 6.2831855f;

using Colour = QFLineColour;

/// The light colour times the element's first colour: (colorR × red,
/// colorG × green, colorB × blue) / 255.
Colour baseColour(const QFElementRecord& element, const QFRenderContext& context) noexcept
{
    return {context.colorR * static_cast<float>(element.color1.r) / 255.0f,
            context.colorG * static_cast<float>(element.color1.g) / 255.0f,
            context.colorB * static_cast<float>(element.color1.b) / 255.0f};
}

/// W × 20 / 100 in integers: the base length of spikes and sparkles.
float fifthOfWidth(const QFRenderContext& context) noexcept
{
    return static_cast<float>(context.width * 20 / 100);
}

QFLine elementLine(float x0, float y0, float x1, float y1, const Colour& colour, std::int16_t fadeMode) noexcept
{
    return {x0, y0, x1, y1, colour.red, kElementLineWidth, colour.green, colour.blue, fadeMode};
}

float unitLimit(float v) noexcept
{
    return std::clamp(v, 0.0f, 1.0f);
}

/// Values every renderer here reads from the context.
bool contextFinite(const QFRenderContext& context) noexcept
{
    return allFinite(context.colorR, context.colorG, context.colorB, context.brightness, context.scale, context.angle,
                     context.lightX, context.lightY, context.centreX, context.centreY);
}

/// The context's values, the element's position, brightness and scale, and
/// the further element values a renderer reads are all finite.
template <typename... Floats>
bool valuesFinite(const QFElementRecord& element, const QFRenderContext& context, Floats... more) noexcept
{
    return contextFinite(context) && allFinite(element.position, element.brightness, element.scale, more...);
}

// ---- Stripe ------------------------------------------------------------------------

/// The line indices i (0 ≤ i < count) whose line, at perpendicular offset
/// i − count / 2 from the centre, can touch the clip rectangle. Lines
/// outside draw nothing, so skipping them changes no pixel.
struct IndexRange {
    int first;
    int last; ///< inclusive
};

IndexRange visibleStripeLines(float count, QFCentre centre, float sinPhi, float cosPhi,
                              const QFRenderContext& context) noexcept
{
    // A line's offset is the distance along the normal (−sin φ, cos φ); its
    // pixels lie within a few pixels of it.
    constexpr double kReach = 4.0;
    const double corners[4][2] = {{static_cast<double>(context.clipLeft), static_cast<double>(context.clipTop)},
                                  {static_cast<double>(context.clipRight), static_cast<double>(context.clipTop)},
                                  {static_cast<double>(context.clipLeft), static_cast<double>(context.clipBottom)},
                                  {static_cast<double>(context.clipRight), static_cast<double>(context.clipBottom)}};
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const auto& corner : corners) {
        const double offset = (corner[0] - centre.x) * -static_cast<double>(sinPhi) +
                              (corner[1] - centre.y) * static_cast<double>(cosPhi);
        low = std::min(low, offset);
        high = std::max(high, offset);
    }
    const double half = static_cast<double>(count) * 0.5;
    const double first = std::max(0.0, std::floor(low - kReach + half));
    const double last = std::min(std::ceil(static_cast<double>(count)) - 1.0, std::ceil(high + kReach + half));
    if (first > last) {
        return {0, -1};
    }
    return {static_cast<int>(first), static_cast<int>(last)};
}

bool drawStripeLine(const QFLine& line, bool rotated, QFRenderContext& context)
{
    return rotated ? drawWideLine(line, context) : drawLine(line, context);
}

// ---- Poly Spike ----------------------------------------------------------------------

/// The fan's triangle: the centre in the element's colour, two rim points in
/// black.
class SpikeTriangle {
public:
    SpikeTriangle(QFCentre centre, const float colour[3], std::uint8_t fourth) noexcept
    {
        QFPolygonVertex& apex = polygon_.vertices[0];
        apex.x = centre.x;
        apex.y = centre.y;
        for (int c = 0; c < 3; ++c) {
            apex.rgbaF[c] = colour[c];
            apex.rgba[c] = static_cast<std::uint8_t>(std::clamp(truncToInt(colour[c] * 255.0f), 0, 255));
        }
        apex.rgbaF[3] = static_cast<float>(fourth) / 255.0f;
        apex.rgba[3] = fourth;
        centre_ = centre;
    }

    /// Fills the rows from `top` to `bottom` of the triangle (centre, a, b)
    /// at 16 or 32 bits.
    void fillRows(float ax, float ay, float bx, float by, QFRenderContext& context, int top, int bottom)
    {
        setCorners(ax, ay, bx, by);
        fillPolygonSmoothFRows(polygon_, context, top, bottom);
    }

    /// The triangle (centre, a, b), ready for the fills.
    const QFPolygon& withCorners(float ax, float ay, float bx, float by) noexcept
    {
        setCorners(ax, ay, bx, by);
        return polygon_;
    }

private:
    void setCorners(float ax, float ay, float bx, float by) noexcept
    {
        polygon_.count = 3;
        polygon_.vertices[0].x = centre_.x;
        polygon_.vertices[0].y = centre_.y;
        polygon_.vertices[1].x = ax;
        polygon_.vertices[1].y = ay;
        polygon_.vertices[2].x = bx;
        polygon_.vertices[2].y = by;
        for (std::int16_t k = 0; k < 3; ++k) {
            polygon_.edgeFrom[k] = k;
            polygon_.edgeTo[k] = static_cast<std::int16_t>((k + 1) % 3);
        }
        preparePolygon(polygon_);
    }

    QFPolygon polygon_{};
    QFCentre centre_{};
};

/// A Poly Spike's fan: its centre and colour, and its rim points; triangle
/// h joins the centre to rim points h and h + 1, the last one to points
/// count − 1 and 0.
struct PolySpikeShape {
    QFCentre centre{};
    float centreColour[3] = {};
    std::uint8_t fourth = 0;
    int count = 0;
    /// From the engine's allocation hook; null when it had no memory.
    QFHookArray<float> xs{0};
    QFHookArray<float> ys{0};

    bool allocated() const noexcept { return static_cast<bool>(xs) && static_cast<bool>(ys); }
};

bool polySpikeDrawable(const QFElementRecord& element, const QFRenderContext& context) noexcept
{
    return valuesFinite(element, context, element.angle);
}

/// The fan of the element in this context; nullopt when it draws nothing,
/// a shape that is not allocated() when its points cannot be had.
std::optional<PolySpikeShape> polySpikeShape(const QFElementRecord& element, const QFRenderContext& context)
{
    if (!polySpikeDrawable(element, context)) {
        return std::nullopt;
    }
    PolySpikeShape shape;
    const QFCentre p = axisPosition(context, element.position);
    shape.centre = p;
    const float o = element.brightness * 0.2f;
    shape.centreColour[0] =
        std::min(255.0f, std::max(0.0f, static_cast<float>(element.color1.r) * o * context.colorR)) / 255.0f;
    shape.centreColour[1] =
        std::min(255.0f, std::max(0.0f, static_cast<float>(element.color1.g) * o * context.colorG)) / 255.0f;
    shape.centreColour[2] =
        std::min(255.0f, std::max(0.0f, static_cast<float>(element.color1.b) * o * context.colorB)) / 255.0f;
    shape.fourth = element.color1.pad;
    const int count = std::clamp((element.count + 25) * 2, 2, kMaxPolySpikePoints);
    const float turn = element.angle / -57.29578f;
    const float radius = fifthOfWidth(context) * context.scale * element.scale;
    const float step = static_cast<float>(std::max(1, count / 18)) * kTwoPi / static_cast<float>(count);
    shape.count = count;
    shape.xs = QFHookArray<float>(static_cast<std::size_t>(count));
    shape.ys = QFHookArray<float>(static_cast<std::size_t>(count));
    if (!shape.allocated()) {
        return shape;
    }
    const float a = element.check1 != 0 ? 2.0f : 1.0f;
    for (int h = 0; h < count; ++h) {
        const float pulse = triangleWave((hashNoiseAbs(h + 100) * 0.8f + 0.2f) *
                                         (hashNoise(h + 765) + context.angle + 4345.0f)) +
                            0.6f;
        const float q = (hashNoise(h + element.seed1) * 0.4f + static_cast<float>(h)) * step + turn;
        const float reach = hashNoiseAbs(h + element.seed2 + 58) + 0.3f;
        const float z = std::max(5.0f, reach * reach * radius * pulse);
        shape.xs.get()[h] = p.x + a * z * std::sin(q);
        shape.ys.get()[h] = p.y + z * std::cos(q);
    }
    return shape;
}

/// The dithered triangles of a Poly Spike at 8 bits, in drawing order.
struct DitheredSpike : QFSetup {
    bool worthKeeping() const noexcept override { return complete; }
    std::vector<QFDitheredFill> triangles;
    /// False when a triangle could not be dithered (no scratch rows): the
    /// element fails after drawing the ones before it.
    bool complete = true;

    std::size_t byteSize() const noexcept override
    {
        std::size_t bytes = 0;
        for (const QFDitheredFill& triangle : triangles) {
            bytes += triangle.byteSize();
        }
        return bytes;
    }
};

/// Triangles each part of the dither takes at least, dithered
/// kQFDitherLanes side by side: twice the lanes keeps them busy to near the
/// part's end.
constexpr int kTrianglesPerPart = 2 * kQFDitherLanes;

std::shared_ptr<const DitheredSpike> makeDitheredSpike(const PolySpikeShape& shape, const QFRenderContext& context)
{
    auto dithered = std::make_shared<DitheredSpike>();
    const int count = shape.count;
    dithered->triangles.resize(static_cast<std::size_t>(count));
    std::vector<char> failed(static_cast<std::size_t>(count), 0);
    // No more parts than the pass's threads can take two each of: on one
    // thread all triangles share the lanes, and fewer lanes run dry.
    const int threads = context.pass != nullptr && context.pass->pool != nullptr ? context.pass->workers : 1;
    const int parts = std::clamp(std::min(2 * threads, count / kTrianglesPerPart), 1, count);
    const int perPart = (count + parts - 1) / parts;
    forEachPart(context, parts, [&](int part) {
        // The dither writes through scratch cells of its own, sized for the
        // clip rectangle, a row of them for each triangle dithered at a time.
        const QFSmoothFillRows rows(context, kQFDitherLanes);
        const int first = part * perPart;
        const int end = std::min(count, first + perPart);
        if (first >= end) {
            return;
        }
        if (!rows) {
            failed[static_cast<std::size_t>(first)] = 1;
            return;
        }
        SpikeTriangle triangle(shape.centre, shape.centreColour, shape.fourth);
        std::vector<QFPolygon> polygons(static_cast<std::size_t>(end - first));
        const float* const x = shape.xs.get();
        const float* const y = shape.ys.get();
        for (int h = first; h < end; ++h) {
            const int next = h + 1 < count ? h + 1 : 0;
            polygons[static_cast<std::size_t>(h - first)] = triangle.withCorners(x[h], y[h], x[next], y[next]);
        }
        const auto taken = static_cast<std::size_t>(end - first);
        const std::size_t done = ditherPolygonsSmoothF(
            polygons, context, &rows, std::span(dithered->triangles).subspan(static_cast<std::size_t>(first), taken));
        if (done < taken) {
            failed[static_cast<std::size_t>(first) + done] = 1;
        }
    });
    // As when drawing one triangle after the other: the first that fails
    // ends the element.
    const auto firstFailed = std::find(failed.begin(), failed.end(), 1);
    if (firstFailed != failed.end()) {
        dithered->triangles.resize(static_cast<std::size_t>(firstFailed - failed.begin()));
        dithered->complete = false;
    }
    return dithered;
}

/// True when the triangle (centre, a, b) may change pixels of columns
/// left .. right − 1: its columns, widened by two each way for the rounding
/// of its crossings, meet them. (A triangle with a corner that is not
/// finite fills nothing, kept or not.)
bool mayReachColumns(float cx, float ax, float bx, int left, int right) noexcept
{
    const float low = std::min({cx, ax, bx});
    const float high = std::max({cx, ax, bx});
    return !(high < static_cast<float>(left) - 2.0f || low > static_cast<float>(right) + 2.0f);
}

/// The fan at 16 or 32 bits over the clip rectangle. The fan winds around
/// its centre many times: drawn a few rows at a time, every triangle in
/// turn, each pixel gets the triangles in the same order while the rows
/// stay in cache. A triangle is only set up for the row groups its corners
/// span and only when its columns meet the clip's: a band or a motion-blur
/// tile meets few of the fan's slivers, and a triangle that leaves no pixel
/// of them changes nothing.
void fillSpikeRows(const PolySpikeShape& shape, QFRenderContext& context)
{
    SpikeTriangle triangle(shape.centre, shape.centreColour, shape.fourth);
    const float* const x = shape.xs.get();
    const float* const y = shape.ys.get();
    const float cy = shape.centre.y;
    const auto nextOf = [&shape](int h) { return h + 1 < shape.count ? h + 1 : 0; };
    /// A triangle that meets the clip's columns, with the rows its corners span.
    struct Kept {
        int h;
        float low;
        float high;
    };
    std::vector<Kept> inColumns;
    inColumns.reserve(static_cast<std::size_t>(shape.count));
    for (int h = 0; h < shape.count; ++h) {
        const int next = nextOf(h);
        if (mayReachColumns(shape.centre.x, x[h], x[next], context.clipLeft, context.clipRight)) {
            inColumns.push_back({h, std::min({cy, y[h], y[next]}), std::max({cy, y[h], y[next]})});
        }
    }
    for (int top = context.clipTop; top < context.clipBottom; top += kPolygonRowsAtATime) {
        const int bottom = std::min<int>(context.clipBottom, top + kPolygonRowsAtATime);
        const float groupTop = static_cast<float>(top) - 2.0f;
        const float groupBottom = static_cast<float>(bottom) + 2.0f;
        for (const Kept& kept : inColumns) {
            if (kept.high < groupTop || kept.low > groupBottom) {
                continue;
            }
            const int next = nextOf(kept.h);
            triangle.fillRows(x[kept.h], y[kept.h], x[next], y[next], context, top, bottom);
        }
    }
}

QFSetupKey ditheredSpikeKey(const PolySpikeShape& shape, const QFRenderContext& context)
{
    QFSetupKey key(kDitheredSpikeSetup);
    key.add(shape.centre.x).add(shape.centre.y).add(shape.centreColour).add(shape.fourth);
    const std::size_t bytes = static_cast<std::size_t>(shape.count) * sizeof(float);
    key.addBytes({reinterpret_cast<const std::uint8_t*>(shape.xs.get()), bytes});
    key.addBytes({reinterpret_cast<const std::uint8_t*>(shape.ys.get()), bytes});
    key.add(context.clipLeft).add(context.clipRight).add(passClipTop(context)).add(passClipBottom(context));
    return key;
}

/// The fan's dithered triangles, from the pass's set-ups when it has them;
/// null when they cannot be had.
std::shared_ptr<const DitheredSpike> ditheredSpike(const QFElementRecord& element, const PolySpikeShape& shape,
                                                   const QFRenderContext& context)
{
    try {
        return findOwnedSetup<DitheredSpike>(
            context.pass, &element, [&] { return ditheredSpikeKey(shape, context); },
            [&] { return makeDitheredSpike(shape, context); });
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

bool renderSpikeBall(const QFElementRecord& element, QFRenderContext& context)
{
    if (!valuesFinite(element, context, element.angle)) {
        return true;
    }
    const QFCentre p = axisPosition(context, element.position);
    const float f1 = frameFactor(context);
    const Colour colour = baseColour(element, context).scaled(f1 * element.brightness);
    const int pairs = std::clamp(element.count * 4, 1, kMaxSpikePairs);
    const float base = fifthOfWidth(context) * context.scale * element.scale;
    const float spread = base * 2.0f * f1 * context.brightness;
    const float horizontal = element.check1 != 0 ? 0.5f : 1.0f;
    for (int k = 0; k < pairs; ++k) {
        const int s = element.seed1 - 4 + k;
        const float theta = static_cast<float>(s * 8) + element.angle * 0.017453f +
                            hashNoise(900 + k) * context.angle * 0.640874f;
        const auto m = static_cast<float>(truncToInt(hashNoise(s + 54) * spread + base));
        const float q = std::fabs(hashNoise(s) / 25.0f + 0.01f);
        const Colour lineColour = colour.scaled(q);
        const float dx = horizontal * m * std::sin(theta);
        const float dy = -m * std::cos(theta);
        if (!drawLine(elementLine(p.x, p.y, p.x + dx, p.y + dy, lineColour, kFadeFromStart), context) ||
            !drawLine(elementLine(p.x, p.y, p.x - dx, p.y - dy, lineColour, kFadeFromStart), context)) {
            return false;
        }
    }
    return true;
}

bool renderStarFilter(const QFElementRecord& element, QFRenderContext& context)
{
    if (!valuesFinite(element, context, element.angle, element.softness)) {
        return true;
    }
    const int rays = std::max<int>(1, element.count);
    const bool thick = element.check2 != 0;
    int lines = thick ? element.sides * 4 : element.sides;
    float f1 = frameFactor(context);
    float h = 0.02f;
    if (thick) {
        f1 *= (element.softness + 50.0f) / 100.0f;
        h = 0.005f;
    }
    if (lines <= 0) {
        return true;
    }
    lines = std::min(lines, std::max(1, kMaxStarLines / rays));
    const QFCentre p = axisPosition(context, element.position);
    const float k = context.scale * element.scale * static_cast<float>(context.width * 7 / 100);
    const float length = (1.0f + f1 * context.brightness) * k;
    const Colour base = baseColour(element, context);
    const float gain = f1 * element.brightness;
    const Colour colour{unitLimit(gain * base.red / 52.0f), unitLimit(gain * base.green / 52.0f),
                        unitLimit(gain * base.blue / 52.0f)};
    // Thick rays are spread sideways as well: spacing d, centred on line m.
    const float spacing = thick ? static_cast<float>((context.width / 20) / lines) * (element.softness / 50.0f) : 0.0f;
    const float middle = static_cast<float>(lines) * 0.5f - 0.5f;
    const float a = element.check1 != 0 ? 2.0f : 1.0f;
    for (int i = 0; i < rays; ++i) {
        const float ray = static_cast<float>(i) * 6.283184f / static_cast<float>(rays) + element.angle / 360.0f * 6.283184f;
        for (int j = 0; j < lines; ++j) {
            const float n = ray + static_cast<float>(j) * h;
            float sx = p.x;
            float sy = p.y;
            if (thick) {
                const float side = (static_cast<float>(j) - middle) * spacing;
                sx = p.x - a * side * std::cos(n);
                sy = p.y - side * std::sin(n);
            }
            const float ex = p.x - a * length * std::sin(n);
            const float ey = p.y + length * std::cos(n);
            if (!drawLine(elementLine(sx, sy, ex, ey, colour, kFadeFromStart), context)) {
                return false;
            }
        }
    }
    return true;
}

bool renderStripe(const QFElementRecord& element, QFRenderContext& context)
{
    if (!valuesFinite(element, context, element.angle, element.softness, element.ext[2], element.ext[3],
                      element.ext[4])) {
        return true;
    }
    const QFCentre q = elementPosition(element, context);
    const float b = context.brightness < 1.0f ? context.brightness * context.brightness : 1.0f;
    const Colour outer = baseColour(element, context).scaled(b * element.brightness);
    const float phi = element.angle / -57.29578f;
    const float sinPhi = std::sin(phi);
    const float cosPhi = std::cos(phi);
    const bool rotated = phi != 0.0f;
    const float e = static_cast<float>(context.width) * context.scale * element.scale;
    const float count =
        std::clamp(element.softness / 10.0f * static_cast<float>(context.width / 50), 1.0f, kMaxStripeLines);
    const int tent = truncToInt(count);
    const IndexRange visible = visibleStripeLines(count, q, sinPhi, cosPhi, context);
    // Lines drawn as polygons (turned, or in a frame too large for the
    // narrow scan) are drawn in one pass over the rows they cover, each
    // pixel getting them in their order.
    const bool asPolygons =
        rotated || context.width > kNarrowScanMaxSize || context.height > kNarrowScanMaxSize;
    std::vector<QFLine> lines;
    if (asPolygons && visible.first <= visible.last) {
        lines.reserve(static_cast<std::size_t>(visible.last - visible.first + 1));
    }
    for (int i = visible.first; i <= visible.last; ++i) {
        const float w = tentWeight(static_cast<float>(i), tent);
        const Colour colour{std::min(1.0f, w * outer.red), std::min(1.0f, w * outer.green),
                            std::min(1.0f, w * outer.blue)};
        const float d = static_cast<float>(i) - count * 0.5f;
        const QFLine line = elementLine(e * cosPhi - d * sinPhi + q.x, d * cosPhi + e * sinPhi + q.y,
                                        -e * cosPhi - d * sinPhi + q.x, d * cosPhi - e * sinPhi + q.y, colour,
                                        kFadeFromMiddle);
        if (asPolygons) {
            lines.push_back(line);
        } else if (!drawStripeLine(line, rotated, context)) {
            return false;
        }
    }
    drawLinesAsPolygons(lines, context);
    if (element.check2 == 0) {
        return true;
    }
    const float centreGain = b * element.brightness;
    const Colour centre{centreGain * context.colorR * static_cast<float>(element.color2.r) / 255.0f,
                        centreGain * context.colorG * static_cast<float>(element.color2.g) / 255.0f,
                        centreGain * context.colorB * static_cast<float>(element.color2.b) / 255.0f};
    const float lc = static_cast<float>(context.width / 3) * context.scale * element.scale * context.brightness;
    const QFLine first = elementLine(lc * cosPhi + 0.25f * sinPhi + q.x, lc * sinPhi - 0.25f * cosPhi + q.y,
                                     -lc * cosPhi + 0.25f * sinPhi + q.x, -lc * sinPhi - 0.25f * cosPhi + q.y, centre,
                                     kFadeFromMiddle);
    const QFLine second = elementLine(lc * cosPhi - 0.25f * sinPhi + q.x, lc * sinPhi + 0.25f * cosPhi + q.y,
                                      -lc * cosPhi - 0.25f * sinPhi + q.x, -lc * sinPhi + 0.25f * cosPhi + q.y, centre,
                                      kFadeFromMiddle);
    return drawLine(first, context) && drawWideLine(second, context);
}

bool renderPolySpike(const QFElementRecord& element, QFRenderContext& context)
{
    context.texturePixels = nullptr;
    const std::optional<PolySpikeShape> shape = polySpikeShape(element, context);
    if (!shape) {
        return true;
    }
    if (!shape->allocated()) {
        return false;
    }
    if (context.bitDepth == 8) {
        // The dither of each triangle runs down its rows: it is made once for
        // every band, the bands screen it in the triangles' order.
        const std::shared_ptr<const DitheredSpike> dithered = ditheredSpike(element, *shape, context);
        if (dithered == nullptr) {
            return false;
        }
        screenDitheredFills(dithered->triangles, context);
        return dithered->complete;
    }
    fillSpikeRows(*shape, context);
    return true;
}

bool renderPhotonSpike(const QFElementRecord& element, QFRenderContext& context)
{
    if (!valuesFinite(element, context)) {
        return true;
    }
    const QFCentre p = axisPosition(context, element.position);
    const float e = context.brightness * element.brightness;
    const float f = context.scale * element.scale;
    const float l = static_cast<float>(context.width) / 320.01f * (e + 0.05f);
    const auto m = static_cast<float>(context.width / 400);
    const float red = static_cast<float>(element.color1.r) / 255.0f;
    const float green = static_cast<float>(element.color1.g) / 255.0f;
    const float blue = static_cast<float>(element.color1.b) / 255.0f;
    const int fans = std::min<int>(element.count, kMaxPhotonFans);
    for (int i = 420; i < 420 + fans; ++i) {
        const int u = element.seed1 + i - 220;
        const int rays = truncToInt(hashNoiseAbs(u) * 250.0f + 20.0f);
        const float spread = hashNoiseAbs(i);
        const float length = (spread * spread * 250.0f + m) * l * f;
        // The last term is a whole number of turns (integer division).
        const float turn = hashNoise(u) + hashNoise(i - 20) * context.angle +
                           static_cast<float>(truncToInt(hashNoiseAbs(i + 425) * 7.7f + context.angle * 4.1f) / 3);
        const float k = triangleWave(hashNoiseAbs(i + 425) * 5.7f + context.angle * 1.1f) * e * 1.6f;
        if (!drawRayFan(length, rays, k * k, p.x, p.y, turn, context, red, green, blue)) {
            return false;
        }
    }
    return true;
}

bool renderSparkle(const QFElementRecord& element, QFRenderContext& context)
{
    if (!valuesFinite(element, context)) {
        return true;
    }
    const QFCentre p = axisPosition(context, element.position);
    const Colour colour = baseColour(element, context).scaled(element.brightness);
    const Colour squared{colour.red * colour.red, colour.green * colour.green, colour.blue * colour.blue};
    const int sparkles = element.count <= 0 ? 1 : std::min(element.count * 100, kMaxSparkles);
    const float base = fifthOfWidth(context) * context.scale * element.scale;
    const float spread = base * context.brightness;
    const auto frame = static_cast<float>(std::min(3, context.width / 320));
    const bool oneWay = element.check2 != 0;
    const float wide = element.check1 != 0 ? 2.0f : 1.0f;
    for (int i = 0; i < sparkles; ++i) {
        const float direction = static_cast<float>(i) * 0.125f;
        const float length = -static_cast<float>(truncToInt(hashNoise(i + 54) * spread + base));
        float phase = 0.0f;
        if (oneWay) {
            // A sawtooth: each sparkle only grows.
            const float v = std::fabs(hashNoiseAbs(i + element.seed1) +
                                      (hashNoiseAbs(i + element.seed2) + 0.5f) * context.angle);
            phase = v - std::trunc(v);
        } else {
            phase = triangleWave(hashNoise(i + element.seed1) + (hashNoise(i + element.seed2) + 0.5f) * context.angle);
        }
        const float extent = length * (phase + 0.2f);
        const float nx = extent * std::sin(direction) * wide;
        const float ny = extent * std::cos(direction);
        const float n = hashNoise(i + element.seed2);
        const float r = std::fabs(2.0f * (n * n * n / 25.0f + 0.001f)) * frame;
        const Colour lineColour{r * squared.red, r * squared.green, r * squared.blue};
        if (!drawLine(elementLine(p.x - nx / 2.0f, p.y + ny / 2.0f, p.x - nx, p.y + ny, lineColour, kFadeFromMiddle),
                      context) ||
            !drawLine(elementLine(p.x + nx / 2.0f, p.y - ny / 2.0f, p.x + nx, p.y - ny, lineColour, kFadeFromMiddle),
                      context)) {
            return false;
        }
    }
    return true;
}
