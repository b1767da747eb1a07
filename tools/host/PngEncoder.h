#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace standin {

/// The shape of a PNG image: truecolour (3 channels) or truecolour with
/// alpha (4), 8 or 16 bits a channel, not interlaced.
struct PngLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int channels = 4;
    int bitDepth = 8;

    std::size_t pixelBytes() const noexcept { return static_cast<std::size_t>(channels * bitDepth / 8); }
    std::size_t rowBytes() const noexcept { return pixelBytes() * static_cast<std::size_t>(width); }
};

/// Writes row y of the image, in the file's order (red, green, blue[,
/// alpha]; 16-bit values big-endian), into the span of rowBytes() it is
/// given. Called from several threads at once, each with its own span.
using PngRowSource = std::function<void(std::int32_t y, std::span<std::uint8_t> row)>;

/// Encodes a PNG file into `bytes` with the rows `source` writes,
/// compressed at zlib `level` (0 stores, 9 packs hardest). The rows are
/// cut into bands of a fixed size, each filtered and deflated on its own by
/// up to `threads` threads (the calling one among them); the bands' pieces
/// join into one zlib stream. The file does not depend on `threads`. False
/// with `error` set when memory runs out or the layout is not one a PNG
/// holds.
bool encodePng(const PngLayout& layout, const PngRowSource& source, int level, unsigned threads,
               std::vector<std::uint8_t>& bytes, std::string& error);

} // namespace standin
