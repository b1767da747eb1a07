/*
 * Paints one black column down the left edge and leaves the rest of the buffer as it was; without
 * a buffer it draws nothing.
 */
#include "toolkit/controls/panes/ResizablePane.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/graphics/ImageBuffer.h"

namespace VY {

ResizablePane::ResizablePane(const Rect& frame) : Control(frame) {}

const char* ResizablePane::getClassId() const
{
    return kClassId;
}

void ResizablePane::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect column = map.toBuffer(Rect{0, 0, 1, frame().height()});
    buffer->fillRect(column, 0xFF000000u, 256, &map.clip);
}

} // namespace VY
