#pragma once

#include "toolkit/base/Rect.h"

#include <cstdint>

typedef struct _GtkWidget GtkWidget;

namespace VY {

class Menu;

/// Shows `menu` as a native popup over `anchor` (a realised widget) at a
/// screen point, or at the pointer when `at` is null, and returns once it
/// has closed: the command id of the chosen item (ids start at 1 in the
/// menu's flat numbering), or 0 when nothing was chosen or the popup could
/// not be shown. GTK ends a choice by deactivating the menu and then
/// activating the item; the popup's own loop ends only after both.
std::int16_t runPopupMenu(const Menu& menu, GtkWidget* anchor, const Point* at);

} // namespace VY
