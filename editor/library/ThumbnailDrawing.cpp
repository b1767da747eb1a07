#include "editor/library/ThumbnailDrawing.h"

#include "editor/library/FlareRenderer.h"
#include "flare/QFElementType.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <array>
#include <cstdint>

namespace ORV {

namespace {

/// The narrowest picture in which Sparkle, Chroma Hoop and Stripe show:
/// the first two light their lines min(3, width / 320) times and so not at
/// all below it, and a Stripe has softness / 10 × (width / 50) lines under
/// a tent whose ends weigh nothing, so a narrow one has none left.
constexpr int kShowingWidth = 320;

/// Whether the picture of `elements` would come out black at `width`: one
/// element of a type that draws nothing or next to nothing there.
bool blackWhenNarrow(const ElementList& elements, int width) noexcept
{
    if (elements.size() != 1 || width >= kShowingWidth) {
        return false;
    }
    switch (elements.front().type) {
    case kQFStripe:
    case kQFChromaHoop:
    case kQFSparkle:
        return true;
    default:
        return false;
    }
}

/// Each pixel of `small` the mean of its `factor` × `factor` block of
/// `large` (which is `factor` times as wide and high), channel by channel.
void reduceInto(const ImageBuffer& large, int factor, ImageBuffer& small)
{
    const int count = factor * factor;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            std::array<int, 4> sums{};
            for (int dy = 0; dy < factor; ++dy) {
                const std::uint8_t* source = large.pixelAt(x * factor, y * factor + dy);
                for (int dx = 0; dx < factor; ++dx, source += 4) {
                    for (std::size_t c = 0; c < sums.size(); ++c) {
                        sums[c] += source[c];
                    }
                }
            }
            std::uint8_t* const target = small.pixelAt(x, y);
            for (std::size_t c = 0; c < sums.size(); ++c) {
                target[c] = static_cast<std::uint8_t>((sums[c] + count / 2) / count);
            }
        }
    }
}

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
    if (blackWhenNarrow(elements, image.width())) {
        // Drawn as large as it shows, light and all, and reduced: the
        // picture of the element, not of what it does at this size.
        if (stop && stop()) {
            return false;
        }
        const int factor = (kShowingWidth + image.width() - 1) / image.width();
        ImageBuffer large;
        large.allocate(image.width() * factor, image.height() * factor, false);
        PictureLight enlarged = light;
        enlarged.x *= static_cast<float>(factor);
        enlarged.y *= static_cast<float>(factor);
        ElementList single{elements.front()};
        drawOne(renderer, single, large, nullptr, enlarged);
        reduceInto(large, factor, image);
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
