// The spreads: Horizontal and Rectangular Spread (ellipses or rounded
// rectangles scattered around an anchor) and Vertical PolySpread (ellipses
// along the flare axis). At the editor's largest values a spread is a
// hundred shapes, many of them larger than the frame and blurred, so each
// is rasterized and blurred once per pass, on the pass's threads, and every
// band of the pass screens its rows of the result.
#include "render/base/QFFloatToInt.h"
#include "render/base/QFNoise.h"
#include "render/base/QFPass.h"
#include "render/base/QFRenderContext.h"
#include "render/base/QFSetupCache.h"
#include "render/base/QFSetupKinds.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFRadialElements.h"
#include "render/elements/QFShapeElements.h"
#include "render/elements/QFSpreadRandoms.h"
#include "render/pixels/QFStackBlur.h"
#include "render/raster/QFBlurredShape.h"
#include "render/raster/QFPath.h"
#include "render/raster/QFRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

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

/// One sub-element of a spread as it is drawn: an ellipse around (x, y)
/// with radii rx and ry, or the rounded rectangle {x − rx, y − ry, x + rx,
/// y + ry} with the given corner radius; its fill colour and blur radius.
struct SpreadShape {
    bool rounded;
    float x;
    float y;
    float rx;
    float ry;
    float corner;
    float blur;
    std::array<std::uint8_t, 4> colour;
};

/// The sub-elements of one spread that can change a pixel of the pass's
/// clip rectangle, in drawing order.
using SpreadShapes = std::vector<SpreadShape>;

/// A spread's shapes rasterized for a pass: the coverage of each unblurred
/// one and the blurred shape of each blurred one, for every band of the
/// pass to draw. It depends on the shapes, the frame and the pass's clip
/// rectangle only.
class PreparedSpread : public QFSetup {
public:
    struct Fill {
        QFFillCoverage coverage;                       ///< unblurred shapes
        std::shared_ptr<const QFBlurredShape> blurred; ///< blurred shapes (null: nothing to screen)
    };

    PreparedSpread(const SpreadShapes& shapes, const QFRenderContext& context);

    /// Draws every shape into the context's band.
    void draw(QFRenderContext& context) const;

    std::size_t byteSize() const noexcept override;

private:
    SpreadShapes shapes_;
    std::vector<Fill> fills_;
};

/// Every shape is filled by a rasterizer of this quality.
constexpr int kQuality = 3;

/// Bytes of work buffers in which a spread's blurred shapes are made at one
/// time: as many are made side by side as fit (one at least).
constexpr std::size_t kWorkspaceBytes = std::size_t{128} << 20;

/// How many blurred shapes of blur radius up to `widest` are made side by
/// side: each buffer holds at most the clip widened by the radius on every
/// side.
int shapesAtOnce(const QFRenderContext& context, float widest) noexcept
{
    const double reach = 2.0 * std::min(static_cast<double>(widest), static_cast<double>(kMaxStackBlurRadius));
    const double pixels = (context.clipRight - context.clipLeft + reach) *
                          (passClipBottom(context) - passClipTop(context) + reach);
    const double bytes = pixels * 3.0 * static_cast<double>(std::max(1, context.bitDepth / 8));
    const int workers = context.pass != nullptr ? std::max(1, context.pass->workers) : 1;
    return static_cast<int>(std::clamp(static_cast<double>(kWorkspaceBytes) / std::max(bytes, 1.0), 1.0,
                                       static_cast<double>(workers)));
}

bool blurs(const SpreadShape& shape) noexcept
{
    return shape.blur > 1.0f;
}

void outline(const SpreadShape& shape, QFPath& path)
{
    if (shape.rounded) {
        const std::array<float, 4> box{shape.x - shape.rx, shape.y - shape.ry, shape.x + shape.rx, shape.y + shape.ry};
        path.setRoundedRect(box, shape.corner, true, true, true, true);
    } else {
        path.setEllipse({shape.x, shape.y, 0.0}, shape.rx, shape.ry);
    }
}

PreparedSpread::PreparedSpread(const SpreadShapes& shapes, const QFRenderContext& context)
    : shapes_(shapes), fills_(shapes.size())
{
    // The outlines side by side; then the blurred shapes, each made on the
    // pass's threads, as many side by side as their buffers let.
    forEachPart(context, static_cast<int>(shapes_.size()), [&](int index) {
        const auto i = static_cast<std::size_t>(index);
        QF_Rasterizer rasterizer(kQuality);
        QFPath path;
        outline(shapes_[i], path);
        rasterizer.coverPath(context, path, 0.0, fills_[i].coverage);
    });
    std::vector<std::size_t> blurred;
    float widest = 0.0f;
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        if (blurs(shapes_[i])) {
            blurred.push_back(i);
            widest = std::max(widest, shapes_[i].blur);
        }
    }
    const int atOnce = shapesAtOnce(context, widest);
    std::vector<QFBlurredShape::Workspace> workspaces(static_cast<std::size_t>(atOnce));
    for (std::size_t batch = 0; batch < blurred.size(); batch += static_cast<std::size_t>(atOnce)) {
        const int count = static_cast<int>(std::min(blurred.size() - batch, static_cast<std::size_t>(atOnce)));
        forEachPart(context, count, [&](int slot) {
            const std::size_t i = blurred[batch + static_cast<std::size_t>(slot)];
            QF_Rasterizer rasterizer(kQuality);
            rasterizer.blurRadius = shapes_[i].blur;
            fills_[i].blurred = rasterizer.blurCoverage(context, fills_[i].coverage, shapes_[i].colour, kFullAlpha,
                                                        &workspaces[static_cast<std::size_t>(slot)]);
            fills_[i].coverage = QFFillCoverage{};
        });
    }
}

void PreparedSpread::draw(QFRenderContext& context) const
{
    if (context.clipTop >= context.clipBottom) {
        return;
    }
    QF_Rasterizer rasterizer(kQuality);
    const QFBlurredShape::Target target(context);
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        if (blurs(shapes_[i])) {
            if (fills_[i].blurred != nullptr) {
                fills_[i].blurred->screen(target);
            }
        } else {
            rasterizer.blurRadius = shapes_[i].blur;
            rasterizer.fillCoverage(context, fills_[i].coverage, shapes_[i].colour, kFullAlpha);
        }
    }
}

std::size_t PreparedSpread::byteSize() const noexcept
{
    std::size_t bytes = sizeof(*this) + shapes_.capacity() * sizeof(SpreadShape);
    for (const Fill& fill : fills_) {
        bytes += fill.coverage.byteSize() + (fill.blurred != nullptr ? fill.blurred->byteSize() : 0);
    }
    return bytes;
}

/// What the prepared shapes depend on: the shapes themselves, the frame, the
/// depth and the pass's clip rectangle.
QFSetupKey spreadKey(const SpreadShapes& shapes, const QFRenderContext& context)
{
    QFSetupKey key(kSpreadShapesSetup);
    key.add(context.width).add(context.height).add(context.bitDepth).add(context.clipLeft).add(context.clipRight);
    key.add(passClipTop(context)).add(passClipBottom(context));
    for (const SpreadShape& shape : shapes) {
        key.add(shape.rounded).add(shape.x).add(shape.y).add(shape.rx).add(shape.ry).add(shape.corner).add(shape.blur);
        key.add(shape.colour);
    }
    return key;
}

/// Draws the shapes into the context's band: rasterized once for its pass
/// (by whichever band comes first, the others waiting for it) and kept
/// with the element's set-ups.
void drawSpread(const QFElementRecord& element, const SpreadShapes& shapes, QFRenderContext& context)
{
    if (shapes.empty()) {
        return;
    }
    const std::shared_ptr<const PreparedSpread> prepared = findOwnedSetup<PreparedSpread>(
        context.pass, &element, [&]() { return spreadKey(shapes, context); },
        [&]() { return std::make_shared<const PreparedSpread>(shapes, context); });
    prepared->draw(context);
}

} // namespace

bool renderVerticalPolySpread(const QFElementRecord& element, QFRenderContext& context)
{
    // Shapes are chosen for the whole pass, so that every band finds the
    // same prepared set.
    const QFShapeBand band = QFShapeBand::ofPass(context);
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

    SpreadShapes shapes;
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
        const float blur = softBlur(static_cast<float>(w / 25) * (k * k) * hashNoiseAbs(sized + 520) * soft, soft,
                                    minBlur);
        const std::array<std::uint8_t, 4> colour = levelledColour(
            element, gains, level, spreadColourFactors(b, element.seed1, element.seed2, element.seed3));
        const float rx = size * element.angle;
        const float ry = size * element.aux1;
        // Ellipses without a positive size draw nothing.
        if (rx > 0.0f && ry > 0.0f && band.reachesBox(x, y, rx, ry, blur)) {
            shapes.push_back({false, x, y, rx, ry, 0.0f, blur, colour});
        }
    }
    drawSpread(element, shapes, context);
    return true;
}

bool renderSpread(const QFElementRecord& element, QFRenderContext& context, int mode)
{
    const QFShapeBand band = QFShapeBand::ofPass(context);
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

    SpreadShapes shapes;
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
        const float blur = softBlur(static_cast<float>(3 * w / 100) * (g * g) * hashNoiseAbs(sized + 520) * soft, soft,
                                    minBlur);
        const float rx = w1 * element.angle;
        const float ry = w2 * element.aux1;
        // Shapes without a positive size draw nothing, rectangles as ellipses.
        if (!(rx > 0.0f && ry > 0.0f) || !band.reachesBox(x, y, rx, ry, blur)) {
            continue;
        }
        const float corner = mode == 1 ? std::min(std::max(1.0f, ry / 4.0f), rx) : 0.0f;
        shapes.push_back({mode == 1, x, y, rx, ry, corner, blur, colour});
    }
    drawSpread(element, shapes, context);
    return true;
}
