/*
 * Drives GTK widgets through a real X connection and reads back where they are and what they show.
 * Fake key, pointer and button events go out through XTest, then the GLib main context is pumped
 * so that GTK handles what the server returns. The input helpers share GDK's default display, so
 * requireDisplay comes first in a test.
 */
#include "WindowTestSupport.h"

#include "toolkit/window/NativeDisplay.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

namespace window_testing {

namespace {

Display* xDisplay()
{
    GdkDisplay* const display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        ADD_FAILURE() << "window tests need an X display";
        return nullptr;
    }
    return gdk_x11_display_get_xdisplay(display);
}

/// Flushes a fake event to the server and lets GTK read what comes back.
void deliver(Display* display)
{
    // XSync returns once the server has processed the request; False keeps the events it queued,
    // which the pump then hands to GTK.
    XSync(display, False);
    pumpFor(20);
}

} // namespace

void requireDisplay()
{
    // The accessibility bridge talks to a session bus the test display does
    // not have; nothing here checks it.
    g_setenv("NO_AT_BRIDGE", "1", FALSE);
    // A failed ASSERT returns from this function only; the calling test goes on unless it checks
    // for a fatal failure.
    ASSERT_TRUE(VY::openNativeDisplay()) << "no display: run the window tests under xvfb-run";
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    Display* const display = xDisplay();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
        << "the X server has no test extension";
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        // The iteration must not block, or the deadline would go unchecked while no event arrives;
        // the short sleep keeps an idle wait from spinning.
        if (!g_main_context_iteration(nullptr, FALSE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return true;
}

void pumpFor(int ms)
{
    // The condition never holds, so the pump runs to its deadline and the false it returns is
    // expected.
    pumpUntil([] { return false; }, ms);
}

namespace input {

void key(unsigned keysym, bool press)
{
    if (Display* const display = xDisplay()) {
        // Only the key is looked up, not its modifiers: the keysyms for a and A share one key, so
        // Shift has to be pressed separately.
        const KeyCode code = XKeysymToKeycode(display, keysym);
        ASSERT_NE(code, 0) << "no key for keysym " << keysym;
        XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
        deliver(display);
    }
}

void tapKey(unsigned keysym)
{
    key(keysym, true);
    key(keysym, false);
}

void moveTo(Point screen)
{
    if (Display* const display = xDisplay()) {
        // Screen -1 means the screen the pointer is already on.
        XTestFakeMotionEvent(display, -1, screen.x, screen.y, CurrentTime);
        deliver(display);
    }
}

void button(unsigned button, bool press)
{
    if (Display* const display = xDisplay()) {
        XTestFakeButtonEvent(display, button, press ? True : False, CurrentTime);
        deliver(display);
    }
}

void click(unsigned which)
{
    button(which, true);
    button(which, false);
}

void wheel(bool up)
{
    // X reports wheel notches as presses of button 4 (up) and 5 (down).
    click(up ? 4u : 5u);
}

void releaseAll()
{
    Display* const display = xDisplay();
    if (display == nullptr) {
        return;
    }
    for (const KeySym symbol : {XK_Control_L, XK_Shift_L, XK_Alt_L, XK_space}) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), False, CurrentTime);
    }
    for (unsigned b = 1; b <= 3; ++b) {
        XTestFakeButtonEvent(display, b, False, CurrentTime);
    }
    deliver(display);
}

} // namespace input

Rect screenRect(GtkWidget* widget)
{
    GdkWindow* const window = gtk_widget_get_window(widget);
    if (window == nullptr) {
        return {};
    }
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(window, &x, &y);
    GtkAllocation allocation{};
    gtk_widget_get_allocation(widget, &allocation);
    // A widget without its own window is placed inside its parent's: origin (100, 50) and an 80 by
    // 30 allocation at (10, 20) give {110, 70, 190, 100}.
    if (!gtk_widget_get_has_window(widget)) {
        x += allocation.x;
        y += allocation.y;
    }
    return {x, y, x + allocation.width, y + allocation.height};
}

Screenshot::Screenshot(GtkWidget* widget)
{
    GdkWindow* const window = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (window == nullptr) {
        return;
    }
    // The returned pixbuf carries a reference that the destructor drops. Pixel coordinates count
    // from the window's corner.
    pixbuf_ = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
}

Screenshot::~Screenshot()
{
    if (pixbuf_ != nullptr) {
        g_object_unref(pixbuf_);
    }
}

int Screenshot::width() const noexcept
{
    return pixbuf_ != nullptr ? gdk_pixbuf_get_width(pixbuf_) : 0;
}

int Screenshot::height() const noexcept
{
    return pixbuf_ != nullptr ? gdk_pixbuf_get_height(pixbuf_) : 0;
}

std::uint32_t Screenshot::at(int x, int y) const
{
    if (pixbuf_ == nullptr || x < 0 || y < 0 || x >= width() || y >= height()) {
        // A real pixel fits in 24 bits, so this value cannot be mistaken for one.
        return 0xFFFFFFFFu;
    }
    // Rows may be padded, so the step is the rowstride and not width times channels.
    const guchar* const row = gdk_pixbuf_get_pixels(pixbuf_) + static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(pixbuf_);
    const guchar* const p = row + static_cast<std::ptrdiff_t>(x) * gdk_pixbuf_get_n_channels(pixbuf_);
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

bool Screenshot::uniform(const Rect& r, std::uint32_t rgb) const
{
    // Right and bottom are exclusive, and an empty rectangle counts as uniform.
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (at(x, y) != rgb) {
                return false;
            }
        }
    }
    return true;
}

} // namespace window_testing
