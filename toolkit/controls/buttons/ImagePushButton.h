#pragma once

#include "toolkit/controls/buttons/Button.h"

#include <array>

namespace VY {

/// A button drawn entirely from images: the pressed image while held, the
/// hover image under the pointer, the selected image when a selected
/// toggle, else the normal one; a missing image falls back to the normal
/// one, and without a normal image nothing is drawn. The image sits at the
/// button's top-left; the factory sizes the button to the normal image.
///
/// With ownsImages (the default) the button deletes its images: each
/// distinct image once, however many states show it, and a replaced image
/// only when no other state still shows it. Shared images stay the
/// caller's.
class ImagePushButton : public Button {
public:
    static constexpr const char* kClassId = "com.vy.button.image";

    explicit ImagePushButton(const Rect& frame);
    ~ImagePushButton() override;

    const char* getClassId() const override;
    /// Does nothing: the factory sizes image buttons.
    void sizeToFit(int margin, int minWidth) override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    /// Each replaces one state's image (null clears it).
    virtual void setNormalImage(ImageResource* image);
    virtual void setHoverImage(ImageResource* image);
    virtual void setPressedImage(ImageResource* image);
    virtual void setSelectedImage(ImageResource* image);
    /// Whether the button deletes its images; set it before handing images
    /// over.
    virtual void setOwnsImages(bool owns);

    bool ownsImages() const noexcept { return ownsImages_; }
    bool isToggle() const noexcept { return toggle_; }
    void setToggle(bool toggle) noexcept { toggle_ = toggle; }
    ImageResource* normalImage() const noexcept { return images_[kNormal]; }
    ImageResource* hoverImage() const noexcept { return images_[kHover]; }
    ImageResource* pressedImage() const noexcept { return images_[kPressed]; }
    ImageResource* selectedImage() const noexcept { return images_[kSelected]; }
    /// The image the draw shows now, or null.
    ImageResource* currentImage() const noexcept;

private:
    enum Slot : std::size_t { kNormal, kHover, kPressed, kSelected, kSlotCount };

    void replace(Slot slot, ImageResource* image);
    /// Deletes an owned image that no slot shows any more.
    void releaseIfUnused(ImageResource* image);

    bool toggle_ = false;
    bool ownsImages_ = true;
    std::array<ImageResource*, kSlotCount> images_{};
};

} // namespace VY
