/*
 * Shares one default-font text renderer among its holders through the caller's weak reference;
 * `points` counts only when a new one is made.
 */
#include "editor/library/DefaultFontRenderer.h"

#include "toolkit/text/TextRenderer.h"

namespace ORV {

std::shared_ptr<VY::TextRenderer> defaultFontRenderer(std::weak_ptr<VY::TextRenderer>& cache, float points)
{
    std::shared_ptr<VY::TextRenderer> renderer = cache.lock();
    if (!renderer) {
        renderer = std::make_shared<VY::TextRenderer>(points);
        renderer->useDefaultFont();
        cache = renderer;
    }
    return renderer;
}

} // namespace ORV
