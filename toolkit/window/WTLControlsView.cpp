/*
 * Turns GTK events on a drawing area into calls on a root pane and shows what the panes painted.
 * Signals passes each GTK callback to a view method, and withContext gives the root a
 * WindowContext for the length of the call. Painting goes to an image surface held by ViewPort;
 * releaseDC queues a redraw, and onDraw copies the surface to the screen. Handlers may delete the
 * root or the view, so a Guard is taken before calling out and asked before either is used again.
 * Press, move and release share buttonDown and lastMousePoint.
 */
#include "toolkit/window/WTLControlsView.h"

#include "toolkit/base/VirtualKeys.h"
#include "toolkit/base/WindowContext.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/window/ControlsWindow.h"
#include "toolkit/window/ControlsWindowInputHelper.h"
#include "toolkit/window/WTLControlsFrame.h"
#include "toolkit/window/HandlerErrors.h"
#include "toolkit/window/KeyMapping.h"
#include "toolkit/window/NativeDisplay.h"
#include "toolkit/window/PopupMenuRun.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace VY {

namespace {

/// The timer number the next view takes.
std::int32_t nextTimerId = 2;

// Null when GTK has no default screen, so the caller needs defaults of its own.
GtkSettings* settings()
{
    return gtk_settings_get_default();
}

DoubleClickRule systemDoubleClickRule()
{
    // These values stand when there are no settings to read.
    gint time = 400;
    gint distance = 5;
    if (GtkSettings* const s = settings()) {
        g_object_get(s, "gtk-double-click-time", &time, "gtk-double-click-distance", &distance, nullptr);
    }
    // A negative time is raised to 0 first, since the cast would turn -1 into 4294967295
    // milliseconds.
    return DoubleClickRule(static_cast<std::uint32_t>(std::max(time, 0)), distance);
}

// Asks the context for the pointer instead of using the coordinates in the GDK event, so it also
// serves onTick, which has no event.
Point eventPoint(WindowContext& context)
{
    Point p;
    context.mousePosition(p);
    return p;
}

/// The key's virtual-key code, judged by the key's unshifted character so
/// that Shift+1 is still the key 1 and Ctrl+Shift+Z the key Z.
std::int32_t virtualKeyOfEvent(const GdkEventKey& key)
{
    GdkDisplay* const display = key.window != nullptr ? gdk_window_get_display(key.window) : gdk_display_get_default();
    // The hardware key is translated again with no modifiers but in the event's own layout group.
    // On a US layout Shift+1 arrives as an exclamation mark, and this gives back the character 1.
    guint base = 0;
    if (display != nullptr &&
        gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(display), key.hardware_keycode,
                                            static_cast<GdkModifierType>(0), key.group, &base, nullptr, nullptr,
                                            nullptr)) {
        if (const std::int32_t code = virtualKeyOf(base); code != 0) {
            return code;
        }
    }
    // Reached when there is no display, the translation fails or the unshifted character has no
    // code; the key value as typed is then the last source.
    return virtualKeyOf(key.keyval);
}

/// The signed integer pixel of an event coordinate.
int pixelOf(double coordinate)
{
    // Floor keeps pixels left of or above the view distinct: -0.5 becomes -1, where a plain cast
    // would give 0 and put it inside. The clamp keeps huge values within the range of int.
    return static_cast<int>(std::floor(std::clamp(coordinate, -1.0e9, 1.0e9)));
}

/// The modifiers with the one a modifier key stands for set to `held`
/// (Ctrl sets `command` too); any other key leaves them as they are.
Modifiers withModifierKey(Modifiers mods, std::int32_t virtualKey, bool held)
{
    // A key event is itself the change of a modifier, so the stored modifiers do not show it yet.
    // Space counts as a modifier here too.
    switch (virtualKey) {
    case vk::kControl:
        mods.ctrl = held;
        mods.command = held;
        break;
    case vk::kAlt:
        mods.alt = held;
        break;
    case vk::kShift:
        mods.shift = held;
        break;
    case vk::kSpace:
        mods.space = held;
        break;
    default:
        break;
    }
    return mods;
}

} // namespace

/// The native side of the view's contexts: its drawing surface and the
/// pointer. Shared by the view and every context in flight, so that a
/// handler whose work deletes the view still ends its context safely.
class ViewPort final : public NativeWindowPort {
public:
    ~ViewPort() override { dropSurface(); }

    // The extra reference keeps the surface alive for a context in flight when a resize inside its
    // handler calls dropSurface. Null when the view has no surface.
    cairo_surface_t* acquireDC() { return surface != nullptr ? cairo_surface_reference(surface) : nullptr; }
    // Gives back the reference taken by acquireDC and queues a redraw, which is how fresh painting
    // reaches the screen through onDraw. Once the view has gone, area is null and only the
    // reference is dropped.
    void releaseDC(cairo_surface_t* dc) override
    {
        if (dc != nullptr) {
            cairo_surface_destroy(dc);
        }
        if (area != nullptr) {
            gtk_widget_queue_draw(area);
        }
    }
    void setCursorPos(Point screen) override { warpPointer(screen); }
    Point getCursorPos() override { return pointerPosition(); }
    Point screenToClient(Point screen) override { return screenToWidget(area, screen); }

    // Gives up the port's own reference only; a context that still holds one can go on painting
    // into the old surface, which is no longer shown.
    void dropSurface()
    {
        if (surface != nullptr) {
            cairo_surface_destroy(surface);
            surface = nullptr;
        }
    }

    GtkWidget* area = nullptr;         ///< not owned; null once the view has gone
    cairo_surface_t* surface = nullptr; ///< owned: what the toolkit painted
    // The size last allocated to the view. It is stored even when no surface could be made for it.
    int width = 0;
    int height = 0;
};

/// What a handler checks after calling out: whether the view and the root
/// are still there.
struct WTLControlsView::Guard {
    // Watches the view's lifeToken_, which expires with the view and does not keep it alive.
    std::weak_ptr<const void> view;
    PaneRef<TopControlPane> root;

    bool viewAlive() const noexcept { return !view.expired(); }
    bool rootAlive() const noexcept { return root.alive(); }
    bool bothAlive() const noexcept { return viewAlive() && rootAlive(); }
};

// The C entry points GTK and GLib call. Where the data pointer is used it is the view, and no
// callback touches the view after its method returns, since a handler may have deleted it.
struct WTLControlsView::Signals {
    static void sizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer view)
    {
        static_cast<WTLControlsView*>(view)->onSizeAllocate(allocation->width, allocation->height);
    }
    static gboolean draw(GtkWidget*, cairo_t* cr, gpointer view)
    {
        static_cast<WTLControlsView*>(view)->onDraw(cr);
        // TRUE ends the emission, so nothing else draws over the surface.
        return TRUE;
    }
    static gboolean tick(gpointer view)
    {
        static_cast<WTLControlsView*>(view)->onTick();
        // When the tick's work destroyed the view, destroy() has already removed the source, and
        // this value does not bring it back.
        return G_SOURCE_CONTINUE;
    }
    static gboolean event(GtkWidget*, GdkEvent* event, gpointer data)
    {
        auto* const view = static_cast<WTLControlsView*>(data);
        switch (event->type) {
        case GDK_KEY_PRESS:
            view->onKeyPress(event);
            return TRUE;
        case GDK_KEY_RELEASE:
            view->onKeyRelease(event);
            return TRUE;
        case GDK_BUTTON_PRESS:
        // GTK's own double and triple press events are consumed here too, though onButtonPress
        // ignores them.
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS:
            view->onButtonPress(event);
            return TRUE;
        case GDK_BUTTON_RELEASE:
            view->onButtonRelease(event);
            return TRUE;
        case GDK_MOTION_NOTIFY:
            view->onMotion(event);
            return TRUE;
        case GDK_SCROLL:
            view->onScroll(event);
            return TRUE;
        default:
            return FALSE;
        }
    }
    // The pointer area is registered for as long as the widget has a native window. Only the
    // widget is needed, so the data pointer is null.
    static void realize(GtkWidget* area, gpointer)
    {
        addPointerArea(area);
    }
    static void unrealize(GtkWidget* area, gpointer)
    {
        removePointerArea(area);
    }
};

// The 400 and 5 only fill the rule until create() reads the system's values; nothing here needs
// GTK to be running.
WTLControlsView::WTLControlsView()
    : port_(std::make_shared<ViewPort>()),
      lifeToken_(std::make_shared<int>(0)),
      doubleClicks_(400, 5)
{
}

WTLControlsView::~WTLControlsView()
{
    destroy();
}

// A second call returns the area already made, without connecting the signals again.
GtkWidget* WTLControlsView::create()
{
    if (port_->area != nullptr) {
        return port_->area;
    }
    doubleClicks_ = systemDoubleClickRule();
    GtkWidget* const area = gtk_drawing_area_new();
    port_->area = area;
    // A drawing area takes no keyboard focus by default, and without focus no key events would
    // reach it.
    gtk_widget_set_can_focus(area, TRUE);
    // A drawing area does not ask for these events by itself; a kind missing from the mask may
    // never be delivered.
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
    g_signal_connect(area, "size-allocate", G_CALLBACK(&Signals::sizeAllocate), this);
    g_signal_connect(area, "draw", G_CALLBACK(&Signals::draw), this);
    g_signal_connect(area, "realize", G_CALLBACK(&Signals::realize), nullptr);
    g_signal_connect(area, "unrealize", G_CALLBACK(&Signals::unrealize), nullptr);
    for (const char* signal : {"key-press-event", "key-release-event", "button-press-event",
                               "button-release-event", "motion-notify-event", "scroll-event"}) {
        g_signal_connect(area, signal, G_CALLBACK(&Signals::event), this);
    }
    // destroy() leaves timerId set, so a view takes one number and starts one timer in its life.
    if (timerId == -1) {
        timerId = nextTimerId++;
        timerSource_ = g_timeout_add(kTickMs, &Signals::tick, this);
    }
    gtk_widget_show(area);
    return area;
}

// May be called repeatedly: each step checks for, or tolerates, work already done. The timer and
// the signals go first, so that no callback can arrive with a pointer to a view that is ending.
// The widget itself is not destroyed here.
void WTLControlsView::destroy()
{
    if (timerSource_ != 0) {
        g_source_remove(timerSource_);
        timerSource_ = 0;
    }
    if (GtkWidget* const area = port_->area) {
        g_signal_handlers_disconnect_by_data(area, this);
        // The unrealize handler was connected with null data and so is not cut off above, but it
        // runs only when the widget goes; the area is taken out of pointer handling now.
        removePointerArea(area);
        // Contexts in flight may still hold the port; a null area tells releaseDC not to queue a
        // draw on it.
        port_->area = nullptr;
    }
    port_->dropSurface();
    port_->width = 0;
    port_->height = 0;
}

GtkWidget* WTLControlsView::widget() const noexcept
{
    return port_->area;
}

// Runs `work` with the root, a fresh context and a guard. The work may delete the view, so after
// it only locals are used, never members. Without a root, nothing runs.
template <typename Work>
void WTLControlsView::withContext(Work&& work)
{
    if (root == nullptr) {
        return;
    }
    // This reference keeps the port alive until the context is gone, even if the view dies
    // meanwhile. It is declared before the context and so destroyed after it.
    const std::shared_ptr<ViewPort> port = port_;
    const Guard guard{lifeToken_, PaneRef<TopControlPane>(root)};
    TopControlPane* const pane = root;
    // A nested message (a timer tick while a popup menu or a modal dialog
    // runs inside a handler) gets its own context and gives the outer one
    // back when it is done.
    WindowContext* const outer = pane->getWindowContext();
    WindowContext context(port.get(), port->acquireDC(), false);
    pane->setWindowContext(&context);
    try {
        work(*pane, context, guard);
    } catch (...) {
        // Exceptions stop here, because the callers above are GTK's C callbacks and must not be
        // unwound through.
        logDroppedException("the window's root pane");
    }
    // The context is a local of this call, so a living pane must not keep a pointer to it. A
    // deleted pane is not touched.
    if (guard.rootAlive()) {
        if (outer != nullptr) {
            pane->setWindowContext(outer);
        } else {
            pane->clearWindowContext();
        }
    }
}

void WTLControlsView::updateModifiers(const Modifiers& snapshot)
{
    if (snapshot == currentModifiers) {
        return;
    }
    // Stored before the root is told, so a nested call with the same snapshot finds no change and
    // does not tell it twice.
    currentModifiers = snapshot;
    if (root != nullptr) {
        runGuarded("the window's root pane", [&] { root->modifiersChanged(snapshot); });
    }
}

// Replaces the surface to match the new size, then has the root fill it, either through
// resizeRootToView or by a plain repaint.
void WTLControlsView::onSizeAllocate(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // An unchanged size needs no work unless the surface is missing, in which case making it is
    // tried again.
    if (width == port_->width && height == port_->height && port_->surface != nullptr) {
        return;
    }
    port_->dropSurface();
    port_->width = width;
    port_->height = height;
    // A view with no width or height keeps a null surface.
    if (width > 0 && height > 0) {
        cairo_surface_t* const surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            port_->surface = surface;
        } else {
            // On failure cairo returns an error object, not null. It is released, and the port's
            // surface stays null.
            cairo_surface_destroy(surface);
        }
    }
    const Guard guard{lifeToken_, PaneRef<TopControlPane>(root)};
    // A new surface holds nothing yet: the whole root is painted into it, as
    // a window's first paint does (the resize paints it when the size
    // changed).
    if (!resizeRootToView() && guard.viewAlive()) {
        withContext([](TopControlPane& pane, WindowContext&, const Guard&) { pane.redrawNow(); });
    }
}

bool WTLControlsView::resizeRootToView()
{
    if (root == nullptr) {
        return false;
    }
    Rect frame;
    root->getFrame(frame);
    const int width = port_->width;
    const int height = port_->height;
    // Only the size is compared; the root's position alone does not cause a resize.
    if (frame.width() == width && frame.height() == height) {
        return false;
    }
    // The size is captured by value, so the work does not depend on the view still being there.
    withContext([width, height](TopControlPane& pane, WindowContext&, const Guard& guard) {
        pane.setFrame(Rect{0, 0, width, height});
        pane.layoutChildren();
        if (guard.rootAlive()) {
            pane.redrawNow();
        }
    });
    return true;
}

void WTLControlsView::onDraw(cairo_t* cr)
{
    // Without a surface nothing is drawn.
    if (port_->surface == nullptr) {
        return;
    }
    cairo_set_source_surface(cr, port_->surface, 0, 0);
    cairo_paint(cr);
}

// One timer step: modifiers first, then idle work, animation and hover, each only while the root
// is still alive.
void WTLControlsView::onTick()
{
    // Ticks can nest when a handler runs a menu or dialog loop, so the earlier value is put back
    // instead of plain false.
    const bool outerTick = inTimerTick;
    inTimerTick = true;
    const Guard guard{lifeToken_, PaneRef<TopControlPane>(root)};
    updateModifiers(modifierSnapshot());
    if (guard.viewAlive()) {
        withContext([](TopControlPane& pane, WindowContext& context, const Guard& g) {
            // The callback is optional and comes before the panes' own idle work.
            if (pane.idleCallback.function != nullptr) {
                pane.idleCallback.function(&pane, pane.idleCallback.userData);
                if (!g.rootAlive()) {
                    return;
                }
            }
            pane.idleTree();
            if (!g.rootAlive()) {
                return;
            }
            pane.update();
            if (!g.rootAlive()) {
                return;
            }
            // Hover and tooltips are polled here, not driven by pointer moves.
            pane.mouseHover(eventPoint(context), currentModifiers);
        });
    }
    // This flag is not a member of the view, so it is restored even when the tick's work deleted
    // the view.
    inTimerTick = outerTick;
}

// One press can reach the root in two ways: as a key through keyDown, then as the characters it
// types. A key without a virtual-key code skips the first step but may still type.
void WTLControlsView::onKeyPress(GdkEvent* event)
{
    const GdkEventKey& key = event->key;
    const std::int32_t code = virtualKeyOfEvent(key);
    const Guard guard{lifeToken_, PaneRef<TopControlPane>(root)};
    if (code != 0) {
        keyDown(code);
    }
    if (!guard.viewAlive()) {
        return;
    }
    const bool ctrl = (key.state & GDK_CONTROL_MASK) != 0;
    const bool alt = (key.state & GDK_MOD1_MASK) != 0;
    for (const std::int32_t character : typedCharacters(key.keyval, ctrl, alt)) {
        typeCharacter(character);
        // Each character runs handlers that may close the window, so the rest are dropped once the
        // view is gone.
        if (!guard.viewAlive()) {
            return;
        }
    }
}

// Tells the root of changed modifiers, then offers the shortcut, then sends the pane key. A
// handled shortcut does not stop the last step.
void WTLControlsView::keyDown(std::int32_t virtualKey)
{
    const Modifiers mods = withModifierKey(currentModifiers, virtualKey, true);
    const Guard guard{lifeToken_, PaneRef<TopControlPane>(root)};
    updateModifiers(mods);
    if (!guard.viewAlive()) {
        return;
    }
    // The toolkit's Edit shortcuts come first, then the window's own menu.
    // They run inside the window's context like any other input: a pane
    // they change and ask to paint at once is painted, not dropped.
    const KeyShortcut shortcut{virtualKey, mods};
    // Read before the work starts, so the lambda needs no pointer to the view.
    ControlsWindow* const window = delegate != nullptr ? delegate->window : nullptr;
    withContext([&shortcut, window](TopControlPane&, WindowContext&, const Guard&) {
        runGuarded("a keyboard shortcut", [&] {
            // The window sees the shortcut only when the Edit shortcuts did not take it.
            if (!ControlsWindowInputHelper::instance().handleEditShortcut(shortcut) && window != nullptr) {
                window->handleShortcut(shortcut);
            }
        });
    });
    if (!guard.viewAlive()) {
        return;
    }
    // A key for which paneKeyOf gives 0 is not sent as a key down here; it can reach the root only
    // through the characters it types.
    if (const std::int32_t paneKey = paneKeyOf(virtualKey); paneKey != 0) {
        withContext([paneKey, mods](TopControlPane& pane, WindowContext&, const Guard&) { pane.keyDown(paneKey, mods); });
    }
}

void WTLControlsView::onKeyRelease(GdkEvent* event)
{
    const std::int32_t code = virtualKeyOfEvent(event->key);
    if (code != 0) {
        keyUp(code);
    }
}

// Unlike keyDown, this reports a key without a pane key too, using its virtual-key code instead.
void WTLControlsView::keyUp(std::int32_t virtualKey)
{
    const Modifiers mods = withModifierKey(currentModifiers, virtualKey, false);
    const Guard guard{lifeToken_, PaneRef<TopControlPane>(root)};
    updateModifiers(mods);
    if (!guard.viewAlive()) {
        return;
    }
    const std::int32_t paneKey = paneKeyOf(virtualKey);
    const std::int32_t code = paneKey != 0 ? paneKey : virtualKey;
    withContext([code, mods](TopControlPane& pane, WindowContext&, const Guard&) { pane.keyUp(code, mods); });
}

// Characters use the same pane.keyDown entry as pane keys, with the character as the code.
void WTLControlsView::typeCharacter(std::int32_t character)
{
    withContext([character](TopControlPane& pane, WindowContext&, const Guard&) {
        pane.keyDown(character, currentModifiers);
    });
}

void WTLControlsView::onButtonPress(GdkEvent* event)
{
    const GdkEventButton& button = event->button;
    // GTK follows the second press of a double click with a press of its own
    // kind; the rule below has already judged that second press.
    if (button.type != GDK_BUTTON_PRESS) {
        return;
    }
    if (button.button != GDK_BUTTON_PRIMARY && button.button != GDK_BUTTON_SECONDARY) {
        return;
    }
    // Key events go to the widget with focus, so a click brings typing to this view.
    if (port_->area != nullptr && !gtk_widget_has_focus(port_->area)) {
        gtk_widget_grab_focus(port_->area);
    }
    // The first drag after the press measures its movement from here.
    lastMousePoint = Point{pixelOf(button.x), pixelOf(button.y)};
    // Judged in screen coordinates, so a window that moves between two presses does not make them
    // look close together or far apart.
    const bool doubleClick =
        doubleClicks_.press(static_cast<int>(button.button), button.time, Point{pixelOf(button.x_root), pixelOf(button.y_root)});
    if (button.button == GDK_BUTTON_PRIMARY) {
        pressButton(false, doubleClick);
    } else if (!doubleClick) {
        // The second press of a right double click does nothing.
        pressButton(true, false);
    }
}

void WTLControlsView::pressButton(bool right, bool doubleClick)
{
    withContext([this, right, doubleClick](TopControlPane& pane, WindowContext& context, const Guard& guard) {
        const Point point = eventPoint(context);
        updateModifiers(modifierSnapshot());
        // updateModifiers calls out to the root, so both must be checked: buttonDown belongs to
        // the view and the next calls go to the pane.
        if (!guard.bothAlive()) {
            return;
        }
        if (buttonDown) {
            // A press whose release never came is finished first.
            pane.mouseUp(point);
            if (!guard.bothAlive()) {
                return;
            }
            if (!cursorVisible) {
                if (showCursorFunction != nullptr) {
                    showCursorFunction(true);
                }
                cursorVisible = true;
            }
            buttonDown = false;
        }
        // Set before the root is called, since the handler may delete the view or run a nested
        // loop in which the release arrives and clears it.
        buttonDown = true;
        if (right) {
            pane.rightMouseDown(point, currentModifiers, false);
        } else {
            pane.mouseDown(point, currentModifiers, doubleClick, 0);
        }
    });
}

void WTLControlsView::onButtonRelease(GdkEvent* event)
{
    const GdkEventButton& button = event->button;
    if (button.button == GDK_BUTTON_SECONDARY) {
        // The right press only set the state; nothing tracks it.
        buttonDown = false;
        return;
    }
    if (button.button != GDK_BUTTON_PRIMARY) {
        return;
    }
    withContext([this](TopControlPane& pane, WindowContext& context, const Guard& guard) {
        pane.mouseUp(eventPoint(context));
        // The root's release handler may close the window, and buttonDown would go with it.
        if (guard.viewAlive()) {
            buttonDown = false;
        }
    });
}

// Records the pointer on every move but calls the root only while a button is down; plain hover is
// left to onTick.
void WTLControlsView::onMotion(GdkEvent* event)
{
    const GdkEventMotion& motion = event->motion;
    const Point at{pixelOf(motion.x), pixelOf(motion.y)};
    // Movement since the last recorded point: from (10, 20) to (13, 18) gives dx 3 and dy -2.
    const auto dx = static_cast<float>(static_cast<long long>(at.x) - lastMousePoint.x);
    const auto dy = static_cast<float>(static_cast<long long>(at.y) - lastMousePoint.y);
    // Updated without a button down as well, so a later drag does not include earlier movement.
    lastMousePoint = at;
    if (root == nullptr || !buttonDown) {
        return;
    }
    withContext([this, dx, dy](TopControlPane& pane, WindowContext& context, const Guard& guard) {
        const Point point = eventPoint(context);
        updateModifiers(modifierSnapshot());
        if (guard.rootAlive()) {
            pane.mouseDragged(point, dx, dy);
        }
    });
}

// Brings wheel steps and smooth scrolling to the same units, positive upwards.
void WTLControlsView::onScroll(GdkEvent* event)
{
    const GdkEventScroll& scroll = event->scroll;
    double units = 0.0;
    switch (scroll.direction) {
    case GDK_SCROLL_UP:
        units = kWheelNotch;
        break;
    case GDK_SCROLL_DOWN:
        units = -kWheelNotch;
        break;
    case GDK_SCROLL_SMOOTH:
        // GDK counts downward movement as positive, so the sign is turned: a delta_y of 0.5 gives
        // -60 units, half a notch down.
        units = -scroll.delta_y * kWheelNotch;
        break;
    default:
        return; // sideways scrolling has no wheel here
    }
    // Purely sideways smooth scrolling has a delta_y of 0 and ends here.
    if (units == 0.0 || !std::isfinite(units)) {
        return;
    }
    withContext([this, units](TopControlPane& pane, WindowContext& context, const Guard& guard) {
        const Point point = eventPoint(context);
        updateModifiers(modifierSnapshot());
        if (guard.rootAlive()) {
            // One notch of 120 units is 2.5.
            pane.mouseWheel(point, currentModifiers, units / 48.0, 1);
        }
    });
}

// The view is not used after the popup returns, so work done while it was open may have deleted
// the view.
void WTLControlsView::showContextMenu(const SharedRef<Menu>& menu, const Point* at)
{
    if (!menu || port_->area == nullptr) {
        return;
    }
    const SharedRef<Menu> held = menu; // the chosen item may drop the owner's reference
    const std::int16_t chosen = runPopupMenu(*held, port_->area, at);
    // Zero or less means that there is no item to run.
    if (chosen <= 0) {
        return;
    }
    SharedRef<MenuItem> item;
    // The popup numbers items from 1 and the menu from 0, so a choice of 1 looks up index 0.
    // `item` holds its own reference while it is invoked.
    if (held->findItemAt(static_cast<std::int16_t>(chosen - 1), item, true)) {
        item->invoke();
    }
}

void WTLControlsView::contextMenuCallback(TopControlPane*, const SharedRef<Menu>* menu, const Point* at,
                                          void* userData)
{
    auto* const view = static_cast<WTLControlsView*>(userData);
    if (view == nullptr || menu == nullptr) {
        return;
    }
    // The menu and the point are copied, so neither depends on the caller's storage while the
    // popup is open.
    const SharedRef<Menu> held = *menu;
    if (at != nullptr) {
        const Point point = *at;
        view->showContextMenu(held, &point);
    } else {
        view->showContextMenu(held, nullptr);
    }
}

} // namespace VY
