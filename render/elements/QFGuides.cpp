#include "render/elements/QFGuides.h"

#include "render/base/QFFloatToInt.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFShapeElements.h"
#include "render/raster/QFPath.h"
#include "render/raster/QFRasterizer.h"

#include <algorithm>
#include <array>
#include <cstdint>

constinit std::atomic<bool> guidesEnabled{false};

namespace {

/// Every outline of the guides is drawn as a band this many pixels wide.
constexpr double kStrokeWidth = 1.0;
constexpr int kMarkerAlpha = 255;
constexpr int kGridAlpha = 50;
/// With more than this many divisions every other grid line is fainter.
constexpr int kDenseGrid = 6;
constexpr int kFaintGridAlpha = 10;

using Colour = std::array<std::uint8_t, 4>;

Colour opaque(const QFElementColor& colour) noexcept
{
    return {colour.r, colour.g, colour.b, 255};
}

QFPoint3 point(int x, int y) noexcept
{
    return {static_cast<double>(x), static_cast<double>(y), 0.0};
}

/// What the guides draw with: one rasterizer and one path for the element.
struct GuidePen {
    QF_Rasterizer& rasterizer;
    QFRenderContext& context;
    QFPath& path;

    void fill(const Colour& colour, int alpha)
    {
        rasterizer.fillPath(context, path, colour, alpha, nullptr, kStrokeWidth);
    }

    /// A straight stroke one pixel wide from `from` to `to`.
    void stroke(const QFPoint3& from, const QFPoint3& to, const Colour& colour, int alpha)
    {
        path.clear();
        path.moveTo(from);
        path.lineTo(to);
        path.close();
        fill(colour, alpha);
    }
};

/// A ring and a cross at the light, a triangle at the flare centre and the
/// axis between them, at whole-pixel positions.
void drawMarkers(GuidePen& pen, const QFElementRecord& element)
{
    const QFRenderContext& context = pen.context;
    if (!allFinite(context.lightX, context.lightY, context.centreX, context.centreY)) {
        return;
    }
    const QFShapeBand band(context);
    const int lx = band.bandedX(context.lightX);
    const int ly = band.bandedY(context.lightY);
    const int cx = band.bandedX(context.centreX);
    const int cy = band.bandedY(context.centreY);
    const Colour colour = opaque(element.color1);

    pen.path.setCircle(point(lx, ly), 4.0);
    pen.fill(colour, kMarkerAlpha);
    pen.stroke(point(lx - 12, ly), point(lx + 12, ly), colour, kMarkerAlpha);
    pen.stroke(point(lx, ly - 12), point(lx, ly + 12), colour, kMarkerAlpha);
    const std::array<QFPoint3, 3> triangle{point(cx - 5, cy + 5), point(cx + 5, cy + 5), point(cx, cy - 5)};
    pen.path.setRoundedTriangle(triangle, 1.0);
    pen.fill(colour, kMarkerAlpha);
    pen.stroke(point(lx, ly), point(cx, cy), colour, kMarkerAlpha);
}

/// Grid lines at every multiple of the row and column steps inside the
/// frame. The lines are placed in frame coordinates, so that the tiles of
/// one frame agree; a step of 0 (more divisions than pixels) draws none.
void drawGrid(GuidePen& pen, const QFElementRecord& element)
{
    const QFRenderContext& context = pen.context;
    const int divisions = std::max<int>(element.count, 2);
    const int height = context.height;
    const int width = context.width;
    const int rowStep = height / divisions;
    const int columnStep = width / divisions;
    const Colour colour = opaque(element.color2);
    const auto alpha = [divisions](int k) {
        return divisions > kDenseGrid && k % 2 == 1 ? kFaintGridAlpha : kGridAlpha;
    };
    if (rowStep > 0) {
        for (int k = 1; k * rowStep < height; ++k) {
            const int y = k * rowStep;
            pen.stroke(point(context.clipLeft, y), point(context.clipRight, y), colour, alpha(k));
        }
    }
    if (columnStep > 0) {
        for (int k = 1; k * columnStep < width; ++k) {
            const int x = k * columnStep;
            pen.stroke(point(x, context.clipTop), point(x, context.clipBottom), colour, alpha(k));
        }
    }
}

} // namespace

bool renderGuides(const QFElementRecord& element, QFRenderContext& context)
{
    if (!guidesEnabled.load(std::memory_order_relaxed) || !QFShapeBand(context).drawable()) {
        return true;
    }
    QF_Rasterizer rasterizer(3);
    rasterizer.mode = QF_Rasterizer::kModeLinear;
    QFPath path;
    GuidePen pen{rasterizer, context, path};
    if (element.check2 != 0) {
        drawMarkers(pen, element);
    }
    // The grid lies on whole pixels.
    rasterizer.setQuality(0);
    if (element.check1 != 0) {
        drawGrid(pen, element);
    }
    return true;
}
