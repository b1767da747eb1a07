#pragma once

#include "toolkit/graphics/NativeImageBuffer.h"

#include <memory>

namespace VY {

/// An icon loaded from an image file (PNG normally), alpha kept; controls
/// composite it into their buffers with compositeTo.
class ImageResource {
public:
    ImageResource(const ImageResource&) = delete;
    ImageResource& operator=(const ImageResource&) = delete;
    virtual ~ImageResource();

    /// The image of the file at `path`, or null when the file does not load
    /// or cannot be converted.
    static std::unique_ptr<ImageResource> load(const char* path);

    /// The image; never null for a loaded resource.
    NativeImageBufferWithAlpha* buffer() const noexcept { return buffer_.get(); }

private:
    ImageResource();

    std::unique_ptr<NativeImageBufferWithAlpha> buffer_;
};

} // namespace VY
