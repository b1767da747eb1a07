/*
 * Turns a host frame into a background image: the pixels are converted first, then resampled
 * horizontally if the pixel aspect changes the width. A failure in either step is logged and gives
 * an empty reference, while a frame without pixels gives one silently.
 */
#include "editor/app/controllers/HostFrameImage.h"

#include "editor/library/EditorLog.h"
#include "host/state/ORVBufferDesc.h"
#include "render/pixels/QFImageConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace ORV {

namespace {

struct FreeBlock {
    void operator()(std::uint8_t* block) const noexcept { std::free(block); }
};

/// The background's width for the frame's pixel aspect.
int displayWidth(int width, float aspect) noexcept
{
    if (!std::isfinite(aspect) || !(aspect > 0.0f)) {
        return width;
    }
    const float scaled = static_cast<float>(width) * aspect;
    // Checked before the cast, since converting a float beyond int's range is undefined; an
    // infinite product ends here too. A width of 720 at aspect 1.5 gives 1080, and 3 at 0.25 gives
    // 0.75, raised to 1 below.
    if (!(scaled < static_cast<float>(kMaxHostFrameWidth))) {
        return kMaxHostFrameWidth;
    }
    return std::max(1, static_cast<int>(scaled));
}

SharedRef<ImageBuffer> failed()
{
    editorLog("App").error() << "Could not convert preview frame to suitable format" << std::endl;
    return {};
}

} // namespace

SharedRef<ImageBuffer> hostFrameImage(const ORVBufferDesc& frame, bool hostPixels16)
{
    if (!frame.hasPixels()) {
        return {};
    }
    const std::int64_t rowBytes = frame.rowBytes();
    if (rowBytes > std::numeric_limits<int>::max()) {
        return failed();
    }
    std::uint8_t* rgba = nullptr;
    if (!convertFrameToRgba(frame.format, frame.width, frame.height, static_cast<int>(rowBytes), frame.pixels, &rgba,
                            hostPixels16)) {
        return failed();
    }
    // The converted block is released with free(), not delete, on each path out of the function.
    const std::unique_ptr<std::uint8_t, FreeBlock> converted(rgba);
    SharedRef<ImageBuffer> image(new ImageBuffer);
    const int width = displayWidth(frame.width, frame.pixelAspect);
    if (width == frame.width) {
        image->setFromRGBA(converted.get(), frame.width, frame.height);
        return image;
    }
    image->allocate(width, frame.height, false);
    if (!resizeFrameBgra(converted.get(), frame.width, frame.height, frame.width * 4, image->pixels(), width,
                         frame.height, image->rowBytes())) {
        return failed();
    }
    return image;
}

} // namespace ORV
