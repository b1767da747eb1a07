/*
 * Feeds FreeImage bitmaps, other buffers and image files into an ImageBuffer and reads pixels back
 * to check size, row order, channel order and scaling. In-memory tests build a small bitmap, pass
 * it to fromFreeImage with a mode number and compare pixel() with a worked-out value. The pattern
 * helpers put a pixel's coordinates into its colour, so a flipped or shifted image gives a wrong
 * value. File tests write into a TempDir and load through both loadFile and
 * VY::ImageResource::load. Input that cannot be used must give false or null.
 */
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/graphics/ImageResource.h"

#include "support/ImageFileFixtures.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Colours are 0xAARRGGBB. The false passed to allocate asks for rows without padding, and a size
// of 0 x 0 gives a buffer with no pixels, which the test of missing and empty bitmaps relies on.
ImageBuffer makeBuffer(int w, int h, std::uint32_t colour = 0)
{
    ImageBuffer b;
    b.allocate(w, h, false);
    b.fill(colour);
    return b;
}

/// A 32-bit bitmap whose pixel at image row y (top-down) and column x is
/// 0xFF000000 | (y << 8) | x.
FIBITMAP* patternBitmap(int w, int h)
{
    FIBITMAP* const bitmap = FreeImage_Allocate(w, h, 32);
    for (int line = 0; line < h; ++line) {
        std::uint8_t* p = FreeImage_GetScanLine(bitmap, line);
        const int y = h - 1 - line;
        for (int x = 0; x < w; ++x, p += 4) {
            const std::uint32_t v = 0xFF000000u | static_cast<std::uint32_t>(y << 8) | static_cast<std::uint32_t>(x);
            std::memcpy(p, &v, 4);
        }
    }
    return bitmap;
}

// The value patternBitmap gives to the same pixel, so (1, 2) is 0xFF000201. Keep x and y below
// 256, or x would run into the byte that holds y.
std::uint32_t pattern(int x, int y)
{
    return 0xFF000000u | static_cast<std::uint32_t>(y << 8) | static_cast<std::uint32_t>(x);
}

// Owns a fresh directory for one test. Destruction deletes it with everything inside, also when an
// ASSERT leaves the test early.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // string.
        std::string templ = (std::filesystem::temp_directory_path() / "orv-imagebuffer-XXXXXX").string();
        path_ = mkdtemp(templ.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

TEST(FreeImageConversion, ToFreeImageFlipsRowsAndKeepsBytes)
{
    ImageBuffer b = makeBuffer(2, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            b.setPixel(x, y, pattern(x, y));
        }
    }
    FIBITMAP* const bitmap = b.toFreeImage();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(bitmap), 32u);
    std::uint32_t first;
    std::memcpy(&first, FreeImage_GetScanLine(bitmap, 0) + 4, 4);
    EXPECT_EQ(first, pattern(1, 2)); // line 0 is the bottom row
    ImageBuffer back;
    ASSERT_TRUE(back.fromFreeImage(bitmap, 0, false));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(back.pixel(x, y), b.pixel(x, y));
        }
    }
    EXPECT_EQ(ImageBuffer().toFreeImage(), nullptr);
}

TEST(FreeImageConversion, ModeZeroSizesAReusedBufferExactly)
{
    // Starting larger than the bitmap shows that mode 0 shrinks the buffer here, whereas
    // copyFrom's mode 0 keeps a larger target.
    ImageBuffer b = makeBuffer(5, 5, 0x12345678);
    ASSERT_TRUE(b.fromFreeImage(patternBitmap(2, 3), 0, false));
    EXPECT_EQ(b.width(), 2);
    EXPECT_EQ(b.height(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(b.pixel(x, y), pattern(x, y));
        }
    }
}

TEST(FreeImageConversion, ArgbOrderReversesEachPixel)
{
    ImageBuffer b;
    ASSERT_TRUE(b.fromFreeImage(patternBitmap(3, 1), 0, true));
    // B, G, R, A = 02 00 00 FF in the bitmap; reversed FF 00 00 02.
    EXPECT_EQ(b.pixel(2, 0), 0x020000FFu);
}

TEST(FreeImageConversion, FitModeCentresAHalfHeightImage)
{
    FIBITMAP* const bitmap = FreeImage_Allocate(200, 100, 32);
    const RGBQUAD grey{90, 90, 90, 255};
    FreeImage_FillBackground(bitmap, &grey);
    ImageBuffer b = makeBuffer(100, 100, 0x01010101);
    // Fitting 200 x 100 into 100 x 100 halves both sides to 100 x 50. The 50 spare rows split into
    // 25 above and 25 below, so the image takes rows 25 to 74 and the rest keeps its old fill.
    ASSERT_TRUE(b.fromFreeImage(bitmap, 1, false));
    EXPECT_EQ(b.width(), 100);
    for (int y = 0; y < 100; ++y) {
        const bool image = y >= 25 && y < 75;
        for (int x = 0; x < 100; x += 33) {
            if (image) {
                EXPECT_EQ(b.pixel(x, y), 0xFF5A5A5Au) << x << "," << y;
            } else {
                EXPECT_EQ(b.pixel(x, y), 0x01010101u) << x << "," << y;
            }
        }
    }
}

TEST(FreeImageConversion, StretchAndCropModes)
{
    ImageBuffer b = makeBuffer(4, 2, 0x01010101);
    FIBITMAP* const bitmap = FreeImage_Allocate(2, 8, 32);
    const RGBQUAD blue{200, 0, 0, 255};
    FreeImage_FillBackground(bitmap, &blue);
    // Mode 2 keeps the buffer at 4 x 2 and ignores the bitmap's 2 x 8 proportions, so no old pixel
    // remains.
    ASSERT_TRUE(b.fromFreeImage(bitmap, 2, false));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(b.pixel(x, y), 0xFF0000C8u);
        }
    }
    ImageBuffer empty;
    EXPECT_FALSE(empty.fromFreeImage(patternBitmap(2, 2), 2, false));

    // Crop: the bitmap's bottom lines fill the buffer from its bottom row.
    ImageBuffer crop = makeBuffer(2, 2, 0x01010101);
    ASSERT_TRUE(crop.fromFreeImage(patternBitmap(4, 4), 7, false));
    // Image row 3 lands in buffer row 1 and image row 2 in row 0, both from column 0 on; image
    // columns 2 and 3 are cut off.
    EXPECT_EQ(crop.pixel(0, 1), pattern(0, 3));
    EXPECT_EQ(crop.pixel(1, 0), pattern(1, 2));
}

TEST(FreeImageConversion, NarrowAndWideBitmapsAreConvertedFirst)
{
    FIBITMAP* const grey = FreeImage_Allocate(2, 1, 8);
    RGBQUAD* const palette = FreeImage_GetPalette(grey);
    for (int i = 0; i < 256; ++i) {
        // A plain grey ramp makes the index equal the grey level. The fourth byte is 0, yet the
        // result must be opaque, so alpha cannot be taken from the palette.
        palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
    FreeImage_GetScanLine(grey, 0)[1] = 77;
    ImageBuffer b;
    ASSERT_TRUE(b.fromFreeImage(grey, 0, false));
    EXPECT_EQ(b.pixel(1, 0), 0xFF4D4D4Du);

    // A 16-bit greyscale image (as the textures are) is scaled to 8 bits,
    // never copied as if its bytes were pixels.
    FIBITMAP* const wide = FreeImage_AllocateT(FIT_UINT16, 2, 1);
    auto* const line = reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(wide, 0));
    line[0] = 0;
    // Copied raw, samples 0 and 65535 would form the single pixel 0xFFFF0000; scaled, they give
    // one black and one white pixel.
    line[1] = 65535;
    ASSERT_TRUE(b.fromFreeImage(wide, 0, false));
    EXPECT_EQ(b.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(b.pixel(1, 0), 0xFFFFFFFFu);
}

// FreeImage's standard-type conversion takes neither 16-bit nor float
// colour: each must still come in, 16-bit by its high byte, float clamped
// to [0, 1] and rounded (NaN as 0), opaque without alpha.
TEST(FreeImageConversion, SixteenBitAndFloatColourComeInAsBytes)
{
    struct Case {
        FREE_IMAGE_TYPE type;
        std::vector<float> values; ///< one pixel, in the type's channel order
        std::uint32_t expected;
    };
    // 16-bit samples keep their high byte: 0x1234, 0x5678, 0x9ABC give 12, 56, 9A. Float samples
    // are multiplied by 255 and rounded: 0.25 gives 63.75, so 64 or 0x40, and 0.5 gives 127.5, so
    // 0x80. In the last case 0.499 / 255 falls to 0 and 254.6 / 255 rises to 255, which pins down
    // the rounding.
    const Case cases[] = {
        {FIT_RGB16, {0x1234, 0x5678, 0x9ABC}, 0xFF12569Au},
        {FIT_RGBA16, {0x8000, 0x4000, 0xFFFF, 0x20FF}, 0x208040FFu},
        {FIT_RGBF, {0.25f, 1.0f, 0.0f}, 0xFF40FF00u},
        {FIT_RGBAF, {0.5f, -1.0f, 2.0f, std::nanf("")}, 0x008000FFu},
        {FIT_RGBAF, {1.0f / 255.0f, 0.499f / 255.0f, 254.6f / 255.0f, 1.0f}, 0xFF0100FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        FIBITMAP* const bitmap = FreeImage_AllocateT(c.type, 1, 1);
        ASSERT_NE(bitmap, nullptr);
        BYTE* const bits = FreeImage_GetScanLine(bitmap, 0);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            if (c.type == FIT_RGB16 || c.type == FIT_RGBA16) {
                reinterpret_cast<std::uint16_t*>(bits)[i] = static_cast<std::uint16_t>(c.values[i]);
            } else {
                reinterpret_cast<float*>(bits)[i] = c.values[i];
            }
        }
        ImageBuffer b = makeBuffer(3, 3);
        ASSERT_TRUE(b.fromFreeImage(bitmap, 0, false));
        EXPECT_EQ(b.width(), 1);
        EXPECT_EQ(b.pixel(0, 0), c.expected);
    }
}

TEST(FreeImageConversion, MissingOrEmptyBitmapsGiveFalse)
{
    ImageBuffer b = makeBuffer(3, 3, 0x01010101);
    EXPECT_FALSE(b.fromFreeImage(nullptr, 0, false));
    FIBITMAP* const fit = FreeImage_Allocate(4, 4, 32);
    EXPECT_FALSE(makeBuffer(0, 0).fromFreeImage(fit, 1, false)); // nothing to fit into
    EXPECT_EQ(b.pixel(1, 1), 0x01010101u);
}

TEST(FreeImageConversion, CopyFromModesReportSuccess)
{
    const ImageBuffer large = makeBuffer(6, 4, 0xFF00FF00);
    ImageBuffer target = makeBuffer(3, 3, 0x01010101);
    EXPECT_TRUE(target.copyFrom(large, 0));
    EXPECT_EQ(target.width(), 6);
    EXPECT_EQ(target.height(), 4);
    EXPECT_EQ(target.pixel(5, 3), 0xFF00FF00u);

    const ImageBuffer small = makeBuffer(2, 2, 0xFFFF0000);
    EXPECT_TRUE(target.copyFrom(small, 0));
    EXPECT_EQ(target.width(), 6); // kept; copied into the top-left corner
    EXPECT_EQ(target.pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(2, 1), 0xFF00FF00u);

    ImageBuffer fitted = makeBuffer(4, 4, 0x01010101);
    // A 4 x 2 source already fits the width, so (4 - 2) / 2 = 1 row stays untouched above it and
    // row 1 is the first with image pixels.
    EXPECT_TRUE(fitted.copyFrom(makeBuffer(4, 2, 0xFF808080), 1));
    EXPECT_EQ(fitted.pixel(0, 0), 0x01010101u);
    EXPECT_EQ(fitted.pixel(0, 1), 0xFF808080u);

    ImageBuffer other = makeBuffer(1, 1, 0x01010101);
    EXPECT_TRUE(other.copyFrom(large, 9)); // clipped, never resized
    EXPECT_EQ(other.width(), 1);
    EXPECT_EQ(other.pixel(0, 0), 0xFF00FF00u);

    EXPECT_FALSE(other.copyFrom(ImageBuffer(), 2)); // no bitmap to be made
}

TEST(FreeImageFiles, LoadFileAndImageResourceReadPngsAndRejectTheRest)
{
    const TempDir dir;
    FIBITMAP* const bitmap = patternBitmap(3, 2);
    FreeImage_GetScanLine(bitmap, 0)[3] = 0x40; // alpha of the bottom-left pixel
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, dir.file("icon.png").c_str(), 0));
    FreeImage_Unload(bitmap);
    {
        std::ofstream garbage(dir.file("garbage.png"), std::ios::binary);
        // The text starts with a valid PNG signature, so recognising the type is not enough to
        // reject it; decoding has to fail.
        garbage << "\x89PNG\r\n\x1a\n not really";
    }

    ImageBuffer b = makeBuffer(9, 9);
    ASSERT_TRUE(b.loadFile(dir.file("icon.png").c_str(), false));
    EXPECT_EQ(b.width(), 3);
    EXPECT_EQ(b.pixel(2, 0), pattern(2, 0));
    EXPECT_EQ(b.pixel(0, 1), 0x40000100u);

    const auto resource = VY::ImageResource::load(dir.file("icon.png").c_str());
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->buffer()->pixel(0, 1), 0x40000100u);
    EXPECT_EQ(resource->buffer()->rowBytes(), 12);

    // An OpenEXR file of float pixels comes in as 8-bit colour.
    testing_support::writeFileBytes(dir.file("sound.exr"), testing_support::soundExrFile());
    ASSERT_TRUE(b.loadFile(dir.file("sound.exr").c_str(), false));
    EXPECT_EQ(b.width(), 13);
    EXPECT_EQ(b.height(), 9);
    // Its first pixel (the bottom row's left) is 0, 1/16, 2/16, 3/16.
    EXPECT_EQ(b.pixel(0, 8), 0x30001020u);
    // FreeImage's OpenEXR reader never returns on the cut file; the PNG's
    // header claims 60000 x 60000 pixels.
    testing_support::writeFileBytes(dir.file("cut.exr"), testing_support::exrCutInsideItsHeader());
    testing_support::writeFileBytes(dir.file("huge.png"), testing_support::pngClaiming(60000, 60000));

    for (const char* name : {"garbage.png", "missing.png", "cut.exr", "huge.png"}) {
        ImageBuffer kept = makeBuffer(1, 1, 0x01010101);
        EXPECT_FALSE(kept.loadFile(dir.file(name).c_str(), false)) << name;
        EXPECT_EQ(kept.pixel(0, 0), 0x01010101u);
        EXPECT_EQ(VY::ImageResource::load(dir.file(name).c_str()), nullptr) << name;
    }
    EXPECT_EQ(VY::ImageResource::load(nullptr), nullptr);
}

} // namespace
