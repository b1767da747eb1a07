// Include circle with ControlsWindow, ControlsWindowInputHelper, WTLControlsFrame: one GTK binding.
#pragma once

#include "core/SharedRef.h"
#include "toolkit/base/Modifiers.h"
#include "toolkit/base/Rect.h"
#include "toolkit/window/DoubleClickRule.h"

#include <cstdint>
#include <memory>

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo cairo_t;
typedef union _GdkEvent GdkEvent;

class TopControlPane;
class WindowContext;

namespace VY {

class ControlsWindowDelegate;
class Menu;
class ViewPort;

/// Binds one root pane to a native child window: a GtkDrawingArea that
/// turns every input event it receives into calls on the root, each wrapped
/// in a WindowContext holding the view, its drawing surface and the pointer.
/// The toolkit paints into a persistent surface of the view's size; the
/// area's "draw" shows that surface. A 33 ms timer drives idle work,
/// animation, hover and tooltips.
///
/// Everything reaching the root happens inside a per-event context, the
/// window's keyboard shortcuts included (a repaint they ask for at once is
/// painted), and survives handlers that delete the root, the view or its
/// whole window.
/// An exception leaving a root operation is logged and dropped there.
class WTLControlsView {
public:
    /// The timer period in milliseconds.
    static constexpr unsigned kTickMs = 33;
    /// One notch of a mouse wheel, in the system's wheel units.
    static constexpr int kWheelNotch = 120;

    WTLControlsView();
    WTLControlsView(const WTLControlsView&) = delete;
    WTLControlsView& operator=(const WTLControlsView&) = delete;
    /// Tears the area down as destroy() does.
    ~WTLControlsView();

    /// Makes the drawing area (the caller adds it to its window) and starts
    /// the timer. Once only.
    GtkWidget* create();
    /// Stops the timer and forgets the area (which its window destroys).
    void destroy();

    /// The drawing area, or null before create() and after destroy().
    GtkWidget* widget() const noexcept;

    /// Shows a menu as a popup at a screen point (null: at the pointer) and
    /// returns once it has closed; the chosen item runs after that.
    void showContextMenu(const SharedRef<Menu>& menu, const Point* at);

    /// The root pane's menu callback: `userData` is the view.
    static void contextMenuCallback(TopControlPane* root, const SharedRef<Menu>* menu, const Point* at,
                                    void* userData);

    TopControlPane* root = nullptr;                ///< not owned
    ControlsWindowDelegate* delegate = nullptr;    ///< not owned
    /// Where the last pointer move or press happened, in the view's
    /// coordinates (signed: a captured pointer may be left of or above it).
    Point lastMousePoint;
    /// A press went to the root and its release has not.
    bool buttonDown = false;
    /// The view's timer number: 2 for the first view made, then 3, 4, ...;
    /// -1 until the timer starts.
    std::int32_t timerId = -1;

private:
    struct Signals;
    friend struct Signals;
    struct Guard;

    template <typename Work>
    void withContext(Work&& work);
    /// The modifier update: stores a snapshot that differs from
    /// currentModifiers and tells the root.
    void updateModifiers(const Modifiers& snapshot);

    void onSizeAllocate(int width, int height);
    void onDraw(cairo_t* cr);
    void onTick();
    void onKeyPress(GdkEvent* event);
    void onKeyRelease(GdkEvent* event);
    void onButtonPress(GdkEvent* event);
    void onButtonRelease(GdkEvent* event);
    void onMotion(GdkEvent* event);
    void onScroll(GdkEvent* event);
    /// The resize step: true when the root took the view's new size (and
    /// was painted).
    bool resizeRootToView();
    /// A press of the left (or, with `right`, the right) button at the
    /// pointer; a press whose release never came is finished first.
    void pressButton(bool right, bool doubleClick);
    void keyDown(std::int32_t virtualKey);
    void keyUp(std::int32_t virtualKey);
    void typeCharacter(std::int32_t character);

    std::shared_ptr<ViewPort> port_;
    /// Lives exactly as long as the view: handlers check it after calling out.
    std::shared_ptr<const void> lifeToken_;
    unsigned timerSource_ = 0;
    bool needsFullPaint_ = false;
    DoubleClickRule doubleClicks_;
};

} // namespace VY
