#pragma once

#include "toolkit/base/Rect.h"

typedef struct _GtkWidget GtkWidget;

namespace VY {

/// Makes sure the display of the toolkit's windows is open: GTK's display,
/// initialising GTK when the program has not. The first success installs
/// the key-state source that reads the display's keyboard (behind
/// modifierSnapshot) and the toolkit's pointer hook (showCursorFunction).
/// False when no display can be reached.
bool openNativeDisplay();

/// The pointer in screen coordinates; (0, 0) without a display.
Point pointerPosition();
/// Moves the pointer to a point in screen coordinates.
void warpPointer(Point screen);
/// A screen point in the coordinates of a realised widget's window.
Point screenToWidget(GtkWidget* widget, Point screen);

/// Shows or hides the pointer over every window the toolkit draws in, as
/// the system's ShowCursor does for the whole program.
void showPointer(bool show);
/// Windows the pointer hiding applies to; the window binding adds each
/// view's drawing area and removes it before the area goes.
void addPointerArea(GtkWidget* area);
void removePointerArea(GtkWidget* area);

} // namespace VY
