/*
 * Connects a toolkit pane to the host's effect controls: it fills the background in a buffer, then
 * passes painted tiles to the host's drawing suites. The context pointer is borrowed and decides
 * whether a tile can reach the host, so it must be set before painting and cleared before the
 * context dies. A tile goes from blitToWindow to blitToHost, which accepts only draw events,
 * acquires the suites, draws and releases them.
 */
#include "host/ui/CustomPanel.h"

#include "host/abstraction/DrawbotSuites.h"
#include "host/abstraction/HostSuites.h"
#include "host/abstraction/PluginContext_AE.h"
#include "toolkit/base/WindowContext.h"
#include "toolkit/graphics/ImageBuffer.h"

namespace {

constexpr const char* kCustomUISuiteMissing = "Unable to acquire Custom UI Suite for drawing in the ECW/LW/CW";

/// Whether the tile lies inside the buffer (the host reads all of it).
bool tileInside(const ImageBuffer& buffer, int x, int y, int width, int height) noexcept
{
    // The sums are made in 64 bits so that a large x plus a width cannot wrap round and pass. In a
    // buffer 100 wide, x 90 with width 10 fits exactly and width 11 is refused.
    return buffer.pixels() != nullptr && width > 0 && height > 0 && x >= 0 && y >= 0 &&
           std::int64_t{x} + width <= buffer.width() && std::int64_t{y} + height <= buffer.height();
}

/// The image of the tile, drawn onto the event's surface and released.
void drawTile(const DrawbotSuites& suites, hostapi::DrawingRef drawing, const ImageBuffer& buffer, int srcX, int srcY,
              int width, int height, int dstX, int dstY)
{
    hostapi::DrawSupplier supplier = nullptr;
    hostapi::DrawSurface surface = nullptr;
    // Nothing has been created yet at this point, so a failure can simply return; the image below
    // is the one object that needs releasing.
    if (suites.draw->supplier(drawing, &supplier) != hostapi::kErrNone || supplier == nullptr ||
        suites.draw->surface(drawing, &surface) != hostapi::kErrNone || surface == nullptr) {
        return;
    }
    hostapi::DrawImage image = nullptr;
    // The image starts at the tile's first pixel but steps by the whole buffer's row length, which
    // is what keeps the rows of a narrower tile aligned.
    if (suites.supplier->newImageFromBuffer(supplier, width, height, buffer.rowBytes(),
                                            hostapi::kPixelLayoutBgraStraight, buffer.pixelAt(srcX, srcY),
                                            &image) != hostapi::kErrNone ||
        image == nullptr) {
        return;
    }
    const hostapi::DrawPoint origin{static_cast<float>(dstX), static_cast<float>(dstY)};
    suites.surface->drawImage(surface, image, &origin, 1.0f);
    suites.supplier->releaseImage(image);
}

} // namespace

// The default colour is copied here, so a later change to it does not reach panels that already
// exist.
CustomPanel::CustomPanel(const Rect& frame, std::int32_t paramIndex)
    : TopControlPane(frame), background_(defaultPanelBackground)
{
    setId(paramIndex);
}

void CustomPanel::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    Rect bounds;
    getBounds(bounds);
    const Rect part = intersectRect(localRect, bounds);
    if (part.isEmpty()) {
        return;
    }
    // Shifts the target by whatever was clipped off: with localRect.left -5, a pane starting at 0
    // and at.x 10, the fill starts at 15.
    Rect target{at.x + part.left - localRect.left, at.y + part.top - localRect.top, 0, 0};
    target.right = target.left + part.width();
    target.bottom = target.top + part.height();
    // The top byte is masked off and 255 is passed separately, so 0xFF585858 and 0x585858 fill
    // alike.
    buffer->fillRect(target, background_ & 0x00FFFFFFu, 255, nullptr);
}

bool CustomPanel::coversRect(const Rect& localRect) const
{
    Rect frame;
    getFrame(frame);
    return !frame.isEmpty() && !localRect.isEmpty() && localRect.left >= frame.left && localRect.top >= frame.top &&
           localRect.right <= frame.right && localRect.bottom <= frame.bottom;
}

void CustomPanel::blitToWindow(ImageBuffer* buffer, int srcX, int srcY, int width, int height, int dstX, int dstY,
                               WindowContext* ctx)
{
    if (context_ != nullptr && buffer != nullptr) {
        blitToHost(*buffer, srcX, srcY, width, height, dstX, dstY);
    }
    // The area is marked dirty even when no context is set or the host draw was skipped.
    if (ctx != nullptr) {
        ctx->addDirtyRect(Rect{dstX, dstY, dstX + width, dstY + height});
    }
}

void CustomPanel::setPluginContext(PluginContext* context)
{
    // Stored before the hook runs, so an override of pluginContextSet can already call
    // pluginContext().
    context_ = context;
    if (context != nullptr) {
        pluginContextSet();
    }
}

PluginContext* CustomPanel::pluginContext() const
{
    return context_;
}

void CustomPanel::pluginContextSet() {}

void CustomPanel::blitToHost(const ImageBuffer& buffer, int srcX, int srcY, int width, int height, int dstX, int dstY)
{
    auto* const context = dynamic_cast<PluginContext_AE*>(context_);
    if (context == nullptr || context->event.eventType != hostapi::kEventDraw || context->event.context == nullptr ||
        !tileInside(buffer, srcX, srcY, width, height)) {
        return;
    }
    const ScopedSuite<hostapi::EffectCustomUISuite1> customUI(context->in, context->out, kCustomUISuiteMissing);
    if (!customUI) {
        return;
    }
    hostapi::DrawingRef drawing = nullptr;
    // The reference starts as null so that a call which reports success without filling it is
    // caught as well.
    if (customUI->drawingReference(context->event.context, &drawing) != hostapi::kErrNone || drawing == nullptr) {
        return;
    }
    DrawbotSuites suites;
    if (acquireDrawbotSuites(context->in, context->out, suites) != hostapi::kErrNone) {
        return;
    }
    // drawTile just returns when a step fails, so the release below still runs. An early return
    // added between acquiring and releasing would skip it.
    drawTile(suites, drawing, buffer, srcX, srcY, width, height, dstX, dstY);
    releaseDrawbotSuites(context->in, context->out, suites);
}
