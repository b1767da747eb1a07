#include "editor/library/ThumbnailDrawing.h"

#include "editor/library/FlareRenderer.h"
#include "toolkit/graphics/ImageBuffer.h"

namespace ORV {

namespace {

/// Draws the one element of `single` into `into` over `background` (null:
/// opaque black).
void drawOne(FlareRenderer& renderer, ElementList& single, ImageBuffer& into, const ImageBuffer* background,
             const PictureLight& light)
{
    renderer.input = &single;
    renderer.target = &into;
    renderer.outputWidth = into.width();
    renderer.outputHeight = into.height();
    renderer.resetRenderContext();
    QFRenderContext& context = renderer.renderContext();
    renderer.prepareRenderBuffers(&into, &context);
    if (light.brightness) {
        context.brightness = *light.brightness;
        context.colorR = context.baseR * *light.brightness;
        context.colorG = context.baseG * *light.brightness;
        context.colorB = context.baseB * *light.brightness;
    }
    context.lightX = light.x;
    context.lightY = light.y;
    context.scale = light.scale;
    renderer.renderNow(background);
    renderer.input = nullptr;
    renderer.target = nullptr;
}

} // namespace

bool drawInTurn(FlareRenderer& renderer, const ElementList& elements, ImageBuffer& image, const PictureLight& light,
                const std::function<bool()>& stop)
{
    if (elements.empty() || image.pixels() == nullptr) {
        return true;
    }
    // What the elements before drew goes in as the next one's background;
    // a render reverses the bytes of its background on the way in and out,
    // so nothing is lost between two elements.
    ImageBuffer next;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (stop && stop()) {
            return false;
        }
        ElementList single{elements[i]};
        if (i == 0) {
            drawOne(renderer, single, image, nullptr, light);
            continue;
        }
        if (next.pixels() == nullptr) {
            next.allocate(image.width(), image.height(), false);
        }
        drawOne(renderer, single, next, &image, light);
        Rect whole = next.bounds();
        next.copyTo(whole, image, 0, 0, 256, nullptr);
    }
    return true;
}

} // namespace ORV
