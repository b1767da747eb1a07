/*
 * Holds the selected flag, the fonts and the centred text drawing that concrete buttons build on.
 * Fonts are resolved only when a renderer is prepared, so a button given its own list before then
 * does not load the defaults.
 */
#include "toolkit/controls/buttons/Button.h"

#include "toolkit/controls/common/DrawMapping.h"

namespace VY {

Button::Button(const Rect& frame) : Control(frame) {}

Button::~Button() = default;

void Button::loadDefaultFonts()
{
    // Style 10 sets neither the bold (1) nor the italic (4) bit: both are
    // regular faces.
    fontList_ = SharedFontList(new FontList{{"Helvetica", 10}, {"Arial", 10}});
}

void Button::setFontList(const SharedFontList& list)
{
    // Compares identity, not contents: an equal list in another object still replaces this one and
    // redraws.
    if (list.get() == fontList_.get()) {
        return;
    }
    fontList_ = list;
    requestRedraw();
}

void Button::mouseDown(WindowContext* ctx, Point local)
{
    if (!isEnabled()) {
        return;
    }
    // Flipped before the Control's press handling, so code reached from there already reads the
    // new state.
    selected_ = !selected_;
    Control::mouseDown(ctx, local);
}

void Button::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect bounds;
    getBounds(bounds);
    Rect area = map.toBuffer(bounds);
    buffer->fillRect(area, 0xFF000000u, 256, &map.clip);
}

void Button::prepareRenderer(TextRenderer& renderer, float size)
{
    if (!fontList_) {
        loadDefaultFonts();
    }
    renderer.setFontFromList(*fontList_, size);
}

void Button::drawCentredText(ImageBuffer& buffer, const std::string& text, const Rect& box, float size,
                             std::uint32_t colour, const Rect& clip)
{
    if (text.empty()) {
        return;
    }
    TextRenderer renderer(kRendererSize);
    prepareRenderer(renderer, size);
    int width = 0;
    int height = 0;
    renderer.measure(text.c_str(), width, height);
    // A box from 10 to 110 and a text 40 wide give x = 10 + 60 / 2 = 40. A text 120 wide starts at
    // 0 and overhangs both sides equally, leaving the clip to cut it.
    const int x = box.left + (box.right - width - box.left) / 2;
    const int y = box.top + (box.bottom - height - box.top) / 2;
    renderer.draw(buffer, text.c_str(), x, y, &colour, &clip);
}

} // namespace VY
