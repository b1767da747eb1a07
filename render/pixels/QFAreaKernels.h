#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The image kernels of the area-light sampling. Area images have four
// channels per pixel: a weight, then three colour channels, each of channel
// type T (8-bit, 16-bit or float).

/// Rows of four-channel pixels, `rowBytes` apart. T may be const for a
/// source that is only read. Does not own its pixels.
template <typename T>
struct QFAreaPixels {
    T* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t rowBytes = 0;

    T* row(int y) const noexcept
    {
        using Byte = std::conditional_t<std::is_const_v<T>, const std::uint8_t, std::uint8_t>;
        return reinterpret_cast<T*>(reinterpret_cast<Byte*>(pixels) + y * rowBytes);
    }
};

/// Every pixel gets `weight` and colour 0.
template <typename T>
void fillAreaPixels(const QFAreaPixels<T>& image, T weight) noexcept
{
    for (int y = 0; y < image.height; ++y) {
        T* pixel = image.row(y);
        for (int x = 0; x < image.width; ++x, pixel += 4) {
            pixel[0] = weight;
            pixel[1] = pixel[2] = pixel[3] = T{};
        }
    }
}

/// Copies the top-left min(width) × min(height) pixels of `source` into
/// `target`.
template <typename T>
void copyAreaPixels(const QFAreaPixels<const T>& source, const QFAreaPixels<T>& target) noexcept
{
    const int rows = std::min(source.height, target.height);
    const std::size_t bytes = static_cast<std::size_t>(std::min(source.width, target.width)) * 4 * sizeof(T);
    for (int y = 0; y < rows; ++y) {
        std::memmove(target.row(y), source.row(y), bytes);
    }
}

/// The 3 × 3 Gaussian (1 2 1 / 2 4 2 / 1 2 1, divided by 16; integers
/// rounded to nearest) of `source` into the interior of `target`: the
/// (width − 2) × (height − 2) pixels from column 1, row 1, in every channel.
/// The one-pixel frame of `target` is left as it is. Both images have the
/// same size and do not overlap.
template <typename T>
void gaussian3x3Interior(const QFAreaPixels<const T>& source, const QFAreaPixels<T>& target) noexcept
{
    using Sum = std::conditional_t<std::is_floating_point_v<T>, float, std::int32_t>;
    for (int y = 1; y + 1 < source.height; ++y) {
        const T* const above = source.row(y - 1);
        const T* const middle = source.row(y);
        const T* const below = source.row(y + 1);
        T* out = target.row(y) + 4;
        for (int i = 4; i < (source.width - 1) * 4; ++i, ++out) {
            const Sum top = Sum(above[i - 4]) + 2 * Sum(above[i]) + Sum(above[i + 4]);
            const Sum centre = Sum(middle[i - 4]) + 2 * Sum(middle[i]) + Sum(middle[i + 4]);
            const Sum bottom = Sum(below[i - 4]) + 2 * Sum(below[i]) + Sum(below[i + 4]);
            const Sum sum = top + 2 * centre + bottom;
            if constexpr (std::is_floating_point_v<T>) {
                *out = sum / 16.0f;
            } else {
                *out = static_cast<T>((sum + 8) / 16);
            }
        }
    }
}

/// The levels look-up of the colour channels from `source` into `target`
/// (the same image for in place; the weight is copied unchanged): a value v
/// below `full` becomes black + (white − black) × v / full, where black and
/// white are blackLevel × full and whiteLevel × full (truncated at 8 and 16
/// bits, with integer arithmetic); `full` itself and any larger value stay
/// as they are. Float values below 0 also stay; the float form then limits
/// every channel of `target` to 0 to 1. Levels are limited to 0 to 1.
template <typename T>
void levelsLookUp(const QFAreaPixels<const T>& source, const QFAreaPixels<T>& target, float blackLevel,
                  float whiteLevel, T full) noexcept
{
    const auto unit = [](float level) { return level >= 0.0f ? std::min(level, 1.0f) : 0.0f; };
    const float fullValue = static_cast<float>(full);
    for (int y = 0; y < source.height; ++y) {
        const T* in = source.row(y);
        T* out = target.row(y);
        for (int x = 0; x < source.width; ++x, in += 4, out += 4) {
            out[0] = in[0];
            for (int c = 1; c < 4; ++c) {
                const T v = in[c];
                if constexpr (std::is_floating_point_v<T>) {
                    const float black = unit(blackLevel);
                    const float white = unit(whiteLevel);
                    const float mapped = v >= 0.0f && v < 1.0f ? black + (white - black) * v : v;
                    out[c] = std::clamp(mapped, 0.0f, 1.0f);
                } else {
                    const std::int64_t black = static_cast<std::int64_t>(unit(blackLevel) * fullValue);
                    const std::int64_t white = static_cast<std::int64_t>(unit(whiteLevel) * fullValue);
                    out[c] = v < full ? static_cast<T>(black + (white - black) * v / full) : v;
                }
            }
            if constexpr (std::is_floating_point_v<T>) {
                out[0] = std::clamp(out[0], 0.0f, 1.0f);
            }
        }
    }
}

/// The two resize filters of the area light.
enum class QFAreaResize {
    superSample, ///< the mean of the source area under each target pixel
    lanczos,     ///< Lanczos, three lobes
};

/// Resizes all of `source` onto scaledWidth × scaledHeight pixels
/// (FreeImage's rescale) and copies the top-left min(width) × min(height)
/// of the result into `target`; scaling to the target's own size fills it.
/// False, writing nothing, for a size below 1 or when the work images cannot
/// be had.
bool resizeAreaPixels(const QFAreaPixels<const std::uint8_t>& source, const QFAreaPixels<std::uint8_t>& target,
                      int scaledWidth, int scaledHeight, QFAreaResize filter) noexcept;
bool resizeAreaPixels(const QFAreaPixels<const std::uint16_t>& source, const QFAreaPixels<std::uint16_t>& target,
                      int scaledWidth, int scaledHeight, QFAreaResize filter) noexcept;
bool resizeAreaPixels(const QFAreaPixels<const float>& source, const QFAreaPixels<float>& target, int scaledWidth,
                      int scaledHeight, QFAreaResize filter) noexcept;
