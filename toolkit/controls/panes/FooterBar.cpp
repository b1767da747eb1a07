/*
 * Paints a gradient bar and a separator line, then passes the same draw arguments to an optional
 * render action, so whatever the action paints lands on top. The colours are fixed at
 * construction; the action can be replaced or cleared at any time, and an empty one is skipped.
 */
#include "toolkit/controls/panes/FooterBar.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/ImageBuffer.h"

namespace VY {

FooterBar::FooterBar(const Rect& frame, std::uint32_t topColour, std::uint32_t bottomColour,
                     std::uint32_t lineColour)
    : Control(frame), topColour_(topColour), bottomColour_(bottomColour), lineColour_(lineColour)
{
}

const char* FooterBar::getClassId() const
{
    return kClassId;
}

void FooterBar::setRenderAction(const RenderAction& action)
{
    renderAction_ = action;
}

void FooterBar::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    const Rect b = map.toBuffer(local);
    buffer->fillGradientV(b, Gradient{topColour_, bottomColour_, true, false}, &map.clip);
    // The separator lies in the row just above the bar.
    buffer->drawLine(Point{b.left, b.top - 1}, Point{b.right, b.top - 1}, lineColour_, false);
    if (renderAction_) {
        // Held in a local so that the action being run stays intact if it calls setRenderAction on
        // this bar.
        const RenderAction action = renderAction_;
        ControlRenderInfo info{this, buffer, &localRect, &at};
        action->invoke(&info);
    }
}

} // namespace VY
