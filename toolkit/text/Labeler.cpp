/*
 * Measures label text: advance gives a glyph's width, kerning compares the facing edges of two
 * glyphs, and textWidth adds both up along a string. Characters outside 32 to 127 count as zero
 * width and are never kerned. One shared Labeler is available through globalLabeler.
 */
#include "toolkit/text/Labeler.h"

#include "core/ExceptionInfo.h"

#include <cstring>

namespace {

constexpr int kMaxKerning = 5;

/// The character as the font code sees it: bytes of 128 and above are
/// negative and so fall outside 32..127.
int characterCode(char c) noexcept
{
    return static_cast<signed char>(c);
}

bool isPrintable(int c) noexcept
{
    return c >= 32 && c <= 127;
}

// The C locale's classification, for the printable range only.
bool isAsciiLetter(int c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiSpace(int c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

Labeler::Labeler() noexcept
{
    // Starts as the identity, so using the map changes nothing until its entries are replaced.
    for (std::size_t i = 0; i < coverageMap.size(); ++i) {
        coverageMap[i] = static_cast<std::uint8_t>(i);
    }
}

Labeler::~Labeler() = default;

LabelFont Labeler::requireFont() const
{
    if (font == nullptr) {
        App::throwOutOfMemory();
    }
    return LabelFont(font);
}

int Labeler::advance(char character) const noexcept
{
    const int c = characterCode(character);
    if (font == nullptr || !isPrintable(c)) {
        return 0;
    }
    const int width = LabelFont(font).glyphWidth(c);
    return width > 0 ? width : 0;
}

int Labeler::kerning(char left, char right) const
{
    const int a = characterCode(left);
    const int b = characterCode(right);
    if (!isPrintable(a) || !isPrintable(b)) {
        return 0;
    }
    const bool kerned = kernAllCharacters ? !isAsciiSpace(a) && !isAsciiSpace(b) : isAsciiLetter(a) && isAsciiLetter(b);
    if (!kerned) {
        return 0;
    }
    const LabelFont f = requireFont();
    // A glyph without width has no edge to kern against.
    if (f.glyphWidth(a) <= 0 || f.glyphWidth(b) <= 0) {
        return 0;
    }
    const int lastOfLeft = f.glyphStart(a) + f.glyphWidth(a) - 1;
    const int firstOfRight = f.glyphStart(b);
    const int rows = f.glyphHeight();
    int shift = kMaxKerning;
    // Slide the right glyph left one column at a time until ink meets ink in
    // more than one place.
    for (int n = 1; n <= kMaxKerning; ++n) {
        int touching = 0;
        int strongest = 0;
        for (int j = 0; j < n; ++j) {
            const int columnA = lastOfLeft - n + 1 + j;
            const int columnB = firstOfRight + j;
            for (int row = 0; row < rows; ++row) {
                // Faint pairs do not count as contact: 15 * 17 = 255 gives 0, while 16 * 16 = 256
                // gives 1.
                const int p = (f.coverage(columnA, row) * f.coverage(columnB, row)) >> 8;
                if (p > 0) {
                    ++touching;
                    strongest = p > strongest ? p : strongest;
                }
            }
        }
        // Backs off to the overlap before contact, and one column more if the contact is strong.
        // First contact at n = 3 gives a shift of 2 for a strongest value of 90, but 1 for 140. At
        // n = 1 the result is 0 or -1, both returned as 0. Without contact the full 5 columns
        // stand.
        if (touching > 1) {
            shift = n - 1 - (strongest > 130 ? 1 : 0);
            break;
        }
    }
    return shift > 0 ? -shift : 0;
}

int Labeler::textWidth(const char* text) const
{
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    // Called only for its check: advance returns 0 without a font, which would otherwise pass for
    // a real width.
    requireFont();
    const std::size_t length = std::strlen(text);
    long long width = 0;
    for (std::size_t i = 0; i < length; ++i) {
        width += advance(text[i]);
        if (i + 1 < length) {
            width += kerning(text[i], text[i + 1]);
        }
    }
    return width > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(width);
}

Labeler& globalLabeler() noexcept
{
    // Created on first use, so it can be used during the initialisation of other static objects.
    static Labeler labeler;
    return labeler;
}
