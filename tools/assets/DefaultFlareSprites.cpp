#include "tools/assets/DefaultFlareSprites.h"

#include "tools/assets/ProceduralNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

/// The light one sprite pixel adds to the frame: red, green and blue, 0 to 1.
struct Light {
    float r;
    float g;
    float b;
};

Light operator*(Light light, float factor) { return {light.r * factor, light.g * factor, light.b * factor}; }
Light operator+(Light a, Light b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

Light grey(float value) { return {value, value, value}; }

/// Pixel centre in coordinates that run from -1 at the centres of the first
/// row and column to 1 at those of the last, so that a shape faded out at
/// ±1 leaves the border pixels black; and the image's width / height.
struct Point {
    float u;
    float v;
    float aspect;
};

float gauss(float x, float sigma) { return std::exp(-(x * x) / (sigma * sigma)); }

/// 1 inside, 0 at and beyond the unit border, with a smooth shoulder of
/// `width`: every sprite fades to nothing before its edges.
float edgeFade(float distance, float width) { return smooth(std::clamp((1.0f - distance) / width, 0.0f, 1.0f)); }

/// Fades a sprite out over the outer `across` of its width and `down` of its
/// height.
float frame(Point p, float across, float down) { return edgeFade(std::abs(p.u), across) * edgeFade(std::abs(p.v), down); }

/// Cross-section of a bright rim at signed distance `inside` from its edge
/// (positive inside): outside it drops within `edgeSoftness`, as a focused
/// edge does; inside it falls off like the fold of a caustic, where light
/// bunches at the edge and thins out behind it over about `falloff`.
float rimProfile(float inside, float edgeSoftness, float falloff)
{
    if (inside < 0.0f) {
        return gauss(inside, edgeSoftness);
    }
    return std::pow(1.0f + inside / falloff, -1.5f);
}

/// Lateral colour: a lens images red a little larger and blue a little
/// smaller than green. `shape(k)` is the shape's light with its size scaled
/// by k; `dispersion` is the relative size difference of red and blue.
template <typename Shape>
Light dispersed(Shape shape, float dispersion)
{
    return {shape(1.0f + dispersion), shape(1.0f), shape(1.0f - dispersion)};
}

/// Noise that goes once round the circle: `angle` in radians, `lumps`
/// lattice cells per turn, so it joins up at ±π. Stretched so that it
/// reaches 0 and 1 (fractal noise alone stays near its middle).
float angularNoise(float angle, int lumps, float radius, std::uint32_t seed)
{
    const float noise = fractalNoise((angle / (2.0f * kPi) + 0.5f) * static_cast<float>(lumps), radius, lumps, 1 << 16, 3, seed);
    return smooth(std::clamp((noise - 0.25f) / 0.5f, 0.0f, 1.0f));
}

// ---- The shapes ----------------------------------------------------------------------

/// An anamorphic streak: a thin horizontal line through a hot core, its
/// tails fading slowly towards the sides, wrapped in a softer glow that
/// swells near the core. Lengths along the streak are fractions of the
/// half-width, across it fractions of the half-height.
struct StreakShape {
    float coreLength; ///< Gaussian half-length of the hot core
    float tailLength; ///< length over which the tails fall to 1/e
    float tail;       ///< brightness of the tails next to the core
    float lineWidth;  ///< Gaussian half-thickness of the bright line
    float glowWidth;  ///< half-thickness of the glow along the tails
    float swell;      ///< how much wider the glow is at the core (1: twice)
    float glow;       ///< brightness of the glow
    float striation;  ///< depth of the faint lengthwise striations in the glow, 0 to 1
};

Light streak(Point p, const StreakShape& shape)
{
    const float core = gauss(p.u, shape.coreLength);
    const float tails = shape.tail * std::exp(-std::abs(p.u) / shape.tailLength);
    const float line = gauss(p.v, shape.lineWidth) * (core + tails);
    // Striations: noise that changes across the streak and hardly along it.
    const float striae = 1.0f - shape.striation * fractalNoise(p.u * 1.5f, p.v * 14.0f, 1 << 16, 1 << 16, 3, 5u);
    const float glowWidth = shape.glowWidth * (1.0f + shape.swell * core);
    const float glow = shape.glow * gauss(p.v, glowWidth) * (core + tails) * striae;
    // The core is white; the tails take a cool cast, as streaks do.
    const Light tailColour{0.7f, 0.85f, 1.0f};
    const Light light = grey(core * (line + glow)) + tailColour * ((1.0f - core) * (line + glow));
    return light * frame(p, 0.25f, 0.5f);
}

/// A glow halo: a hot core in a soft veil of fine radial fibres (the corona
/// that scattering in the lens and the eye gives a point of light), ringed
/// by a thin halo whose sharp outer edge carries coloured fringes. Radii are
/// in half-heights.
struct GlowShape {
    float coreRadius;  ///< Gaussian radius of the hot core
    float veilRadius;  ///< Gaussian radius of the veil
    float veil;        ///< brightness of the veil at the centre
    float fibres;      ///< depth of the radial fibres in the veil, 0 to 1
    float ringRadius;  ///< radius of the halo's outer edge
    float ringEdge;    ///< softness of that edge
    float ringFalloff; ///< fall-off of the halo towards the inside
    float ring;        ///< brightness of the halo at its edge
    float dispersion;  ///< relative size difference of red and blue
};

Light glow(Point p, const GlowShape& shape)
{
    const float x = p.u * p.aspect;
    const float r = std::hypot(x, p.v);
    const float angle = std::atan2(p.v, x);
    const float fibres = 1.0f - shape.fibres * angularNoise(angle, 96, r * 3.0f, 17u);
    const float centre = gauss(r, shape.coreRadius) + shape.veil * gauss(r, shape.veilRadius) * fibres;
    const Light ring = dispersed(
        [&](float k) { return shape.ring * rimProfile(shape.ringRadius * k - r, shape.ringEdge, shape.ringFalloff); },
        shape.dispersion);
    return (grey(centre) + ring) * edgeFade(r, 0.1f) * frame(p, 0.05f, 0.05f);
}

/// A fragment of a ring ghost: the upper half of a thin ring about the
/// centre of the bottom edge, its rim sharp outside and fading inside, its
/// brightness wandering along the arc and dying away towards both ends.
/// Lengths are in half-widths.
struct ArcShape {
    float radius;       ///< radius of the rim's outer edge
    float edge;         ///< softness of that edge
    float falloff;      ///< fall-off of the rim towards the inside
    float width;        ///< Gaussian width of the ring, beyond which the inside is dark
    float endFade;      ///< angle (radians) over which the arc fades out before the bottom edge
    float unevenness;   ///< depth of the wandering brightness, 0 to 1
    float dispersion;   ///< relative size difference of red and blue
};

Light arc(Point p, const ArcShape& shape)
{
    const float x = p.u;
    const float y = (p.v - 1.0f) / p.aspect; // 0 on the bottom edge, negative above it
    const float r = std::hypot(x, y);
    const float fromTop = std::atan2(x, -y); // 0 at the top of the ring, ±π/2 on the bottom edge
    const float ends = smooth(std::clamp((0.5f * kPi - std::abs(fromTop)) / shape.endFade, 0.0f, 1.0f));
    const float wander = 1.0f - shape.unevenness * angularNoise(fromTop * 2.0f, 6, 0.0f, 29u);
    const Light rim = dispersed(
        [&](float k) {
            const float inside = shape.radius * k - r;
            return rimProfile(inside, shape.edge, shape.falloff) * gauss(std::max(inside, 0.0f), shape.width);
        },
        shape.dispersion);
    return rim * (ends * wander) * frame(p, 0.08f, 0.06f);
}

/// A caustic ghost: a bright, sharp-edged ring, a little out of round, that
/// bunches the light of a wide disc; inside, a faint interior of concentric
/// ripples (the turning marks of a polished lens) crossed by radial streaks,
/// and a weaker second caustic. Radii are in half-sides.
struct CausticShape {
    float radius;       ///< mean radius of the ring's outer edge
    float wobble;       ///< how far the ring strays from a circle, a fraction of the radius
    float edge;         ///< softness of the outer edge
    float falloff;      ///< fall-off of the ring towards the inside
    float brightness;   ///< brightness of the ring at its edge (above 1 widens its white band)
    float innerRing;    ///< radius of the second caustic, a fraction of the ring's
    float innerStrength;///< its brightness
    float interior;     ///< brightness of the interior next to the ring
    float ripples;      ///< number of ripples from the centre to the ring
    float streaks;      ///< depth of the radial streaks in the interior, 0 to 1
    float dispersion;   ///< relative size difference of red and blue
};

Light caustic(Point p, const CausticShape& shape)
{
    const float x = p.u * p.aspect;
    const float r = std::hypot(x, p.v);
    const float angle = std::atan2(p.v, x);
    const float ringRadius = shape.radius * (1.0f + shape.wobble * (2.0f * angularNoise(angle, 4, 0.0f, 41u) - 1.0f));
    // The ring's brightness varies along it; where it is brightest it
    // saturates into a white band with coloured edges.
    const float strength = shape.brightness * (0.6f + 0.4f * angularNoise(angle, 7, 0.0f, 43u));
    const float streakNoise = angularNoise(angle, 64, r * 4.0f, 47u);
    // The ripples are not quite concentric either.
    const float wander = angularNoise(angle, 6, r * 2.0f, 59u);
    return dispersed(
               [&](float k) {
                   const float edgeRadius = ringRadius * k;
                   const float t = std::min(r / edgeRadius, 1.0f);
                   const float ripple = 0.75f + 0.25f * std::cos(2.0f * kPi * (shape.ripples * t * t + t * wander));
                   // The streaks thin out towards the centre, where they would meet.
                   const float streaks = 1.0f - shape.streaks * t * streakNoise;
                   const float inside = r < edgeRadius ? shape.interior * (0.35f + 0.65f * t * t) * ripple * streaks : 0.0f;
                   const float ring = std::min(1.0f, strength * rimProfile(edgeRadius - r, shape.edge, shape.falloff));
                   const float second = shape.innerStrength * rimProfile(edgeRadius * shape.innerRing - r, 3.0f * shape.edge,
                                                                          2.0f * shape.falloff);
                   return ring + inside * (1.0f - ring) + second * t;
               },
               shape.dispersion) *
           frame(p, 0.05f, 0.05f);
}

/// An aperture ghost: the lens's iris seen out of focus, a regular polygon
/// with slightly rounded corners, filled faintly and mottled by dust, with a
/// brighter rim just inside its soft edge and coloured fringes. The polygon
/// has flat top and bottom sides; lengths are in half-heights.
struct GhostShape {
    int sides;          ///< number of iris blades
    float radius;       ///< distance from the centre to each side
    float rounding;     ///< sharpness of the corners: higher is sharper
    float edge;         ///< softness of the edge
    float body;         ///< brightness of the fill
    float rim;          ///< brightness of the rim
    float rimWidth;     ///< fall-off of the rim towards the inside
    float dust;         ///< depth of the mottling in the fill, 0 to 1
    float dispersion;   ///< relative size difference of red and blue
};

/// Distance of (x, y) from the centre of a regular polygon with a flat
/// bottom side, in units of its inradius: 1 on its sides. A smooth maximum
/// of the distances along the sides' normals rounds the corners.
float polygonDistance(float x, float y, int sides, float rounding)
{
    float sum = 0.0f;
    for (int k = 0; k < sides; ++k) {
        const float normal = 0.5f * kPi + 2.0f * kPi * static_cast<float>(k) / static_cast<float>(sides);
        const float along = std::max(0.0f, x * std::cos(normal) + y * std::sin(normal));
        sum += std::pow(along, rounding);
    }
    return std::pow(sum, 1.0f / rounding);
}

Light ghost(Point p, const GhostShape& shape)
{
    const float x = p.u * p.aspect;
    const float distance = polygonDistance(x, p.v, shape.sides, shape.rounding);
    const float dust = 1.0f - shape.dust * fractalNoise(x * 3.0f + 10.0f, p.v * 3.0f + 10.0f, 1 << 16, 1 << 16, 4, 53u);
    return dispersed(
               [&](float k) {
                   const float inside = shape.radius * k - distance;
                   const float fill = shape.body * dust * smooth(std::clamp(inside / shape.edge + 0.5f, 0.0f, 1.0f));
                   const float rim = shape.rim * rimProfile(inside, shape.edge, shape.rimWidth);
                   return std::max(fill, rim);
               },
               shape.dispersion) *
           frame(p, 0.04f, 0.04f);
}

// ---- The six sprites ---------------------------------------------------------------

/// "sprite14", drawn through the light as a long, thin streak: a short hot
/// core with long tails.
constexpr StreakShape kStreak{.coreLength = 0.05f, .tailLength = 0.45f, .tail = 0.7f, .lineWidth = 0.08f,
                              .glowWidth = 0.3f, .swell = 0.6f, .glow = 0.6f, .striation = 0.0f};
/// "sprite5", a wide anamorphic smear across a ghost: a softer, striated
/// band with a longer core.
constexpr StreakShape kWideStreak{.coreLength = 0.12f, .tailLength = 0.4f, .tail = 0.5f, .lineWidth = 0.08f,
                                  .glowWidth = 0.3f, .swell = 0.8f, .glow = 0.4f, .striation = 0.5f};
/// "sprite12". Squeezed flat through the light, its halo becomes a pair of
/// thin parallel rays and its veil a tapering glow between them.
constexpr GlowShape kHalo{.coreRadius = 0.06f, .veilRadius = 0.35f, .veil = 0.6f, .fibres = 0.5f,
                          .ringRadius = 0.74f, .ringEdge = 0.03f, .ringFalloff = 0.08f, .ring = 1.0f,
                          .dispersion = 0.008f};
/// "sprite19", a broad band so that the arc survives being squeezed to a
/// quarter of its height.
constexpr ArcShape kArc{.radius = 0.8f, .edge = 0.012f, .falloff = 0.12f, .width = 0.2f, .endFade = 0.9f,
                        .unevenness = 0.4f, .dispersion = 0.008f};
/// "Caustic_01".
constexpr CausticShape kCaustic{.radius = 0.78f, .wobble = 0.05f, .edge = 0.004f, .falloff = 0.03f,
                                .brightness = 2.0f, .innerRing = 0.6f, .innerStrength = 0.15f, .interior = 0.3f,
                                .ripples = 5.0f, .streaks = 0.5f, .dispersion = 0.008f};
/// "sprite6", a six-bladed iris.
constexpr GhostShape kAperture{.sides = 6, .radius = 0.8f, .rounding = 14.0f, .edge = 0.04f, .body = 0.25f,
                               .rim = 0.5f, .rimWidth = 0.06f, .dust = 0.5f, .dispersion = 0.012f};

Light lightAt(DefaultSprite sprite, Point p)
{
    switch (sprite) {
    case DefaultSprite::streak:
        return streak(p, kStreak);
    case DefaultSprite::halo:
        return glow(p, kHalo);
    case DefaultSprite::wideStreak:
        return streak(p, kWideStreak);
    case DefaultSprite::arc:
        return arc(p, kArc);
    case DefaultSprite::caustic:
        return caustic(p, kCaustic);
    case DefaultSprite::aperture:
        return ghost(p, kAperture);
    }
    return grey(0.0f);
}

std::uint8_t toByte(float value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

/// Stores `light` as a straight-alpha BGRA pixel. A sprite screens its colour
/// times its alpha onto the frame, so the alpha is the square root of the
/// brightest channel and the colour the light divided by it: the pixel adds
/// exactly `light`, and faint light keeps more of its 8-bit steps than a
/// colour of that light with a like alpha would.
void storePixel(Light light, std::uint8_t* pixel)
{
    const float brightest = std::clamp(std::max({light.r, light.g, light.b}), 0.0f, 1.0f);
    const std::uint8_t alpha = toByte(std::sqrt(brightest));
    const float coverage = static_cast<float>(alpha) / 255.0f;
    const auto channel = [&](float value) { return alpha == 0 ? std::uint8_t{0} : toByte(value / coverage); };
    pixel[0] = channel(light.b);
    pixel[1] = channel(light.g);
    pixel[2] = channel(light.r);
    pixel[3] = alpha;
}

} // namespace

bool drawDefaultSprite(DefaultSprite sprite, std::int32_t width, std::int32_t height, QFElementImage& image)
{
    if (width < 2 || height < 2) {
        return false;
    }
    const std::int32_t rowBytes = 4 * width;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height)));
    if (pixels == nullptr) {
        return false;
    }
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes);
        const float v = static_cast<float>(y) / static_cast<float>(height - 1) * 2.0f - 1.0f;
        for (std::int32_t x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(width - 1) * 2.0f - 1.0f;
            storePixel(lightAt(sprite, {u, v, aspect}), row + 4 * x);
        }
    }
    image = QFElementImage{kImageFormatBGRA, width, height, rowBytes, pixels};
    return true;
}
