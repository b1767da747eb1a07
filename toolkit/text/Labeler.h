#pragma once

#include <array>
#include <cstdint>

/// Read access to a label font block (see builtinLabelFont): the header
/// words and the glyph strip, read byte by byte in little-endian order.
class LabelFont {
public:
    static constexpr int kHeaderBytes = 776;

    explicit LabelFont(const std::int16_t* block) noexcept : bytes_(reinterpret_cast<const std::uint8_t*>(block)) {}

    std::int16_t word(int index) const noexcept
    {
        const auto lo = static_cast<unsigned>(bytes_[2 * index]);
        const auto hi = static_cast<unsigned>(bytes_[2 * index + 1]);
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    int glyphHeight() const noexcept { return word(2); }
    int stride() const noexcept { return word(3); }
    /// First strip column of character c (32..127).
    int glyphStart(int c) const noexcept { return word(4 + c - 32); }
    /// Width of character c (32..127) as the header gives it; may be 0 or
    /// negative (character 127 of the built-in font).
    int glyphWidth(int c) const noexcept { return word(5 + c - 32) - word(4 + c - 32); }
    /// Coverage of strip column `column` in row `row`; 0 outside the strip's
    /// columns.
    int coverage(int column, int row) const noexcept
    {
        if (column < 0 || column >= stride()) {
            return 0;
        }
        return bytes_[kHeaderBytes + static_cast<std::ptrdiff_t>(row) * stride() + column];
    }

private:
    const std::uint8_t* bytes_;
};

/// Metrics of the bitmap label font with optical kerning worked out from
/// the glyph pixels. One global instance (globalLabeler) serves the text
/// operations of ImageBuffer; callers store the font they want in it first.
class Labeler {
public:
    Labeler() noexcept;
    Labeler(const Labeler&) = default;
    Labeler& operator=(const Labeler&) = default;
    virtual ~Labeler();

    /// Width in pixels of the text, kerning included; 0 for null or empty
    /// text. Throws App::ExceptionInfo -108 for other text without a font.
    int textWidth(const char* text) const;
    /// 0 or a negative shift (at most 5 pixels) between two glyphs: only
    /// pairs of letters are kerned, or with kernAllCharacters every pair of
    /// printable characters that are not white space. Throws -108 for such
    /// a pair without a font.
    int kerning(char left, char right) const;
    /// Advance of a character: its glyph width for 32..127, 0 for any other
    /// byte and for a glyph whose width is not positive. Needs a font.
    int advance(char character) const noexcept;

    const std::int16_t* font = nullptr;
    bool kernAllCharacters = false;
    std::array<std::uint8_t, 256> coverageMap; ///< identity after construction
    bool useCoverageMap = false;

private:
    LabelFont requireFont() const;
};

/// The one Labeler that the text operations of ImageBuffer use. Shared
/// without a lock: text is measured and drawn on the UI thread only.
Labeler& globalLabeler() noexcept;
