/*
 * Manages a top-level GTK window that holds a view, from creation through closing and placement.
 * Two shared records tie the frames together: the set of open frames and the main frame, which is
 * the first one constructed while there is none. GTK signals feed the frame its size, state and
 * close requests. Both ways of losing the window, destroyWindow and windowGoneExternally, end in
 * onFinalMessage, which for the main frame also closes the others. Modal frames report to their
 * delegate last, since that call may delete objects.
 */
#include "toolkit/window/WTLControlsFrame.h"

#include "toolkit/window/ControlsWindow.h"
#include "toolkit/window/MessageLoop.h"
#include "toolkit/window/NativeDisplay.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace VY {

namespace {

/// The largest outer size a frame may be dragged to.
constexpr int kMaxTrackSize = 10000;

// Uses the default display when there is no window, and gives an empty list without a display. GDK
// reports position and size, while Rect wants edges: an area at (1920, 0) of 1280 by 1024 becomes
// {1920, 0, 3200, 1024}.
std::vector<Rect> monitorWorkAreas(GtkWidget* window)
{
    std::vector<Rect> areas;
    GdkDisplay* const display = window != nullptr ? gtk_widget_get_display(window) : gdk_display_get_default();
    if (display == nullptr) {
        return areas;
    }
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkRectangle area{};
        gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
        areas.push_back(Rect{area.x, area.y, area.x + area.width, area.y + area.height});
    }
    return areas;
}

} // namespace

// Static functions serve as plain C callbacks; being nested in the class, they may reach the
// frame's private members. The last argument is the frame passed when connecting.
struct WTLControlsFrame::Signals {
    static gboolean deleteEvent(GtkWidget*, GdkEvent*, gpointer frame)
    {
        static_cast<WTLControlsFrame*>(frame)->closeByUser();
        return TRUE; // the frame decides what closing does
    }
    // Reached only when something else destroys the window, because destroyWindow disconnects the
    // handlers first.
    static void destroy(GtkWidget*, gpointer frame)
    {
        static_cast<WTLControlsFrame*>(frame)->windowGoneExternally();
    }
    static gboolean configure(GtkWidget* window, GdkEvent*, gpointer data)
    {
        auto* const frame = static_cast<WTLControlsFrame*>(data);
        // While maximised or minimised the last normal rectangle is kept, so that placement() can
        // still report the size to return to.
        if (!frame->maximised_ && !frame->minimised_) {
            gint x = 0;
            gint y = 0;
            gint width = 0;
            gint height = 0;
            gtk_window_get_position(GTK_WINDOW(window), &x, &y);
            gtk_window_get_size(GTK_WINDOW(window), &width, &height);
            // Position (100, 80) with size 640 by 480 is kept as {100, 80, 740, 560}.
            frame->normalRect_ = Rect{x, y, x + width, y + height};
        }
        return FALSE;
    }
    static gboolean windowState(GtkWidget*, GdkEventWindowState* event, gpointer data)
    {
        auto* const frame = static_cast<WTLControlsFrame*>(data);
        frame->maximised_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        frame->minimised_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        return FALSE;
    }
};

std::set<WTLControlsFrame*>& openFrames()
{
    static std::set<WTLControlsFrame*> frames;
    return frames;
}

WTLControlsFrame*& mainFrame()
{
    static WTLControlsFrame* frame = nullptr;
    return frame;
}

// Frames without a window are skipped; null means that no frame of the toolkit has the focus.
WTLControlsFrame* activeControlsFrame()
{
    for (WTLControlsFrame* frame : openFrames()) {
        if (frame->isWindow() && frame->isActive()) {
            return frame;
        }
    }
    return nullptr;
}

WTLControlsFrame::WTLControlsFrame()
{
    if (mainFrame() == nullptr) {
        mainFrame() = this;
    }
    openFrames().insert(this);
}

// The window goes first, while this frame may still be the main one, so that the quit message is
// posted and the other frames close. The lines after it matter for a frame without a window, where
// destroyWindow returns at once.
WTLControlsFrame::~WTLControlsFrame()
{
    destroyWindow();
    openFrames().erase(this);
    if (mainFrame() == this) {
        mainFrame() = nullptr;
    }
}

// Refuses when a window already exists. The new window stays hidden until show().
bool WTLControlsFrame::create(const Rect& client, std::int32_t style)
{
    if (window_ != nullptr || !openNativeDisplay()) {
        return false;
    }
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* const window = GTK_WINDOW(window_);
    gtk_window_set_title(window, "");
    if (style == ControlsWindowDelegate::kDialogStyle) {
        // A caption and a sizing border: no close, minimise or maximise box.
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
        gtk_window_set_deletable(window, FALSE);
    }
    gtk_window_set_resizable(window, TRUE);
    gtk_container_set_border_width(GTK_CONTAINER(window_), kClientEdge);
    GtkWidget* const area = view.create();
    gtk_container_add(GTK_CONTAINER(window_), area);
    gtk_window_set_focus(window, area);
    gtk_window_set_default_size(window, client.width(), client.height());
    gtk_window_move(window, client.left, client.top);
    // Gives placement() a valid rectangle before the first configure event arrives.
    normalRect_ = client;
    applyMinTrackSize();
    g_signal_connect(window_, "delete-event", G_CALLBACK(&Signals::deleteEvent), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&Signals::destroy), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(&Signals::configure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(&Signals::windowState), this);
    // onFinalMessage takes a frame out of the set, so one that is created again after losing its
    // window has to be put back.
    openFrames().insert(this);
    return true;
}

void WTLControlsFrame::applyMinTrackSize()
{
    if (window_ == nullptr) {
        return;
    }
    GdkGeometry geometry{};
    // Clamping keeps the minimum from exceeding the maximum: a requested width of 12000 becomes
    // 10000, and a negative one 0.
    geometry.min_width = std::clamp(minTrackWidth, 0, kMaxTrackSize);
    geometry.min_height = std::clamp(minTrackHeight, 0, kMaxTrackSize);
    geometry.max_width = kMaxTrackSize;
    geometry.max_height = kMaxTrackSize;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry,
                                  static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

void WTLControlsFrame::show()
{
    if (window_ == nullptr) {
        return;
    }
    // Applied again here so that minimum sizes changed since create() take effect.
    applyMinTrackSize();
    gtk_widget_show(window_);
    gtk_window_present(GTK_WINDOW(window_));
}

void WTLControlsFrame::hide()
{
    if (window_ != nullptr) {
        gtk_widget_hide(window_);
    }
}

bool WTLControlsFrame::isVisible() const
{
    return window_ != nullptr && gtk_widget_get_visible(window_);
}

void WTLControlsFrame::setEnabled(bool enabled)
{
    if (window_ != nullptr) {
        gtk_widget_set_sensitive(window_, enabled ? TRUE : FALSE);
    }
}

bool WTLControlsFrame::isEnabled() const
{
    return window_ != nullptr && gtk_widget_get_sensitive(window_);
}

bool WTLControlsFrame::isActive() const
{
    return window_ != nullptr && gtk_window_is_active(GTK_WINDOW(window_));
}

// A null owner, or one without a window, removes the current relation.
void WTLControlsFrame::setOwner(WTLControlsFrame* owner)
{
    if (window_ == nullptr) {
        return;
    }
    GtkWidget* const ownerWindow = owner != nullptr ? owner->window_ : nullptr;
    gtk_window_set_transient_for(GTK_WINDOW(window_), ownerWindow != nullptr ? GTK_WINDOW(ownerWindow) : nullptr);
}

void WTLControlsFrame::closeByUser()
{
    // Both values are copied first, and modal is cleared before anything closes, so that a nested
    // close cannot report the end a second time.
    ControlsWindowDelegate* const owner = delegate;
    const bool wasModal = modal;
    modal = false;
    if (this == mainFrame()) {
        destroyWindow();
    } else {
        // Other frames only hide: the owner shows them again (the category
        // dialog reuses its window).
        hide();
    }
    // The end action may delete this frame's owner: nothing comes after it.
    if (wasModal && owner != nullptr) {
        owner->endModal();
    }
}

// Calling this without a window does nothing, so repeated calls are harmless to the sequence
// below.
void WTLControlsFrame::destroyWindow()
{
    if (window_ == nullptr) {
        return;
    }
    if (!placementName.empty()) {
        // Saved first, while the frame still has its window and state.
        writeStoredPlacement(placement());
    }
    view.destroy();
    GtkWidget* const window = window_;
    // Cleared before GTK destroys the window, so a call that comes back in during teardown returns
    // at the first test.
    window_ = nullptr;
    // Only the main frame ends the program's message loop: a dialog going
    // away must not end the editor.
    if (this == mainFrame()) {
        MessageLoop::postQuitMessage(1);
    }
    // Without this, gtk_widget_destroy would emit "destroy" into windowGoneExternally.
    g_signal_handlers_disconnect_by_data(window, this);
    gtk_widget_destroy(window);
    onFinalMessage();
}

// The counterpart of destroyWindow for a window that GTK is already tearing down, so it must not
// destroy it again. The quit test comes before onFinalMessage, which clears the main frame.
void WTLControlsFrame::windowGoneExternally()
{
    if (window_ == nullptr) {
        return;
    }
    g_signal_handlers_disconnect_by_data(window_, this);
    window_ = nullptr;
    view.destroy();
    if (this == mainFrame()) {
        MessageLoop::postQuitMessage(1);
    }
    onFinalMessage();
}

void WTLControlsFrame::onFinalMessage()
{
    openFrames().erase(this);
    if (mainFrame() != this) {
        return;
    }
    // Cleared before the walk, so that each nested destroyWindow finds no main frame: it posts no
    // further quit message and its own onFinalMessage returns early.
    mainFrame() = nullptr;
    // Every other frame closes with the main one. The set changes while they
    // go (and end actions may delete frames): walk a snapshot and skip those
    // already gone. A frame without a window has nothing to close; it is
    // dropped, so the walk always ends.
    const std::vector<WTLControlsFrame*> others(openFrames().begin(), openFrames().end());
    for (WTLControlsFrame* frame : others) {
        if (openFrames().count(frame) == 0) {
            continue;
        }
        if (!frame->isWindow()) {
            openFrames().erase(frame);
            continue;
        }
        // Read before the window goes; the frame itself is not touched after endModal, which may
        // have deleted it.
        ControlsWindowDelegate* const owner = frame->delegate;
        const bool wasModal = frame->modal;
        frame->modal = false;
        frame->destroyWindow();
        if (wasModal && owner != nullptr) {
            owner->endModal();
        }
    }
}

WindowPlacement WTLControlsFrame::placement() const
{
    WindowPlacement p;
    // Maximised takes precedence, so a maximised window that is then minimised is reported as
    // maximised.
    p.showCommand = maximised_   ? WindowPlacement::kShowMaximised
                    : minimised_ ? WindowPlacement::kShowMinimised
                                 : WindowPlacement::kShowNormal;
    p.normal = normalRect_;
    return p;
}

// Fits the stored rectangle to the current monitors first, since these may differ from when it was
// saved. The normal rectangle is set even when the window then opens maximised, so unmaximising
// has a size to return to.
void WTLControlsFrame::applyPlacement(const WindowPlacement& placement)
{
    if (window_ == nullptr) {
        return;
    }
    const std::vector<Rect> areas = monitorWorkAreas(window_);
    const Rect r = keepOnMonitor(placement.normal, areas);
    normalRect_ = r;
    GtkWindow* const window = GTK_WINDOW(window_);
    gtk_window_move(window, r.left, r.top);
    // GTK accepts only positive sizes, so an empty rectangle is raised to one pixel each way.
    gtk_window_resize(window, std::max(r.width(), 1), std::max(r.height(), 1));
    // A window restored minimised would vanish as it opens: it opens normal.
    if (placement.showCommand == WindowPlacement::kShowMaximised) {
        gtk_window_maximize(window);
    } else {
        gtk_window_unmaximize(window);
    }
}

} // namespace VY
