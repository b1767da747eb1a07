#pragma once

#include <cstdint>

/// The built-in label font block: a header of 388 little-endian 16-bit
/// words (word 2 glyph height 13, word 3 strip stride 556, words 4 to 100
/// the column boundaries of the characters 32 to 127), then the glyph strip
/// of 8-bit coverage. The block lives for the whole program.
const std::int16_t* builtinLabelFont() noexcept;
