#pragma once

#include "flare/QFElementRecord.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFPartialResize.h"

#include <array>
#include <cstdint>
#include <vector>

// Which part of an Image Sprite's picture can change an output pixel at all.
// The sprite's pipeline (tint, resize, turn, blur, level) only ever weighs
// the picture's values: a canvas pixel is bounded by the largest source
// value within its reach times the largest sum of the weights' sizes the
// turn can have. Where that bound converts to a colour and coverage whose
// blend leaves every pixel as a zero's blend leaves it, the canvas pixel is
// as good as zero there, and nothing needs to be made for it.

/// The largest value of each channel (blue, green, red, alpha) of a BGRA
/// picture over square blocks of it.
class QFBgraBlockMaxima {
public:
    static constexpr int kBlock = 16;

    QFBgraBlockMaxima(const QFElementImage& image);

    int columns() const noexcept { return columns_; }
    int rows() const noexcept { return rows_; }
    const std::array<std::uint8_t, 4>& block(int column, int row) const noexcept
    {
        return blocks_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)];
    }
    /// The maxima over the whole picture.
    const std::array<std::uint8_t, 4>& all() const noexcept { return all_; }

private:
    int columns_;
    int rows_;
    std::vector<std::array<std::uint8_t, 4>> blocks_;
    std::array<std::uint8_t, 4> all_{};
};

/// How a sprite's canvas values reach the output.
struct QFSpriteLight {
    std::uint8_t tint[3];  ///< red, green, blue
    float level;           ///< times the colour channels (0 to 20)
    bool turned;           ///< the canvas is turned (its cubic can overshoot)
    int depth;             ///< 8, 16 or 32
    QFBlendMode mode;
};

/// Where in the picture (in its pixels) the source pixels lie that can make
/// a canvas pixel blend otherwise than a zero: a canvas pixel can only do
/// so when its reach meets both rectangles (one bounds the colour that
/// reaches it, the other the coverage). Either is empty when no canvas
/// pixel can change anything. Conservative: a pixel within reach of both
/// may still change nothing.
struct QFChangingSource {
    QFPixelRect colour;
    QFPixelRect coverage;

    bool none() const noexcept { return colour.empty() || coverage.empty(); }
};

QFChangingSource changingSource(const QFBgraBlockMaxima& maxima, const QFSpriteLight& light, int width, int height);
