#pragma once

#include "core/SharedRef.h"
#include "editor/app/preview/PreviewGeometry.h"
#include "toolkit/graphics/ImageBuffer.h"

namespace ORV {

/// The live preview's background: the image it was given (a host frame, a
/// clipboard picture or a file) and that image brought to the size it is
/// shown at. The shown image is resampled only when its size changes, and
/// shares the source's pixels when no scaling is needed.
class PreviewBackground {
public:
    /// `image` becomes the source (an empty reference: no background); the
    /// shown image is released until the next layout.
    void setSource(SharedRef<ImageBuffer> image);
    /// No background.
    void clear();

    /// Whether there is a source image with pixels.
    bool hasSource() const noexcept;
    const SharedRef<ImageBuffer>& source() const noexcept { return source_; }
    /// The background at the render size; empty without a source, or when
    /// the resampled copy could not be made.
    const SharedRef<ImageBuffer>& shown() const noexcept { return shown_; }

    /// Lays the background out in a panel of `panel` size (`stretch`: fill
    /// the panel, else shrink to fit keeping the aspect ratio) and returns
    /// the render size: the background's shown size, or the panel's size
    /// without a background.
    PixelSize layout(PixelSize panel, bool stretch);

private:
    SharedRef<ImageBuffer> source_;
    SharedRef<ImageBuffer> shown_;
};

} // namespace ORV
