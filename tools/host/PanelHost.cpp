/*
 * Plays the host's panel for an effect: it sends draw and click events through the session and
 * serves the suites the effect calls back into. The suite functions are free functions that
 * forward to the active session's panel. An effect trades the event's context for a drawing
 * reference, that for a supplier and a surface, makes an image with the supplier and draws it on
 * the surface. Each of these steps checks that the reference passed in is the panel's own, and
 * drawn images are recorded as copies.
 */
#include "tools/host/PanelHost.h"

#include "platform/DeferredLibraries.h"
#include "tools/host/HostSession.h"

#include <gtk/gtk.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace standin {

namespace {

/// Largest side of an image the panel takes.
constexpr std::int32_t kLargestImageSide = 16384;

// ---- Suite functions, reaching the active session's panel ---------------------------

hostapi::Error backgroundColor(hostapi::AppColor* out)
{
    // The suite signatures carry no session, so this and the functions below find their panel
    // through HostSession::active(), which must be the session the effect is running in.
    if (out == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = HostSession::active().panel.backgroundColour;
    return hostapi::kErrNone;
}
hostapi::Error appColor(std::int32_t kind, hostapi::AppColor* out)
{
    // Only the panel background kind is answered; another kind is an error and leaves out
    // untouched.
    if (out == nullptr || kind != hostapi::kAppColorPanelBackground) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = HostSession::active().panel.panelColour;
    return hostapi::kErrNone;
}
hostapi::Error invalidateRect(hostapi::EventContext context, const hostapi::Rect* rect)
{
    return HostSession::active().panel.callbackInvalidate(context, rect);
}
const hostapi::AppSuite6 kAppSuite{&backgroundColor, &appColor, &invalidateRect};

hostapi::Error drawingReference(hostapi::EventContext context, hostapi::DrawingRef* out)
{
    return HostSession::active().panel.callbackDrawingReference(context, out);
}
const hostapi::EffectCustomUISuite1 kCustomUISuite{&drawingReference};

hostapi::Error supplierOf(hostapi::DrawingRef drawing, hostapi::DrawSupplier* out)
{
    return HostSession::active().panel.callbackSupplier(drawing, out);
}
hostapi::Error surfaceOf(hostapi::DrawingRef drawing, hostapi::DrawSurface* out)
{
    return HostSession::active().panel.callbackSurface(drawing, out);
}
const hostapi::DrawbotDrawSuite1 kDrawSuite{&supplierOf, &surfaceOf};

hostapi::Error newImageFromBuffer(hostapi::DrawSupplier supplier, std::int32_t width, std::int32_t height,
                                  std::int32_t rowBytes, std::int32_t layout, const void* pixels,
                                  hostapi::DrawImage* out)
{
    return HostSession::active().panel.callbackNewImage(supplier, width, height, rowBytes, layout, pixels, out);
}
hostapi::Error releaseImage(hostapi::DrawImage image)
{
    return HostSession::active().panel.callbackReleaseImage(image);
}
const hostapi::DrawbotSupplierSuite1 kSupplierSuite{&newImageFromBuffer, &releaseImage};

hostapi::Error drawImage(hostapi::DrawSurface surface, hostapi::DrawImage image, const hostapi::DrawPoint* origin,
                         float opacity)
{
    return HostSession::active().panel.callbackDrawImage(surface, image, origin, opacity);
}
const hostapi::DrawbotSurfaceSuite1 kSurfaceSuite{&drawImage};
// No callback is filled in here. The table entry still lets acquire answer this suite with a
// non-null pointer.
const hostapi::DrawbotPathSuite1 kPathSuite{};

struct PanelSuite {
    const char* name;
    std::int32_t version;
    const void* suite;
};
// The single list behind both acquire and release; a suite missing here is neither handed out nor
// counted.
const PanelSuite kPanelSuites[] = {
    {hostapi::AppSuite6::kName, hostapi::AppSuite6::kVersion, &kAppSuite},
    {hostapi::EffectCustomUISuite1::kName, hostapi::EffectCustomUISuite1::kVersion, &kCustomUISuite},
    {hostapi::DrawbotDrawSuite1::kName, hostapi::DrawbotDrawSuite1::kVersion, &kDrawSuite},
    {hostapi::DrawbotSupplierSuite1::kName, hostapi::DrawbotSupplierSuite1::kVersion, &kSupplierSuite},
    {hostapi::DrawbotSurfaceSuite1::kName, hostapi::DrawbotSurfaceSuite1::kVersion, &kSurfaceSuite},
    {hostapi::DrawbotPathSuite1::kName, hostapi::DrawbotPathSuite1::kVersion, &kPathSuite},
};

const PanelSuite* findSuite(const char* name, std::int32_t version)
{
    for (const PanelSuite& entry : kPanelSuites) {
        // Name and version must both match: there is no fallback to another version of the same
        // suite.
        if (entry.version == version && std::strcmp(entry.name, name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

PanelHost::~PanelHost()
{
    // GTK is called only if a window exists, which implies that openMainWindow has loaded the
    // library.
    if (window_ != nullptr) {
        gtk_widget_destroy(window_);
    }
}

hostapi::EventContext PanelHost::eventContext() const noexcept
{
    // The reference is just the address of a member, used as a unique token. It is compared and
    // never read through here, and it stays valid as long as this panel, which cannot be copied.
    // The three functions below work the same way with their own tags, so the four references
    // differ.
    return reinterpret_cast<hostapi::EventContext>(const_cast<char*>(&contextTag_));
}
hostapi::DrawingRef PanelHost::drawingRef() const noexcept
{
    return reinterpret_cast<hostapi::DrawingRef>(const_cast<char*>(&drawingTag_));
}
hostapi::DrawSupplier PanelHost::supplier() const noexcept
{
    return reinterpret_cast<hostapi::DrawSupplier>(const_cast<char*>(&supplierTag_));
}
hostapi::DrawSurface PanelHost::surface() const noexcept
{
    return reinterpret_cast<hostapi::DrawSurface>(const_cast<char*>(&surfaceTag_));
}

hostapi::Error PanelHost::draw(HostSession& session, std::int32_t index, const hostapi::Rect& area,
                               std::uint32_t* outFlags)
{
    hostapi::EventExtra event{};
    event.eventType = hostapi::kEventDraw;
    event.windowType = hostapi::kWindowEffectControls;
    event.area = hostapi::kAreaControl;
    event.paramIndex = index;
    event.frame = area;
    // The effect hands this context back to callbackDrawingReference and callbackInvalidate, which
    // refuse a different one.
    event.context = eventContext();
    const hostapi::Error error = session.event(event);
    // The answer is copied out even when the event returned an error, so callers should look at
    // both.
    if (outFlags != nullptr) {
        *outFlags = event.outFlags;
    }
    return error;
}

hostapi::Error PanelHost::click(HostSession& session, std::int32_t index, std::uint32_t* outFlags)
{
    // Unlike draw, no frame is set, so the effect sees a zeroed one.
    hostapi::EventExtra event{};
    event.eventType = hostapi::kEventClick;
    event.windowType = hostapi::kWindowEffectControls;
    event.area = hostapi::kAreaControl;
    event.paramIndex = index;
    event.context = eventContext();
    const hostapi::Error error = session.event(event);
    if (outFlags != nullptr) {
        *outFlags = event.outFlags;
    }
    return error;
}

GtkWidget* PanelHost::openMainWindow()
{
    // Repeated calls return the same window. After a failure window_ is still null, so the next
    // call tries again.
    if (window_ != nullptr) {
        return window_;
    }
    // The stand-in maps GTK only for the commands that open a window.
    if (std::string error; !platform::loadDeferredLibraries(error)) {
        throw std::runtime_error(error);
    }
    // gtk_init_check reports a missing display by returning false, where gtk_init would end the
    // process. The loading above must come first, as this is the first GTK call.
    if (gtk_init_check(nullptr, nullptr)) {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), "orvane-host");
        gtk_window_set_default_size(GTK_WINDOW(window_), 800, 500);
        gtk_window_move(GTK_WINDOW(window_), 100, 100);
        gtk_widget_show(window_);
    }
    return window_;
}

const void* PanelHost::acquire(const char* name, std::int32_t version)
{
    const PanelSuite* const entry = findSuite(name, version);
    if (entry == nullptr) {
        return nullptr;
    }
    // Counted only after the lookup succeeded. The key is the name alone, so versions of one suite
    // would share a count; a new name starts from 0.
    ++held_[name];
    return entry->suite;
}

void PanelHost::release(const char* name, std::int32_t version)
{
    // The same lookup as in acquire, so releasing a suite that is not the panel's changes no
    // count.
    if (name != nullptr && findSuite(name, version) != nullptr) {
        --held_[name];
    }
}

int PanelHost::heldSuites() const noexcept
{
    int held = 0;
    for (const auto& [name, count] : held_) {
        held += count;
    }
    return held;
}

hostapi::Error PanelHost::callbackDrawingReference(hostapi::EventContext context,
                                                   hostapi::DrawingRef* out) const noexcept
{
    if (out == nullptr || context != eventContext()) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = drawingRef();
    return hostapi::kErrNone;
}

hostapi::Error PanelHost::callbackSupplier(hostapi::DrawingRef drawing, hostapi::DrawSupplier* out) const noexcept
{
    if (out == nullptr || drawing != drawingRef()) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = supplier();
    return hostapi::kErrNone;
}

hostapi::Error PanelHost::callbackSurface(hostapi::DrawingRef drawing, hostapi::DrawSurface* out) const noexcept
{
    if (out == nullptr || drawing != drawingRef()) {
        return hostapi::kErrBadCallbackParam;
    }
    *out = surface();
    return hostapi::kErrNone;
}

hostapi::Error PanelHost::callbackNewImage(hostapi::DrawSupplier from, std::int32_t width, std::int32_t height,
                                           std::int32_t rowBytes, std::int32_t layout, const void* pixels,
                                           hostapi::DrawImage* out)
{
    // The size limits are tested before rowBytes, which keeps 4 * width from overflowing: at most
    // 4 * 16384 = 65536. A negative rowBytes fails the same test, so bottom-up buffers are
    // refused.
    if (out == nullptr || from != supplier() || pixels == nullptr || width < 1 || height < 1 ||
        width > kLargestImageSide || height > kLargestImageSide || rowBytes < 4 * width ||
        layout != hostapi::kPixelLayoutBgraStraight) {
        return hostapi::kErrBadCallbackParam;
    }
    DrawnImage image;
    image.width = width;
    image.height = height;
    image.layout = layout;
    const auto rowLength = static_cast<std::size_t>(width) * 4;
    image.pixels.resize(rowLength * static_cast<std::size_t>(height));
    const auto* source = static_cast<const std::uint8_t*>(pixels);
    // Rows are packed as they are copied. With width 2, height 3 and rowBytes 12, rowLength is 8:
    // source rows start at 0, 12 and 24, stored rows at 0, 8 and 16. The effect's buffer is not
    // needed after the call.
    for (std::int32_t y = 0; y < height; ++y) {
        std::memcpy(image.pixels.data() + rowLength * static_cast<std::size_t>(y),
                    source + static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(y), rowLength);
    }
    // The reference is a running number, not an address. It starts at 1, so it is not null, and it
    // is not reused after a release, so a stale reference is not taken for a newer image.
    const auto key = reinterpret_cast<hostapi::DrawImage>(nextImage_++);
    images_.emplace(key, std::move(image));
    *out = key;
    return hostapi::kErrNone;
}

hostapi::Error PanelHost::callbackReleaseImage(hostapi::DrawImage image) noexcept
{
    // erase returns how many entries it removed, so an unknown reference or a second release gives
    // the error.
    return images_.erase(image) == 1 ? hostapi::kErrNone : hostapi::kErrBadCallbackParam;
}

hostapi::Error PanelHost::callbackDrawImage(hostapi::DrawSurface onto, hostapi::DrawImage image,
                                            const hostapi::DrawPoint* origin, float opacity)
{
    const auto found = images_.find(image);
    if (onto != surface() || origin == nullptr || found == images_.end()) {
        return hostapi::kErrBadCallbackParam;
    }
    // A copy, so the record outlives the image's release, and drawing one image twice gives two
    // records, each with its own position and opacity.
    DrawnImage drawn = found->second;
    drawn.x = origin->x;
    drawn.y = origin->y;
    drawn.opacity = opacity;
    drawnImages.push_back(std::move(drawn));
    return hostapi::kErrNone;
}

hostapi::Error PanelHost::callbackInvalidate(hostapi::EventContext context, const hostapi::Rect* rect) noexcept
{
    if (context != eventContext()) {
        return hostapi::kErrBadCallbackParam;
    }
    // A request with a rect is accepted but not counted; only whole-control redraws raise the
    // counter.
    if (rect == nullptr) {
        ++invalidations;
    }
    return hostapi::kErrNone;
}

} // namespace standin
