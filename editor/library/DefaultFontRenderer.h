#pragma once

#include <memory>

namespace VY {
class TextRenderer;
}

namespace ORV {

/// The renderer `cache` refers to, or a new one on the default font at
/// `points` that `cache` then refers to: made on first use and kept while
/// someone holds it. Each kind of tile keeps its own cache.
std::shared_ptr<VY::TextRenderer> defaultFontRenderer(std::weak_ptr<VY::TextRenderer>& cache, float points);

} // namespace ORV
