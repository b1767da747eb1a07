/*
 * Connects the toolkit to GTK's display: it opens the display once, installs a source for key
 * states and a hook for pointer visibility, and converts between screen and widget coordinates. On
 * X11 the key states come from a separate connection, otherwise from GDK's modifier state. Pointer
 * visibility is one shared flag applied to a list of registered areas, so a change reaches them
 * all. The pointer functions look the device up on each call and do nothing, or return the origin,
 * when there is none.
 */
#include "toolkit/window/NativeDisplay.h"

#include "platform/KeyState.h"
#include "toolkit/panes/TopControlPane.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace VY {

namespace {

/// The keyboard of an X display, read on a connection of its own so that
/// key-state queries may come from any thread.
class X11Keyboard {
public:
    // XOpenDisplay gives null on failure, so isOpen must be checked before isDown is called.
    explicit X11Keyboard(const char* displayName) : display_(XOpenDisplay(displayName)) {}
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;
    ~X11Keyboard()
    {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    bool isOpen() const noexcept { return display_ != nullptr; }

    bool isDown(int virtualKey)
    {
        const std::array<KeySym, 2> symbols = keysymsOf(virtualKey);
        // Callers on different threads share this one connection, so the key map query and the
        // keycode lookups run under the lock.
        const std::lock_guard guard(lock_);
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        return std::any_of(symbols.begin(), symbols.end(), [&](KeySym symbol) {
            if (symbol == NoSymbol) {
                return false;
            }
            const KeyCode code = XKeysymToKeycode(display_, symbol);
            // The map holds one bit per keycode: code 50 is bit 2 of byte 6. Code 0 means that the
            // keyboard has no key for the symbol.
            return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
        });
    }

private:
    // Gives the left and right variants, either of which counts as down. NoSymbol fills unused
    // places, so a key not listed here always reads as up.
    static std::array<KeySym, 2> keysymsOf(int virtualKey) noexcept
    {
        switch (virtualKey) {
        case platform::kVkShift:
            return {XK_Shift_L, XK_Shift_R};
        case platform::kVkControl:
            return {XK_Control_L, XK_Control_R};
        case platform::kVkMenu:
            return {XK_Alt_L, XK_Alt_R};
        case platform::kVkSpace:
            return {XK_space, NoSymbol};
        default:
            return {NoSymbol, NoSymbol};
        }
    }

    Display* display_;
    std::mutex lock_;
};

/// Without X the modifier keys come from GDK's keymap (Space is unknown).
bool gdkModifierDown(int virtualKey)
{
    GdkDisplay* const display = gdk_display_get_default();
    if (display == nullptr) {
        return false;
    }
    const guint state = gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display));
    switch (virtualKey) {
    case platform::kVkShift:
        return (state & GDK_SHIFT_MASK) != 0;
    case platform::kVkControl:
        return (state & GDK_CONTROL_MASK) != 0;
    case platform::kVkMenu:
        return (state & GDK_MOD1_MASK) != 0;
    default:
        return false;
    }
}

// Prefers the X11 connection and falls back to GDK on other display types or when a second
// connection cannot be opened.
void installKeyStateSource(GdkDisplay* display)
{
    if (GDK_IS_X11_DISPLAY(display)) {
        auto keyboard = std::make_shared<X11Keyboard>(gdk_display_get_name(display));
        if (keyboard->isOpen()) {
            // The lambda shares ownership of the keyboard, so the connection stays open for as
            // long as the installed source exists.
            platform::setKeyStateSource([keyboard](int virtualKey) { return keyboard->isDown(virtualKey); });
            return;
        }
    }
    platform::setKeyStateSource(&gdkModifierDown);
}

// The flag outlives any one area, so an area registered while the pointer is hidden can be brought
// into line. The list does not own its widgets.
struct PointerState {
    std::vector<GtkWidget*> areas;
    bool shown = true;
};

PointerState& pointerState()
{
    static PointerState instance;
    return instance;
}

GdkDevice* pointerDevice()
{
    GdkDisplay* const display = gdk_display_get_default();
    if (display == nullptr) {
        return nullptr;
    }
    GdkSeat* const seat = gdk_display_get_default_seat(display);
    return seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
}

void applyPointer(GtkWidget* area, bool shown)
{
    GdkWindow* const window = gtk_widget_get_window(area);
    // A widget has no GDK window until it is realised, so there is nothing to set a cursor on.
    if (window == nullptr) {
        return;
    }
    if (shown) {
        // A null cursor makes the window use its parent's cursor again.
        gdk_window_set_cursor(window, nullptr);
        return;
    }
    GdkCursor* const blank = gdk_cursor_new_for_display(gdk_window_get_display(window), GDK_BLANK_CURSOR);
    gdk_window_set_cursor(window, blank);
    // The window holds its own reference to the cursor, so the one from creation is released here.
    g_object_unref(blank);
}

void showCursorHook(bool show)
{
    showPointer(show);
}

} // namespace

bool openNativeDisplay()
{
    // Only success is remembered: a failed call can be repeated later, and the source and hook are
    // installed once.
    static bool opened = false;
    if (opened) {
        return true;
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        return false;
    }
    GdkDisplay* const display = gdk_display_get_default();
    if (display == nullptr) {
        return false;
    }
    installKeyStateSource(display);
    showCursorFunction = &showCursorHook;
    opened = true;
    return true;
}

Point pointerPosition()
{
    GdkDevice* const pointer = pointerDevice();
    if (pointer == nullptr) {
        return {};
    }
    gint x = 0;
    gint y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return {x, y};
}

void warpPointer(Point screen)
{
    GdkDevice* const pointer = pointerDevice();
    if (pointer == nullptr) {
        return;
    }
    gdk_device_warp(pointer, gdk_display_get_default_screen(gdk_device_get_display(pointer)), screen.x, screen.y);
}

Point screenToWidget(GtkWidget* widget, Point screen)
{
    GdkWindow* const window = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (window == nullptr) {
        return screen;
    }
    gint x = 0;
    gint y = 0;
    // With the window's origin at (100, 50), screen point (130, 70) becomes (30, 20). Without a
    // window the point comes back unchanged.
    gdk_window_get_origin(window, &x, &y);
    return {screen.x - x, screen.y - y};
}

void showPointer(bool show)
{
    PointerState& state = pointerState();
    state.shown = show;
    for (GtkWidget* area : state.areas) {
        applyPointer(area, show);
    }
}

void addPointerArea(GtkWidget* area)
{
    PointerState& state = pointerState();
    state.areas.push_back(area);
    if (!state.shown) {
        applyPointer(area, false);
    }
}

void removePointerArea(GtkWidget* area)
{
    // Must happen while the pointer is still only a value to compare; a destroyed widget left in
    // the list would be used by the next showPointer.
    std::erase(pointerState().areas, area);
}

} // namespace VY
