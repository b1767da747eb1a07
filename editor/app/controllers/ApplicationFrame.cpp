/*
 * Leaves the root pane unpainted and closes any popup before each layout.
 */
#include "editor/app/controllers/ApplicationFrame.h"

namespace ORV {

void ApplicationFrame::draw(const Rect&, ImageBuffer*, const Point&) {}

void ApplicationFrame::layoutChildren()
{
    closePopup();
    ControlPane::layoutChildren();
}

} // namespace ORV
