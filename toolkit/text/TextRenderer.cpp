/*
 * Chooses a Pango font among the installed families and uses it to measure text and paint it into
 * an ImageBuffer. Selection goes from the requested list to the default list and then to Arial or
 * Sans, and the result stays in font_ until the next selection. Drawing measures first, copies the
 * pixels under the visible part of the text box into a scratch buffer, lets Cairo paint over them
 * and copies the result back. Without a font the measured width is 0 and drawing stops there, so a
 * font has to be selected first.
 */
#include "toolkit/text/TextRenderer.h"

#include "toolkit/graphics/NativeImageBuffer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <glib.h>

namespace VY {

namespace {

struct GFreeDeleter {
    void operator()(gchar* text) const noexcept { g_free(text); }
};

// Only the array is freed here. The families in it belong to the font map, so a pointer returned
// by findFamily must not be freed by its user.
struct FamilyList {
    PangoFontFamily** families = nullptr;
    int count = 0;
    FamilyList() { pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count); }
    ~FamilyList() { g_free(families); }
    FamilyList(const FamilyList&) = delete;
    FamilyList& operator=(const FamilyList&) = delete;
};

bool wantsBold(std::int32_t style) noexcept
{
    return (style & FontChoice::kBold) != 0;
}

bool wantsItalic(std::int32_t style) noexcept
{
    return (style & FontChoice::kItalic) != 0;
}

/// Whether one of the family's own faces (not one that Pango would
/// synthesise by slanting or emboldening) has the weight and slant asked for.
bool hasFace(PangoFontFamily* family, std::int32_t style)
{
    PangoFontFace** faces = nullptr;
    int count = 0;
    pango_font_family_list_faces(family, &faces, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        if (pango_font_face_is_synthesized(faces[i])) {
            continue;
        }
        PangoFontDescription* const d = pango_font_face_describe(faces[i]);
        // Weight 600 and above counts as bold, so a medium face of 500 satisfies a request without
        // the bold bit. Oblique counts as italic. Both properties must match: a family with
        // nothing but bold faces fails a request for regular.
        const bool bold = pango_font_description_get_weight(d) >= PANGO_WEIGHT_SEMIBOLD;
        const bool italic = pango_font_description_get_style(d) != PANGO_STYLE_NORMAL;
        found = bold == wantsBold(style) && italic == wantsItalic(style);
        pango_font_description_free(d);
    }
    g_free(faces);
    return found;
}

/// The installed family of exactly this name, or null.
PangoFontFamily* findFamily(const FamilyList& list, const char* name)
{
    for (int i = 0; i < list.count; ++i) {
        if (g_ascii_strcasecmp(pango_font_family_get_name(list.families[i]), name) == 0) {
            return list.families[i];
        }
    }
    return nullptr;
}

/// A font description of the family at `pixels`; null for a size that is
/// not positive (no font can be made of it).
FontPtr describeFont(const char* family, std::int32_t style, float pixels)
{
    // The negated comparison also turns away NaN, for which every ordering test is false.
    if (!(pixels > 0.0f) || !std::isfinite(pixels)) {
        return nullptr;
    }
    FontPtr font(pango_font_description_new());
    pango_font_description_set_family(font.get(), family);
    pango_font_description_set_weight(font.get(), wantsBold(style) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(font.get(), wantsItalic(style) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Pango counts 1024 units to a pixel, so 11 pixels are passed as 11264.
    pango_font_description_set_absolute_size(font.get(), static_cast<double>(pixels) * PANGO_SCALE);
    return font;
}

/// A layout of the text (made valid UTF-8) in the font, on the context.
struct Layout {
    PangoLayout* layout;
    Layout(cairo_t* cr, const PangoFontDescription* font, const char* text) : layout(pango_cairo_create_layout(cr))
    {
        // The repaired copy is needed only until pango_layout_set_text has taken its own copy.
        const std::unique_ptr<gchar, GFreeDeleter> valid(g_utf8_make_valid(text, -1));
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, valid.get(), -1);
    }
    ~Layout() { g_object_unref(layout); }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
};

/// Keeps a native buffer selected and a Cairo context on it for one use.
class SelectedContext {
public:
    explicit SelectedContext(NativeImageBuffer& buffer) : buffer_(buffer), cr_(cairo_create(buffer.selectIntoDC())) {}
    ~SelectedContext()
    {
        // The context goes first, because it draws on the surface that the buffer lent out.
        cairo_destroy(cr_);
        buffer_.releaseFromDC();
    }
    SelectedContext(const SelectedContext&) = delete;
    SelectedContext& operator=(const SelectedContext&) = delete;
    cairo_t* get() const noexcept { return cr_; }

private:
    NativeImageBuffer& buffer_;
    cairo_t* cr_;
};

// Turns one byte of the colour into Cairo's 0 to 1 range: for 0x00FF8000, shift 16 gives 1.0 and
// shift 8 gives 128 / 255, about 0.5.
double channel(std::uint32_t colour, int shift) noexcept
{
    return static_cast<double>((colour >> shift) & 0xFFu) / 255.0;
}

} // namespace

FontPtr makeFont(float size)
{
    const FamilyList families;
    const char* const family = findFamily(families, "Arial") != nullptr ? "Arial" : "Sans";
    return describeFont(family, 0, size);
}

TextRenderer::~TextRenderer() = default;

// Works together with setFontFromList, which calls back here when no choice fits. The first call
// sets inFallback_ and tries the default list; if that fails too, the nested call finds the flag
// set and ends the chain with makeFont. With size_ 12 that font has 11 pixels.
void TextRenderer::useDefaultFont()
{
    font_.reset();
    if (inFallback_) {
        font_ = makeFont(size_ - 1.0f);
        return;
    }
    inFallback_ = true;
    // Clears the flag on every way out, exceptions included. If it stayed set, later calls would
    // skip the default list.
    struct ClearFallback {
        bool& flag;
        ~ClearFallback() { flag = false; }
    } clear{inFallback_};
    // Size 0 stands for size_, so the fallback from a list requested at another size still uses
    // the renderer's own.
    setFontFromList({{"Helvetica", FontChoice::kBold}, {"Myriad Pro", FontChoice::kBold}}, 0.0f);
}

void TextRenderer::setFontFromList(const std::vector<FontChoice>& list, float size)
{
    font_.reset();
    const float pixels = (size == 0.0f ? size_ : size) - 1.0f;
    {
        // The inner block frees this list before the fallback below builds its own.
        const FamilyList families;
        for (const FontChoice& choice : list) {
            if (choice.family == nullptr) {
                continue;
            }
            PangoFontFamily* const family = findFamily(families, choice.family);
            if (family == nullptr || !hasFace(family, choice.style)) {
                continue;
            }
            // Takes the font map's spelling of the name, which may differ in case from the choice.
            // The result is null only for an unusable pixel size, and then no later choice can
            // succeed either.
            font_ = describeFont(pango_font_family_get_name(family), choice.style, pixels);
            if (font_) {
                return;
            }
        }
    }
    useDefaultFont();
}

void TextRenderer::measure(const char* text, int& width, int& height) const
{
    width = 0;
    height = 1;
    if (!font_ || text == nullptr || *text == '\0') {
        return;
    }
    // A layout needs a Cairo context, so a small buffer provides one. Its 10 x 10 size does not
    // wrap or cut the text, since the layout is given no width.
    NativeImageBuffer scratch;
    scratch.allocate(10, 10, false);
    const SelectedContext cr(scratch);
    const Layout layout(cr.get(), font_.get(), text);
    PangoRectangle logical;
    pango_layout_get_extents(layout.layout, nullptr, &logical);
    // An extent of 53760 x 13312 units is 52.5 x 13 pixels and gives 52 x 14: the added 1 enlarges
    // even a whole height.
    width = static_cast<int>(static_cast<double>(logical.width) / PANGO_SCALE);
    height = static_cast<int>(static_cast<double>(logical.height) / PANGO_SCALE + 1.0);
}

void TextRenderer::draw(ImageBuffer& target, const char* text, int x, int y, const std::uint32_t* colour,
                        const Rect* clip) const
{
    int width = 0;
    int height = 0;
    measure(text, width, height);
    if (width == 0 || height == 0) {
        return;
    }
    // Only the part of the text box that can reach the target is rendered:
    // the same pixels as rendering the whole box and clipping the copy.
    const Rect drawable = target.drawableArea(clip);
    // 64-bit sums keep a position near the int limit from wrapping. With x = -5, width 52 and a
    // drawable range of 0 to 100, left is 0 and right is 47.
    const std::int64_t left = std::max<std::int64_t>(x, drawable.left);
    const std::int64_t top = std::max<std::int64_t>(y, drawable.top);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + width, drawable.right);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + height, drawable.bottom);
    if (left >= right || top >= bottom) {
        return;
    }
    const int visibleX = static_cast<int>(left);
    const int visibleY = static_cast<int>(top);
    NativeImageBuffer scratch;
    scratch.allocate(static_cast<int>(right - left), static_cast<int>(bottom - top), false);
    Rect under{visibleX, visibleY, static_cast<int>(right), static_cast<int>(bottom)};
    // The background comes first, so that the anti-aliased glyph edges blend with what the target
    // already shows.
    target.copyTo(under, scratch, 0, 0, 256, nullptr);
    {
        // The block ends the context and releases the buffer before scratch is copied back.
        const SelectedContext cr(scratch);
        const std::uint32_t rgb = colour != nullptr ? *colour : 0u;
        cairo_set_source_rgb(cr.get(), channel(rgb, 16), channel(rgb, 8), channel(rgb, 0));
        // The text origin relative to scratch. It is negative when the box begins before the
        // visible part: x = -5 with left = 0 gives -5, so the hidden columns fall outside the
        // buffer.
        cairo_move_to(cr.get(), static_cast<double>(std::int64_t{x} - left),
                      static_cast<double>(std::int64_t{y} - top));
        const Layout layout(cr.get(), font_.get(), text);
        pango_cairo_show_layout(cr.get(), layout.layout);
    }
    Rect whole = scratch.bounds();
    // No clip is needed here, since scratch covers just the part already cut to the clip and the
    // target.
    scratch.copyTo(whole, target, visibleX, visibleY, 256, nullptr);
}

void TextRenderer::drawAligned(ImageBuffer& target, const char* text, const Rect& box, int hAlign, int vAlign,
                               const std::uint32_t* colour, const Rect* clip) const
{
    int width = 0;
    int height = 0;
    measure(text, width, height);
    // Spare room is negative when the text is larger than the box. Centring 52 pixels in 101 gives
    // 49 / 2 = 24, while in 49 it gives -3 / 2 = -1, so the text sticks out on both sides.
    const std::int64_t spareX = std::int64_t{box.right} - box.left - width;
    const std::int64_t spareY = std::int64_t{box.bottom} - box.top - height;
    std::int64_t x = box.left;
    std::int64_t y = box.top;
    x += hAlign == 1 ? spareX / 2 : (hAlign == 2 ? spareX : 0);
    y += vAlign == 1 ? spareY / 2 : (vAlign == 2 ? spareY : 0);
    // Limits the 64-bit position to what draw accepts, instead of letting the cast wrap.
    auto held = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    draw(target, text, held(x), held(y), colour, clip);
}

} // namespace VY
