#pragma once

#include "toolkit/graphics/ImageBuffer.h"

#include <pango/pango.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace VY {

/// One entry of a font preference list: a family name and style bits
/// (1 bold, 4 italic; other bits are ignored).
struct FontChoice {
    static constexpr std::int32_t kBold = 1;
    static constexpr std::int32_t kItalic = 4;

    const char* family = nullptr;
    std::int32_t style = 0;
};

struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* font) const noexcept { pango_font_description_free(font); }
};
/// A font: a Pango description of family, style and absolute pixel size.
using FontPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

/// A regular font of `size` pixels in "Arial", or in the generic "Sans"
/// family when Arial is not installed; null when no font of that size can
/// be made (a size that is not positive).
FontPtr makeFont(float size);

/// Anti-aliased text drawn with Pango into the toolkit's image buffers over
/// whatever they already show, always opaque. A font family counts as
/// installed when Pango's font map lists a family of exactly that name
/// (ASCII case ignored, as the system's own font lookup does), and a style
/// can be made when the family has a face of that weight and slant;
/// otherwise the next choice is tried, then the default list, then Arial,
/// then the generic "Sans".
class TextRenderer {
public:
    /// A renderer of `size` pixels (the toolkit uses 12) without a font;
    /// give it one with useDefaultFont or setFontFromList.
    explicit TextRenderer(float size) noexcept : size_(size) {}
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;
    virtual ~TextRenderer();

    /// Helvetica Bold, else Myriad Pro Bold, else Arial regular (else the
    /// generic family), at size - 1 pixels.
    void useDefaultFont();
    /// The first choice of the list that is installed and has the style, at
    /// size - 1 pixels (size 0: the renderer's size, which is not changed);
    /// the default font when none is.
    void setFontFromList(const std::vector<FontChoice>& list, float size);
    /// The pixel size of the text in the current font: the logical box's
    /// width truncated, its height plus one truncated; 0 x 1 without a font
    /// or for empty text.
    void measure(const char* text, int& width, int& height) const;
    /// Draws the text with its layout origin at (x, y) in the colour's red,
    /// green and blue (null: black; the alpha byte is ignored), changing no
    /// pixel outside the measured box, the target and the clip Rect.
    void draw(ImageBuffer& target, const char* text, int x, int y, const std::uint32_t* colour,
              const Rect* clip) const;
    /// Places the text in a box (0 start, 1 centre, 2 end on each axis,
    /// halving toward zero) and draws it.
    void drawAligned(ImageBuffer& target, const char* text, const Rect& box, int hAlign, int vAlign,
                     const std::uint32_t* colour, const Rect* clip) const;

    float size() const noexcept { return size_; }
    /// Changes the size used by the next font change; the font stays.
    void setSize(float size) noexcept { size_ = size; }
    /// The current font, or null.
    const PangoFontDescription* font() const noexcept { return font_.get(); }

private:
    float size_;
    FontPtr font_;
    bool inFallback_ = false;
};

} // namespace VY
