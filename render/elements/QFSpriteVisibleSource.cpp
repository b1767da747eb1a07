#include "render/elements/QFSpriteVisibleSource.h"

#include "render/base/QFFloatToInt.h"
#include "render/pixels/QFSpriteKernels.h"

#include <algorithm>

namespace {

/// The most a turn's Catmull-Rom weights can add up to in size: 1.25 in
/// each direction (at a sample halfway between two pixels).
constexpr double kTurnGain = 1.25 * 1.25;

/// Room for the roundings of the pipeline's single-precision steps (the
/// depth conversion, the tint, the resize's stored values, the turn's
/// weights, up to 200 blur passes, the level): each loses less than one part
/// in a million.
constexpr double kRoundingRoom = 1.001;

/// Whether a canvas pixel whose colour is at most `colour` and whose alpha
/// is at most `coverage` (both on the unit scale, the level applied) can
/// blend otherwise than a zero: at 8 and 16 bits through the depth's
/// conversions and the blend's own arithmetic, in float only where both are
/// not zero. The blends other than the screen leave a pixel as it is only
/// at zero coverage.
bool canChange(double colour, double coverage, int depth, QFBlendMode mode) noexcept
{
    const auto c = static_cast<float>(colour);
    const auto a = static_cast<float>(coverage);
    const bool screen = mode == QFBlendMode::screen;
    switch (depth) {
    case 8:
        if (!screen) {
            return unitToByte(a) > 0;
        }
        return truncToInt(static_cast<float>(unitToByte(a)) / 255.0f * static_cast<float>(unitToByte(c))) > 0;
    case 16:
        if (!screen) {
            return unitToU16(a) > 0;
        }
        return truncToInt(blendCoverage16(unitToU16(a)) * static_cast<float>(unitToU16(c))) > 0;
    default:
        // A product of two values is zero only when one of them is.
        return !screen || (c > 0.0f && a > 0.0f);
    }
}

/// The pixels of block (column, row) of a width × height picture.
QFPixelRect blockPixels(int column, int row, int width, int height) noexcept
{
    constexpr int kBlock = QFBgraBlockMaxima::kBlock;
    return {column * kBlock, row * kBlock, std::min(width, (column + 1) * kBlock), std::min(height, (row + 1) * kBlock)};
}

QFPixelRect boundingUnion(const QFPixelRect& a, const QFPixelRect& b) noexcept
{
    if (a.empty()) {
        return b;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

} // namespace

QFBgraBlockMaxima::QFBgraBlockMaxima(const QFElementImage& image)
    : columns_((image.imageWidth + kBlock - 1) / kBlock), rows_((image.imageHeight + kBlock - 1) / kBlock),
      blocks_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_))
{
    for (int y = 0; y < image.imageHeight; ++y) {
        const std::uint8_t* pixel = image.imagePixels + static_cast<std::ptrdiff_t>(y) * image.imageRowBytes;
        std::array<std::uint8_t, 4>* const blockRow = &blocks_[static_cast<std::size_t>(y / kBlock) * static_cast<std::size_t>(columns_)];
        for (int column = 0; column < columns_; ++column) {
            const int end = std::min(image.imageWidth, (column + 1) * kBlock);
            std::array<std::uint8_t, 4> most = blockRow[column];
            for (int x = column * kBlock; x < end; ++x, pixel += 4) {
                for (std::size_t c = 0; c < 4; ++c) {
                    most[c] = std::max(most[c], pixel[c]);
                }
            }
            blockRow[column] = most;
        }
    }
    for (const std::array<std::uint8_t, 4>& block : blocks_) {
        for (std::size_t c = 0; c < 4; ++c) {
            all_[c] = std::max(all_[c], block[c]);
        }
    }
}

QFChangingSource changingSource(const QFBgraBlockMaxima& maxima, const QFSpriteLight& light, int width, int height)
{
    const double gain = (light.turned ? kTurnGain : 1.0) * kRoundingRoom;
    // The bounds of a block's colour (the largest channel, tinted, with the
    // level) and alpha on the unit scale, as the canvas can carry them.
    const auto colourBound = [&](const std::array<std::uint8_t, 4>& most) {
        double largest = 0.0;
        for (std::size_t c = 0; c < 3; ++c) {
            // Blue, green, red against the tint's red, green, blue.
            largest = std::max(largest, static_cast<double>(most[c]) * static_cast<double>(light.tint[2 - c]));
        }
        return largest / (255.0 * 255.0) * static_cast<double>(light.level) * gain;
    };
    const auto alphaBound = [&](const std::array<std::uint8_t, 4>& most) {
        return static_cast<double>(most[3]) / 255.0 * gain;
    };
    const double allColour = colourBound(maxima.all());
    const double allAlpha = alphaBound(maxima.all());
    QFChangingSource found;
    for (int row = 0; row < maxima.rows(); ++row) {
        for (int column = 0; column < maxima.columns(); ++column) {
            const std::array<std::uint8_t, 4>& most = maxima.block(column, row);
            // Whatever the other channel a canvas pixel meets, this block's
            // colour, or its alpha, is too weak to change anything.
            if (canChange(colourBound(most), allAlpha, light.depth, light.mode)) {
                found.colour = boundingUnion(found.colour, blockPixels(column, row, width, height));
            }
            if (canChange(allColour, alphaBound(most), light.depth, light.mode)) {
                found.coverage = boundingUnion(found.coverage, blockPixels(column, row, width, height));
            }
        }
    }
    return found;
}
