/*
 * Draws a push button in a parameter row and runs its action on the press, not on the release.
 * draw() composites one half of a cached face, which buildFace() renders when there is none or the
 * cell size differs. An icon is part of that cached face, whereas a title is drawn over it each
 * time, so the title can change without a rebuild. mouseDown() records the pressed parameter,
 * isPressed() compares against it to choose the half, and mouseUp() clears it.
 */
#include "toolkit/controls/cells/ButtonParamCell.h"

#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/Rasterizer.h"
#include "toolkit/graphics/VectorPath.h"

namespace VY {
namespace {

constexpr std::uint32_t kOutline = 0xFF141414u;
constexpr std::uint32_t kLight = 0xFF474747u;
constexpr std::uint32_t kDark = 0xFF2A2A2Au;
constexpr double kRadius = 1.0;

/// Sets the alpha of `target` from the coverage of the rounded rectangle
/// `r` (filled with stroke 0, outlined otherwise).
void roundedAlpha(ImageBuffer& target, const Rect& r, double stroke)
{
    pathRoundedRectSides(r, kRadius, true, true);
    rasterizePath(target.width(), target.height(), stroke);
    if (globalRasterizer().contourCount() > 0) {
        target.fillShape(0, 256, true, nullptr);
    }
}

} // namespace

// In the initializer the outer title is the member and the inner one the parameter. Inside the
// body the plain name would mean the parameter, which has already been moved from.
ButtonParamCell::ButtonParamCell(std::string title) : title(std::move(title)), renderer_(10.0f), textForm_(true)
{
    renderer_.useDefaultFont();
}

// textForm_ is false here, so draw() shows no text even if the public title is set later.
ButtonParamCell::ButtonParamCell(std::unique_ptr<ImageResource> image)
    : renderer_(12.0f), image_(std::move(image)), textForm_(false)
{
    renderer_.useDefaultFont();
}

ButtonParamCell::~ButtonParamCell() = default;

void ButtonParamCell::setAction(const Action& action)
{
    action_ = action;
}

void ButtonParamCell::buildFace(int width, int height)
{
    auto face = std::make_unique<ImageBuffer>();
    face->allocate(width, 2 * height, false); // transparent
    // The outline: dark pixels whose alpha is the outline's coverage.
    ImageBuffer outline;
    outline.allocate(width, height, false);
    outline.fill(kOutline);
    roundedAlpha(outline, Rect{0, 0, width, height}, 1.0);

    const Rect halves[2] = {Rect{1, 1, width - 1, height - 1}, Rect{1, height + 1, width - 1, 2 * height}};
    // The pressed half swaps the two shades, dark above light, which makes the button look sunken.
    const Gradient shades[2] = {Gradient{kLight, kDark, true, false}, Gradient{kDark, kLight, true, false}};
    for (int half = 0; half < 2; ++half) {
        face->fillGradientV(halves[half], shades[half], nullptr);
        roundedAlpha(*face, halves[half], 0.0);
        Rect source{0, 0, width, height};
        outline.compositeTo(source, *face, 0, half * height, 256, nullptr);
        // The icon goes into both halves at the same place. In a 60 x 20 cell a 16 x 16 icon
        // starts at x 22, and at y 2 in the normal half and 22 in the pressed one. An image
        // without a buffer leaves the face plain.
        if (image_ != nullptr && image_->buffer() != nullptr) {
            const ImageBuffer& icon = *image_->buffer();
            Rect iconArea{0, 0, icon.width(), icon.height()};
            icon.compositeTo(iconArea, *face, (width - icon.width()) / 2,
                             half * height + (height - icon.height()) / 2, 256, nullptr);
        }
    }
    // Replaced only once the new face is complete, so an exception on the way leaves the previous
    // one in place.
    face_ = std::move(face);
}

void ButtonParamCell::draw(ParamGroup*, Param* param, ParamRow*, std::uint8_t, const Rect& r, ImageBuffer& buffer,
                           const Rect* clip)
{
    const int width = r.width();
    const int height = r.height();
    if (width < 1 || height < 1) {
        return;
    }
    // Size is the whole cache key, which is enough because the image is set only by the
    // constructor. Rows of equal size share the face; drawing at alternating sizes rebuilds it
    // each time.
    if (face_ == nullptr || face_->width() != width || face_->height() != 2 * height) {
        buildFace(width, height);
    }
    const int top = isPressed(param) ? height : 0;
    Rect source{0, top, width, top + height};
    face_->compositeTo(source, buffer, r.left, r.top, 256, clip);
    if (textForm_) {
        int textWidth = 0;
        int textHeight = 0;
        renderer_.measure(title.c_str(), textWidth, textHeight);
        // Centres the text between top + 5 and bottom - 4. With top 0, bottom 20 and a text height
        // of 9 this is 5 + (16 - 5 - 9) / 2 = 6.
        const int y = r.top + 5 + (r.bottom - 4 - (r.top + 5) - textHeight) / 2;
        renderer_.draw(buffer, title.c_str(), r.left + 6, y, &kTitleColour, clip);
    }
}

bool ButtonParamCell::mouseDown(ParamGroup*, Param* param, WindowContext*, const Point&, int)
{
    // Set before the action runs, so a redraw during the action already shows the button pressed.
    pressed_ = true;
    pressedParam_ = param;
    // A copy: the action may replace the cell's action while it runs.
    const Action action = action_;
    // Lives on the stack, so an action must not keep its address beyond the call.
    ParamEventInfo info{param};
    invokeAction(action, &info);
    return true;
}

bool ButtonParamCell::mouseUp(ParamGroup*, Param*, WindowContext*, const Point&)
{
    // Clears the press whatever parameter is passed. The action has already run, so releasing
    // elsewhere does not cancel it.
    pressed_ = false;
    pressedParam_ = nullptr;
    return true;
}

bool ButtonParamCell::getTooltip(ParamGroup*, Param*, const Point&, std::string& out)
{
    // out is overwritten even when the result is false, in which case it becomes empty.
    out = tooltip;
    return !tooltip.empty();
}

} // namespace VY
