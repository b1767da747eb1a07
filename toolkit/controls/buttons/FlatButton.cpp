/*
 * Paints flat buttons in layers: a vertical gradient, then black edges and a centred title. The
 * push button picks its gradient from the visual state, the toggles from the selected flag that
 * Button flips on a press. The rotated toggle shares the body and title colour choices of the
 * upright one, but composes them in offscreen images so that the finished tab can be turned.
 */
#include "toolkit/controls/buttons/FlatButton.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/ImageTransform.h"

#include <numbers>

namespace VY {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kTitle = 0xFFB3B3B3u;
constexpr std::uint32_t kSelectedTitle = 0xFFFEBB24u;
constexpr Gradient kPlain{0xFF747474u, 0xFF4A4A4Au, true, false};
constexpr Gradient kPressed{0xFFA47A3Fu, 0xFF6F522Au, true, false};
constexpr Gradient kSelected{0xFF101010u, 0xFF212121u, true, false};

/// The divider columns at the left edge and just past the right edge.
void drawDividers(ImageBuffer& buffer, const Rect& bounds)
{
    // Bottom is exclusive, so rows 5 to 25 draw down to 24; an empty height would make the line
    // run upwards from top.
    if (bounds.bottom <= bounds.top) {
        return;
    }
    buffer.drawLine(Point{bounds.left, bounds.top}, Point{bounds.left, bounds.bottom - 1}, kBlack, false);
    // This column lies outside the bounds: with edges 0 and 50 it is column 50, the same one where
    // a neighbour starting at 50 draws its left divider.
    buffer.drawLine(Point{bounds.right, bounds.top}, Point{bounds.right, bounds.bottom - 1}, kBlack, false);
}

} // namespace

FlatButton::FlatButton(const Rect& frame) : Button(frame) {}

const char* FlatButton::getClassId() const
{
    return kClassId;
}

void FlatButton::sizeToFit(int, int)
{
    throw "Not implemented";
}

void FlatButton::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    const Rect bounds = map.toBuffer(local);
    buffer->fillGradientV(bounds, visualState() == kVisualPressed ? kPressed : kPlain, &map.clip);
    drawDividers(*buffer, bounds);
    drawCentredText(*buffer, title(), bounds, fontSize(), kTitle, map.clip);
}

FlatToggleButton::FlatToggleButton(const Rect& frame) : Button(frame) {}

const char* FlatToggleButton::getClassId() const
{
    return kClassId;
}

void FlatToggleButton::sizeToFit(int, int)
{
    throw "Not implemented";
}

void FlatToggleButton::fillBody(ImageBuffer& target, const Rect& area, const Rect* clip) const
{
    target.fillGradientV(area, isSelected() ? kSelected : kPlain, clip);
}

std::uint32_t FlatToggleButton::titleColour() const noexcept
{
    return isSelected() ? kSelectedTitle : kTitle;
}

void FlatToggleButton::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    const Rect bounds = map.toBuffer(local);
    // The pressed state is not consulted; a press shows because it has already flipped the
    // selected flag.
    fillBody(*buffer, bounds, &map.clip);
    drawDividers(*buffer, bounds);
    drawCentredText(*buffer, title(), bounds, fontSize(), titleColour(), map.clip);
}

RotatedFlatToggleButton::RotatedFlatToggleButton(const Rect& frame) : FlatToggleButton(frame) {}

const char* RotatedFlatToggleButton::getClassId() const
{
    return kClassId;
}

void RotatedFlatToggleButton::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    const int w = frame().width();
    const int h = frame().height();
    if (buffer == nullptr || w < 1 || h < 1) {
        return;
    }
    // The tab drawn lying down (h x w), then turned a quarter turn: the
    // lying image's +x runs up the tab, so the title reads bottom to top.
    ImageBuffer lying;
    // Width and height are swapped on purpose: a tab 20 wide and 80 high is composed as 80 by 20,
    // giving the title the long side to run along.
    lying.allocate(h, w, false);
    const Rect lyingBounds = lying.bounds();
    fillBody(lying, lyingBounds, nullptr);
    drawCentredText(lying, title(), lyingBounds, fontSize() + 1.0f, titleColour(), lyingBounds);

    ImageBuffer standing;
    standing.allocate(w, h, false);
    // The two pairs are the centres of the lying and the standing image, (40, 10) and (10, 40) for
    // that tab. Matching them makes the turned picture cover the standing one exactly.
    drawImageTransformed(standing, lying, lyingBounds, std::numbers::pi / 2.0, h / 2.0, w / 2.0, w / 2.0, h / 2.0);
    // Framed after the turn, so the edge follows the standing image's own pixels.
    standing.frameRect(standing.bounds(), kBlack, 1, 256, nullptr);

    const DrawMapping map(localRect, at);
    Rect part = localRect;
    // The whole tab is rendered on every call, but only the localRect part is copied, with its
    // corner landing at `at`.
    standing.copyTo(part, *buffer, at.x, at.y, 256, &map.clip);
}

} // namespace VY
