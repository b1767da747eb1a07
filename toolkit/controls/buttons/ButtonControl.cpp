/*
 * Keeps one on/off value that presses, drags and the bound parameter write and that draw reads. A
 * press flips it, redraws, writes the parameter and then reports childActivated. A release reports
 * childChanged, and a momentary button also turns itself off and writes 0. Redraws, parameter
 * writes and reports are treated as calls that may destroy the button, so the press and release
 * handlers check a PaneRef before going on.
 */
#include "toolkit/controls/buttons/ButtonControl.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/params/Parameter.h"
#include "toolkit/text/BuiltinLabelFont.h"
#include "toolkit/text/Labeler.h"

namespace {

constexpr std::uint32_t kFocusFrame = 0xFFFFFFFFu;
constexpr std::uint32_t kOnFrame = 0xFF4C4C4Cu;
constexpr std::uint32_t kOffFrame = 0xFF808080u;
constexpr std::uint32_t kOnText = 0xFF000000u;
constexpr std::uint32_t kOffText = 0xFFB3B3B3u;

Rect inset(const Rect& r, int by)
{
    return Rect{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

} // namespace

ButtonControl::ButtonControl(ControlPane* parent, const Rect& frame) : ControlPane(parent, frame) {}

ButtonControl::~ButtonControl() = default;

int ButtonControl::drawAlpha() const
{
    return isEnabled() ? 256 : 180;
}

bool ButtonControl::isFocused()
{
    TopControlPane* const root = topPane();
    return isEnabled() && root != nullptr && root->getFocus() == this;
}

void ButtonControl::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const VY::DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    const Rect b = map.toBuffer(local);
    const int alpha = drawAlpha();
    if (image_ != nullptr) {
        // Off look: the left half; on look: from the middle to the width
        // rounded down to even.
        const int half = image_->width() / 2;
        // A width of 65 gives half = 32: off takes columns 0 to 31 and on takes 32 to 63, so both
        // looks are equally wide and the odd last column is left out.
        Rect source =
            value_ ? Rect{half, 0, image_->width() & ~1, image_->height()} : Rect{0, 0, half, image_->height()};
        // Centred across the box but aligned to its top. Disabled images use 150 here, not the 180
        // of drawAlpha().
        image_->copyTo(source, *buffer, b.left + (b.width() - half) / 2, b.top, isEnabled() ? 256 : 150, &map.clip);
        return;
    }
    if (isFocused()) {
        buffer->frameRect(b, kFocusFrame, 2, alpha, &map.clip);
    } else {
        buffer->frameRect(b, value_ ? kOnFrame : kOffFrame, 1, alpha, &map.clip);
    }
    if ((offFill_ >> 24) != 0) {
        Rect box = inset(b, 1);
        buffer->fillRect(box, value_ ? onFill_ : offFill_, alpha, &map.clip);
    } else if (value_) {
        Rect box = inset(b, 2);
        buffer->fillRect(box, onFill_, alpha, &map.clip);
    }
    // The defaults are stored, so the getters return them from now on; an image button returns
    // earlier and keeps its texts empty.
    if (onText_.empty()) {
        onText_ = "On";
    }
    if (offText_.empty()) {
        offText_ = "Off";
    }
    const std::string& text = value_ ? onText_ : offText_;
    Labeler& labeler = globalLabeler();
    // The labeler is shared, so its font must be set before the text is measured.
    labeler.font = font_ != nullptr ? font_ : builtinLabelFont();
    const int x = b.left + ((b.width() - labeler.textWidth(text.c_str())) >> 1);
    const int y = b.top + ((b.height() - LabelFont(labeler.font).glyphHeight()) >> 1) + 1;
    const std::uint32_t colour = value_ ? kOnText : kOffText;
    buffer->drawLabelText(text.c_str(), x, y, false, colour, 0, &map.clip, alpha);
}

void ButtonControl::pushToParameter(bool on)
{
    if (Parameter* const parameter = boundParameter(0)) {
        parameter->setValue(on ? 1.0 : 0.0);
        refresh();
    }
}

void ButtonControl::mouseDown(WindowContext*, Point)
{
    value_ = !value_;
    tracking_ = true;
    // Taken before the first redraw, because `this` cannot be asked whether it still exists
    // afterwards.
    const PaneRef<ButtonControl> self(this);
    redrawNow();
    if (!self.alive()) {
        return;
    }
    pushToParameter(value_);
    if (self.alive()) {
        childActivated(this, 0);
    }
}

void ButtonControl::mouseDragged(WindowContext*, Point local)
{
    if (sticky_) {
        return;
    }
    // Crossing the edge changes only the value and the look; the parameter and the parent hear
    // nothing until the release.
    const bool inside = containsPoint(local);
    if (inside != value_) {
        value_ = inside;
        redrawNow();
    }
}

void ButtonControl::mouseUp(WindowContext*, Point)
{
    tracking_ = false;
    const PaneRef<ButtonControl> self(this);
    if (sticky_) {
        // The press already set the value and the parameter, so a sticky release only redraws and
        // reports.
        redrawNow();
        if (self.alive()) {
            childChanged(this);
        }
        return;
    }
    // Saved before the value is cleared: it is true only if the button was still on at release. A
    // release outside therefore reports no click, yet still writes 0 to the parameter below.
    const bool clicked = value_;
    value_ = false;
    redrawNow();
    if (clicked && self.alive()) {
        childChanged(this);
    }
    if (self.alive()) {
        pushToParameter(false);
    }
}

void ButtonControl::focusGained()
{
    setNeedsRedraw(true);
}

void ButtonControl::focusLost(bool)
{
    setNeedsRedraw(true);
}

bool ButtonControl::syncFromParameters()
{
    const Parameter* const parameter = boundParameter(0);
    if (parameter == nullptr) {
        return false;
    }
    // Any non-zero value counts as on, so 0.3 does too.
    const bool on = parameter->getValue() != 0.0;
    if (on == value_) {
        return false;
    }
    value_ = on;
    return true;
}
