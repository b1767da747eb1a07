#pragma once

#include "render/base/QFRenderContext.h"

#include <array>
#include <cstdint>

// Shared steps of the shape elements that draw through the polygon
// rasterizer: Tilted Ellipses, Guides, Barrel, the two spreads and Vertical
// PolySpread. Their values come from element records, which a damaged or
// hand-made file can fill with anything, so every coordinate, size and blur
// radius passes through here before it drives a path or becomes an integer.

/// Pixels either side of the frame to which a coordinate is clamped before
/// it is truncated to an integer, and the largest reach of a shape from its
/// centre that is drawn. Far beyond the shapes of any usable flare, and
/// within the range in which the rasterizer takes coordinates unchanged, so
/// that every shape it is given is drawn undistorted.
inline constexpr float kCoordinateBand = 524288.0f;

/// The clip rectangle of a render context, seen by the shape elements.
class QFShapeBand {
public:
    explicit QFShapeBand(const QFRenderContext& context) noexcept;

    /// The band of the context's whole pass (its clip columns, the pass's
    /// rows), whichever band of it the context draws: for choosing shapes
    /// that every band of the pass shares.
    static QFShapeBand ofPass(const QFRenderContext& context) noexcept;

    /// False when the frame or the clip rectangle is empty: nothing can be
    /// drawn.
    bool drawable() const noexcept { return drawable_; }

    /// True when a shape centred at (x, y) that reaches `extent` pixels from
    /// its centre, filled with blur radius `blur`, can change a pixel of the
    /// clip rectangle. False for a non-finite centre or extent and for an
    /// extent beyond kCoordinateBand. The test is generous (it allows for the
    /// blur's margin and the anti-aliased edge), so a shape it rejects within
    /// that extent would have written nothing.
    bool reaches(double x, double y, double extent, float blur) const noexcept;

    /// reaches() for a shape that lies within `halfWidth` of x and
    /// `halfHeight` of y (an ellipse with those radii, a box of that half
    /// size): each axis is tested with its own extent. False as well when
    /// either extent is beyond kCoordinateBand.
    bool reachesBox(double x, double y, double halfWidth, double halfHeight, float blur) const noexcept;

    /// x (or y) clamped to kCoordinateBand around the frame and truncated;
    /// NaN gives 0.
    int bandedX(float x) const noexcept;
    int bandedY(float y) const noexcept;

private:
    QFShapeBand() = default;
    void setDrawable() noexcept;

    bool drawable_ = false;
    double clipLeft_ = 0.0;
    double clipTop_ = 0.0;
    double clipRight_ = 0.0;
    double clipBottom_ = 0.0;
    float width_ = 0.0f;
    float height_ = 0.0f;
};

/// The flare axis of Tilted Ellipses and Barrel: from the light to the flare
/// centre, a difference that is exactly 0 counted as 1 (so a light on the
/// flare centre still gives a direction).
struct QFFlareAxis {
    float dx;
    float dy;
    float length; ///< √(dx² + dy²)
    float ux;     ///< dx / length
    float uy;     ///< dy / length
    float angle;  ///< atan2(dy, dx), radians
};

/// Below this length in pixels the axis has no usable direction.
inline constexpr float kMinAxisLength = 1e-3f;

/// The axis of the context's light and flare centre, or false when it is
/// not a number or shorter than kMinAxisLength. The length is measured in
/// float: an integer approximation on 16 bits would wrap for far lights and
/// give 0 (an infinite unit vector) for a light less than a pixel away in
/// both directions.
bool flareAxis(const QFRenderContext& context, QFFlareAxis& axis) noexcept;

/// A blur radius from element values made safe for the rasterizer: NaN and
/// negative values give 0 (no blur), values beyond the stack blur's largest
/// radius give that radius.
float boundedBlurRadius(float radius) noexcept;

/// Whether sub-element i of a group is drawn when the distance that the
/// element measures is d and the frame's larger side m:
/// d < m + hashNoiseAbs(i) × (0.75 m − m), i.e. d < m × (1 − 0.25 ×
/// hashNoiseAbs(i)). The index alone decides the threshold, so sub-elements
/// vanish one by one as the light moves away. NaN distances are not drawn.
bool subElementVisible(float d, float m, int i) noexcept;

/// A colour channel truncated to a byte: min(255, value), and 0 for values
/// below 0 or NaN (a negative brightness from a file gives black instead of
/// wrapping round to a bright byte).
std::uint8_t colourByte(float value) noexcept;

/// The colour bytes of a fill: red, green, blue and the fourth byte 255.
std::array<std::uint8_t, 4> fillColour(float red, float green, float blue) noexcept;
