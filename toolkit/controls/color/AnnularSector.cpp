#include "toolkit/controls/color/AnnularSector.h"

#include "toolkit/graphics/BlendTable.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VY {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
/// Samples per pixel side of an edge pixel, and what each inside sample adds.
constexpr int kSamples = 8;
constexpr int kSampleWeight = 4;
/// Half the diagonal of a pixel: no point of a pixel lies farther from its
/// nearest corner.
constexpr double kHalfDiagonal = 0.7072;

/// x taken into [0, 2 pi).
double wrapTurn(double x)
{
    x = std::fmod(x, kTwoPi);
    return x < 0.0 ? x + kTwoPi : x;
}

/// x taken into [-pi, pi].
double wrapHalfTurn(double x)
{
    x = std::fmod(x, kTwoPi);
    if (x > std::numbers::pi) {
        x -= kTwoPi;
    } else if (x < -std::numbers::pi) {
        x += kTwoPi;
    }
    return x;
}

/// The sector in the form the scan tests points against.
struct Sector {
    double cx;
    double cy;
    double inner;     ///< the smaller radius
    double outer;     ///< the larger radius
    double radius0;   ///< corner0's radius: radial position 0
    double radius1;   ///< corner1's radius: radial position 1
    double start;     ///< corner0's angle in [-pi, pi]
    double span;      ///< counter-clockwise, (0, 2 pi]

    /// Whether the point lies inside; `delta` and `distance` receive its
    /// angular offset from the start and its distance from the centre.
    bool contains(double x, double y, double& delta, double& distance) const
    {
        const double dx = x - cx;
        const double dy = cy - y; // y points up
        distance = std::sqrt(dx * dx + dy * dy);
        delta = wrapTurn(std::atan2(dy, dx) - start);
        return distance >= inner && distance <= outer && (span >= kTwoPi || delta <= span);
    }

    double angularPosition(double delta) const { return span > 0.0 ? delta / span : 0.0; }
    double radialPosition(double distance) const
    {
        const double range = radius1 - radius0;
        return range != 0.0 ? (distance - radius0) / range : 0.0;
    }

    /// Whether a pixel none of whose corners lies inside may still be crossed
    /// by the sector (a thin wedge or an arc between its corners).
    bool mayCross(int px, int py, const double (&distances)[4]) const
    {
        const double nearest = *std::min_element(distances, distances + 4);
        const double farthest = *std::max_element(distances, distances + 4);
        // The pixel lies wholly within the inner circle or beyond the outer.
        if (farthest < inner || nearest - kHalfDiagonal > outer) {
            return false;
        }
        if (span >= kTwoPi) {
            return true;
        }
        const double mx = px + 0.5 - cx;
        const double my = cy - (py + 0.5);
        if (mx * mx + my * my < 1.0) {
            return true; // the centre is at hand: every angle is
        }
        // The pixel's angular extent as seen from the centre (less than a
        // half turn away from the centre), against the sector's.
        const double middle = std::atan2(my, mx);
        double low = 0.0;
        double high = 0.0;
        for (int i = 0; i < 4; ++i) {
            const double x = px + (i & 1) - cx;
            const double y = cy - (py + (i >> 1));
            const double d = wrapHalfTurn(std::atan2(y, x) - middle);
            low = std::min(low, d);
            high = std::max(high, d);
        }
        const double from = wrapTurn(middle + low - start);
        return from <= span || from + (high - low) >= kTwoPi;
    }
};

/// Bounding box (pixels, exclusive right and bottom) of the ring sector.
Rect sectorBounds(const Sector& s)
{
    double left = s.cx;
    double right = s.cx;
    double top = s.cy;
    double bottom = s.cy;
    auto include = [&](double angle, double radius) {
        const double x = s.cx + std::cos(angle) * radius;
        const double y = s.cy - std::sin(angle) * radius;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    const double end = s.start + s.span;
    for (const double radius : {s.inner, s.outer}) {
        include(s.start, radius);
        include(end, radius);
    }
    // The arc's extremes on the axes it passes.
    for (int quarter = -4; quarter <= 8; ++quarter) {
        const double axis = quarter * (std::numbers::pi / 2.0);
        if (axis > s.start && axis < end) {
            include(axis, s.outer);
        }
    }
    if (s.span >= kTwoPi) {
        left = s.cx - s.outer;
        right = s.cx + s.outer;
        top = s.cy - s.outer;
        bottom = s.cy + s.outer;
    }
    auto held = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1.0e9, 1.0e9)); };
    return Rect{held(std::floor(left)), held(std::floor(top)), held(std::floor(right)) + 1,
                held(std::floor(bottom)) + 1};
}

std::uint32_t gradientColorAt(std::uint32_t colour0, std::uint32_t colour1, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double a = (colour0 >> shift) & 0xFFu;
        const double b = (colour1 >> shift) & 0xFFu;
        result |= static_cast<std::uint32_t>(a + (b - a) * t) << shift;
    }
    return result;
}

} // namespace

void fillAnnularSector(Rect& dirty, PathPoint centre, const PolarCorner& corner0, const PolarCorner& corner1,
                       const SectorGradient* gradient, ImageBuffer& image, std::uint32_t colour, int alpha,
                       const Rect* clip, bool alphaOnly)
{
    Sector s{};
    s.cx = centre.x;
    s.cy = centre.y;
    s.radius0 = corner0.radius;
    s.radius1 = corner1.radius;
    s.inner = std::min(corner0.radius, corner1.radius);
    s.outer = std::max(corner0.radius, corner1.radius);
    s.start = wrapHalfTurn(corner0.angle);
    s.span = wrapHalfTurn(corner1.angle) - s.start;
    if (s.span <= 0.0) {
        s.span += kTwoPi; // equal angles: the full circle
    }
    if (!std::isfinite(s.cx) || !std::isfinite(s.cy) || !std::isfinite(s.outer) || !std::isfinite(s.span)) {
        return;
    }
    const Rect box = sectorBounds(s);
    dirty = unionRect(dirty, box);
    const Rect area = intersectRect(box, image.drawableArea(clip));
    if (area.isEmpty()) {
        return;
    }
    // The square inside the inner circle holds no pixel of the sector.
    const double hole = s.inner / std::numbers::sqrt2;
    const BlendTable& table = blendTable();
    for (int py = area.top; py < area.bottom; ++py) {
        const bool rowInHole = py >= s.cy - hole && py + 1 <= s.cy + hole;
        for (int px = area.left; px < area.right; ++px) {
            if (rowInHole && px >= s.cx - hole && px + 1 <= s.cx + hole) {
                continue;
            }
            double deltas[4];
            double distances[4];
            int insideCorners = 0;
            for (int i = 0; i < 4; ++i) {
                insideCorners += s.contains(px + (i & 1), py + (i >> 1), deltas[i], distances[i]) ? 1 : 0;
            }
            int coverage = 0;
            double firstDelta = deltas[0];
            double firstDistance = distances[0];
            if (insideCorners == 4) {
                coverage = 256;
            } else if (insideCorners > 0 || s.mayCross(px, py, distances)) {
                bool first = true;
                for (int j = 0; j < kSamples; ++j) {
                    for (int i = 0; i < kSamples; ++i) {
                        double delta = 0.0;
                        double distance = 0.0;
                        if (s.contains(px + static_cast<double>(i) / kSamples, py + static_cast<double>(j) / kSamples,
                                       delta, distance)) {
                            coverage += kSampleWeight;
                            if (first) {
                                firstDelta = delta;
                                firstDistance = distance;
                                first = false;
                            }
                        }
                    }
                }
            }
            if (coverage == 0) {
                continue;
            }
            int weight = alpha >= 256 ? coverage : coverage * std::max(alpha, 0) / 256;
            std::uint32_t pixelColour = colour;
            if (gradient != nullptr) {
                auto position = [&](std::int32_t axis) {
                    return axis == SectorGradient::kRadial ? s.radialPosition(firstDistance)
                                                           : s.angularPosition(firstDelta);
                };
                if (gradient->colourAxis != SectorGradient::kNone) {
                    pixelColour = gradientColorAt(gradient->colour0, gradient->colour1, position(gradient->colourAxis));
                }
                if (gradient->alphaAxis != SectorGradient::kNone) {
                    const double t = std::clamp(position(gradient->alphaAxis), 0.0, 1.0);
                    weight = static_cast<int>(weight * (gradient->alpha0 + (gradient->alpha1 - gradient->alpha0) * t));
                }
            }
            std::uint8_t* const pixel = image.pixelAt(px, py);
            if (alphaOnly) {
                pixel[3] = static_cast<std::uint8_t>(std::clamp<int>(std::max<int>(pixel[3], weight), 0, 255));
            } else {
                blendPixelWith(table, pixelColour, pixel, weight);
            }
        }
    }
}

} // namespace VY
