#pragma once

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

} // namespace VY
