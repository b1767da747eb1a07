#pragma once

#include "core/SharedRef.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/Control.h"

#include <mutex>

namespace VY {

/// Shows one image behind a lock of its own, so that a worker thread can
/// hand it new pictures (the live preview). Pressing and dragging on it
/// sends track-move events (16).
///
/// The panel always holds an image. A worker takes lock() around setImage
/// and around writes into the current image; the draw holds it throughout.
class ImagePanel : public Control {
public:
    static constexpr const char* kClassId = "com.vy.imagepanel";

    /// A panel whose image is a blank (width - 2) x (height - 2) buffer.
    explicit ImagePanel(const Rect& frame);
    ~ImagePanel() override;

    const char* getClassId() const override;
    /// With centring, an image smaller than the panel sits in its middle.
    virtual void setCentered(bool centred);

    /// Takes ownership of `image` and releases the old one (freed with its
    /// last reference). Null and the current image are ignored. Does not
    /// lock: callers beside drawing take lock().
    void setImage(ImageBuffer* image);
    /// A reference to the current image.
    SharedRef<ImageBuffer> image() const { return image_; }
    bool isCentered() const noexcept { return centred_; }
    std::recursive_mutex& lock() noexcept { return lock_; }

    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// Takes the focus and tracks moves as track-move events.
    void mouseDown(WindowContext* ctx, Point local) override;
    void mouseUp(WindowContext* ctx, Point local) override;

private:
    SharedRef<ImageBuffer> image_;
    bool centred_ = false;
    std::recursive_mutex lock_;
};

} // namespace VY
