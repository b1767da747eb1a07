#pragma once

#include "toolkit/base/Rect.h"
#include "toolkit/graphics/Bezier3.h"

#include <cstdint>

class ImageBuffer;

namespace VY {

/// How a ring sector is shaded: colour and an alpha factor, each along an
/// axis (0 none, 1 radial from the inner to the outer radius, 2 angular
/// from the start to the end angle).
struct SectorGradient {
    static constexpr std::int32_t kNone = 0;
    static constexpr std::int32_t kRadial = 1;
    static constexpr std::int32_t kAngular = 2;

    std::uint32_t colour0 = 0;
    std::uint32_t colour1 = 0;
    double alpha0 = 1.0;
    double alpha1 = 1.0;
    std::int32_t colourAxis = kNone;
    std::int32_t alphaAxis = kNone;
};

/// One corner of a ring sector: a radius and an angle in radians,
/// counter-clockwise from the positive x axis with y pointing up.
struct PolarCorner {
    double radius = 0.0;
    double angle = 0.0;
};

/// Fills the ring sector between corner0's and corner1's radii going
/// counter-clockwise from corner0's angle to corner1's (both taken into
/// [-pi, pi]; equal angles mean the full circle) around `centre` (pixel
/// coordinates of `image`). A pixel whose four corners lie inside is fully
/// covered; a pixel that may be crossed by the sector's edge is sampled at
/// 8 x 8 points. The weight is coverage x alpha / 256 (alpha 256 and above:
/// the coverage itself), times the gradient's alpha factor. With
/// `alphaOnly` each pixel's alpha becomes max(alpha, weight); otherwise the
/// colour (the gradient's at the position of the pixel's first inside
/// sample, when there is a colour axis) is blended in with the weight.
/// Returns the box scanned (image coordinates), grown into `dirty`.
void fillAnnularSector(Rect& dirty, PathPoint centre, const PolarCorner& corner0, const PolarCorner& corner1,
                       const SectorGradient* gradient, ImageBuffer& image, std::uint32_t colour, int alpha,
                       const Rect* clip, bool alphaOnly);

} // namespace VY
