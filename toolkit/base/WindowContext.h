#pragma once

#include "toolkit/base/Rect.h"

#include <cairo.h>

/// The native side of a window context: the window binding implements it
/// for its drawing area; tests implement it to fake the pointer.
class NativeWindowPort {
public:
    NativeWindowPort() = default;
    NativeWindowPort(const NativeWindowPort&) = delete;
    NativeWindowPort& operator=(const NativeWindowPort&) = delete;
    virtual ~NativeWindowPort() = default;

    /// Gives back a drawing surface that the binding handed to a context.
    virtual void releaseDC(cairo_surface_t* dc) = 0;
    /// Moves the pointer to a point in screen coordinates.
    virtual void setCursorPos(Point screen) = 0;
    /// The pointer in screen coordinates.
    virtual Point getCursorPos() = 0;
    /// Converts a screen point into the window's client coordinates.
    virtual Point screenToClient(Point screen) = 0;
};

/// The drawing context of one window message. Its native part is optional:
/// a context without a drawing surface (`dc` null) collects the area that
/// must reach the screen in `dirtyRect`; the window binding makes contexts
/// with a window and a surface, and the effect's panel subclasses this for
/// the host's own drawing.
class WindowContext {
public:
    /// A context without window and surface, origin (0, 0), no dirty area.
    WindowContext() = default;

    /// A context of `window` (may be null, not owned) drawing into `dc`
    /// (may be null). Unless `borrowedDC` is set, the destructor hands `dc`
    /// back to the window.
    WindowContext(NativeWindowPort* window, cairo_surface_t* dc, bool borrowedDC) noexcept
        : window_(window), dc_(dc), borrowedDC_(borrowedDC)
    {
    }

    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;

    /// Extends the dirty area. A non-empty dirty area grows to the union with
    /// a non-empty r (an empty r changes nothing); an empty one becomes r,
    /// even an empty r.
    virtual void addDirtyRect(const Rect& r);
    /// Empties the dirty area (all four coordinates 0).
    virtual void clearDirtyRect();
    /// Stores the display scale; nothing in the toolkit core reads it.
    virtual void setScale(float scale);
    virtual ~WindowContext();
    /// Moves the pointer (screen coordinates); nothing without a window.
    virtual void setCursorPos(const Point& p);
    /// The pointer in screen coordinates; (0, 0) without a window.
    virtual void getCursorPos(Point& p);

    /// The pointer in the root pane's coordinates: screen to client, minus
    /// the origin.
    void mousePosition(Point& p);

    NativeWindowPort* window() const noexcept { return window_; }
    /// The drawing surface, or null when the context only collects areas.
    cairo_surface_t* dc() const noexcept { return dc_; }
    bool borrowedDC() const noexcept { return borrowedDC_; }
    /// Where the root pane's (0, 0) lies in the window's client area.
    Point origin() const noexcept { return origin_; }
    void setOrigin(Point origin) noexcept { origin_ = origin; }
    const Rect& dirtyRect() const noexcept { return dirtyRect_; }
    float scale() const noexcept { return scale_; }

private:
    NativeWindowPort* window_ = nullptr;
    cairo_surface_t* dc_ = nullptr;
    bool borrowedDC_ = false;
    Point origin_;
    Rect dirtyRect_;
    float scale_ = 1.0f;
};
