#pragma once

#include "render/base/QFRenderContext.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFPixelTraits.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The noise texture as the textured fills see it, and the hard-light mix
// with which they lay it over a profile or shape value.

/// The noise texture of the context seen at channel type T: one value per
/// texel, tiled with the period (size − 1) in each direction as the system
/// tiles it (a texture 1 texel wide or high repeats its single texel).
template <typename T>
struct QFTextureSampler {
    const std::uint8_t* pixels = nullptr;
    std::ptrdiff_t rowBytes = 0;
    std::int64_t rowPeriod = 1;
    std::int64_t columnPeriod = 1;

    /// The texel at (row, column) after wrapping both into their periods
    /// (negative remainders moved up).
    T sample(std::int64_t row, std::int64_t column) const noexcept
    {
        std::int64_t r = row % rowPeriod;
        std::int64_t c = column % columnPeriod;
        r += r < 0 ? rowPeriod : 0;
        c += c < 0 ? columnPeriod : 0;
        return reinterpret_cast<const T*>(pixels + r * rowBytes)[c];
    }
};

/// The context's texture as a sampler, or false when there is none or it is
/// not usable at depth T (another depth, an empty size, rows too short).
template <typename T>
bool textureSampler(const QFRenderContext& context, QFTextureSampler<T>& sampler) noexcept
{
    if (context.texturePixels == nullptr || context.textureDepth != QFPixelTraits<T>::kBitDepth ||
        context.textureWidth < 1 || context.textureHeight < 1 ||
        context.textureRowBytes < static_cast<std::int64_t>(context.textureWidth) * std::int64_t{sizeof(T)}) {
        return false;
    }
    sampler.pixels = context.texturePixels;
    sampler.rowBytes = context.textureRowBytes;
    sampler.rowPeriod = std::max<std::int64_t>(1, std::int64_t{context.textureHeight} - 1);
    sampler.columnPeriod = std::max<std::int64_t>(1, std::int64_t{context.textureWidth} - 1);
    return true;
}

/// The low 8 or 16 bits of a mixed value: what the integer depths screen
/// when a noise factor outside 0..1 pushes a mix out of range.
template <typename T>
T lowBits(int value) noexcept
{
    return static_cast<T>(static_cast<unsigned>(value) & QFPixelTraits<T>::kWhite);
}

/// A float mix by a noise factor outside 0..1, limited to 0..1 (NaN to 0).
/// Such a factor can push the mix anywhere, even to infinity or NaN, and the
/// unclamped float screen would carry that into the output; a factor inside
/// 0..1 keeps the mix in range by itself, so its value is kept as it is.
inline float limitedFloatMix(float mixed, float amount) noexcept
{
    if (amount >= 0.0f && amount <= 1.0f) {
        return mixed;
    }
    return mixed > 0.0f ? std::min(mixed, 1.0f) : 0.0f;
}

/// A profile or shape value p under the noise texel n, by hard light with
/// the noise factor: the value the textured sweeps screen.
template <typename T>
T mixNoise(T p, T n, float amount) noexcept
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        return lowBits<T>(hardLightMix8(p, n, amount));
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return lowBits<T>(hardLightMix16(p, n, amount));
    } else {
        return limitedFloatMix(hardLightMixF(p, n, amount), amount);
    }
}

/// Steps a colour-channel pointer on by one pixel.
template <typename T>
T* nextPixel(T* pixel, std::ptrdiff_t bytesPerPixel) noexcept
{
    return reinterpret_cast<T*>(reinterpret_cast<std::uint8_t*>(pixel) + bytesPerPixel);
}
