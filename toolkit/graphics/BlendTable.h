#pragma once

#include <array>
#include <cstdint>

/// The 64 KB table behind straight-alpha blending: 256 rows of 256 bytes,
/// entry [a][b] at a * 256 + b. Entry [a][b] is 255 when b >= a, otherwise
/// min(255, truncate((b + 1) / (a + 1) * 256.0)): the weight 256 * coverage /
/// alpha that replaces the division of the compositing step.
struct BlendTable {
    std::array<std::uint8_t, 65536> entries;

    std::uint8_t at(int a, int b) const noexcept
    {
        return entries[static_cast<std::size_t>(a) * 256u + static_cast<std::size_t>(b)];
    }
};

/// The process-wide table, built on first use. Building is thread-safe and
/// happens before any caller can read the table, so no blend ever sees it
/// unfilled. The table lives in static storage and is never freed.
const BlendTable& blendTable() noexcept;

/// Builds the table if that has not happened yet. Kept for the start-up
/// paths that build it explicitly; blending no longer depends on it.
void initBlendTable() noexcept;

/// Clamps a coverage or alpha argument to 0..255 (256 and more are full
/// strength, negative values nothing).
constexpr int clampCoverage(int coverage) noexcept
{
    return coverage < 0 ? 0 : (coverage > 255 ? 255 : coverage);
}

/// One compositing step with an already fetched table; see blendPixel.
inline void blendPixelWith(const BlendTable& table, std::uint32_t colour, std::uint8_t* pixel,
                           int coverage) noexcept
{
    const int cov = clampCoverage(coverage);
    const auto blue = static_cast<std::uint8_t>(colour);
    const auto green = static_cast<std::uint8_t>(colour >> 8);
    const auto red = static_cast<std::uint8_t>(colour >> 16);
    if (cov == 255) {
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
        pixel[3] = 255;
        return;
    }
    if (cov == 0) {
        return;
    }
    const int d = pixel[3];
    if (d == 0) {
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
        pixel[3] = static_cast<std::uint8_t>(cov);
        return;
    }
    int w = cov;
    if (d != 255) {
        // The new alpha f is at most 255 for coverage and alpha below 255,
        // and w = 256 * coverage / f comes from the table.
        const int f = (((256 - cov) * d) >> 8) + cov;
        pixel[3] = static_cast<std::uint8_t>(f);
        w = table.at(f - 1, cov - 1);
    }
    const int c[3] = {blue, green, red};
    for (int i = 0; i < 3; ++i) {
        const int p = pixel[i];
        pixel[i] = static_cast<std::uint8_t>(p + (((c[i] - p) * w) >> 8));
    }
}

/// Blends `colour` (0xAARRGGBB; its alpha byte is ignored) onto one BGRA
/// pixel with the given coverage (clamped to 0..255): 255 replaces the pixel
/// with the colour at alpha 255, 0 changes nothing, a transparent pixel takes
/// the colour with alpha = coverage; otherwise the alpha becomes
/// ((256 - coverage) * alpha >> 8) + coverage and the colour channels move
/// towards the colour by the table's weight.
inline void blendPixel(std::uint32_t colour, std::uint8_t* pixel, int coverage) noexcept
{
    blendPixelWith(blendTable(), colour, pixel, coverage);
}
