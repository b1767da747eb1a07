#include "core/ExceptionInfo.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/text/BuiltinLabelFont.h"
#include "toolkit/text/Labeler.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

/// A small font block: glyph rows of `height`, each listed character's
/// columns given as strings of coverage digits ('0' none .. '9' full, 255),
/// one string per row; every other character has width 0 and character 127
/// the negative width of the built-in font (word 100 = 0).
class FontFixture {
public:
    FontFixture(int height, const std::map<char, std::vector<std::string>>& glyphs)
    {
        int stride = 0;
        std::map<char, int> starts;
        for (const auto& [c, rows] : glyphs) {
            starts[c] = stride;
            stride += static_cast<int>(rows[0].size());
        }
        words_.assign((LabelFont::kHeaderBytes + static_cast<std::size_t>(height * stride)) / 2 + 1, 0);
        setWord(2, height);
        setWord(3, stride);
        int boundary = 0;
        for (int c = 32; c <= 126; ++c) {
            setWord(4 + c - 32, boundary);
            if (const auto it = glyphs.find(static_cast<char>(c)); it != glyphs.end()) {
                boundary = starts[static_cast<char>(c)] + static_cast<int>(it->second[0].size());
            }
        }
        setWord(99, boundary);
        setWord(100, 0);
        auto* strip = bytes() + LabelFont::kHeaderBytes;
        for (const auto& [c, rows] : glyphs) {
            for (int r = 0; r < height; ++r) {
                for (std::size_t x = 0; x < rows[static_cast<std::size_t>(r)].size(); ++x) {
                    const int digit = rows[static_cast<std::size_t>(r)][x] - '0';
                    strip[r * stride + starts[c] + static_cast<int>(x)] =
                        static_cast<std::uint8_t>(digit == 9 ? 255 : digit * 28);
                }
            }
        }
    }

    const std::int16_t* block() const { return words_.data(); }

private:
    std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(words_.data()); }
    void setWord(int index, int value)
    {
        bytes()[2 * index] = static_cast<std::uint8_t>(value & 0xFF);
        bytes()[2 * index + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }

    std::vector<std::int16_t> words_;
};

/// Restores the global Labeler after each test.
class LabelTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = globalLabeler(); }
    void TearDown() override { globalLabeler() = saved_; }

    static void useFont(const std::int16_t* font) { globalLabeler().font = font; }

private:
    Labeler saved_;
};

ImageBuffer makeBuffer(int w, int h, std::uint32_t colour = 0)
{
    ImageBuffer b;
    b.allocate(w, h, false);
    b.fill(colour);
    return b;
}

void expectThrowsOutOfMemory(const std::function<void()>& call)
{
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const App::ExceptionInfo& e) {
        EXPECT_EQ(e.code, -108);
    }
}

TEST(BuiltinLabelFont, HeaderWordsAndAdvances)
{
    const LabelFont font(builtinLabelFont());
    EXPECT_EQ(font.word(0), 0);
    EXPECT_EQ(font.word(1), 10);
    EXPECT_EQ(font.glyphHeight(), 13);
    EXPECT_EQ(font.stride(), 556);
    EXPECT_EQ(font.word(4), 0);
    EXPECT_EQ(font.word(37), 189); // 'A' starts at 189 (index 33)
    EXPECT_EQ(font.word(99), 553); // the tilde ends at 553
    EXPECT_EQ(font.word(100), 0);

    Labeler labeler;
    labeler.font = builtinLabelFont();
    EXPECT_EQ(labeler.textWidth("A"), 8);
    EXPECT_EQ(labeler.textWidth("m"), 9);
    EXPECT_EQ(labeler.textWidth(" "), 3);
    EXPECT_EQ(labeler.textWidth("~"), 7);
    EXPECT_EQ(labeler.textWidth(""), 0);
    EXPECT_EQ(labeler.textWidth(nullptr), 0);
}

TEST(BuiltinLabelFont, EveryGlyphHasInkExceptTheSpaceAndKerningStaysWithinFivePixels)
{
    Labeler labeler;
    labeler.font = builtinLabelFont();
    const LabelFont font(builtinLabelFont());
    for (int c = 33; c <= 126; ++c) {
        int ink = 0;
        for (int row = 0; row < 13; ++row) {
            for (int col = 0; col < font.glyphWidth(c); ++col) {
                ink += font.coverage(font.glyphStart(c) + col, row);
            }
        }
        EXPECT_GT(ink, 0) << static_cast<char>(c);
    }
    labeler.kernAllCharacters = true;
    for (int a = 32; a <= 127; ++a) {
        for (int b = 32; b <= 127; ++b) {
            const int k = labeler.kerning(static_cast<char>(a), static_cast<char>(b));
            ASSERT_LE(k, 0);
            ASSERT_GE(k, -5);
        }
    }
}

TEST(BuiltinLabelFont, Character127AndHighBytesAdvanceByNothing)
{
    Labeler labeler;
    labeler.font = builtinLabelFont();
    labeler.kernAllCharacters = true;
    EXPECT_EQ(labeler.textWidth("\x7f"), 0);
    EXPECT_EQ(labeler.kerning('A', '\x7f'), 0);
    EXPECT_EQ(labeler.kerning('\x7f', 'A'), 0);
    EXPECT_EQ(labeler.textWidth("\xc3\xa9"), 0); // UTF-8 bytes are not glyphs
    EXPECT_EQ(labeler.textWidth("A\x7f"), 8);
}

// Glyphs for kerning: 'A' ink in its first column, 'B' in its last, so
// their facing edges carry no ink; 'C' inks its last column and 'D' its
// first in two rows; '1' is a digit; 'E' and 'F' meet at distance 4.
const FontFixture& kerningFont()
{
    static const FontFixture font(3, {
                                         {'1', {"0000", "0000", "0000"}},
                                         {'A', {"9000", "9000", "9000"}},
                                         {'B', {"0009", "0009", "0009"}},
                                         {'C', {"0009", "0009", "0000"}},
                                         {'D', {"9000", "9000", "0000"}},
                                         {'E', {"0900", "0900", "0000"}},
                                         {'F', {"0400", "0400", "0000"}},
                                         {'G', {"0900", "0000", "0000"}},
                                     });
    return font;
}

TEST_F(LabelTest, KerningSlidesUntilInkMeetsInkTwice)
{
    Labeler labeler;
    labeler.font = kerningFont().block();
    EXPECT_EQ(labeler.kerning('A', 'B'), -5); // no ink meets within 5 columns
    EXPECT_EQ(labeler.kerning('C', 'D'), 0);  // touching columns already overlap in two rows
    // Column 1 of 'E' meets column 1 of 'F' once 'F' slides 4 columns left:
    // shift 3, kept because 255 x 112 >> 8 = 111 does not exceed 130.
    EXPECT_EQ(labeler.kerning('E', 'F'), -3);
    EXPECT_EQ(labeler.kerning('E', 'E'), -2); // 255 x 255 >> 8 = 254 > 130: one less
    EXPECT_EQ(labeler.kerning('G', 'G'), -5); // one row only never stops the slide
    EXPECT_EQ(labeler.kerning('1', 'A'), 0);  // a digit is not a letter
    labeler.kernAllCharacters = true;
    EXPECT_EQ(labeler.kerning('1', 'A'), -5);
    EXPECT_EQ(labeler.kerning(' ', 'A'), 0); // white space never
    EXPECT_EQ(labeler.textWidth("AB"), 4 + 4 - 5);
}

TEST_F(LabelTest, MissingFontThrowsOutOfMemory)
{
    useFont(nullptr);
    Labeler labeler;
    ImageBuffer b = makeBuffer(4, 4);
    EXPECT_EQ(labeler.textWidth(""), 0);
    EXPECT_EQ(labeler.kerning('1', 'A'), 0); // not a kerned pair: no font needed
    expectThrowsOutOfMemory([&] { labeler.textWidth("A"); });
    expectThrowsOutOfMemory([&] { labeler.kerning('A', 'B'); });
    expectThrowsOutOfMemory([&] { b.drawGlyph('A', 0, 0, 0, 0, true, nullptr, 256); });
    expectThrowsOutOfMemory([&] { b.drawLabelText("A", 0, 0, false, 0, 0, nullptr, 256); });
    expectThrowsOutOfMemory([&] { b.drawLabelTextAligned("", {0, 0, 4, 4}, 0, 0, 0, nullptr, 256); });
    b.drawLabelText("", 0, 0, false, 0, 0, nullptr, 256);
}

// A glyph whose columns carry coverage 0, 28, 56, 84, 112 in every row.
const FontFixture& rampFont()
{
    static const FontFixture font(2, {{'R', {"01234", "01234"}}, {'S', {"99", "99"}}});
    return font;
}

TEST_F(LabelTest, GlyphDrawnLeftOfTheBufferShowsFromItsFourthColumn)
{
    useFont(rampFont().block());
    ImageBuffer b = makeBuffer(4, 3);
    b.drawGlyph('R', -3, 1, 0x00FFFFFF, 0, true, nullptr, 256);
    EXPECT_EQ(b.pixel(0, 1) >> 24, 84u);  // column 3
    EXPECT_EQ(b.pixel(1, 1) >> 24, 112u); // column 4
    EXPECT_EQ(b.pixel(2, 1), 0u);
    EXPECT_EQ(b.pixel(0, 0), 0u);
    const Rect clip{0, 0, 4, 2};
    b.fill(0);
    b.drawGlyph('R', -3, 1, 0x00FFFFFF, 0, true, &clip, 256); // second row clipped
    EXPECT_EQ(b.pixel(0, 1) >> 24, 84u);
    EXPECT_EQ(b.pixel(0, 2), 0u);
    b.drawGlyph('R', INT_MAX, INT_MIN, 0x00FFFFFF, 0, true, nullptr, 256);
    b.drawGlyph(300, 0, 0, 0x00FFFFFF, 0, true, nullptr, 256);
    b.drawGlyph(127, 0, 0, 0x00FFFFFF, 0, true, nullptr, 256);
    EXPECT_EQ(b.pixel(0, 0), 0u);
}

TEST_F(LabelTest, OpaqueModeMixesColourAndBackgroundAndKeepsAlpha)
{
    useFont(rampFont().block());
    ImageBuffer b = makeBuffer(2, 2, 0x11000000);
    b.drawGlyph('S', 0, 0, 0x00FFFFFF, 0x00000000, false, nullptr, 128);
    // Full coverage at alpha 128: k = 127, 0 + (255 * 127 >> 8) = 126.
    EXPECT_EQ(b.pixel(1, 1), 0x117E7E7Eu);

    b.fill(0x22000000);
    b.drawGlyph('R', 0, 0, 0x00FFFFFF, 0x00102030, false, nullptr, 256);
    EXPECT_EQ(b.pixel(0, 0), 0x22102030u); // no coverage: the background
    // Coverage 28: blue 48 + (207 * 28 >> 8) = 70, green 32 + (223 * 28 >> 8)
    // = 56, red 16 + (239 * 28 >> 8) = 42.
    EXPECT_EQ(b.pixel(1, 0), 0x222A3846u);

    globalLabeler().useCoverageMap = true;
    globalLabeler().coverageMap[28] = 0;
    b.drawGlyph('R', 0, 0, 0x00FFFFFF, 0x00102030, false, nullptr, 256);
    EXPECT_EQ(b.pixel(1, 0), 0x22102030u);
}

// Solid glyphs: 'I' 2 columns wide, 'W' 3, all in one row.
const FontFixture& solidFont()
{
    static const FontFixture font(1, {{'I', {"99"}}, {'W', {"999"}}});
    return font;
}

int inkLeft(const ImageBuffer& b, int row)
{
    for (int x = 0; x < b.width(); ++x) {
        if (b.pixel(x, row) != 0) {
            return x;
        }
    }
    return -1;
}

int inkRight(const ImageBuffer& b, int row)
{
    for (int x = b.width(); x-- > 0;) {
        if (b.pixel(x, row) != 0) {
            return x + 1;
        }
    }
    return -1;
}

TEST_F(LabelTest, AlignedTextPlacesTheLineInItsBox)
{
    useFont(solidFont().block());
    // "IW" is 5 wide; the edges of solid glyphs meet at once, so no kerning.
    ASSERT_EQ(globalLabeler().textWidth("IW"), 5);
    ImageBuffer b = makeBuffer(20, 8);
    const Rect box{2, 1, 10, 6};
    // y = 1 + ((5 - 1) >> 1) + 1 = 4.
    b.drawLabelTextAligned("IW", box, 2, 0x00FFFFFF, 0, nullptr, 256);
    EXPECT_EQ(inkRight(b, 4), 10); // ends exactly at box.right
    EXPECT_EQ(inkLeft(b, 4), 5);
    b.fill(0);
    b.drawLabelTextAligned("IW", box, 1, 0x00FFFFFF, 0, nullptr, 256);
    EXPECT_EQ(inkLeft(b, 4), 3); // leftover 3: one pixel left, two right
    EXPECT_EQ(inkRight(b, 4), 8);
    b.fill(0);
    b.drawLabelTextAligned("IW", box, 0, 0x00FFFFFF, 0, nullptr, 256);
    EXPECT_EQ(inkLeft(b, 4), 2);
    b.fill(0);
    b.drawLabelTextAligned("IW", box, 3, 0x00FFFFFF, 0, nullptr, 256);
    EXPECT_EQ(inkLeft(b, 4), -1);
}

TEST_F(LabelTest, RightToLeftMirrorsLeftToRightWithKerning)
{
    useFont(kerningFont().block());
    ImageBuffer ltr = makeBuffer(30, 3);
    ImageBuffer rtl = makeBuffer(30, 3);
    const char* const text = "ABEF";
    const int width = globalLabeler().textWidth(text);
    ltr.drawLabelText(text, 4, 0, false, 0x00FFFFFF, 0, nullptr, 256);
    rtl.drawLabelText(text, 4 + width, 0, true, 0x00FFFFFF, 0, nullptr, 256);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 30; ++x) {
            EXPECT_EQ(ltr.pixel(x, y), rtl.pixel(x, y)) << x << "," << y;
        }
    }
}

} // namespace
