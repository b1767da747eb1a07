/*
 * Draws glyphs and label text from the global labeler's font into an ImageBuffer.
 * drawLabelTextAligned works out a start position from a box and calls drawLabelText, which moves
 * a pen by advances and kerning and calls drawGlyph for each character. drawGlyph clips to the
 * drawable area and writes the pixels. Positions are computed in long long and clamped when they
 * go back to int, so extreme coordinates do not wrap around.
 */
#include "core/ExceptionInfo.h"
#include "toolkit/graphics/BlendTable.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/text/Labeler.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const Labeler& labelerWithFont()
{
    const Labeler& labeler = globalLabeler();
    if (labeler.font == nullptr) {
        App::throwOutOfMemory();
    }
    return labeler;
}

/// A pen position held in the int range (a glyph there lies off every buffer).
int penPosition(long long x) noexcept
{
    return static_cast<int>(std::clamp<long long>(x, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// bg + (((fg - bg) * m) >> 8) on blue, green and red; alpha untouched.
inline void mixOpaque(std::uint8_t* pixel, std::uint32_t colour, std::uint32_t background, int m) noexcept
{
    // With foreground 200, background 100 and m 128 a channel becomes 100 + (12800 >> 8) = 150.
    // Only m = 256 reproduces the foreground exactly; 255 would give 199.
    for (int i = 0; i < 3; ++i) {
        const int fg = static_cast<int>((colour >> (8 * i)) & 0xFFu);
        const int bg = static_cast<int>((background >> (8 * i)) & 0xFFu);
        pixel[i] = static_cast<std::uint8_t>(bg + (((fg - bg) * m) >> 8));
    }
}

} // namespace

void ImageBuffer::drawGlyph(int character, int x, int y, std::uint32_t colour, std::uint32_t background, bool blend,
                            const Rect* clip, int alpha)
{
    const Labeler& labeler = labelerWithFont();
    if (character < 32 || character > 127) {
        return;
    }
    const int width = labeler.advance(static_cast<char>(character));
    if (width == 0) {
        return;
    }
    const LabelFont font(labeler.font);
    const Rect area = drawableArea(clip);
    // Intersects the glyph cell with the drawable area; right and bottom are exclusive, so an
    // empty overlap ends the call before any pixel address is formed.
    const long long left = std::max<long long>(x, area.left);
    const long long right = std::min<long long>(static_cast<long long>(x) + width, area.right);
    const long long top = std::max<long long>(y, area.top);
    const long long bottom = std::min<long long>(static_cast<long long>(y) + font.glyphHeight(), area.bottom);
    if (left >= right || top >= bottom) {
        return;
    }
    // Scaling always loses a little: strength 255 turns coverage 255 into 254. An alpha of 256 or
    // more therefore skips it and keeps the font's coverage.
    const bool fullStrength = alpha >= 256;
    const int strength = clampCoverage(alpha);
    const int start = font.glyphStart(character);
    const BlendTable& table = blendTable();
    for (long long py = top; py < bottom; ++py) {
        const int row = static_cast<int>(py - y);
        std::uint8_t* p = pixelAt(static_cast<int>(left), static_cast<int>(py));
        for (long long px = left; px < right; ++px, p += 4) {
            // Measured from the unclipped origin, so a cut glyph shows its proper part: with x =
            // -3 and left = 0, the first pixel drawn is glyph column 3.
            const int g = font.coverage(start + static_cast<int>(px - x), row);
            const int k = fullStrength ? g : (strength * g) >> 8;
            // Blending works on the pixel already there. The other branches overwrite it with a
            // mix of the two given colours, so coverage 0 paints plain background.
            if (blend) {
                blendPixelWith(table, colour, p, k);
            } else if (k == 0) {
                mixOpaque(p, colour, background, 0);
            } else if (k == 255) {
                mixOpaque(p, colour, background, 256);
            } else {
                // The coverage map applies only to partial coverage; 0 and 255 are handled above
                // and stay exact whatever the map holds.
                mixOpaque(p, colour, background, labeler.useCoverageMap ? labeler.coverageMap[static_cast<std::size_t>(k)] : k);
            }
        }
    }
}

void ImageBuffer::drawLabelText(const char* text, int x, int y, bool rightToLeft, std::uint32_t colour,
                                std::uint32_t background, const Rect* clip, int alpha)
{
    if (text == nullptr || *text == '\0') {
        return;
    }
    const Labeler& labeler = labelerWithFont();
    const std::size_t length = std::strlen(text);
    long long pen = x;
    if (!rightToLeft) {
        for (std::size_t i = 0; i < length; ++i) {
            // The signed cast makes bytes from 128 up negative, and drawGlyph skips them. Their
            // advance is 0, so they leave no gap.
            drawGlyph(static_cast<signed char>(text[i]), penPosition(pen), y, colour, background, true, clip, alpha);
            pen += labeler.advance(text[i]);
            if (i + 1 < length) {
                pen += labeler.kerning(text[i], text[i + 1]);
            }
        }
        return;
    }
    // Here x is the right edge, and the characters are placed from last to first, though the text
    // still reads left to right. With advances 7 and 6, kerning -1 and x = 100, the second glyph
    // lands at 94 and the first at 94 + 1 - 7 = 88, the same spacing as the forward loop gives
    // from 88.
    for (std::size_t i = length; i-- > 0;) {
        pen -= labeler.advance(text[i]);
        drawGlyph(static_cast<signed char>(text[i]), penPosition(pen), y, colour, background, true, clip, alpha);
        if (i > 0) {
            pen -= labeler.kerning(text[i - 1], text[i]);
        }
    }
}

void ImageBuffer::drawLabelTextAligned(const char* text, const Rect& box, int alignment, std::uint32_t colour,
                                       std::uint32_t background, const Rect* clip, int alpha)
{
    const Labeler& labeler = labelerWithFont();
    const long long height = LabelFont(labeler.font).glyphHeight();
    // A box from 10 to 30 with glyph height 13 gives 10 + (7 >> 1) + 1 = 14.
    const int y = penPosition(box.top + ((static_cast<long long>(box.bottom) - box.top - height) >> 1) + 1);
    switch (alignment) {
    case 0:
        drawLabelText(text, box.left, y, false, colour, background, clip, alpha);
        break;
    case 1: {
        // Negative when the text is wider than the box; the text then starts left of the box and
        // overhangs on both sides unless clipped.
        const long long leftover = static_cast<long long>(box.right) - box.left - labeler.textWidth(text);
        drawLabelText(text, penPosition(box.left + (leftover >> 1)), y, false, colour, background, clip, alpha);
        break;
    }
    case 2:
        drawLabelText(text, box.right, y, true, colour, background, clip, alpha);
        break;
    default:
        break;
    }
}
