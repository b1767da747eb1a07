/*
 * Checks ImageBuffer's own memory handling and its rectangle drawing. Pixels are read through
 * pixel(), so padding at the ends of rows does not enter a comparison. Rectangles are half-open:
 * right and bottom lie just outside. fillRect and setRectRGB write the clipped area back into the
 * Rect they are given, so a Rect has to be set again before it is reused, and the tests check that
 * written-back area too.
 */
#include "core/ExceptionInfo.h"
#include "toolkit/graphics/Gradient.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

/// Every pixel of the buffer as 0xAARRGGBB, row by row.
std::vector<std::uint32_t> pixelsOf(const ImageBuffer& b)
{
    std::vector<std::uint32_t> out;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            out.push_back(b.pixel(x, y));
        }
    }
    return out;
}

/// Number of pixels that differ from `background`, and whether all of them
/// lie inside `inside`.
bool changedOnlyInside(const ImageBuffer& b, std::uint32_t background, const Rect& inside, int* changed = nullptr)
{
    int count = 0;
    bool ok = true;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            // Drawing in the background's own value goes unnoticed, so callers must draw in
            // another colour.
            if (b.pixel(x, y) != background) {
                ++count;
                ok = ok && x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
            }
        }
    }
    if (changed != nullptr) {
        *changed = count;
    }
    return ok;
}

TEST(ImageBufferMemory, AllocateSetsSizeRowsAndZeroPixels)
{
    ImageBuffer b;
    EXPECT_EQ(b.scale(), 1);
    b.allocate(5, 3, false);
    EXPECT_EQ(b.rowBytes(), 20);
    for (std::uint32_t p : pixelsOf(b)) {
        EXPECT_EQ(p, 0u);
    }
    b.allocate(5, 3, true); // same size: a no-op, rows stay unpadded
    EXPECT_EQ(b.rowBytes(), 20);
    b.allocate(6, 3, true);
    EXPECT_EQ(b.rowBytes(), 32); // 6 rounded up to 8 pixels
    b.allocate(0, 7, false);
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.height(), 0);
    EXPECT_EQ(b.pixels(), nullptr);
}

TEST(ImageBufferMemory, EnsureSizeOnlyGrows)
{
    ImageBuffer b;
    b.allocate(4, 4, false);
    b.setPixel(1, 1, 0x12345678);
    b.ensureSize(2, 3, false);
    EXPECT_EQ(b.pixel(1, 1), 0x12345678u); // unchanged size keeps the pixels
    // Each side becomes the larger of old and requested: width max(4, 2) = 4, height max(4, 9) =
    // 9.
    b.ensureSize(2, 9, false);
    EXPECT_EQ(b.width(), 4);
    EXPECT_EQ(b.height(), 9);
}

TEST(ImageBufferMemory, OversizedRequestsFailAsAllocationFailures)
{
    ImageBuffer b;
    b.allocate(2, 2, false);
    // All three pass the range of an int: INT_MAX is odd, so padding already rounds it too high,
    // and 2^16 x 2^15 is 2^31 pixels, one more than INT_MAX.
    const int sizes[][2] = {{INT_MAX, INT_MAX}, {INT_MAX, 1}, {1 << 16, 1 << 15}};
    for (const auto& s : sizes) {
        try {
            b.allocate(s[0], s[1], true);
            ADD_FAILURE() << "no exception for " << s[0] << " x " << s[1];
        } catch (const App::ExceptionInfo& e) {
            EXPECT_EQ(e.code, -108);
            EXPECT_EQ(e.detail, nullptr);
        }
        EXPECT_EQ(b.width(), 0); // left released
        EXPECT_EQ(b.pixels(), nullptr);
    }
}

TEST(ImageBufferMemory, CopyConstructorCopiesPixelsButNotScale)
{
    ImageBuffer a;
    a.allocate(3, 2, true);
    a.setScale(2.9f);
    EXPECT_EQ(a.scale(), 2);
    a.fill(0x80FF0000);
    a.setPixel(2, 1, 0x01020304);
    const ImageBuffer b(a);
    EXPECT_EQ(b.scale(), 1);
    // The copy packs its rows to 3 * 4 = 12 bytes even though the source was allocated with
    // padding.
    EXPECT_EQ(b.rowBytes(), 12);
    EXPECT_EQ(pixelsOf(b), pixelsOf(a));
}

TEST(ImageBufferFill, FillRectAtFullStrengthWritesTheColoursOwnAlpha)
{
    ImageBuffer b;
    b.allocate(4, 4, false);
    Rect area{1, 1, 3, 3};
    b.fillRect(area, 0x40ABCDEF, 256, nullptr);
    EXPECT_EQ(b.pixel(1, 1), 0x40ABCDEFu);
    area = {1, 1, 3, 3};
    b.fillRect(area, 0x40ABCDEF, 255, nullptr); // blended at 255: alpha 255
    EXPECT_EQ(b.pixel(2, 2), 0xFFABCDEFu);
    EXPECT_EQ(b.pixel(0, 0), 0u);
}

TEST(ImageBufferFill, FillRectClipsAndReportsTheClippedArea)
{
    ImageBuffer b;
    b.allocate(10, 10, false);
    struct Case {
        Rect area;
        bool hasClip;
        Rect clip;
        Rect expected;
    };
    // The area is clipped edge by edge, which also copes with INT_MIN to INT_MAX, whose width
    // would not fit an int. The last area keeps its left and top of 20 while right and bottom drop
    // to 10, so it comes back inverted and counts as empty.
    const Case cases[] = {
        {{-5, -5, 4, 3}, false, {}, {0, 0, 4, 3}},
        {{2, 2, 8, 8}, true, {4, -10, 100, 6}, {4, 2, 8, 6}},
        {{2, 2, 8, 8}, true, {5, 5, 5, 5}, {0, 0, 0, 0}},  // empty clip: nothing, Rect zeroed
        {{6, 6, 2, 2}, true, {0, 0, 10, 10}, {6, 6, 2, 2}}, // empty area left alone
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, false, {}, {0, 0, 10, 10}},
        {{20, 20, 30, 30}, false, {}, {20, 20, 10, 10}},
    };
    for (const Case& c : cases) {
        b.fill(0);
        Rect area = c.area;
        b.fillRect(area, 0xFFFFFFFF, 256, c.hasClip ? &c.clip : nullptr);
        EXPECT_EQ(area, c.expected);
        int changed = 0;
        EXPECT_TRUE(changedOnlyInside(b, 0, area, &changed));
        // isEmpty has to be asked first: the inverted {20, 20, 10, 10} has width and height -10,
        // whose product would be 100.
        EXPECT_EQ(changed, area.isEmpty() ? 0 : area.width() * area.height());
    }
}

TEST(ImageBufferFill, SetRectRGBKeepsAlphaAndTintMovesTwentyOf256)
{
    ImageBuffer b;
    b.allocate(2, 1, false);
    b.fill(0x7F000000);
    Rect area{-1, 0, 1, 5};
    b.setRectRGB(area, 0x00102030);
    EXPECT_EQ(area, (Rect{0, 0, 1, 1}));
    EXPECT_EQ(b.pixel(0, 0), 0x7F102030u);
    EXPECT_EQ(b.pixel(1, 0), 0x7F000000u);

    b.fill(0x33000064); // blue 100
    // The tint's top byte is 0, yet the pixel keeps its alpha 0x33: only the colour channels move.
    b.tintRect({0, 0, 1, 1}, 0x00FF00C8, nullptr);
    // blue 100 + (100 * 20 >> 8) = 107, red 0 + (255 * 20 >> 8) = 19, green 0.
    EXPECT_EQ(b.pixel(0, 0), 0x3313006Bu);
    EXPECT_EQ(b.pixel(1, 0), 0x33000064u);
}

TEST(ImageBufferFill, FrameRectWithOversizedLineWidthDrawsOverlappingBands)
{
    ImageBuffer b;
    b.allocate(6, 4, false);
    // Bands of 3 rows from the top and from the bottom need 6 rows but only 4 exist, so they
    // overlap and cover the whole buffer.
    b.frameRect({0, 0, 6, 4}, 0xFF00FF00, 3, 256, nullptr);
    for (std::uint32_t p : pixelsOf(b)) {
        EXPECT_EQ(p, 0xFF00FF00u);
    }
    b.fill(0);
    b.frameRect({1, 1, 5, 4}, 0xFF00FF00, 1, 256, nullptr);
    int changed = 0;
    EXPECT_TRUE(changedOnlyInside(b, 0, {1, 1, 5, 4}, &changed));
    EXPECT_EQ(changed, 4 + 4 + 2); // top and bottom rows of 4, one side pixel each
    b.frameRect({0, 0, 6, 4}, 0xFF00FF00, INT_MAX, 256, nullptr); // never fails
}

} // namespace
