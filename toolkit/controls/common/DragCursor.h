#pragma once

#include "toolkit/base/WindowContext.h"
#include "toolkit/panes/TopControlPane.h"

namespace VY {

// Controls that edit by dragging hide the system pointer while the drag
// runs. All of them, and the root pane's release, share the one flag
// `cursorVisible`, so that every hide is matched by exactly one show.

/// Hides the pointer unless it is hidden already.
inline void hideDragCursor()
{
    if (cursorVisible) {
        if (showCursorFunction != nullptr) {
            showCursorFunction(false);
        }
        cursorVisible = false;
    }
}

/// Shows the pointer again if a drag hid it.
inline void showDragCursor()
{
    if (!cursorVisible) {
        if (showCursorFunction != nullptr) {
            showCursorFunction(true);
        }
        cursorVisible = true;
    }
}

/// Moves the system pointer onto a point of the root pane's space (window
/// coordinates): through the context's origin into the client area, then
/// into screen coordinates. Nothing without a context.
inline void moveCursorToWindowPoint(WindowContext* context, Point window)
{
    if (context == nullptr) {
        return;
    }
    const Point client{window.x + context->origin().x, window.y + context->origin().y};
    Point screen = client;
    if (NativeWindowPort* const port = context->window()) {
        // Client and screen differ by the window's position: the client
        // point of the screen's origin is minus that position.
        const Point zero = port->screenToClient(Point{0, 0});
        screen = Point{client.x - zero.x, client.y - zero.y};
    }
    context->setCursorPos(screen);
}

} // namespace VY
