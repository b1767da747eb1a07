// Star Filter (new), element type 29: a star of tapered rays, each a
// quadrilateral filled with a gradient that is brightest at the star's inner
// circle and fades toward the tip, and a polygon at the centre. The star is
// drawn into a temporary layer, so that the rays blend with one another
// there, softened with the stack blur and screened onto the output as a
// whole. The layer covers the star and the blur's reach in frame
// coordinates, whatever part of the frame is being drawn, so the bands and
// tiles of a frame meet without seams; it is made once per star and light
// and shared.
#include "render/elements/QFElementRenderers.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFPass.h"
#include "render/base/QFPoint3.h"
#include "render/base/QFRenderContext.h"
#include "render/base/QFSetupCache.h"
#include "render/base/QFSetupKinds.h"
#include "render/pixels/QFPixelTraits.h"
#include "render/pixels/QFStackBlur.h"
#include "render/pixels/QFTextureSampler.h"
#include "render/raster/QFConvexFiller.h"
#include "render/raster/QFGradient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

#include <xmmintrin.h>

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

// The set-up key is the star's bytes: there is no padding in it.
static_assert(sizeof(Star) == 56);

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

/// The star's shapes: each ray's quadrilateral and gradient, then the
/// centre polygon.
struct StarShapes {
    std::array<std::array<QFPoint3, 4>, kMaxRays> quads{};
    std::array<QFInverseFallOffGradient, kMaxRays> gradients{};
    std::array<QFPoint3, kMaxRays> centre{};
    int rays = 0;
};

/// Ray k: a quadrilateral from the inner circle's chord between the ray's
/// bounding angles out to a tip 2 × hw wide at distance d, with a gradient
/// from the tip (black) to the base on the inner circle (the ray colour).
void shapeRay(const Star& star, int k, StarShapes& shapes) noexcept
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

    QFInverseFallOffGradient& gradient = shapes.gradients[static_cast<std::size_t>(k)];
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
    shapes.quads[static_cast<std::size_t>(k)] = {{
        {star.cx + s * (d * cosAxis - hw * sinAxis), star.cy + d * sinAxis + hw * cosAxis, 0.0},
        {star.cx + s * (d * cosAxis + hw * sinAxis), star.cy + d * sinAxis - hw * cosAxis, 0.0},
        {star.cx + s * star.inner * std::cos(a0), star.cy + star.inner * std::sin(a0), 0.0},
        {star.cx + s * star.inner * std::cos(a1), star.cy + star.inner * std::sin(a1), 0.0},
    }};
}

StarShapes shapeStar(const Star& star) noexcept
{
    StarShapes shapes;
    shapes.rays = star.rays;
    for (int k = 0; k < star.rays; ++k) {
        shapeRay(star, k, shapes);
    }
    const float r = 1.05f * star.inner;
    for (int k = 0; k < star.rays; ++k) {
        const float a = star.firstAngle + static_cast<float>(k) * star.step;
        shapes.centre[static_cast<std::size_t>(k)] = {star.cx + star.stretch * r * std::cos(a),
                                                     star.cy + r * std::sin(a), 0.0};
    }
    return shapes;
}

/// A rectangle of pixels in frame coordinates, right and bottom exclusive.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const noexcept { return left >= right || top >= bottom; }
    int width() const noexcept { return right - left; }
    int height() const noexcept { return bottom - top; }
};

/// The pixels the star's shapes can cover, with a pixel to spare on every
/// side, cut to the frame.
PixelBox shapeBox(const StarShapes& shapes, int width, int height) noexcept
{
    double low[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double high[2] = {-low[0], -low[1]};
    const auto take = [&](const QFPoint3& p) {
        low[0] = std::min(low[0], p.x);
        low[1] = std::min(low[1], p.y);
        high[0] = std::max(high[0], p.x);
        high[1] = std::max(high[1], p.y);
    };
    for (int k = 0; k < shapes.rays; ++k) {
        for (const QFPoint3& p : shapes.quads[static_cast<std::size_t>(k)]) {
            take(p);
        }
        take(shapes.centre[static_cast<std::size_t>(k)]);
    }
    const auto limited = [](double v, int size) {
        return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(size) + 1.0));
    };
    return {std::max(0, limited(std::floor(low[0]), width) - 1), std::max(0, limited(std::floor(low[1]), height) - 1),
            std::min(width, limited(std::ceil(high[0]), width) + 2),
            std::min(height, limited(std::ceil(high[1]), height) + 2)};
}

/// The star drawn into its own three-channel layer and blurred: what every
/// band and tile screens its part of. The layer holds the rectangle `box`
/// of the frame; every pixel outside it is zero. The blur pulls in only what
/// the frame holds: zeros beyond the star and the repeated frame edge at the
/// frame's edges, so any part of the frame gets the values of the whole.
class StarLayer : public QFSetup {
public:
    /// The layer's pixels are not set: each drawing part zeros its own
    /// rows (zeroRows), side by side on the pass's threads.
    StarLayer(PixelBox box, int depth) : box_(box), depth_(depth)
    {
        if (!box_.empty()) {
            bytes_.reset(new (std::nothrow) std::uint8_t[byteSize()]);
        }
    }

    bool allocated() const noexcept { return box_.empty() || bytes_ != nullptr; }
    std::size_t byteSize() const noexcept override
    {
        return static_cast<std::size_t>(rowBytes()) * static_cast<std::size_t>(std::max(0, box_.height()));
    }
    const PixelBox& box() const noexcept { return box_; }
    int depth() const noexcept { return depth_; }
    std::int32_t rowBytes() const noexcept { return std::max(0, box_.width()) * (depth_ / 8) * 3; }
    std::uint8_t* pixels() const noexcept { return bytes_.get(); }

    /// Rows [top, bottom) of the layer to zero.
    void zeroRows(int top, int bottom) const noexcept
    {
        std::memset(bytes_.get() + static_cast<std::ptrdiff_t>(top - box_.top) * rowBytes(), 0,
                    static_cast<std::size_t>(rowBytes()) * static_cast<std::size_t>(bottom - top));
    }

    /// A copy of `frame` that draws into rows [top, bottom) of the layer.
    QFRenderContext drawingContext(const QFRenderContext& frame, int top, int bottom) const noexcept
    {
        QFRenderContext context = frame;
        context.pass = nullptr;
        context.bytesPerPixel = static_cast<std::int16_t>((depth_ / 8) * 3);
        context.rowBytes = rowBytes();
        context.clipLeft = static_cast<std::int16_t>(box_.left);
        context.clipRight = static_cast<std::int16_t>(box_.right);
        context.clipTop = static_cast<std::int16_t>(top);
        context.clipBottom = static_cast<std::int16_t>(bottom);
        context.pixels = bytes_.get() + static_cast<std::ptrdiff_t>(top - box_.top) * rowBytes();
        return context;
    }

private:
    PixelBox box_;
    int depth_;
    std::unique_ptr<std::uint8_t[]> bytes_;
};

/// Rows of the layer each drawing part fills; the parts fill side by side.
constexpr int kFillRows = 64;

/// Fills the rays and the centre into rows [top, bottom) of the layer, in
/// the star's order (the rays blend into one another there), over zeros.
void fillStarRows(const Star& star, const StarShapes& shapes, const StarLayer& layer, const QFRenderContext& frame,
                  int top, int bottom)
{
    layer.zeroRows(top, bottom);
    QFRenderContext context = layer.drawingContext(frame, top, bottom);
    QFConvexFiller filler;
    filler.init(3);
    for (int k = 0; k < shapes.rays; ++k) {
        filler.fill(shapes.quads[static_cast<std::size_t>(k)], star.rayColour, context,
                    &shapes.gradients[static_cast<std::size_t>(k)]);
    }
    filler.fill(std::span(shapes.centre.data(), static_cast<std::size_t>(shapes.rays)), star.centreColour, context,
                nullptr);
}

bool blurLayer(const StarLayer& layer, int radius, const QFRenderContext& context)
{
    const int width = layer.box().width();
    const int height = layer.box().height();
    switch (layer.depth()) {
    case 8:
        return stackBlurInParts(context, layer.pixels(), width, height, radius);
    case 16:
        return stackBlurInParts(context, reinterpret_cast<std::uint16_t*>(layer.pixels()), width, height, radius);
    default:
        return stackBlurInParts(context, reinterpret_cast<float*>(layer.pixels()), width, height, radius);
    }
}

/// The layer of the star, or null when it cannot be had.
std::shared_ptr<const StarLayer> makeStarLayer(const Star& star, const QFRenderContext& context)
{
    const StarShapes shapes = shapeStar(star);
    const int radius = star.blurRadius > 0.0f ? std::min(truncToInt(star.blurRadius), kMaxStackBlurRadius) : 0;
    PixelBox box = shapeBox(shapes, context.width, context.height);
    if (!box.empty()) {
        // Zeros all round beyond the blur's reach, so the blur of the box is
        // the blur of the frame.
        const int margin = radius + 1;
        box = {std::max(0, box.left - margin), std::max(0, box.top - margin), std::min<int>(context.width, box.right + margin),
               std::min<int>(context.height, box.bottom + margin)};
        if (context.bitDepth == 32 && radius > 0) {
            // Float running sums keep a residue once the window has passed
            // the star; it runs on to the frame's right and bottom edges.
            box.right = context.width;
            box.bottom = context.height;
        }
    }
    auto layer = std::make_shared<StarLayer>(box, context.bitDepth);
    if (!layer->allocated()) {
        return nullptr;
    }
    if (box.empty()) {
        return layer;
    }
    const int fillParts = (box.height() + kFillRows - 1) / kFillRows;
    forEachPart(context, fillParts, [&](int part) {
        const int top = box.top + part * kFillRows;
        fillStarRows(star, shapes, *layer, context, top, std::min(box.bottom, top + kFillRows));
    });
    if (radius > 0 && !blurLayer(*layer, radius, context)) {
        return nullptr;
    }
    return layer;
}

/// Everything the layer depends on.
QFSetupKey starKey(const Star& star, const QFRenderContext& context)
{
    QFSetupKey key(kStarLayerSetup);
    key.add(star).add(context.width).add(context.height).add(context.bitDepth);
    return key;
}

/// Float screens of `count` pixels of alpha, red, green, blue from `pixel`
/// on, a pixel's three colours side by side in one SSE register, alpha
/// kept: by the layer's values from `from` on (three to a pixel), or by
/// zeros when `from` is null, each lane QFPixelTraits<float>::screen's
/// arithmetic.
void screenFloatPixels(float* pixel, const float* from, int count) noexcept
{
    const __m128 one = _mm_set1_ps(1.0f);
    if (from == nullptr) {
        for (int i = 0; i < count; ++i, pixel += 4) {
            const __m128 output = _mm_loadu_ps(pixel);
            // 1 − (1 − 0) × (1 − output): the product by one is exact.
            const __m128 screened = _mm_sub_ps(one, _mm_mul_ps(one, _mm_sub_ps(one, output)));
            _mm_storeu_ps(pixel, _mm_move_ss(screened, output));
        }
        return;
    }
    for (int i = 0; i < count; ++i, pixel += 4, from += 3) {
        const __m128 output = _mm_loadu_ps(pixel);
        // The three values in lanes 1 to 3: the float before them (lane 0)
        // is never used. The first pixel of a row has none before it.
        const __m128 values = i > 0 ? _mm_loadu_ps(from - 1) : _mm_setr_ps(0.0f, from[0], from[1], from[2]);
        const __m128 screened = _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(one, values), _mm_sub_ps(one, output)));
        _mm_storeu_ps(pixel, _mm_move_ss(screened, output));
    }
}

/// screenLayer over four-channel float pixels, alpha first.
void screenFloatLayer(const StarLayer& layer, const QFOutputPixels<float>& output, const QFRenderContext& context) noexcept
{
    const PixelBox& box = layer.box();
    const int left = context.clipLeft;
    const int right = context.clipRight;
    const int innerLeft = std::clamp(box.left, left, right);
    const int innerRight = std::clamp(box.right, innerLeft, right);
    for (int y = context.clipTop; y < context.clipBottom; ++y) {
        float* const row = output.colourAt(left, y) - 1;
        if (y < box.top || y >= box.bottom || innerLeft == innerRight) {
            screenFloatPixels(row, nullptr, right - left);
            continue;
        }
        screenFloatPixels(row, nullptr, innerLeft - left);
        const float* const from =
            reinterpret_cast<const float*>(layer.pixels() + static_cast<std::ptrdiff_t>(y - box.top) * layer.rowBytes()) +
            static_cast<std::ptrdiff_t>(innerLeft - box.left) * 3;
        screenFloatPixels(row + static_cast<std::ptrdiff_t>(innerLeft - left) * 4, from, innerRight - innerLeft);
        screenFloatPixels(row + static_cast<std::ptrdiff_t>(innerRight - left) * 4, nullptr, right - innerRight);
    }
}

/// Screens the layer over the context's clip rectangle; pixels outside the
/// layer's box screen a zero, which leaves 8-bit pixels as they are and
/// still rounds 16-bit and float ones.
template <typename T>
void screenLayer(const StarLayer& layer, QFRenderContext& context) noexcept
{
    QFOutputPixels<T> output;
    if (!outputPixels(context, output)) {
        return;
    }
    const std::uint8_t* const table = context.globalTables;
    if (QFPixelTraits<T>::kBitDepth == 8 && table == nullptr) {
        return;
    }
    const PixelBox& box = layer.box();
    bool zeroChanges = true;
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        zeroChanges = !QFPixelTraits<std::uint8_t>::zeroScreenKeepsOutput(table);
    }
    const auto screenZeros = [&](T* pixel, int count) {
        for (int i = 0; i < count; ++i, pixel = nextPixel(pixel, output.bytesPerPixel)) {
            for (int c = 0; c < 3; ++c) {
                pixel[c] = QFPixelTraits<T>::screen(pixel[c], T{}, table);
            }
        }
    };
    if constexpr (std::is_same_v<T, float>) {
        if (output.firstChannel == 1 && output.bytesPerPixel == 4 * static_cast<std::ptrdiff_t>(sizeof(float))) {
            screenFloatLayer(layer, output, context);
            return;
        }
    }
    const int left = context.clipLeft;
    const int right = context.clipRight;
    const int innerLeft = std::clamp(box.left, left, right);
    const int innerRight = std::clamp(box.right, innerLeft, right);
    for (int y = context.clipTop; y < context.clipBottom; ++y) {
        const bool rowInside = y >= box.top && y < box.bottom && innerLeft < innerRight;
        if (!rowInside) {
            if (zeroChanges) {
                screenZeros(output.colourAt(left, y), right - left);
            }
            continue;
        }
        if (zeroChanges) {
            screenZeros(output.colourAt(left, y), innerLeft - left);
            screenZeros(output.colourAt(innerRight, y), right - innerRight);
        }
        const T* from = reinterpret_cast<const T*>(layer.pixels() + static_cast<std::ptrdiff_t>(y - box.top) * layer.rowBytes()) +
                        static_cast<std::ptrdiff_t>(innerLeft - box.left) * 3;
        T* to = output.colourAt(innerLeft, y);
        for (int x = innerLeft; x < innerRight; ++x, from += 3, to = nextPixel(to, output.bytesPerPixel)) {
            for (int c = 0; c < 3; ++c) {
                to[c] = QFPixelTraits<T>::screen(to[c], from[c], table);
            }
        }
    }
}

bool starFinite(const QFElementRecord& element, const QFRenderContext& context) noexcept
{
    return allFinite(context.lightX, context.lightY, context.centreX, context.centreY, context.scale,
                     context.brightness, context.colorR, context.colorG, context.colorB, element.position,
                     element.brightness, element.scale, element.softness, element.angle, element.ext[1],
                     element.ext[2], element.ext[4]);
}

/// The layer for this element and context, from the pass's set-ups when
/// it has them; null when the star draws nothing.
std::shared_ptr<const StarLayer> starLayer(const QFElementRecord& element, const QFRenderContext& context)
{
    const int depth = context.bitDepth;
    if (!starFinite(element, context) || (depth != 8 && depth != 16 && depth != 32) || context.width <= 0 ||
        context.height <= 0) {
        return nullptr;
    }
    const Star star = measureStar(element, context);
    return findClipFreeSetup<StarLayer>(
        context.pass, &element, [&] { return starKey(star, context); }, [&] { return makeStarLayer(star, context); });
}

} // namespace

bool renderStarFilterNew(const QFElementRecord& element, QFRenderContext& context)
{
    const std::shared_ptr<const StarLayer> layer = starLayer(element, context);
    if (layer == nullptr || layer->depth() != context.bitDepth) {
        return true;
    }
    visitDepth(context, 0, [&](auto channel) {
        screenLayer<decltype(channel)>(*layer, context);
        return 0;
    });
    return true;
}
