#pragma once

#include "render/QFBlend.h"
#include "render/QFFloatToInt.h"
#include "render/QFPixelTraits.h"
#include "render/QFProfileBlock.h"
#include "render/QFRenderContext.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// What the sweeps of the radial draw routines share: the output and profile
// of the context's depth, the screening of a profile entry onto a pixel, the
// clipped pixel ranges and the noise texture.

/// The output, profile and screen table a sweep of channel type T draws with.
template <typename T>
struct QFSweepTarget {
    QFOutputPixels<T> output;
    QFProfileView<T> profile;
    const std::uint8_t* table = nullptr;

    /// Screens profile entry `index` (0 at or past the profile's end) onto
    /// the colour channels of `pixel`.
    void screenEntry(T* pixel, std::size_t index) const noexcept
    {
        pixel[0] = QFPixelTraits<T>::screen(pixel[0], profile.at(profile.red, index), table);
        pixel[1] = QFPixelTraits<T>::screen(pixel[1], profile.at(profile.green, index), table);
        pixel[2] = QFPixelTraits<T>::screen(pixel[2], profile.at(profile.blue, index), table);
    }
};

/// The sweep target of `context`, or false when the context cannot be drawn
/// into at depth T: no pixels, a pixel layout that does not fit the depth,
/// no profile arrays, or no screen table at 8 bits.
template <typename T>
bool sweepTarget(const QFRenderContext& context, QFSweepTarget<T>& target) noexcept
{
    if (!outputPixels(context, target.output)) {
        return false;
    }
    target.profile = profileView<T>(context);
    target.table = context.globalTables;
    return target.profile.length > 0 && (QFPixelTraits<T>::kBitDepth != 8 || target.table != nullptr);
}

/// A half-open range of pixel columns or rows.
struct QFPixelSpan {
    int begin = 0;
    int end = 0;
    int size() const noexcept { return end > begin ? end - begin : 0; }
};

/// The pixels from trunc(centre − reach) to trunc(centre + reach),
/// exclusive, cut to [low, high).
inline QFPixelSpan clippedSpan(float centre, float reach, int low, int high) noexcept
{
    return {std::max(truncToInt(centre - reach), low), std::min(high, truncToInt(centre + reach))};
}

/// Offsets k from trunc(centre) with −reach ≤ k < reach whose pixel
/// trunc(centre) + k lies in [low, high), returned as pixels. The range is
/// taken from the clip rectangle, so a far-off centre or a huge radius
/// never makes it larger than the clip.
inline QFPixelSpan clippedOffsetSpan(int centre, std::int64_t reach, int low, int high) noexcept
{
    const std::int64_t first = std::max<std::int64_t>(-reach, std::int64_t{low} - centre);
    const std::int64_t last = std::min<std::int64_t>(reach, std::int64_t{high} - centre);
    if (first >= last) {
        return {};
    }
    return {static_cast<int>(centre + first), static_cast<int>(centre + last)};
}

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
        return hardLightMixF(p, n, amount);
    }
}

/// Steps a colour-channel pointer on by one pixel.
template <typename T>
T* nextPixel(T* pixel, std::ptrdiff_t bytesPerPixel) noexcept
{
    return reinterpret_cast<T*>(reinterpret_cast<std::uint8_t*>(pixel) + bytesPerPixel);
}
