#pragma once

#include "editor/library/FlareElement.h"

#include <functional>
#include <optional>

class ImageBuffer;

namespace ORV {

class FlareRenderer;

/// How a small picture of a flare is lit.
struct PictureLight {
    /// The light's place, in pixels of the picture.
    float x = 0.0f;
    float y = 0.0f;
    /// The flare's scale.
    float scale = 1.0f;
    /// The light's brightness when it is not the render context's own; the
    /// light's colour follows it (the base colour times the brightness).
    std::optional<float> brightness;
};

/// Draws `elements` into `image` (allocated by the caller) on `renderer`,
/// lit by `light`, one element after the other, each over what the ones
/// before it drew: the same bytes as one pass over them all, but `stop` is
/// asked before every element, so that a costly flare can be given up
/// between two elements. An empty list draws nothing. False when `stop`
/// ended it; `image` then holds the elements drawn so far.
bool drawInTurn(FlareRenderer& renderer, const ElementList& elements, ImageBuffer& image, const PictureLight& light,
                const std::function<bool()>& stop = {});

} // namespace ORV
