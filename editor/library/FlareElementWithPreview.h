#pragma once

#include "core/SharedRef.h"
#include "editor/library/FlareElement.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <cstdint>
#include <string>

namespace ORV {

/// The element behind an element-library tile: the element itself, its
/// preview picture, whether its data are complete and the file it comes
/// from (empty for a built-in element type). A file's element is a
/// placeholder carrying the file's name until its thumbnail arrives with
/// the file's first element.
class FlareElementWithPreview : public FlareElement {
public:
    /// An element of `type` without name, a zeroed preview of `width` x
    /// `height`, not loaded, without path. Throws App::ExceptionInfo -108
    /// when the preview cannot be allocated.
    FlareElementWithPreview(std::int32_t type, std::int32_t width, std::int32_t height);
    FlareElementWithPreview(const FlareElementWithPreview& other) = default;
    FlareElementWithPreview& operator=(const FlareElementWithPreview& other) = default;

    SharedRef<ImageBuffer> preview;
    /// The type and record are the entry's (for a file: its first element).
    bool loaded = false;
    std::string path;
};

} // namespace ORV
