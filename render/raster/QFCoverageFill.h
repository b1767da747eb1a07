#pragma once

#include "render/base/QFRenderContext.h"
#include "render/pixels/QFPixelTraits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

/// Coverage blend mode 2: a linear mix at 8-bit depth. Every other mode
/// screens, and 16-bit and float always screen.
inline constexpr int kCoverageBlendLinear = 2;

/// v / 255 in single precision for every byte v (a coverage or a colour
/// byte), for pixel loops that look it up instead of dividing.
inline constexpr std::array<float, 256> kByteFractions = [] {
    std::array<float, 256> fractions{};
    for (int v = 0; v < 256; ++v) {
        fractions[static_cast<std::size_t>(v)] = static_cast<float>(v) / 255.0f;
    }
    return fractions;
}();

/// blendCoverageChannels (below) given the coverage as its fraction h =
/// kByteFractions[coverage].
template <typename T>
inline void blendCoverageFraction(T* channels, int mode, std::span<const std::uint8_t, 4> colour, float h,
                                  const std::uint8_t* screenTable) noexcept
{
    for (int c = 0; c < 3; ++c) {
        T& d = channels[c];
        const std::uint8_t value = colour[static_cast<std::size_t>(c)];
        if constexpr (sizeof(T) == 1) {
            if (mode == kCoverageBlendLinear) {
                d = static_cast<T>(static_cast<int>(static_cast<float>(d) * (1.0f - h) + static_cast<float>(value) * h));
            } else {
                const int s = static_cast<int>(static_cast<float>(value) * h);
                d = QFPixelTraits<T>::screen(d, static_cast<std::uint8_t>(s), screenTable);
            }
        } else if constexpr (sizeof(T) == 2) {
            const auto s = static_cast<std::uint16_t>(static_cast<int>(static_cast<float>(value << 8) * h));
            d = QFPixelTraits<T>::screen(d, s, screenTable);
        } else {
            d = 1.0f - (1.0f - static_cast<float>(value) * h / 255.0f) * (1.0f - d);
        }
    }
}

/// Puts `colour` (bytes red, green, blue) with `coverage` (0..255) into the
/// colour channels at `channels` (the pixel's red), with h = coverage / 255:
/// - 8-bit, mode 2: d = trunc(d × (1 − h) + c × h);
/// - 8-bit, other modes: d = screenTable[d × 256 + trunc(c × h)];
/// - 16-bit: s = trunc((c << 8) × h), so 255 at full coverage is 65,280;
///   d = 65535 − (((65535 − s) × (65535 − d)) >> 16);
/// - float: d = 1 − (1 − c × h / 255) × (1 − d).
/// Coverage 0 leaves 8-bit and float pixels unchanged; the 16-bit screen
/// still lifts a channel below white by one, which stored presets' look
/// relies on. The caller keeps coverage within 0..255.
template <typename T>
inline void blendCoverageChannels(T* channels, int mode, std::span<const std::uint8_t, 4> colour, int coverage,
                                  const std::uint8_t* screenTable) noexcept
{
    blendCoverageFraction(channels, mode, colour, static_cast<float>(coverage) / 255.0f, screenTable);
}

/// Adds the coverage of one span of sub-samples g..h (inclusive, sub-pixel
/// units, g <= h) on one sub-scanline to a coverage row kept as differences:
/// the coverage of column c is the sum of deltas[0..c − firstColumn], and
/// the row needs one entry beyond its last column. Each column receives
/// `unit` per sub-sample of the span inside it (the first column from g to
/// its end, the last up to h). The caller cuts the span to the row's
/// columns and limits each sum to 255: since every amount is positive, that
/// equals saturating each addition.
inline void addSpanCoverage(std::int32_t* deltas, int firstColumn, int g, int h, int shift, int unit) noexcept
{
    const auto add = [deltas, firstColumn](int from, int to, int amount) {
        deltas[from - firstColumn] += amount;
        deltas[to - firstColumn] -= amount;
    };
    const int scale = 1 << shift;
    const int mask = scale - 1;
    const int first = g >> shift;
    const int last = h >> shift;
    if (first == last) {
        add(first, first + 1, (h - g + 1) * unit);
        return;
    }
    add(first, first + 1, (scale - (g & mask)) * unit);
    if (last > first + 1) {
        add(first + 1, last, scale * unit);
    }
    add(last, last + 1, ((h & mask) + 1) * unit);
}

/// blendCoverageChannels for one colour and mode over many pixels: what
/// depends only on the coverage is worked out once for each of its 256
/// values, in the same single-precision steps, so every pixel gets exactly
/// the value blendCoverageChannels gives it.
template <typename T>
class QFCoverageBlender {
public:
    QFCoverageBlender(int mode, std::span<const std::uint8_t, 4> colour, const std::uint8_t* screenTable) noexcept
        : linear_(sizeof(T) == 1 && mode == kCoverageBlendLinear), screenTable_(screenTable)
    {
        for (int v = 0; v < 256; ++v) {
            const float h = static_cast<float>(v) / 255.0f;
            keep_[v] = 1.0f - h;
            for (std::size_t c = 0; c < 3; ++c) {
                const std::uint8_t value = colour[c];
                if constexpr (sizeof(T) == 1) {
                    add_[c][v] = static_cast<float>(value) * h;
                    source_[c][v] = static_cast<std::uint16_t>(static_cast<int>(static_cast<float>(value) * h));
                } else if constexpr (sizeof(T) == 2) {
                    source_[c][v] =
                        static_cast<std::uint16_t>(static_cast<int>(static_cast<float>(value << 8) * h));
                } else {
                    add_[c][v] = static_cast<float>(value) * h / 255.0f;
                }
            }
        }
    }

    /// Blends the colour with coverage 0..255 into the channels at `channels`.
    void blend(T* channels, int coverage) const noexcept
    {
        for (std::size_t c = 0; c < 3; ++c) {
            T& d = channels[c];
            if constexpr (sizeof(T) == 1) {
                d = linear_ ? static_cast<T>(static_cast<int>(static_cast<float>(d) * keep_[coverage] +
                                                              add_[c][coverage]))
                            : QFPixelTraits<T>::screen(d, static_cast<std::uint8_t>(source_[c][coverage]),
                                                       screenTable_);
            } else if constexpr (sizeof(T) == 2) {
                d = QFPixelTraits<T>::screen(d, source_[c][coverage], screenTable_);
            } else {
                d = 1.0f - (1.0f - add_[c][coverage]) * (1.0f - d);
            }
        }
    }

private:
    bool linear_;
    const std::uint8_t* screenTable_;
    float keep_[256];
    float add_[3][256] = {};
    std::uint16_t source_[3][256] = {};
};

/// False when an 8-bit screen in `mode` would need the context's screen
/// table and it has none; the blends then leave the output alone.
template <typename T>
constexpr bool hasScreenTable(const QFRenderContext& context, int mode) noexcept
{
    return sizeof(T) != 1 || mode == kCoverageBlendLinear || context.globalTables != nullptr;
}

/// Blends one pixel of the context's output, as blendCoverageChannels does,
/// choosing the depth from the context. Pixels outside the clip rectangle,
/// contexts without pixels, of an unknown layout or without the screen
/// table an 8-bit screen needs are left alone; coverage
/// above 255 counts as 255. Loops over many pixels should pick the depth once
/// and call blendCoverageChannels instead.
void blendCoveragePixel(QFRenderContext& context, int mode, int x, int y, std::span<const std::uint8_t, 4> colour,
                        std::uint16_t coverage) noexcept;
