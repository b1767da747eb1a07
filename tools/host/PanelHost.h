// Include circle with Composition, HostSession: context-free suite callbacks reach the session.
#pragma once

#include "host/api/EffectEvents.h"
#include "host/api/HostRecords.h"
#include "host/api/PanelSuites.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace standin {

class HostSession;

/// One image the effect drew into the effect-controls panel.
struct DrawnImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t layout = 0;
    /// The pixels as the effect handed them, rows top-down, width x 4 bytes
    /// each (the row padding of the effect's buffer left out).
    std::vector<std::uint8_t> pixels;
    float x = 0;
    float y = 0;
    float opacity = 0;
};

/// The host's side of the effect's custom controls: the effect-controls
/// panel with its application, custom-UI and drawing suites, the host's
/// main window, and the event commands that draw and click the controls.
/// It records what the effect draws.
class PanelHost {
public:
    PanelHost() = default;
    PanelHost(const PanelHost&) = delete;
    PanelHost& operator=(const PanelHost&) = delete;
    /// Destroys the main window if one was made.
    ~PanelHost();

    /// A draw event for the control of parameter `index` over `area` of the
    /// effect-controls window. `outFlags` receives the event's answer.
    hostapi::Error draw(HostSession& session, std::int32_t index, const hostapi::Rect& area,
                        std::uint32_t* outFlags = nullptr);
    /// A click on the control of parameter `index` in the effect-controls
    /// window.
    hostapi::Error click(HostSession& session, std::int32_t index, std::uint32_t* outFlags = nullptr);

    /// Opens the host's main window: a GtkWindow, shown, when a display can
    /// be opened (the stand-in renders without one). Null without a display;
    /// throws std::runtime_error when GTK cannot be loaded.
    GtkWidget* openMainWindow();
    /// The main window, or null while none is open.
    GtkWidget* mainWindow() const noexcept { return window_; }

    /// One of the panel's suites by name and version, counted as held; null
    /// for any other suite.
    const void* acquire(const char* name, std::int32_t version);
    /// Counts a release of one of the panel's suites.
    void release(const char* name, std::int32_t version);
    /// Panel suites acquired and not released yet.
    int heldSuites() const noexcept;

    /// What the effect drew, in order.
    std::vector<DrawnImage> drawnImages;
    /// Redraw requests for the whole controls (invalidate without a rect).
    int invalidations = 0;
    /// Images made and not yet released by the effect.
    int liveImages() const noexcept { return static_cast<int>(images_.size()); }
    /// The colours the application suite answers.
    hostapi::AppColor panelColour{0x2F2F, 0x3030, 0x3131};
    hostapi::AppColor backgroundColour{0x4040, 0x4141, 0x4242};

    // The suites' callbacks, reached through the active session.
    hostapi::Error callbackDrawingReference(hostapi::EventContext context, hostapi::DrawingRef* out) const noexcept;
    hostapi::Error callbackSupplier(hostapi::DrawingRef drawing, hostapi::DrawSupplier* out) const noexcept;
    hostapi::Error callbackSurface(hostapi::DrawingRef drawing, hostapi::DrawSurface* out) const noexcept;
    hostapi::Error callbackNewImage(hostapi::DrawSupplier supplier, std::int32_t width, std::int32_t height,
                                    std::int32_t rowBytes, std::int32_t layout, const void* pixels,
                                    hostapi::DrawImage* out);
    hostapi::Error callbackReleaseImage(hostapi::DrawImage image) noexcept;
    hostapi::Error callbackDrawImage(hostapi::DrawSurface surface, hostapi::DrawImage image,
                                     const hostapi::DrawPoint* origin, float opacity);
    hostapi::Error callbackInvalidate(hostapi::EventContext context, const hostapi::Rect* rect) noexcept;

private:
    hostapi::EventContext eventContext() const noexcept;
    hostapi::DrawingRef drawingRef() const noexcept;
    hostapi::DrawSupplier supplier() const noexcept;
    hostapi::DrawSurface surface() const noexcept;

    GtkWidget* window_ = nullptr;
    /// Images made by the effect, keyed by the reference handed out.
    std::map<hostapi::DrawImage, DrawnImage> images_;
    std::uintptr_t nextImage_ = 1;
    std::map<std::string, int> held_;
    // Addresses that stand for the host's objects.
    char contextTag_ = 0;
    char drawingTag_ = 0;
    char supplierTag_ = 0;
    char surfaceTag_ = 0;
};

} // namespace standin
