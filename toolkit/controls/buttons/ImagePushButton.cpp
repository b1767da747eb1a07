/*
 * Picks and paints one of four state images and decides when an image is deleted. The setters all
 * go through replace(), which stores the new pointer before releaseIfUnused() searches the slots
 * for the old one. The destructor applies the same sharing rule to whatever the slots still hold.
 * Nothing but the slots records who uses an image, so the array must always show the true state
 * before a release.
 */
#include "toolkit/controls/buttons/ImagePushButton.h"

#include "toolkit/controls/common/DrawMapping.h"

#include <algorithm>

namespace VY {

ImagePushButton::ImagePushButton(const Rect& frame) : Button(frame) {}

ImagePushButton::~ImagePushButton()
{
    if (!ownsImages_) {
        return;
    }
    // One image may show in several states: each distinct one goes once.
    for (std::size_t i = 0; i < images_.size(); ++i) {
        ImageResource* const image = images_[i];
        // The search covers only the slots before i. With A, A, null, B the image A is deleted at
        // 0, found again and skipped at 1, and B is deleted at 3.
        if (image != nullptr && std::find(images_.begin(), images_.begin() + static_cast<std::ptrdiff_t>(i), image) ==
                                    images_.begin() + static_cast<std::ptrdiff_t>(i)) {
            delete image;
        }
    }
}

const char* ImagePushButton::getClassId() const
{
    return kClassId;
}

void ImagePushButton::sizeToFit(int, int) {}

void ImagePushButton::releaseIfUnused(ImageResource* image)
{
    if (ownsImages_ && image != nullptr && std::find(images_.begin(), images_.end(), image) == images_.end()) {
        delete image;
    }
}

void ImagePushButton::replace(Slot slot, ImageResource* image)
{
    ImageResource* const old = images_[slot];
    if (old == image) {
        return;
    }
    // The slot is overwritten first; otherwise the search would still find the old image here and
    // never delete it.
    images_[slot] = image;
    releaseIfUnused(old);
}

void ImagePushButton::setNormalImage(ImageResource* image)
{
    replace(kNormal, image);
}

void ImagePushButton::setHoverImage(ImageResource* image)
{
    replace(kHover, image);
}

void ImagePushButton::setPressedImage(ImageResource* image)
{
    replace(kPressed, image);
}

void ImagePushButton::setSelectedImage(ImageResource* image)
{
    replace(kSelected, image);
}

void ImagePushButton::setOwnsImages(bool owns)
{
    // The flag is read when an image is replaced and in the destructor, so a change also applies
    // to images already in the slots.
    ownsImages_ = owns;
}

ImageResource* ImagePushButton::currentImage() const noexcept
{
    // Pressed beats hover and hover beats selected. A selected toggle under the pointer with no
    // hover image therefore shows the normal image, not the selected one.
    ImageResource* pick = nullptr;
    if (visualState() == kVisualPressed) {
        pick = images_[kPressed];
    } else if (visualState() == kVisualHover) {
        pick = images_[kHover];
    } else if (toggle_ && isSelected()) {
        pick = images_[kSelected];
    }
    return pick != nullptr ? pick : images_[kNormal];
}

void ImagePushButton::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    ImageResource* const image = currentImage();
    if (buffer == nullptr || image == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    const ImageBuffer& source = *image->buffer();
    Rect area = source.bounds();
    source.compositeTo(area, *buffer, map.x(0), map.y(0), 255, &map.clip);
}

} // namespace VY
