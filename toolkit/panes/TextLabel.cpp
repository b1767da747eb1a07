/*
 * Shows one line of text in a bitmap font and keeps the pane as wide as that text. Measuring and
 * drawing both go through one shared labeler, so each sets its font first. Colours are picked from
 * the pane's state at each draw, and edges are computed in 64 bits, then clamped.
 */
#include "toolkit/panes/TextLabel.h"

#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/text/BuiltinLabelFont.h"
#include "toolkit/text/Labeler.h"

#include <algorithm>

namespace {

/// A 64-bit edge held in the 32-bit range.
std::int32_t held(std::int64_t v) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

constexpr std::uint32_t opaqueGrey(std::uint32_t level) noexcept
{
    // Repeats the level in all three colour bytes, so it must not exceed 255; 25 gives 0xFF191919.
    return 0xFF000000u | (level << 16) | (level << 8) | level;
}

} // namespace

TextLabelStyle TextLabelStyle::defaultStyle() noexcept
{
    TextLabelStyle style;
    style.pairs[0] = {opaqueGrey(128), opaqueGrey(25)};
    style.pairs[1] = {opaqueGrey(192), opaqueGrey(25)};
    style.pairs[3] = {opaqueGrey(255), opaqueGrey(25)};
    return style;
}

TextLabel::TextLabel(ControlPane* parent, const Rect& frame, const char* text, int alignment,
                     const std::int16_t* font, const TextLabelStyle* style)
    : ControlPane(parent, frame),
      font_(font != nullptr ? font : builtinLabelFont()),
      alignment_(alignment),
      style_(style != nullptr ? *style : TextLabelStyle::defaultStyle())
{
    if (text != nullptr) {
        text_ = text;
        sizeToText();
    }
}

TextLabel::~TextLabel() = default;

void TextLabel::setFrame(const Rect& frame)
{
    // The new frame has to be stored first, because the fit reads it back as the space to align
    // in.
    ControlPane::setFrame(frame);
    sizeToText();
}

void TextLabel::sizeToText()
{
    if (text_.empty()) {
        return;
    }
    globalLabeler().font = font_;
    const std::int64_t width = globalLabeler().textWidth(text_.c_str());
    Rect frame;
    getFrame(frame);
    std::int64_t left = frame.left;
    std::int64_t right = frame.right;
    if (alignment_ == 2) {
        left = right - width;
    } else if (alignment_ == 0) {
        right = left + width;
    } else {
        // Half the spare width goes to the left: a frame from 10 to 110 with a text 41 wide
        // becomes 39 to 80. A text wider than the frame gives a negative spare and spreads out on
        // both sides.
        left += (right - left - width) >> 1;
        right = left + width;
    }
    // Calls the base version directly, since this class's setFrame would call back into sizeToText
    // without end.
    ControlPane::setFrame(Rect{held(left), frame.top, held(right), frame.bottom});
}

void TextLabel::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr || text_.empty()) {
        return;
    }
    const int state = getState();
    const TextLabelStyle::Pair& pair = style_.pairs[state == kDisabled ? 0u : (state == 2 ? 3u : 1u)];
    // Local coordinates to buffer coordinates.
    const std::int64_t dx = std::int64_t{at.x} - localRect.left;
    const std::int64_t dy = std::int64_t{at.y} - localRect.top;
    auto moved = [dx, dy](const Rect& r) {
        return Rect{held(r.left + dx), held(r.top + dy), held(r.right + dx), held(r.bottom + dy)};
    };
    Rect bounds;
    getBounds(bounds);
    // The text is aligned in the full bounds and only clipped to the redrawn part, so a partial
    // redraw leaves it in the same place.
    const Rect box = moved(bounds);
    const Rect clip = moved(localRect);
    globalLabeler().font = font_;
    buffer->drawLabelTextAligned(text_.c_str(), box, alignment_, pair.text, pair.background, &clip, 256);
}

void TextLabel::mouseDown(WindowContext*, Point)
{
    // An id of 0 marks a label that does not report double clicks.
    if (wasDoubleClick() && getId() != 0) {
        childActivated(this, 1);
    }
}

void TextLabel::setTitle(const char* title)
{
    // Null is stored as an empty text, which draw skips entirely, background included.
    text_ = title != nullptr ? title : "";
}

void TextLabel::getTitle(std::string& out)
{
    out = text_;
}
