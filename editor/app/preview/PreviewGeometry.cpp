/*
 * Pure arithmetic that fits a background into the panel and carries the flare centre between
 * pixels, fractions of the render and offsets from its middle. Functions that divide by a render
 * size test it first, and conversions back to pixels go through truncToInt.
 */
#include "editor/app/preview/PreviewGeometry.h"

#include "render/base/QFFloatToInt.h"

#include <algorithm>

namespace ORV {

namespace {

float asFloat(std::int32_t v) noexcept
{
    return static_cast<float>(v);
}

} // namespace

BackgroundTarget backgroundTarget(PixelSize background, PixelSize panel, bool stretch)
{
    if (stretch) {
        return {panel, kResampleStretch};
    }
    // The height test sees the size already narrowed to the width. A 1600x1200 picture in a
    // 400x200 panel becomes 400x300, then 266x200 (266.67 truncated).
    PixelSize size = background;
    // Each step divides by the side it shrinks, which exceeds a panel side
    // of at least 0, so it is never 0.
    if (size.width > panel.width) {
        size = {panel.width, truncToInt(asFloat(panel.width) / asFloat(size.width) * asFloat(size.height))};
    }
    if (size.height > panel.height) {
        size = {truncToInt(asFloat(panel.height) / asFloat(size.height) * asFloat(size.width)), panel.height};
    }
    return {size, kResampleFit};
}

Point defaultCentre(PixelSize size)
{
    return {truncToInt(asFloat(size.width) * kDefaultCentreX), size.height / 4};
}

Point centreAtFractions(PixelSize size, float fx, float fy)
{
    return {truncToInt(asFloat(size.width) * fx), truncToInt(asFloat(size.height) * fy)};
}

std::optional<RelativeCentre> relativeCentre(Point centre, PixelSize size)
{
    if (!size.isPositive()) {
        return std::nullopt;
    }
    // In an 800x400 render the centre (600, 100) gives x = (600 - 400) / 400 = 0.5 and y = (100 -
    // 200) / 200 = -0.5.
    const float halfWidth = asFloat(size.width) / 2.0f;
    const float halfHeight = asFloat(size.height) / 2.0f;
    return RelativeCentre{(asFloat(centre.x) - halfWidth) / halfWidth, (asFloat(centre.y) - halfHeight) / halfHeight,
                          size};
}

Point placeRelativeCentre(const RelativeCentre& relative, PixelSize size)
{
    const float width = asFloat(size.width);
    const float height = asFloat(size.height);
    if (!relative.reference.isPositive()) {
        return {truncToInt(width * 0.5f), truncToInt(height * 0.5f)};
    }
    const float ow = asFloat(relative.reference.width);
    const float oh = asFloat(relative.reference.height);
    // One factor for both axes keeps the direction from the middle. Offsets (0.5, -0.5) from
    // 800x400 placed in 400x400 use g = 0.5 and land at (300, 150).
    const float g = std::min(width / ow, height / oh);
    return {truncToInt(ow * 0.5f * relative.x * g + width * 0.5f),
            truncToInt(oh * 0.5f * relative.y * g + height * 0.5f)};
}

// The result isn't clamped: with a 400 wide render in a 500 wide panel, a press at x = 70 gives 20
// and one at x = 30 gives -20.
Point renderPointOfPress(Point point, PixelSize panel, std::optional<PixelSize> background)
{
    if (background) {
        // The panel draws the render centred: a narrower or lower render
        // starts half the difference in.
        if (background->width < panel.width) {
            point.x -= (panel.width - background->width) / 2;
        }
        if (background->height < panel.height) {
            point.y -= (panel.height - background->height) / 2;
        }
    }
    return point;
}

void centreFractions(Point centre, PixelSize size, float& fx, float& fy)
{
    if (!size.isPositive()) {
        fx = kDefaultCentreX;
        fy = kDefaultCentreY;
        return;
    }
    fx = asFloat(centre.x) / asFloat(size.width);
    fy = asFloat(centre.y) / asFloat(size.height);
}

} // namespace ORV
