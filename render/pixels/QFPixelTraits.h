#pragma once

#include "render/base/QFRenderContext.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

/// What the pixel loops need to know about one channel depth: its bit depth,
/// white, and the screen that puts a value over an output channel. The
/// loops are templates over the channel type, so the depth is chosen once
/// per routine and each loop is compiled for it.
template <typename T>
struct QFPixelTraits;

template <>
struct QFPixelTraits<std::uint8_t> {
    static constexpr int kBitDepth = 8;
    static constexpr std::uint8_t kWhite = 255;

    /// screenTable[output × 256 + value].
    static std::uint8_t screen(std::uint8_t output, std::uint8_t value, const std::uint8_t* table) noexcept
    {
        return table[static_cast<std::size_t>(output) * 256u + value];
    }

    /// Whether screening a zero value leaves every output as it is: the
    /// table's column of zeros is the identity.
    static bool zeroScreenKeepsOutput(const std::uint8_t* table) noexcept
    {
        for (int output = 0; output < 256; ++output) {
            if (screen(static_cast<std::uint8_t>(output), 0, table) != output) {
                return false;
            }
        }
        return true;
    }
};

template <>
struct QFPixelTraits<std::uint16_t> {
    static constexpr int kBitDepth = 16;
    static constexpr std::uint16_t kWhite = 65535;

    /// 65535 − (((65535 − value) × (65535 − output)) >> 16). The shift
    /// divides by 65536, so even a zero value lifts the output by one; the
    /// look of stored presets depends on it. The product needs unsigned 32
    /// bits.
    static std::uint16_t screen(std::uint16_t output, std::uint16_t value, const std::uint8_t*) noexcept
    {
        const std::uint32_t product = (65535u - value) * (65535u - output);
        return static_cast<std::uint16_t>(65535u - (product >> 16));
    }
};

template <>
struct QFPixelTraits<float> {
    static constexpr int kBitDepth = 32;
    static constexpr float kWhite = 1.0f;

    /// 1 − (1 − value) × (1 − output), unclamped.
    static float screen(float output, float value, const std::uint8_t*) noexcept
    {
        return 1.0f - (1.0f - value) * (1.0f - output);
    }
};

/// The output buffer of a render context seen as pixels of channel type T:
/// three channels R, G, B, or four with alpha first (whose colour channels
/// start at index 1). Alpha is never addressed.
template <typename T>
struct QFOutputPixels {
    std::uint8_t* pixels = nullptr;
    std::ptrdiff_t rowBytes = 0;
    std::ptrdiff_t bytesPerPixel = 0;
    int firstChannel = 0;
    int clipLeft = 0;
    int clipTop = 0;

    /// The first colour channel of the pixel at (column, row) in frame
    /// coordinates; the caller keeps both inside the clip rectangle.
    T* colourAt(int column, int row) const noexcept
    {
        std::uint8_t* const pixel =
            pixels + static_cast<std::ptrdiff_t>(row - clipTop) * rowBytes +
            static_cast<std::ptrdiff_t>(column - clipLeft) * bytesPerPixel;
        return reinterpret_cast<T*>(pixel) + firstChannel;
    }
};

/// The output of `context` for channel type T, or false when its pixel
/// layout does not fit that depth (neither three nor four channels of T) or
/// it has no pixels.
template <typename T>
bool outputPixels(const QFRenderContext& context, QFOutputPixels<T>& output) noexcept
{
    constexpr int kChannelBytes = static_cast<int>(sizeof(T));
    if (context.pixels == nullptr || context.bitDepth != QFPixelTraits<T>::kBitDepth) {
        return false;
    }
    if (context.bytesPerPixel == 3 * kChannelBytes) {
        output.firstChannel = 0;
    } else if (context.bytesPerPixel == 4 * kChannelBytes) {
        output.firstChannel = 1;
    } else {
        return false;
    }
    output.pixels = context.pixels;
    output.rowBytes = context.rowBytes;
    output.bytesPerPixel = context.bytesPerPixel;
    output.clipLeft = context.clipLeft;
    output.clipTop = context.clipTop;
    return true;
}

/// Calls `draw(T{})` with the channel type of the context's bit depth (8,
/// 16 or 32) and returns its result; any other depth returns `otherwise`.
template <typename Draw, typename Result>
Result visitDepth(const QFRenderContext& context, Result otherwise, Draw&& draw)
{
    switch (context.bitDepth) {
    case 8:
        return draw(std::uint8_t{});
    case 16:
        return draw(std::uint16_t{});
    case 32:
        return draw(float{});
    default:
        return otherwise;
    }
}
