/*
 * Shows one picture, centred or from the panel's top left corner, and turns a press into focus and
 * move tracking. Drawing holds the recursive lock throughout, while setImage swaps the reference
 * without locking, so a worker must hold that lock around the swap.
 */
#include "toolkit/controls/slider/ImagePanel.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/panes/TopControlPane.h"

#include <algorithm>

namespace VY {

ImagePanel::ImagePanel(const Rect& frame) : Control(frame), image_(new ImageBuffer())
{
    // The clamp keeps a frame narrower than 2 pixels from asking for a negative size.
    image_->allocate(std::max(0, frame.width() - 2), std::max(0, frame.height() - 2), false);
}

ImagePanel::~ImagePanel() = default;

const char* ImagePanel::getClassId() const
{
    return kClassId;
}

void ImagePanel::setCentered(bool centred)
{
    centred_ = centred;
}

void ImagePanel::setImage(ImageBuffer* image)
{
    // The panel always holds an image: null changes nothing.
    if (image == nullptr || image == image_.get()) {
        return;
    }
    image_ = SharedRef<ImageBuffer>(image);
}

void ImagePanel::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const std::lock_guard<std::recursive_mutex> guard(lock_);
    const ImageBuffer& image = *image_;
    const DrawMapping map(localRect, at);
    std::int64_t x = 0;
    std::int64_t y = 0;
    if (centred_) {
        // A larger image gets a negative offset and overhangs both sides equally: 140 in a panel
        // of 100 starts at -20.
        x = (std::int64_t{frame().width()} - image.width()) / 2;
        y = (std::int64_t{frame().height()} - image.height()) / 2;
    }
    Rect whole = image.bounds();
    image.compositeTo(whole, *buffer, map.x(x), map.y(y), 256, &map.clip);
}

void ImagePanel::mouseDown(WindowContext* ctx, Point local)
{
    // Focus and redraw calls may destroy the panel, so liveness is tested before members are used
    // again.
    const PaneRef<ImagePanel> self(this);
    if (TopControlPane* const root = topPane()) {
        root->setFocus(this, true);
        if (!self.alive()) {
            return;
        }
    }
    setTrackingMode(kTrackMove);
    requestRedraw();
    if (self.alive()) {
        Control::mouseDown(ctx, local);
    }
}

void ImagePanel::mouseUp(WindowContext* ctx, Point local)
{
    endTracking();
    Control::mouseUp(ctx, local);
}

} // namespace VY
