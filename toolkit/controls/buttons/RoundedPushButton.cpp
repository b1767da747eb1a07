/*
 * Sizes and paints a rounded button by turning vector paths into pixel coverage. draw() prepares
 * two layers of the button's size, one for the outline and rings and one for the body, and
 * composites them into the target before the image or title goes on top. The shape helpers work
 * through one global rasterizer, so each shape must be used by fillShape() before the next one is
 * rasterized. The enabled, on, framed and pressed states are read afresh on each draw and select
 * the colours and the inset.
 */
#include "toolkit/controls/buttons/RoundedPushButton.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/Rasterizer.h"
#include "toolkit/graphics/VectorPath.h"

#include <algorithm>

namespace VY {
namespace {

constexpr std::uint32_t kOuterRing = 0xFF45464Au;
constexpr std::uint32_t kInnerRing = 0xFF414247u;
constexpr std::uint32_t kOutline = 0xFF282828u;
constexpr std::uint32_t kDisabledOutline = 0xFF3C3C3Cu;
constexpr std::uint32_t kOnTitle = 0xFFFEBB24u;
constexpr std::uint32_t kTitle = 0xFFB3B3B3u;
// Dimmer than an enabled title, yet clearly apart from the disabled body
// (0x464646): a title just above the body's grey could not be read.
constexpr std::uint32_t kDisabledTitle = 0xFF8C8C8Cu;

/// A rounded rectangle's path rasterized for a target of `size`: an outline
/// one pixel wide, or the filled area.
bool rasterizeRounded(const Rect& r, const Rect& size, bool outline)
{
    pathRoundedRectSides(r, RoundedPushButton::kCornerRadius, true, true);
    rasterizePath(size.width(), size.height(), outline ? 1.0 : 0.0);
    // False means that the rasterizer holds no contour; callers then skip fillShape().
    return globalRasterizer().contourCount() > 0;
}

void strokeRounded(ImageBuffer& layer, const Rect& r, std::uint32_t colour)
{
    if (rasterizeRounded(r, layer.bounds(), true)) {
        layer.fillShape(colour, 256, false, nullptr);
    }
}

/// The body gradient (top, bottom) of a state.
Gradient bodyGradient(bool enabled, bool toggle, bool on, bool pressed)
{
    std::uint32_t top = 0xFF707070u;
    std::uint32_t bottom = 0xFF3C3C3Cu;
    // Disabled overrides everything else. A toggle ignores the pressed state: held down while off,
    // it keeps the default grey, and only being on darkens it.
    if (!enabled) {
        top = bottom = 0xFF464646u;
    } else if (toggle && on) {
        top = 0xFF141414u;
        bottom = 0xFF282828u;
    } else if (!toggle && pressed) {
        top = 0xFFA47A3Fu;
        bottom = 0xFF6F522Au;
    }
    return Gradient{top, bottom, true, false};
}

} // namespace

RoundedPushButton::RoundedPushButton(const Rect& frame) : Button(frame) {}

const char* RoundedPushButton::getClassId() const
{
    return kClassId;
}

void RoundedPushButton::sizeToFit(int margin, int minWidth)
{
    int content = 0;
    // An image decides the width even if a title is set as well, matching draw(), which shows the
    // image instead of the title.
    if (image() != nullptr) {
        content = image()->buffer()->width();
    } else if (!title().empty()) {
        TextRenderer renderer(kRendererSize);
        prepareRenderer(renderer, fontSize());
        int height = 0;
        renderer.measure(title().c_str(), content, height);
    }
    const Rect f = frame();
    // For a title 40 wide, margin 10, minWidth 50 and a framed button this gives max(60, 50) + 2 +
    // 4 = 66. The sum is made in 64 bits so that large margins cannot overflow, and the right edge
    // is capped at INT32_MAX.
    const std::int64_t width =
        std::max<std::int64_t>(std::int64_t{content} + 2 * std::int64_t{margin}, minWidth) + 2 + (isFramed() ? 4 : 0);
    setFrame(Rect{f.left, f.top, static_cast<std::int32_t>(std::min<std::int64_t>(f.left + width, INT32_MAX)),
                  f.bottom});
}

void RoundedPushButton::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    const int w = frame().width();
    const int h = frame().height();
    if (buffer == nullptr || w < 1 || h < 1) {
        return;
    }
    const DrawMapping map(localRect, at);
    const bool enabled = isEnabled();
    const bool on = isOn();
    const Rect size{0, 0, w, h};

    // The outline and rings, in a layer of their own; a button that is on
    // has neither, and its body takes their place.
    ImageBuffer border;
    border.allocate(w, h, false);
    int inset = 0;
    if (!on) {
        if (isFramed()) {
            if (enabled) {
                strokeRounded(border, Rect{0, 0, w, h}, kOuterRing);
                strokeRounded(border, Rect{1, 1, w - 1, h - 1}, kInnerRing);
            }
            // The inset applies to a disabled button too, although its rings are not drawn, so the
            // body keeps its size when the button is enabled or disabled.
            inset = 2;
        }
        strokeRounded(border, Rect{inset, inset, w - inset, h - inset}, enabled ? kOutline : kDisabledOutline);
    }

    // The body: a gradient whose alpha is the rounded shape's coverage.
    ImageBuffer body;
    body.allocate(w, h, false);
    body.setScale(static_cast<float>(buffer->scale()));
    // The body starts one pixel inside the outline. At width 60 it spans 3 to 57 when framed and
    // off, and 1 to 59 when unframed. A button that is on has inset 0, so its body also spans 1 to
    // 59 and covers the space of the rings.
    const Rect inner{inset + 1, inset + 1, w - inset - 1, h - inset - 1};
    body.fillGradientV(inner, bodyGradient(enabled, isToggle(), on, visualState() == kVisualPressed), nullptr);
    if (rasterizeRounded(inner, size, false)) {
        // The gradient was filled as a plain rectangle; this step rounds its corners through the
        // alpha, so it has to come after the fill.
        body.fillShape(0, 256, true, nullptr);
    }
    Rect whole = body.bounds();
    body.compositeTo(whole, *buffer, map.x(0), map.y(0), 255, &map.clip);
    if (!on) {
        whole = border.bounds();
        border.compositeTo(whole, *buffer, map.x(0), map.y(0), 255, &map.clip);
    }

    const Rect bounds = map.toBuffer(size);
    // An image replaces both titles and is drawn at full opacity in every state, so a disabled
    // button shows it undimmed. At width 60 an image 20 wide starts 20 pixels in.
    if (ImageResource* const picture = image()) {
        const ImageBuffer& source = *picture->buffer();
        Rect area = source.bounds();
        source.compositeTo(area, *buffer, bounds.left + (w - source.width()) / 2,
                           bounds.top + (h - source.height()) / 2, 255, &map.clip);
        return;
    }
    // An empty on title falls back to the normal title. The disabled colour wins over the on
    // colour, so a disabled button that is on is not orange.
    const std::string& text = on && !onTitle().empty() ? onTitle() : title();
    const std::uint32_t colour = !enabled ? kDisabledTitle : (on ? kOnTitle : kTitle);
    drawCentredText(*buffer, text, bounds, fontSize(), colour, map.clip);
}

RoundedToggleButton::RoundedToggleButton(const Rect& frame) : RoundedPushButton(frame)
{
    // Beyond the class id this flag is the only difference from the base class; a later
    // setToggle(false) makes it behave as a push button.
    setToggle(true);
}

const char* RoundedToggleButton::getClassId() const
{
    return kClassId;
}

} // namespace VY
