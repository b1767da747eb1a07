/*
 * Gives a new element its own preview buffer, allocated at the requested size on construction.
 */
#include "editor/library/FlareElementWithPreview.h"

namespace ORV {

FlareElementWithPreview::FlareElementWithPreview(std::int32_t type, std::int32_t width, std::int32_t height)
    : FlareElement(type), preview(new ImageBuffer)
{
    preview->allocate(width, height, false);
}

} // namespace ORV
