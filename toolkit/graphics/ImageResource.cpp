/*
 * Builds a resource around an empty buffer, loads the file into it, and drops the whole resource
 * when that fails.
 */
#include "toolkit/graphics/ImageResource.h"

namespace VY {

ImageResource::ImageResource() : buffer_(std::make_unique<NativeImageBufferWithAlpha>()) {}

ImageResource::~ImageResource() = default;

std::unique_ptr<ImageResource> ImageResource::load(const char* path)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<ImageResource> resource(new ImageResource());
    if (!resource->buffer_->loadFile(path, false)) {
        return nullptr;
    }
    return resource;
}

} // namespace VY
