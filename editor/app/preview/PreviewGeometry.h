#pragma once

#include "toolkit/base/Rect.h"

#include <cstdint>
#include <optional>

// The live preview's geometry: where the background and the render sit in
// the image panel, and where the flare centre goes when sizes change. All
// of it is arithmetic on sizes a window or a file supplies, so every
// division is guarded and every float-to-int step saturates.

namespace ORV {

struct PixelSize {
    std::int32_t width = 0;
    std::int32_t height = 0;

    /// Both sides at least one pixel.
    constexpr bool isPositive() const noexcept { return width > 0 && height > 0; }
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

/// ImageBuffer::copyFrom's resampling modes.
inline constexpr int kResampleFit = 1;
inline constexpr int kResampleStretch = 2;

/// Where the flare centre starts, as fractions of the render's size.
inline constexpr float kDefaultCentreX = 0.75f;
inline constexpr float kDefaultCentreY = 0.25f;

/// The size a background is shown at and how it is resampled to it.
struct BackgroundTarget {
    PixelSize size;
    int mode = kResampleFit;
};

/// With `stretch`, the panel's size (the background stretched to it);
/// otherwise the background's own size, shrunk to fit the panel keeping its
/// aspect ratio (first to the panel's width, then to its height), never
/// enlarged. Sizes are truncated.
BackgroundTarget backgroundTarget(PixelSize background, PixelSize panel, bool stretch);

/// The centre's default in a render of `size`: (0.75 w truncated, h / 4).
Point defaultCentre(PixelSize size);

/// The point at fractions (fx, fy) of a render of `size`, truncated.
Point centreAtFractions(PixelSize size, float fx, float fy);

/// A centre relative to the middle of the render it was placed in: -1..1
/// from edge to edge in each direction, and that render's size.
struct RelativeCentre {
    float x = 0.0f;
    float y = 0.0f;
    PixelSize reference;
};

/// `centre` relative to the middle of a render of `size`; none when the
/// size has no pixels.
std::optional<RelativeCentre> relativeCentre(Point centre, PixelSize size);

/// Where `relative` lands in a render of `size`: at the same place relative
/// to the middle, its distance from the middle scaled by the smaller of the
/// two size ratios. The middle of `size` when the reference has no pixels.
Point placeRelativeCentre(const RelativeCentre& relative, PixelSize size);

/// The render point under a press at `point` of a panel of `panel` size
/// that shows a background of `background` size centred (none: the render
/// fills the panel).
Point renderPointOfPress(Point point, PixelSize panel, std::optional<PixelSize> background);

/// The centre as the fractions of `size` the preferences keep; (0.75, 0.25)
/// when the size has no pixels.
void centreFractions(Point centre, PixelSize size, float& fx, float& fy);

} // namespace ORV
