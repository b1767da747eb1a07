/*
 * Paints a control's background in one solid colour, limited to the part inside its bounds, then
 * lets an optional action draw over it.
 */
#include "toolkit/panes/SimplePane.h"

#include "toolkit/graphics/ImageBuffer.h"

namespace VY {

SimplePane::SimplePane(const Rect& frame, std::uint32_t colour) : Control(frame), colour_(colour) {}

const char* SimplePane::getClassId() const
{
    return kClassId;
}

void SimplePane::setRenderAction(const RenderAction& action)
{
    renderAction_ = action;
}

void SimplePane::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    Rect bounds;
    getBounds(bounds);
    const Rect area = intersectRect(localRect, bounds);
    if (!area.isEmpty()) {
        // Shifts local to buffer coordinates: with localRect.left 10 and at.x 110, everything
        // moves right by 100.
        const int dx = at.x - localRect.left;
        const int dy = at.y - localRect.top;
        Rect target{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
        buffer->fillRect(target, colour_ | 0xFF000000u, 256, nullptr);
    }
    if (renderAction_) {
        // The record points at this call's arguments, so an action must not keep it.
        ControlRenderInfo info{this, buffer, &localRect, &at};
        renderAction_->invoke(&info);
    }
}

} // namespace VY
