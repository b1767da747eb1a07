/*
 * Runs the flare editor as one modal session: it opens the display, makes the window and its
 * controller, installs the panels, loads a copy of the flare and stays in the message loop until
 * the session ends. The end handler gives the host its input back and may stop the loop; after
 * that an accepted flare is copied to the caller. The host is also disabled through an object
 * whose destructor enables it, so leaving the loop in any way restores it. A host handle that is
 * null or no GTK widget is passed over.
 */
#include "editor/app/FlareEditorEntry.h"

#include "editor/app/EditorPanelSet.h"
#include "editor/app/controllers/AppController.h"
#include "editor/app/controllers/ApplicationFrame.h"
#include "editor/app/controllers/UndoHistory.h"
#include "editor/library/EditorDialogs.h"
#include "toolkit/graphics/BlendTable.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/window/ControlsWindow.h"
#include "toolkit/window/MessageLoop.h"
#include "toolkit/window/NativeDisplay.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <gtk/gtk.h>

#include <memory>

namespace {

constexpr const char* kPlacementName = "Vantorel3MainWin";
constexpr Rect kRootFrame{0, 0, 1000, 800};
constexpr int kMinWidth = 1200;
constexpr int kMinHeight = 600;
/// A normal application window: caption, system menu, sizing border,
/// minimise and maximise boxes.
constexpr std::int32_t kApplicationWindowStyle = 2;

/// The host's main window as a widget, or null (the host may show none).
GtkWidget* hostWidget(void* hostWindow)
{
    return hostWindow != nullptr && GTK_IS_WIDGET(hostWindow) ? GTK_WIDGET(hostWindow) : nullptr;
}

void enableHostWindow(void* hostWindow, bool enabled)
{
    if (GtkWidget* host = hostWidget(hostWindow)) {
        gtk_widget_set_sensitive(host, enabled ? TRUE : FALSE);
    }
}

/// The host window refuses input while the editor runs, and gets it back
/// however the run ends.
class HostWindowDisabled {
public:
    explicit HostWindowDisabled(void* hostWindow) : hostWindow_(hostWindow) { enableHostWindow(hostWindow_, false); }
    HostWindowDisabled(const HostWindowDisabled&) = delete;
    HostWindowDisabled& operator=(const HostWindowDisabled&) = delete;
    ~HostWindowDisabled() { enableHostWindow(hostWindow_, true); }

private:
    void* hostWindow_;
};

} // namespace

void ORVModalEndHandler::onModalEnd(VY::ControlsWindow*)
{
    // Enabled before it is presented, so that the window brought to the front already accepts
    // input.
    enableHostWindow(hostWindow_, true);
    if (GtkWidget* host = hostWidget(hostWindow_); host != nullptr && GTK_IS_WINDOW(host)) {
        gtk_window_present(GTK_WINDOW(host));
    }
    if (stopsLoop_) {
        VY::MessageLoop::postQuitMessage(0);
    }
}

bool runFlareEditor(void* hostWindow, QFFlareRecord* flare, const ORVBufferDesc* previewFrame,
                    const EditorLaunchOptions* options, bool* changed, bool asyncPreview)
{
    if (!VY::openNativeDisplay()) {
        return false;
    }
    initBlendTable();
    // Declared first, so that it outlives the window whose end calls it.
    ORVModalEndHandler endHandler(hostWindow, false);
    auto* root = new ORV::ApplicationFrame(kRootFrame);
    std::unique_ptr<VY::ControlsWindow> window;
    try {
        window = std::make_unique<VY::ControlsWindow>(root, kApplicationWindowStyle);
    } catch (const char*) {
        return false;
    }
    VY::WTLControlsFrame* frame = window->frame();
    if (frame == nullptr || !frame->isWindow()) {
        return false;
    }
    gtk_window_set_title(GTK_WINDOW(frame->window()), ORV::kEditorWindowTitle);
    // Run over the host's window: window managers keep it above and centred.
    if (GtkWidget* host = hostWidget(hostWindow); host != nullptr && GTK_IS_WINDOW(host)) {
        gtk_window_set_transient_for(GTK_WINDOW(frame->window()), GTK_WINDOW(host));
    }

    auto controller = std::make_unique<ORV::AppController>(root);
    controller->setWindow(window.get());
    SharedRef<VY::Menu> menu;
    controller->buildMenu(menu);
    window->menu = menu;
    ORV::installEditorPanels(*controller, asyncPreview);
    controller->init(asyncPreview);
    if (flare != nullptr) {
        // The controller gets its own copy, so edits do not reach the caller's flare while the
        // window is open.
        if (std::unique_ptr<QFFlareRecord> copy = ORV::copyFlareWhole(*flare)) {
            controller->setActiveFlare(SharedRef<QFFlareRecord>(copy.release()));
        }
    }
    if (previewFrame != nullptr) {
        controller->setPreviewFrame(previewFrame, options != nullptr && options->hostRange16 == 1);
    }
    window->setMinTrackSize(kMinWidth, kMinHeight);
    if (!window->restorePlacement(kPlacementName)) {
        gtk_window_maximize(GTK_WINDOW(frame->window()));
    }
    // Set before the window is shown, because the handler reads it when the modal state ends.
    endHandler.setStopsLoop(VY::mainFrame() != frame);
    window->showModal(VY::makeAction<VY::ControlsWindow>(&endHandler, &ORVModalEndHandler::onModalEnd));
    {
        // The scope is kept this narrow so that the host is enabled again as soon as the loop
        // returns, before the result is copied back.
        const HostWindowDisabled hostDisabled(hostWindow);
        VY::MessageLoop::run();
    }

    // The one place that writes to the caller. A cancelled run, a null flare or an empty hand-back
    // leaves both the flare and the flag as they were.
    if (controller->accepted() && flare != nullptr) {
        if (const SharedRef<QFFlareRecord> edited = controller->handBackFlare()) {
            copyFlare(*edited, *flare);
            if (changed != nullptr) {
                *changed = true;
            }
        }
    }
    // The controller goes first, since it was given a plain pointer to the window.
    controller.reset();
    window.reset();
    return false;
}
