/*
 * Checks which font the text renderer picks, how it measures text and which pixels it changes. The
 * font tests read the chosen Pango description back as plain facts, and the drawing tests fill a
 * small image buffer with one colour, draw into it and compare pixels. Measuring and drawing are
 * checked against each other: the measured width and height bound the changed pixels and predict
 * where aligned text starts. Expected families depend on the fonts installed on the machine, so
 * the tests ask Pango's font map first.
 */
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/text/StringHelpers.h"
#include "toolkit/text/TextRenderer.h"

#include <pango/pangocairo.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Compares without regard to ASCII case, so "arial" and "Arial" count as the same family.
bool familyInstalled(const char* name)
{
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        found = found || g_ascii_strcasecmp(pango_font_family_get_name(families[i]), name) == 0;
    }
    // Pango hands over the array alone; the families in it belong to the font map and must not be
    // freed.
    g_free(families);
    return found;
}

struct FontFacts {
    std::string family;
    bool bold;
    bool italic;
    double pixels;
};

// Turns the renderer's font into plain values that outlive it. A missing font is recorded as a
// failure and gives empty facts, so the caller goes on without dereferencing null.
FontFacts factsOf(const VY::TextRenderer& r)
{
    const PangoFontDescription* const f = r.font();
    EXPECT_NE(f, nullptr);
    if (f == nullptr) {
        return {};
    }
    EXPECT_TRUE(pango_font_description_get_size_is_absolute(f));
    // An absolute size is stored in units of 1/PANGO_SCALE pixel, so a stored 11264 divided by
    // 1024 gives 11.0. Weights above bold count as bold, and oblique counts as italic.
    return {pango_font_description_get_family(f), pango_font_description_get_weight(f) >= PANGO_WEIGHT_BOLD,
            pango_font_description_get_style(f) != PANGO_STYLE_NORMAL,
            static_cast<double>(pango_font_description_get_size(f)) / PANGO_SCALE};
}

ImageBuffer makeBuffer(int w, int h, std::uint32_t colour)
{
    ImageBuffer b;
    b.allocate(w, h, false);
    b.fill(colour);
    return b;
}

/// The smallest Rect holding every pixel that differs from `background`.
Rect changedArea(const ImageBuffer& b, std::uint32_t background)
{
    // A buffer without changes returns this zero rectangle, which callers recognise with
    // isEmpty().
    Rect r{};
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            if (b.pixel(x, y) != background) {
                // Right and bottom are exclusive, so a single changed pixel at (3, 4) gives {3, 4,
                // 4, 5}.
                r = unionRect(r, Rect{x, y, x + 1, y + 1});
            }
        }
    }
    return r;
}

// Walks the size of `a` without comparing sizes, so `b` must be at least as large.
bool samePixels(const ImageBuffer& a, const ImageBuffer& b)
{
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

TEST(TextRendererFonts, DefaultFallsBackToARegularFontOneBelowTheSize)
{
    // The build machines have neither Helvetica nor Myriad Pro.
    ASSERT_FALSE(familyInstalled("Helvetica"));
    ASSERT_FALSE(familyInstalled("Myriad Pro"));
    VY::TextRenderer r(12.0f);
    r.useDefaultFont();
    const FontFacts f = factsOf(r);
    EXPECT_EQ(f.family, familyInstalled("Arial") ? "Arial" : "Sans");
    EXPECT_FALSE(f.bold);
    EXPECT_FALSE(f.italic);
    EXPECT_EQ(f.pixels, 11.0);

    // The font is made again after the size change: 11 gives 10 pixels, as 12 gave 11 above.
    r.setSize(11.0f);
    r.useDefaultFont();
    EXPECT_EQ(factsOf(r).pixels, 10.0);
}

TEST(TextRendererFonts, FirstInstalledChoiceWithItsStyleWins)
{
    VY::TextRenderer r(12.0f);
    // The requested 14 becomes 13 pixels, again one less, while the renderer's own size stays 12.
    r.setFontFromList({{"No Such Family", 0}, {"dejavu sans", VY::FontChoice::kBold | 2}}, 14.0f);
    FontFacts f = factsOf(r);
    EXPECT_EQ(f.family, "DejaVu Sans"); // the installed name
    EXPECT_TRUE(f.bold);
    EXPECT_FALSE(f.italic); // bit 2 means nothing
    EXPECT_EQ(f.pixels, 13.0);
    EXPECT_EQ(r.size(), 12.0f);

    // A family without a bold face (or not installed at all) is passed over.
    r.setFontFromList({{"DejaVu Math TeX Gyre", VY::FontChoice::kBold}, {"DejaVu Serif", VY::FontChoice::kBold}},
                      0.0f);
    f = factsOf(r);
    EXPECT_EQ(f.family, "DejaVu Serif");
    EXPECT_EQ(f.pixels, 11.0);

    // Neither entry yields a font, and the null name must be tolerated. The 20 passed here is
    // dropped: the fallback is 12 - 1 = 11 pixels.
    r.setFontFromList({{"No Such Family", 0}, {nullptr, 0}}, 20.0f);
    f = factsOf(r);
    EXPECT_EQ(f.family, familyInstalled("Arial") ? "Arial" : "Sans");
    EXPECT_EQ(f.pixels, 11.0); // the fallback uses the renderer's size
}

TEST(TextRendererFonts, NoFontForSizesThatCannotBeMade)
{
    // One below 0.5 is negative, so there is no size to make a font with.
    VY::TextRenderer r(0.5f);
    r.useDefaultFont();
    EXPECT_EQ(r.font(), nullptr);
    // Starting at -1 shows that measure() writes both results even without a font.
    int w = -1;
    int h = -1;
    r.measure("Hello", w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 1);
    ImageBuffer b = makeBuffer(8, 8, 0xFF000000);
    const std::uint32_t white = 0xFFFFFFFF;
    r.draw(b, "Hello", 0, 0, &white, nullptr);
    EXPECT_TRUE(changedArea(b, 0xFF000000).isEmpty());
}

// Every test on this fixture starts with the default font at size 12, which is 11 pixels high.
class TextRendererDraw : public ::testing::Test {
protected:
    TextRendererDraw() : renderer(12.0f) { renderer.useDefaultFont(); }
    VY::TextRenderer renderer;
};

TEST_F(TextRendererDraw, MeasuresAKnownStringSanely)
{
    int w = 0;
    int h = 0;
    renderer.measure("Hello", w, h);
    // Five glyphs of an 11-pixel sans face: about 4 to 9 pixels each, one
    // line of 11 to 16 pixels plus the extra pixel.
    EXPECT_GE(w, 20);
    EXPECT_LE(w, 45);
    EXPECT_GE(h, 12);
    EXPECT_LE(h, 18);
    int wider = 0;
    renderer.measure("Hello, world", wider, h);
    EXPECT_GT(wider, w);
    renderer.measure("", w, h);
    // Empty text has no width, and its height is just the extra pixel.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 1);
    renderer.measure("\xff\xfe broken UTF-8", w, h); // made valid, still measured
    EXPECT_GT(w, 0);
}

TEST_F(TextRendererDraw, ChangesPixelsOnlyInsideTheMeasuredBox)
{
    int w = 0;
    int h = 0;
    renderer.measure("Hello", w, h);
    // The grey background differs from the white text, so even faintly blended edge pixels are
    // found by changedArea().
    ImageBuffer b = makeBuffer(80, 40, 0xFF202020);
    const std::uint32_t white = 0xFFFFFFFF;
    renderer.draw(b, "Hello", 5, 7, &white, nullptr);
    const Rect changed = changedArea(b, 0xFF202020);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_GE(changed.left, 5);
    EXPECT_GE(changed.top, 7);
    EXPECT_LE(changed.right, 5 + w);
    EXPECT_LE(changed.bottom, 7 + h);

    // The colour's alpha byte is ignored: alpha 0 draws the same opaque text.
    ImageBuffer zeroAlpha = makeBuffer(80, 40, 0xFF202020);
    const std::uint32_t clearWhite = 0x00FFFFFF;
    renderer.draw(zeroAlpha, "Hello", 5, 7, &clearWhite, nullptr);
    EXPECT_TRUE(samePixels(b, zeroAlpha));
}

TEST_F(TextRendererDraw, ClippedAndPartlyOutsideTextMatchesTheFullDrawing)
{
    const std::uint32_t white = 0xFFFFFFFF;
    ImageBuffer full = makeBuffer(80, 40, 0xFF202020);
    renderer.draw(full, "Hello", 5, 7, &white, nullptr);

    ImageBuffer clipped = makeBuffer(80, 40, 0xFF202020);
    // The text starts at (5, 7), so this clip cuts it on the left and at the bottom: columns 12 to
    // 19 and rows 7 to 13 can still change.
    const Rect clip{12, 0, 20, 14};
    renderer.draw(clipped, "Hello", 5, 7, &white, &clip);
    const Rect changed = changedArea(clipped, 0xFF202020);
    EXPECT_FALSE(changed.isEmpty());
    // A rectangle equal to its own intersection with the clip lies wholly inside it.
    EXPECT_EQ(intersectRect(changed, clip), changed);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 80; ++x) {
            const bool inClip = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            EXPECT_EQ(clipped.pixel(x, y), inClip ? full.pixel(x, y) : 0xFF202020u) << x << "," << y;
        }
    }

    // Shifted 10 pixels off the left edge: the rest lands where it would.
    ImageBuffer shifted = makeBuffer(80, 40, 0xFF202020);
    renderer.draw(shifted, "Hello", -5, 7, &white, nullptr);
    for (int y = 0; y < 40; ++y) {
        // Stops at 70 because column x + 10 of the full drawing must stay below its width of 80.
        for (int x = 0; x < 70; ++x) {
            ASSERT_EQ(shifted.pixel(x, y), full.pixel(x + 10, y)) << x << "," << y;
        }
    }
    // Adding a text width or height to such positions can leave the range of int. No pixels are
    // compared afterwards; the calls just have to return.
    renderer.draw(shifted, "Hello", INT32_MAX, INT32_MIN, &white, nullptr);
    renderer.draw(shifted, "Hello", INT32_MIN, 0, &white, nullptr);
}

TEST_F(TextRendererDraw, CentringAWideTextStartsLeftOfTheBoxByHalfTheExcess)
{
    int w = 0;
    int h = 0;
    renderer.measure("Hello, world", w, h);
    const Rect box{30, 5, 41, 5 + h}; // 11 wide; the excess is w - 11
    // With a measured width of 61, for example, the excess is 50 and the text starts at 30 - 25 =
    // 5, left of the box.
    const int excess = w - 11;
    ImageBuffer aligned = makeBuffer(100, 30, 0xFF000000);
    const std::uint32_t white = 0xFFFFFFFF;
    // Alignment 1 centres on both axes. The box is exactly h high, so the vertical start stays at
    // 5 and the horizontal shift alone is tested.
    renderer.drawAligned(aligned, "Hello, world", box, 1, 1, &white, nullptr);
    ImageBuffer expected = makeBuffer(100, 30, 0xFF000000);
    renderer.draw(expected, "Hello, world", 30 - excess / 2, 5, &white, nullptr);
    EXPECT_TRUE(samePixels(aligned, expected));

    ImageBuffer end = makeBuffer(100, 30, 0xFF000000);
    // Alignment 2 puts the text against the right and bottom edges, so its pixels lie between 90 -
    // w and 90.
    renderer.drawAligned(end, "Hello, world", Rect{0, 0, 90, 29}, 2, 2, &white, nullptr);
    const Rect changed = changedArea(end, 0xFF000000);
    EXPECT_LE(changed.right, 90);
    EXPECT_LE(changed.bottom, 29);
    EXPECT_GE(changed.left, 90 - w);
}

// Bytes pass through toCString() unchanged and a null pointer becomes an empty string. Wide text
// that the locale cannot express gives an empty result as a whole, not a shortened one.
TEST(StringHelpers, NativeStringsAreUtf8AndWideTextFollowsTheLocale)
{
    EXPECT_EQ(toCString(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(toCString("gr\xc3\xbcn"), "gr\xc3\xbcn");
    EXPECT_EQ(fromCString(std::string("x")), "x");
    EXPECT_EQ(narrowString(L"plain"), "plain");
    EXPECT_EQ(narrowString(L"caf\u00e9"), ""); // the C locale has no é
    EXPECT_EQ(narrowString(nullptr), "");
}

} // namespace
