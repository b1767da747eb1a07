/*
 * Checks the frame converters, the channel swap, the resizer, the sprite loader and the
 * un-multiply step on small images built in memory or in a temporary folder. Many frames have rows
 * wider than their pixels, filled with 0xEE, so code that ignores the row size reads or overwrites
 * recognisable bytes. Converted frames come back as a heap block that the test copies and frees,
 * while the sprite loader stores its block in a caller's image record. The un-multiply tests
 * depend on the divide table only for 8-bit pixels, so that table has to be built first there.
 */
#include "render/pixels/QFImageConvert.h"

#include "flare/QFElementRecord.h"
#include "render/base/QFRenderContext.h"
#include "support/ImageFileFixtures.h"
#include "support/TempDir.h"

#include <FreeImage.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Bytes = std::vector<std::uint8_t>;

/// A frame of `height` rows of `width` copies of one pixel, each row padded
/// by 8 bytes so that row bytes and pixel bytes differ.
template <typename Value>
Bytes repeatedFrame(const std::array<Value, 4>& pixel, int channels, int width, int height, int& rowBytes)
{
    const int pixelBytes = channels * static_cast<int>(sizeof(Value));
    rowBytes = width * pixelBytes + 8;
    // The whole frame starts as 0xEE and only the pixels are overwritten, which leaves the 8 tail
    // bytes of each row marked.
    Bytes frame(static_cast<std::size_t>(rowBytes * height), 0xEE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::memcpy(frame.data() + y * rowBytes + x * pixelBytes, pixel.data(), static_cast<std::size_t>(pixelBytes));
        }
    }
    return frame;
}

/// The converted block as bytes (freed here).
Bytes takeBlock(std::uint8_t* block, std::size_t size)
{
    Bytes bytes(block, block + size);
    // The block has to come from the malloc family, since it is released with free. The copy above
    // must be taken first, and size must not exceed what the converter allocated.
    std::free(block);
    return bytes;
}

// The source holds four values even for a three-channel code, because the value size is worked out
// as the source size divided by four.
struct FrameCase {
    int code;
    Bytes source;     ///< one source pixel whose channels are 1, 2, 3, 4 in the code's layout
    int channels;
    Bytes expected;   ///< red, green, blue, alpha
};

template <typename Value>
Bytes pixelBytes(std::array<Value, 4> values)
{
    // The values are copied in the machine's own byte order, which is how a frame of 16-bit or
    // float channels lies in memory.
    Bytes bytes(sizeof(values));
    std::memcpy(bytes.data(), values.data(), sizeof(values));
    return bytes;
}

TEST(ConvertFrameToRgba, EveryCodeGivesRedGreenBlueAlpha)
{
    // Float channels run from 0 to 1, so n × k should come back as the byte n. For 16 bits the
    // step is 65535 / 255 = 257, hence 514 for 2 and 771 for 3.
    constexpr float k = 1.0f / 255.0f;
    const FrameCase cases[] = {
        {kFrameRgb8, {1, 2, 3, 0}, 3, {1, 2, 3, 255}},
        {kFrameRgba8, {1, 2, 3, 4}, 4, {1, 2, 3, 4}},
        {kFrameArgb8, {1, 2, 3, 4}, 4, {2, 3, 4, 1}},
        {kFrameBgra8, {1, 2, 3, 4}, 4, {3, 2, 1, 4}},
        {kFrameRgba16, pixelBytes<std::uint16_t>({257, 514, 771, 1028}), 4, {1, 2, 3, 4}},
        {kFrameArgb16, pixelBytes<std::uint16_t>({257, 514, 771, 1028}), 4, {2, 3, 4, 1}},
        {kFrameRgbaFloat, pixelBytes<float>({1 * k, 2 * k, 3 * k, 4 * k}), 4, {1, 2, 3, 4}},
        {kFrameArgbFloat, pixelBytes<float>({1 * k, 2 * k, 3 * k, 4 * k}), 4, {2, 3, 4, 1}},
        {kFrameBgraFloat255, pixelBytes<float>({1, 2, 3, 4}), 4, {3, 2, 1, 4}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.code);
        // 4, 8 or 16 source bytes give 1, 2 or 4 bytes per value. For the three-channel code the
        // pixel size is then 3 and the fourth source byte is not copied.
        const int valueBytes = static_cast<int>(c.source.size()) / 4;
        const int pixelSize = c.channels * valueBytes;
        // Two rows of three pixels, padded rows.
        const int rowBytes = 3 * pixelSize + 8;
        Bytes frame(static_cast<std::size_t>(rowBytes * 2), 0xEE);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // Only pixelSize bytes are copied, so neighbouring pixels lie close together even
                // in the three-channel layout.
                std::memcpy(frame.data() + y * rowBytes + x * pixelSize, c.source.data(), static_cast<std::size_t>(pixelSize));
            }
        }
        std::uint8_t* out = nullptr;
        ASSERT_TRUE(convertFrameToRgba(c.code, 3, 2, rowBytes, frame.data(), &out, false));
        // The output has no row padding: 3 × 2 pixels of 4 bytes make 24 bytes, although the
        // source rows are padded.
        const Bytes converted = takeBlock(out, 3 * 2 * 4);
        for (int i = 0; i < 6; ++i) {
            EXPECT_THAT(Bytes(converted.begin() + i * 4, converted.begin() + i * 4 + 4), ElementsAreArray(c.expected))
                << "pixel " << i;
        }
    }
}

TEST(ConvertFrameToRgba, UnknownCodesAndBadFramesGiveNoBlock)
{
    const std::array<std::uint8_t, 64> frame{};
    // 32 bytes per row are enough for two pixels of four floats, so it is the code that causes the
    // refusal and not the frame size.
    for (const int code : {4, 7, 20, -1, 13}) {
        // Starting from a non-null pointer shows that the function itself clears the output when
        // it refuses.
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(&out);
        EXPECT_FALSE(convertFrameToRgba(code, 2, 2, 32, frame.data(), &out, false)) << code;
        EXPECT_EQ(out, nullptr) << code;
    }
    std::uint8_t* out = nullptr;
    EXPECT_FALSE(convertFrameToRgba(kFrameArgb8, 0, 2, 8, frame.data(), &out, false));
    // Four pixels of 4 bytes need 16 bytes per row, one more than is given.
    EXPECT_FALSE(convertFrameToRgba(kFrameArgb8, 4, 2, 15, frame.data(), &out, false)); // rows too short
    EXPECT_FALSE(convertFrameToRgba(kFrameArgb8, 2, 2, 8, nullptr, &out, false));
    EXPECT_EQ(out, nullptr);
}

TEST(ConvertFrameToRgba, HostRangeSixteenBitDoublesWithSaturation)
{
    struct Case {
        std::uint16_t value;
        bool doubleRange;
        std::uint8_t expected;
    };
    // 0x8000 doubled is 65536, one too many for 16 bits, so it has to stop at 65535 and not wrap
    // to 0. Undoubled, 32768 × 255 / 65535 = 127.502 rounds to 128, and 0x4000 gives 63.75, so 64.
    for (const Case c : {Case{0x8000, true, 255}, Case{0x8000, false, 128}, Case{0x4000, true, 128},
                         Case{0x4000, false, 64}, Case{0, true, 0}}) {
        int rowBytes = 0;
        // Alpha comes first in this layout; the tested value fills red, green and blue, and the
        // check reads red, the first output byte.
        const Bytes frame = repeatedFrame<std::uint16_t>({0x8000, c.value, c.value, c.value}, 4, 1, 1, rowBytes);
        std::uint8_t* out = nullptr;
        ASSERT_TRUE(convertFrameToRgba(kFrameArgb16, 1, 1, rowBytes, frame.data(), &out, c.doubleRange));
        const Bytes converted = takeBlock(out, 4);
        EXPECT_EQ(converted[0], c.expected) << c.value << " " << c.doubleRange;
    }
}

TEST(ConvertFrameToRgba, EverySixteenBitValueRoundsToTheNearestByte)
{
    // One row of 65536 pixels holds each possible value once, in the red channel.
    constexpr int kCount = 65536;
    Bytes frame(kCount * 8);
    for (int v = 0; v < kCount; ++v) {
        const std::array<std::uint16_t, 4> pixel{static_cast<std::uint16_t>(v), 0, 0, 0};
        std::memcpy(frame.data() + v * 8, pixel.data(), 8);
    }
    std::uint8_t* out = nullptr;
    ASSERT_TRUE(convertFrameToRgba(kFrameRgba16, kCount, 1, kCount * 8, frame.data(), &out, false));
    const Bytes converted = takeBlock(out, kCount * 4);
    for (int v = 0; v < kCount; ++v) {
        // This equals v / 257 rounded to nearest. 257 is odd, so no value falls exactly half way:
        // 128 gives 0.498 and so 0, 129 gives 0.502 and so 1.
        const auto expected = static_cast<int>(std::floor(v * 255.0 / 65535.0 + 0.5));
        ASSERT_EQ(converted[static_cast<std::size_t>(v) * 4], expected) << v;
    }
}

TEST(ConvertFrameToRgba, FloatsOutsideTheirRangeAreClampedFirst)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        int code;
        std::array<float, 4> pixel;
        Bytes expected;
    };
    // NaN counts as 0 and the infinities go to the nearer end. Halves round up: 0.5 × 255 = 127.5
    // gives 128, and 2.5 gives 3, where rounding to even would give 2.
    const Case cases[] = {
        {kFrameRgbaFloat, {kNaN, -1.0f, 2.0f, kInf}, {0, 0, 255, 255}},
        {kFrameRgbaFloat, {0.5f, 1.0f, 0.0f, -kInf}, {128, 255, 0, 0}},
        {kFrameBgraFloat255, {300.0f, -5.0f, 2.5f, kNaN}, {3, 0, 255, 0}},
    };
    for (const Case& c : cases) {
        int rowBytes = 0;
        const Bytes frame = repeatedFrame<float>(c.pixel, 4, 1, 1, rowBytes);
        std::uint8_t* out = nullptr;
        ASSERT_TRUE(convertFrameToRgba(c.code, 1, 1, rowBytes, frame.data(), &out, false));
        EXPECT_THAT(takeBlock(out, 4), ElementsAreArray(c.expected)) << c.code;
    }
}

TEST(SwapArgbBgra, ReversesEveryPixelAndTwiceRestores)
{
    // Two rows of two pixels with a 4-byte row tail, which stays as it is.
    Bytes image = {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE, 9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE};
    const Bytes original = image;
    // Rows are 12 bytes apart but hold only 8 pixel bytes, so the swap must step by the row size
    // and leave the last 4 alone.
    ASSERT_TRUE(swapArgbBgra(2, 2, 12, image.data()));
    EXPECT_THAT(image, ElementsAre(4, 3, 2, 1, 8, 7, 6, 5, 0xEE, 0xEE, 0xEE, 0xEE, 12, 11, 10, 9, 16, 15, 14, 13, 0xEE,
                                   0xEE, 0xEE, 0xEE));
    ASSERT_TRUE(swapArgbBgra(2, 2, 12, image.data()));
    EXPECT_EQ(image, original);

    Bytes copy(8 * 2, 0);
    // Source and destination have their own row sizes: 12 with the tail, 8 without, so the tail
    // bytes are dropped in the copy.
    ASSERT_TRUE(copySwapArgbBgra(2, 2, 12, original.data(), 8, copy.data()));
    EXPECT_THAT(copy, ElementsAre(4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13));
    // Three pixels need 12 bytes per source row and only 8 are given, so the copy is refused.
    EXPECT_FALSE(copySwapArgbBgra(3, 2, 8, original.data(), 12, copy.data()));
    EXPECT_FALSE(swapArgbBgra(2, 2, 12, nullptr));
}

TEST(ResizeFrameBgra, WritesExactlyTheDestinationInBlueGreenRedAlpha)
{
    // 11 -> 13: the float factor 13 / 11 times 11 truncates to 12, so a
    // size computed from the factor would leave the last column unwritten.
    int srcRowBytes = 0;
    // All pixels are alike, so resampling should give the same colour whatever the filter, and
    // only channel order and coverage are tested. The width grows from 11 to 13 while the height
    // shrinks from 5 to 3.
    const Bytes source = repeatedFrame<std::uint8_t>({10, 20, 30, 40}, 4, 11, 5, srcRowBytes);
    const Bytes sourceBefore = source;
    constexpr int kDstWidth = 13;
    constexpr int kDstHeight = 3;
    constexpr int kDstRowBytes = kDstWidth * 4 + 8;
    Bytes destination(kDstRowBytes * (kDstHeight + 1), 0xEE); // padded rows and a guard row

    ASSERT_TRUE(resizeFrameBgra(source.data(), 11, 5, srcRowBytes, destination.data(), kDstWidth, kDstHeight, kDstRowBytes));
    // The loop runs one row past the image and two pixels past each row (60 / 4 = 15 columns), so
    // it visits the padding and the guard row too.
    for (int y = 0; y <= kDstHeight; ++y) {
        for (int x = 0; x < kDstRowBytes / 4; ++x) {
            const Bytes pixel(destination.begin() + y * kDstRowBytes + x * 4, destination.begin() + y * kDstRowBytes + x * 4 + 4);
            if (y < kDstHeight && x < kDstWidth) {
                EXPECT_THAT(pixel, ElementsAre(30, 20, 10, 40)) << x << ", " << y;
            } else {
                EXPECT_THAT(pixel, ElementsAre(0xEE, 0xEE, 0xEE, 0xEE)) << x << ", " << y;
            }
        }
    }
    // The channel reordering must not be done in place on the caller's source pixels.
    EXPECT_EQ(source, sourceBefore);
}

TEST(ResizeFrameBgra, RefusesWithoutWritingWhenNothingWouldChange)
{
    int rowBytes = 0;
    const Bytes source = repeatedFrame<std::uint8_t>({10, 20, 30, 40}, 4, 4, 4, rowBytes);
    Bytes destination(64, 0xEE);
    const Bytes untouched = destination;
    // Equal sizes return false as well, so a caller cannot take false to mean bad input only, and
    // must not expect pixels in the destination.
    EXPECT_FALSE(resizeFrameBgra(source.data(), 4, 4, rowBytes, destination.data(), 4, 4, 16));
    EXPECT_FALSE(resizeFrameBgra(nullptr, 4, 4, rowBytes, destination.data(), 2, 2, 8));
    EXPECT_FALSE(resizeFrameBgra(source.data(), 4, 4, rowBytes, nullptr, 2, 2, 8));
    EXPECT_FALSE(resizeFrameBgra(source.data(), 0, 4, rowBytes, destination.data(), 2, 2, 8));
    EXPECT_FALSE(resizeFrameBgra(source.data(), 4, 4, rowBytes, destination.data(), 0, 2, 8));
    // Two pixels of 4 bytes need 8 bytes per destination row.
    EXPECT_FALSE(resizeFrameBgra(source.data(), 4, 4, rowBytes, destination.data(), 2, 2, 7));
    // All refused calls share one destination, so this single comparison covers every one of them.
    EXPECT_EQ(destination, untouched);
}

// ---- Sprite images ----------------------------------------------------------------

struct FreeImageDeleter {
    // unique_ptr skips the deleter for a null pointer, so a failed allocation never reaches this
    // call.
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, FreeImageDeleter>;

/// Owns an element image block the way an element record does.
struct SpriteBlock {
    // Zeroed at the start, so the destructor's free gets a null pointer, which it ignores, if no
    // load succeeds.
    QFElementImage image{};
    ~SpriteBlock() { std::free(image.imagePixels); }
};

class LoadSpriteImage : public ::testing::Test {
protected:
    /// A 3 × 2 24-bit picture whose top-left pixel is red 10, green 20,
    /// blue 30 and whose other pixels are grey 200, saved as `name`.
    std::string saveColourPicture(const char* name, FREE_IMAGE_FORMAT format)
    {
        const Bitmap bitmap(FreeImage_Allocate(3, 2, 24));
        RGBQUAD grey{200, 200, 200, 0};
        for (unsigned y = 0; y < 2; ++y) {
            for (unsigned x = 0; x < 3; ++x) {
                FreeImage_SetPixelColor(bitmap.get(), x, y, &grey);
            }
        }
        RGBQUAD topLeft{30, 20, 10, 0}; // blue, green, red
        FreeImage_SetPixelColor(bitmap.get(), 0, 1, &topLeft); // FreeImage's row 1 is the top
        const std::string path = (folder / name).string();
        // EXPECT is needed because the function returns a string; the path is returned even if
        // saving failed, and the load that follows then fails too.
        EXPECT_TRUE(FreeImage_Save(format, bitmap.get(), path.c_str(), 0));
        return path;
    }

    testing_support::TempDir folder;
};

TEST_F(LoadSpriteImage, TwentyFourBitPictureBecomesTopRowFirstBgraWithOpaqueAlpha)
{
    SpriteBlock block;
    ASSERT_TRUE(loadSpriteImage(saveColourPicture("sprite.png", FIF_PNG).c_str(), &block.image));
    EXPECT_EQ(block.image.imageFormat, kImageFormatBGRA);
    EXPECT_EQ(block.image.imageWidth, 3);
    EXPECT_EQ(block.image.imageHeight, 2);
    EXPECT_EQ(block.image.imageRowBytes, 12);
    // 24 bytes are 2 rows of 12, with no padding after the three 4-byte pixels.
    const Bytes pixels(block.image.imagePixels, block.image.imagePixels + 24);
    // The top-left pixel comes first although FreeImage stores the bottom row first, so the loader
    // has to flip the rows. Alpha is 255 because a 24-bit picture carries none.
    EXPECT_THAT(Bytes(pixels.begin(), pixels.begin() + 4), ElementsAre(30, 20, 10, 255));
    for (int i = 1; i < 6; ++i) {
        EXPECT_THAT(Bytes(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4), ElementsAre(200, 200, 200, 255));
    }
}

TEST_F(LoadSpriteImage, AFailedLoadKeepsTheOldImage)
{
    SpriteBlock block;
    ASSERT_TRUE(loadSpriteImage(saveColourPicture("sprite.bmp", FIF_BMP).c_str(), &block.image));
    // Copies the record but not the pixels; it serves only to compare the pointer and the sizes
    // later, and the block still belongs to the sprite.
    const QFElementImage before = block.image;

    // A float image has 32 bits per pixel but no colour bytes.
    const Bitmap floats(FreeImage_AllocateT(FIT_FLOAT, 2, 2, 32));
    const std::string floatPath = (folder / "float.tif").string();
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, floats.get(), floatPath.c_str(), 0));
    const std::string notAnImage = (folder / "text.png").string();
    std::FILE* file = std::fopen(notAnImage.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a picture", file);
    // Closing flushes the text to disk; until then the loader could find an empty file.
    std::fclose(file);
    // A TIFF whose compressed pixels are corrupt.
    const std::string damaged = saveColourPicture("damaged.tif", FIF_TIFF);
    // Opened for update, because a plain write mode would cut the file to nothing and leave no
    // picture to damage.
    file = std::fopen(damaged.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, 8, SEEK_SET), 0); // the first strip follows the header
    ASSERT_EQ(std::fwrite("\xFF\xFF\xFF\xFF", 1, 4, file), 4u);
    std::fclose(file);

    // FreeImage's OpenEXR reader never returns on the cut file; the PNG's
    // header claims 60000 x 60000 pixels.
    const std::string cutExr = (folder / "cut.exr").string();
    testing_support::writeFileBytes(cutExr, testing_support::exrCutInsideItsHeader());
    const std::string hugePng = (folder / "huge.png").string();
    testing_support::writeFileBytes(hugePng, testing_support::pngClaiming(60000, 60000));

    // FreeImage's TIFF reader aborted the process on the first, OpenEXR's
    // header reader never returned on the second.
    const std::string tiffAssert = ORV_FUZZ_CORPUS "/fuzz_user_images/tiff-assert.tif";
    const std::string exrHang = ORV_FUZZ_CORPUS "/fuzz_user_images/exr-hang.exr";

    for (const std::string& path : {floatPath, notAnImage, damaged, cutExr, hugePng, tiffAssert, exrHang,
                                    (folder / "missing.png").string()}) {
        EXPECT_FALSE(loadSpriteImage(path.c_str(), &block.image)) << path;
        // The old pointer must survive each failure, because the sprite still frees it at the end.
        // The loader may therefore replace the old block only once the new picture is complete.
        EXPECT_EQ(block.image.imagePixels, before.imagePixels) << path;
        EXPECT_EQ(block.image.imageWidth, before.imageWidth) << path;
        EXPECT_EQ(block.image.imageFormat, kImageFormatBGRA) << path;
    }
    EXPECT_FALSE(loadSpriteImage(floatPath.c_str(), nullptr));
}

// ---- Divide table and un-multiply ------------------------------------------------

TEST(DivideTable, HoldsTheScaledQuotients)
{
    // Prefilled with 0xAB so that the zeros expected in the first row must have been written by
    // the builder.
    std::vector<std::uint8_t> table(65536, 0xAB);
    buildDivideTable(table.data());
    for (int i = 0; i < 256; ++i) {
        // The first 256 entries belong to divisor 0; they hold 0, so black pixels need no special
        // case for the lookup.
        ASSERT_EQ(table[static_cast<std::size_t>(i)], 0) << i;
    }
    struct Entry {
        int m;
        int c;
        int value;
    };
    // The row is the divisor m, the column the dividend c. The values fit 256 × c / m, truncated
    // and limited to 255: 256 × 50 / 100 = 128, 256 × 3 / 200 = 3.84 gives 3, and c = m gives 256,
    // so 255.
    for (const Entry e : {Entry{1, 0, 0}, Entry{1, 1, 255}, Entry{2, 1, 128}, Entry{100, 50, 128}, Entry{100, 100, 255},
                          Entry{255, 254, 254}, Entry{255, 1, 1}, Entry{200, 3, 3}}) {
        EXPECT_EQ(table[static_cast<std::size_t>(256 * e.m + e.c)], e.value) << e.m << " " << e.c;
    }
    EXPECT_EQ(table[65535], 255);
}

/// A 4 × 3 frame of one 8-bit pixel, clipped to columns 1..2 and row 1.
struct ClippedFrame {
    // The context points into this object's own frame, so a copy would still refer to the pixels
    // of the original.
    explicit ClippedFrame(std::array<std::uint8_t, 4> pixel)
    {
        for (std::size_t i = 0; i < frame.size(); i += 4) {
            std::memcpy(frame.data() + i, pixel.data(), 4);
        }
        context.rowBytes = 16;
        context.width = 4;
        context.height = 3;
        context.bytesPerPixel = 4;
        context.bitDepth = 8;
        context.clipTop = 1;
        // Bottom and right are exclusive: rows 1 to 1 and columns 1 to 2 are inside.
        context.clipBottom = 2;
        context.clipLeft = 1;
        context.clipRight = 3;
        // The pixel pointer addresses the first pixel of the clip rectangle and not the start of
        // the frame: one row of 16 bytes plus one pixel of 4 gives offset 20.
        context.pixels = frame.data() + 1 * 16 + 1 * 4;
    }
    Bytes pixelAt(int x, int y) const
    {
        // Coordinates count from the corner of the whole frame, so pixels outside the clip can be
        // read too.
        return Bytes(frame.begin() + y * 16 + x * 4, frame.begin() + y * 16 + x * 4 + 4);
    }

    std::array<std::uint8_t, 48> frame{};
    QFRenderContext context{};
};

TEST(UnMultiply, EightBitPixelsOfTheClipRectangle)
{
    std::vector<std::uint8_t> table(65536);
    buildDivideTable(table.data());

    ClippedFrame coloured({255, 100, 50, 0});
    ASSERT_TRUE(unMultiply(coloured.context, table.data(), 0));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool inside = y == 1 && (x == 1 || x == 2);
            // Alpha is first. The largest colour, 100, is the divisor: red becomes 255, green 256
            // × 50 / 100 = 128, blue stays 0. The new alpha fits 255 × 100 / 256 = 99.6, truncated
            // to 99.
            const Bytes expected = inside ? Bytes{99, 255, 128, 0} : Bytes{255, 100, 50, 0};
            EXPECT_EQ(coloured.pixelAt(x, y), expected) << x << ", " << y;
        }
    }

    ClippedFrame black({255, 0, 0, 0});
    ASSERT_TRUE(unMultiplyPixels(black.context, table.data(), false));
    // A black pixel ends fully transparent, even though its alpha was 255.
    EXPECT_THAT(black.pixelAt(1, 1), ElementsAre(0, 0, 0, 0));

    // The 8-bit path needs the table; the 16-bit and float calls in the next test pass null and
    // succeed.
    EXPECT_FALSE(unMultiply(black.context, nullptr, 0));
    black.context.bytesPerPixel = 8; // not an 8-bit four-channel frame
    EXPECT_FALSE(unMultiply(black.context, table.data(), 0));
}

TEST(UnMultiply, SixteenBitAndFloatPixels)
{
    std::array<std::uint16_t, 8> sixteen = {0x8000, 0x4000, 0x2000, 0, 0x8000, 0, 0, 0};
    QFRenderContext context{};
    context.pixels = reinterpret_cast<std::uint8_t*>(sixteen.data());
    context.rowBytes = 16;
    context.bytesPerPixel = 8;
    context.clipBottom = 1;
    context.clipRight = 2;
    ASSERT_TRUE(unMultiply(context, nullptr, 1));
    // Full scale is 0x8000 here. The largest colour 0x4000 becomes the alpha, red is scaled to
    // 0x8000 and green from 0x2000 to 0x4000. The second pixel is black and loses its alpha.
    EXPECT_THAT(sixteen, ElementsAre(0x4000, 0x8000, 0x4000, 0, 0, 0, 0, 0));

    // The context is reused: one pixel of four floats fills the same 16-byte row, so only the
    // pointer, the pixel size and the right edge change.
    std::array<float, 4> pixel = {1.0f, 0.5f, 0.25f, 0.0f};
    context.pixels = reinterpret_cast<std::uint8_t*>(pixel.data());
    context.bytesPerPixel = 16;
    context.clipRight = 1;
    ASSERT_TRUE(unMultiply(context, nullptr, 2));
    EXPECT_THAT(pixel, ElementsAre(0.5f, 1.0f, 0.5f, 0.0f));

    // Assigning to the array keeps its storage, so the context's pointer stays valid.
    pixel = {1.0f, 0.000001f, 0.0f, 0.0f};
    ASSERT_TRUE(unMultiply(context, nullptr, 2));
    // A very small maximum still becomes the alpha, but red is set to 0 and not scaled up to 1 as
    // a plain division would do.
    EXPECT_THAT(pixel, ElementsAre(0.000001f, 0.0f, 0.0f, 0.0f));

    const std::array<float, 4> before = pixel;
    EXPECT_TRUE(unMultiply(context, nullptr, 3)); // any other code changes nothing
    EXPECT_EQ(pixel, before);
}

} // namespace
