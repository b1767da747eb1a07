#include "tools/assets/DefaultFlareSprites.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

/// Light of one sprite pixel: red, green and blue intensities 0 to 1.
struct Light {
    float r;
    float g;
    float b;
};

Light grey(float value) { return {value, value, value}; }

float gauss(float x, float sigma) { return std::exp(-(x * x) / (sigma * sigma)); }

/// 1 inside, 0 at and beyond the unit border, with a smooth shoulder of
/// `width`: every sprite fades to nothing before its edges.
float edgeFade(float distance, float width)
{
    const float t = std::clamp((1.0f - distance) / width, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// Pixel centre in coordinates that run from -1 to 1 across the image, and
/// the image's width / height.
struct Point {
    float u;
    float v;
    float aspect;
};

Light streak(Point p)
{
    const float window = edgeFade(std::abs(p.u), 0.35f) * edgeFade(std::abs(p.v), 0.6f);
    const float body = gauss(p.u, 0.55f) * gauss(p.v, 0.32f);
    const float core = gauss(p.u, 0.12f) * gauss(p.v, 0.25f);
    return grey(std::min(1.0f, 0.7f * body + 0.6f * core) * window);
}

Light halo(Point p)
{
    const float r = std::hypot(p.u, p.v);
    const float ring = gauss(r - 0.72f, 0.07f);
    const float glow = 0.18f * gauss(r, 0.55f);
    const float value = (ring + glow) * edgeFade(r, 0.12f);
    // A touch of dispersion: red a little outside the ring, blue inside.
    const float red = gauss(r - 0.74f, 0.07f) + glow;
    const float blue = gauss(r - 0.70f, 0.07f) + glow;
    const float fade = edgeFade(r, 0.12f);
    return {std::min(1.0f, red * fade), std::min(1.0f, value), std::min(1.0f, blue * fade)};
}

Light wideStreak(Point p)
{
    const float window = edgeFade(std::abs(p.u), 0.2f) * edgeFade(std::abs(p.v), 0.7f);
    const float line = std::exp(-2.6f * std::abs(p.u)) * gauss(p.v, 0.18f);
    const float core = gauss(p.u, 0.05f) * gauss(p.v, 0.35f);
    return grey(std::min(1.0f, 0.8f * line + 0.5f * core) * window);
}

Light arc(Point p)
{
    // The ring's centre sits on the bottom edge, in units of half the
    // width; only its upper half shows.
    const float x = p.u;
    const float y = (p.v - 1.0f) / p.aspect;
    const float r = std::hypot(x, y);
    const float along = std::clamp(-y / std::max(r, 1e-6f), 0.0f, 1.0f);
    const float value = gauss(r - 0.78f, 0.06f) * std::sqrt(along) * edgeFade(r, 0.1f) *
                        edgeFade(std::abs(p.u), 0.15f) * edgeFade(std::abs(p.v), 0.08f);
    return grey(std::min(1.0f, value));
}

float causticRing(float r, float theta, float spread)
{
    const float radius = spread * (0.62f + 0.07f * std::sin(5.0f * theta) + 0.03f * std::sin(11.0f * theta + 1.0f));
    const float ring = gauss(r - radius, 0.035f);
    const float net = 0.22f * std::pow(std::abs(std::sin(7.0f * theta + 3.0f * r)), 8.0f) * gauss(r, 0.5f * spread);
    return ring + net;
}

Light caustic(Point p)
{
    const float r = std::hypot(p.u, p.v);
    const float theta = std::atan2(p.v, p.u);
    const float fade = edgeFade(r, 0.15f);
    return {std::min(1.0f, causticRing(r, theta, 1.04f) * fade), std::min(1.0f, causticRing(r, theta, 1.0f) * fade),
            std::min(1.0f, causticRing(r, theta, 0.96f) * fade)};
}

Light aperture(Point p)
{
    // Distance to a regular hexagon with flat top and bottom, in units of
    // half the height: the largest projection on its three edge normals
    // (30, 90 and 150 degrees). Its corners reach 2 / sqrt(3) to the sides,
    // which the image's width leaves room for.
    const float x = p.u * p.aspect;
    float distance = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float a = (1.0f + 2.0f * static_cast<float>(k)) * std::numbers::pi_v<float> / 6.0f;
        distance = std::max(distance, std::abs(x * std::cos(a) + p.v * std::sin(a)));
    }
    const float body = 0.3f * edgeFade(distance / 0.9f, 0.3f);
    const float rim = 0.4f * gauss(distance - 0.8f, 0.08f);
    return grey(std::min(1.0f, (body + rim) * edgeFade(distance, 0.06f)));
}

Light lightAt(DefaultSprite sprite, Point p)
{
    switch (sprite) {
    case DefaultSprite::streak:
        return streak(p);
    case DefaultSprite::halo:
        return halo(p);
    case DefaultSprite::wideStreak:
        return wideStreak(p);
    case DefaultSprite::arc:
        return arc(p);
    case DefaultSprite::caustic:
        return caustic(p);
    case DefaultSprite::aperture:
        return aperture(p);
    }
    return grey(0.0f);
}

std::uint8_t toByte(float value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

bool drawDefaultSprite(DefaultSprite sprite, std::int32_t width, std::int32_t height, QFElementImage& image)
{
    const std::int32_t rowBytes = 4 * width;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height)));
    if (pixels == nullptr) {
        return false;
    }
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f;
        for (std::int32_t x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
            const Light light = lightAt(sprite, {u, v, aspect});
            std::uint8_t* pixel = row + 4 * x;
            pixel[0] = toByte(light.b);
            pixel[1] = toByte(light.g);
            pixel[2] = toByte(light.r);
            pixel[3] = toByte(std::max({light.r, light.g, light.b}));
        }
    }
    image = QFElementImage{kImageFormatBGRA, width, height, rowBytes, pixels};
    return true;
}
