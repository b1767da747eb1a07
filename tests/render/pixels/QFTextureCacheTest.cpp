/*
 * Checks how element textures are found on disk, converted to the output's bit depth, scaled to
 * the frame and handed to the render context. The fixture writes small TIFFs into a per-user and a
 * shared temporary folder, sets the frame's width and depth, and calls getElementTexture. Tests
 * then compare the context's texture fields with the cache's unscaled pixels, kept per depth and
 * id, and with its current scaled copy. Later tests use the process-wide resource folder instead,
 * so they need the generated textures to be present there, and measure whether the noise images
 * tile.
 */
#include "render/pixels/QFTextureCache.h"

#include "flare/QFElementRecord.h"
#include "platform/KnownFolders.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFResourceFolder.h"
#include "support/TempDir.h"

#include <FreeImage.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::HasSubstr;

// Unloads the bitmap on every way out of a helper, including the early return that a failed ASSERT
// makes.
struct FreeImageDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, FreeImageDeleter>;

/// Writes a width × height 16-bit greyscale TIFF whose value at (x, y) is
/// value(x, y), in FreeImage's row order.
void writeGreyTiff16(const std::filesystem::path& path, int width, int height,
                     const std::function<std::uint16_t(int, int)>& value)
{
    // FreeImage_Save does not create directories, and the temporary folders start without the
    // texture's sub-folder.
    std::filesystem::create_directories(path.parent_path());
    const Bitmap bitmap(FreeImage_AllocateT(FIT_UINT16, width, height, 16));
    // A fatal assertion returns only from the function it stands in and needs that function to
    // return void, so the calling test runs on after a failure here.
    ASSERT_NE(bitmap, nullptr);
    for (int y = 0; y < height; ++y) {
        // The row address is asked for on each line because FreeImage pads rows to a multiple of 4
        // bytes: a 3-pixel row holds 6 bytes but takes up 8. Row 0 is the bottom of the picture.
        auto* line = reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(bitmap.get(), y));
        for (int x = 0; x < width; ++x) {
            line[x] = value(x, y);
        }
    }
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, bitmap.get(), path.c_str(), TIFF_NONE));
}

// Writes a valid greyscale TIFF of the wrong depth. Only the format matters to the test that uses
// it, so the pixels stay as FreeImage allocated them.
void writeGreyTiff8(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    const Bitmap bitmap(FreeImage_Allocate(4, 4, 8));
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, bitmap.get(), path.c_str(), TIFF_NONE));
}

/// Rewrites the value of `tag` in the first directory of a little-endian
/// TIFF, leaving the pixel data as it was: a header that promises what the
/// file does not hold.
void patchTiffTag(const std::filesystem::path& path, std::uint16_t tag, std::uint32_t value)
{
    // Opens for reading and writing without truncating, so everything but the patched bytes
    // survives.
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::uint8_t header[8] = {};
    ASSERT_EQ(std::fread(header, 1, 8, file), 8u);
    ASSERT_EQ(header[0], 'I');
    // Bytes 4 to 7 of the header hold the offset of the first directory, lowest byte first. The
    // shifts bind tighter than the bitwise or, so no brackets are needed.
    const long directory = header[4] | header[5] << 8 | header[6] << 16 | header[7] << 24;
    std::uint8_t count[2] = {};
    ASSERT_EQ(std::fseek(file, directory, SEEK_SET), 0);
    ASSERT_EQ(std::fread(count, 1, 2, file), 2u);
    bool patched = false;
    // The directory is a 2-byte entry count followed by 12-byte entries, so entry i starts at
    // directory + 2 + 12 × i. The search ends at the first match.
    for (int i = 0; i < (count[0] | count[1] << 8) && !patched; ++i) {
        std::uint8_t entry[12] = {};
        const long at = directory + 2 + 12L * i;
        ASSERT_EQ(std::fseek(file, at, SEEK_SET), 0);
        ASSERT_EQ(std::fread(entry, 1, 12, file), 12u);
        if ((entry[0] | entry[1] << 8) != tag) {
            continue;
        }
        // Type 3 is a 16-bit value, which fills only the first two of the entry's four value
        // bytes; the other two are written as zero. For 4096 the bytes are 0, 16, 0, 0 with either
        // width.
        const bool isShort = (entry[2] | entry[3] << 8) == 3;
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                       static_cast<std::uint8_t>(isShort ? 0 : value >> 16),
                                       static_cast<std::uint8_t>(isShort ? 0 : value >> 24)};
        // The value field is the last 4 of the entry's 12 bytes. The seek is also required by the
        // C library, which does not allow a write straight after a read on an update stream.
        ASSERT_EQ(std::fseek(file, at + 8, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(bytes, 1, 4, file), 4u);
        patched = true;
    }
    std::fclose(file);
    // Without this a tag absent from the file would leave the TIFF intact, and the test would go
    // on with a good texture.
    ASSERT_TRUE(patched) << tag;
}

// A constant image whose value becomes 128 at 8 bits, stays 32768 at 16 and becomes 32768 / 65535
// in float.
std::uint16_t flatGrey(int, int)
{
    return 0x8000;
}

// Gives the folder a trailing slash, the form in which the process-wide resource folder reports
// its own two folders.
std::string suffixed(const testing_support::TempDir& dir)
{
    return dir.string() + "/";
}

/// A cache on two temporary resource folders, and a context of a frame of
/// the given width at 8 bits.
class TextureCacheTest : public ::testing::Test {
protected:
    std::filesystem::path localFile(int id) const { return fileBelow(local, id); }
    std::filesystem::path sharedFile(int id) const { return fileBelow(shared, id); }

    // The two noise values are passed through to the context and compared there with plain
    // equality, which works because 0.75 and -0.5 are exact in binary floating point.
    QFElementRecord elementWith(std::int32_t id, float textureScale) const
    {
        QFElementRecord element;
        element.textureId = id;
        element.textureScale = textureScale;
        element.noiseAmount = 0.75f;
        element.noisePosition = -0.5f;
        return element;
    }

    // Changes only these two fields. What an earlier call left in the context's texture fields
    // stays, and several tests depend on that.
    void frame(std::int16_t width, std::int16_t bitDepth)
    {
        context.width = width;
        context.bitDepth = bitDepth;
    }

    /// Runs getElementTexture and returns what it wrote on the standard
    /// error stream.
    std::string captureErrors(const QFElementRecord& element, bool& result)
    {
        ::testing::internal::CaptureStderr();
        // The outcome goes out through the reference because the return value carries the captured
        // text.
        result = getElementTexture(cache, element, context);
        return ::testing::internal::GetCapturedStderr();
    }

    // Declaration order matters from here on: the folder is built from both directories and the
    // cache from the folder, so each must come after what it uses.
    testing_support::TempDir local;
    testing_support::TempDir shared;
    QFResourceFolder folder{suffixed(local), suffixed(shared)};
    QFTextureCache cache{folder};
    QFRenderContext context{};

private:
    static std::filesystem::path fileBelow(const testing_support::TempDir& dir, int id)
    {
        // The id indexes the table directly without a range check, so callers must pass a valid
        // texture id.
        const QFTextureFile& file = kTextureFiles[static_cast<std::size_t>(id)];
        return dir / std::string(file.subFolder) / std::string(file.fileName);
    }
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(TextureCacheTest, MissingTextureSaysSoEachTime)
{
    frame(64, 8);
    // Starts as true so that the false checked below must have come from the call.
    bool result = true;
    EXPECT_EQ(captureErrors(elementWith(kTextureNoise, 1.0f), result), "QFRender: texture for noise type 3 is missing\n");
    EXPECT_FALSE(result);
    EXPECT_EQ(captureErrors(elementWith(kTextureWaterDrops, 1.0f), result),
              "QFRender: texture for noise type 15 is missing\n");
    EXPECT_FALSE(result);
    // The first argument of pixels() picks the depth: 0 for 8 bits, 1 for 16 and 2 for 32.
    EXPECT_EQ(cache.pixels(0, kTextureNoise), nullptr);
}

TEST_F(TextureCacheTest, OnlySixteenBitGreyscaleTiffsAreAccepted)
{
    frame(64, 8);
    writeGreyTiff8(localFile(kTextureSpots));
    const std::string mismatch =
        "QFRender: texture '" + localFile(kTextureSpots).string() + "' format mismatch. expected 16-bit grayscale tiff\n";
    // The second attempt shows that a rejected file is reported again, not silently remembered.
    // Counting the prefix pins one message per call, while the substring match leaves room for
    // other text on the stream.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool result = true;
        const std::string errors = captureErrors(elementWith(kTextureSpots, 1.0f), result);
        EXPECT_FALSE(result);
        EXPECT_THAT(errors, HasSubstr(mismatch));
        EXPECT_EQ(countOf(errors, "QFRender: "), 1);
    }

    // Here the file exists but is no image, so the message must differ from the one for a missing
    // texture.
    std::filesystem::create_directories(localFile(kTextureDiffraction).parent_path());
    std::FILE* file = std::fopen(localFile(kTextureDiffraction).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a tiff", file);
    std::fclose(file);
    bool result = true;
    const std::string errors = captureErrors(elementWith(kTextureDiffraction, 1.0f), result);
    EXPECT_FALSE(result);
    EXPECT_THAT(errors, HasSubstr("QFRender: texture '" + localFile(kTextureDiffraction).string() +
                                  "' could not be loaded\n"));
}

TEST_F(TextureCacheTest, ATextureWhosePixelsCannotBeReadIsNotLoaded)
{
    // The header promises 4096 rows of an 8 × 8 texture: FreeImage hands back
    // a bitmap all the same, most of it never read from the file.
    frame(64, 16);
    writeGreyTiff16(localFile(kTextureGrime), 8, 8, flatGrey);
    patchTiffTag(localFile(kTextureGrime), 257, 4096); // ImageLength
    const std::string failed = "QFRender: texture '" + localFile(kTextureGrime).string() + "' could not be loaded\n";
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool result = true;
        const std::string errors = captureErrors(elementWith(kTextureGrime, 1.0f), result);
        EXPECT_FALSE(result);
        EXPECT_EQ(countOf(errors, failed), 1);
        // The bitmap that FreeImage handed back must not end up in the cache, or the second
        // attempt would succeed with unread pixels.
        EXPECT_EQ(cache.pixels(1, kTextureGrime), nullptr);
    }
}

TEST_F(TextureCacheTest, TextureOnlyInTheSharedFolderIsFoundThere)
{
    frame(64, 16);
    // Gives the per-user folder a sub-folder but no texture, so the search has to go on to the
    // shared folder.
    std::filesystem::create_directories(local / "lens");
    writeGreyTiff16(sharedFile(kTextureDust), 32, 16, flatGrey);
    ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureDust, 0.25f), context));
    EXPECT_EQ(cache.info(1, kTextureDust).width, 32);

    // With the file in both folders, the per-user one wins.
    writeGreyTiff16(localFile(kTextureSalt), 8, 4, flatGrey);
    // The widths differ, 8 against 16, so the cached width tells which of the two files was read.
    writeGreyTiff16(sharedFile(kTextureSalt), 16, 4, flatGrey);
    ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureSalt, 1.0f), context));
    EXPECT_EQ(cache.info(1, kTextureSalt).width, 8);
}

TEST_F(TextureCacheTest, TextureIsLoadedOncePerDepth)
{
    frame(16, 8);
    writeGreyTiff16(localFile(kTextureBokeh), 16, 8, flatGrey);
    // The scale factor is 2 × (output width / texture width) × texture scale, here 2 × (16 / 16) ×
    // 0.5 = 1, so the pixels are used as loaded.
    ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureBokeh, 0.5f), context));
    const std::uint8_t* cached = cache.pixels(0, kTextureBokeh);
    ASSERT_NE(cached, nullptr);

    // The file is gone: a second element at the same depth only rescales.
    std::filesystem::remove(localFile(kTextureBokeh));
    // The factor is now 4, turning 16 columns into 64. With the file deleted this can only work
    // from the cached pixels, and the unchanged pointer below confirms it.
    ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureBokeh, 2.0f), context));
    EXPECT_EQ(cache.pixels(0, kTextureBokeh), cached);
    EXPECT_EQ(context.textureWidth, 64);

    // Another depth needs the file again.
    frame(16, 32);
    bool result = true;
    EXPECT_EQ(captureErrors(elementWith(kTextureBokeh, 1.0f), result), "QFRender: texture for noise type 4 is missing\n");
    EXPECT_FALSE(result);
}

TEST_F(TextureCacheTest, TheSameScaledSizeIsNotResampledAgain)
{
    frame(16, 16);
    writeGreyTiff16(localFile(kTextureBokeh), 16, 8, flatGrey);
    // A factor of 2 × 1 × 0.25 = 0.5 makes an 8 × 4 copy, so the scaled path is taken and not the
    // cached original.
    ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureBokeh, 0.25f), context));
    const std::uint8_t* first = cache.scaled();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(context.texturePixels, first);

    // The next frame asks for the same texture at the same size: the copy
    // stays, and so does what the context points at.
    ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureBokeh, 0.25f), context));
    EXPECT_EQ(cache.scaled(), first);
    EXPECT_EQ(context.texturePixels, first);
    EXPECT_EQ(context.textureWidth, 8);

    // Another size is resampled.
    ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureBokeh, 2.0f), context));
    EXPECT_EQ(context.textureWidth, 64);
    EXPECT_EQ(context.texturePixels, cache.scaled());
}

TEST_F(TextureCacheTest, WhileHeldACopyThatGivesWayStaysAndIsFoundAgain)
{
    // The bands of one pass ask for their elements' textures in turn: each
    // keeps drawing from the copy it was given, and a copy asked for again
    // is the same pixels, not a new resample.
    frame(16, 16);
    writeGreyTiff16(localFile(kTextureBokeh), 16, 8, flatGrey);
    // A ramp from 0 to 15 × 4096 = 61440, which still fits 16 bits and cannot be mistaken for the
    // flat grey of the other texture.
    writeGreyTiff16(localFile(kTextureDirt), 16, 8, [](int x, int) { return static_cast<std::uint16_t>(x * 4096); });
    // Has the same width and depth as the first context but its own texture pointer, as a second
    // band would.
    QFRenderContext other = context;
    {
        // The hold lasts for this block. Within it, a copy replaced by another must stay valid
        // because a context may still point at it.
        const QFTextureHold hold(&cache);
        ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureBokeh, 0.25f), context));
        const std::uint8_t* const bokeh = context.texturePixels;
        // Copied by value before the second texture is requested, so that overwriting the held
        // memory would show in the comparison below.
        const std::vector<std::uint8_t> bokehPixels(bokeh, bokeh + 8 * 4);
        ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureDirt, 0.25f), other));
        EXPECT_NE(other.texturePixels, bokeh);
        EXPECT_EQ(context.texturePixels, bokeh);
        EXPECT_EQ(std::vector<std::uint8_t>(bokeh, bokeh + 8 * 4), bokehPixels);
        // Asking for the first texture again must return the very same address and make that copy
        // the current one again.
        ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureBokeh, 0.25f), other));
        EXPECT_EQ(other.texturePixels, bokeh);
        EXPECT_EQ(cache.scaled(), bokeh);
    }
    // Released: the most recent copy stays, and one that gives way goes.
    EXPECT_EQ(cache.scaled(), context.texturePixels);
    // The first context still points at the earlier copy, which may now be freed, so it is only
    // read again after this call has set it anew.
    ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureDirt, 0.25f), context));
    EXPECT_EQ(cache.scaled(), context.texturePixels);
}

TEST_F(TextureCacheTest, ScaledToSpanTwiceTheOutputWidth)
{
    writeGreyTiff16(localFile(kTextureNoise), 2048, 2048, [](int x, int y) { return static_cast<std::uint16_t>(x ^ y); });

    frame(1024, 8);
    // The factor is 2 × (1024 / 2048) × 0.25 = 0.25, so 2048 becomes 512 on both sides. At 8 bits
    // a row takes one byte per pixel with no padding.
    ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureNoise, 0.25f), context));
    EXPECT_EQ(context.textureWidth, 512);
    EXPECT_EQ(context.textureHeight, 512);
    EXPECT_EQ(context.textureRowBytes, 512);
    EXPECT_EQ(context.texturePixels, cache.scaled());
    EXPECT_NE(cache.scaled(), nullptr);

    frame(2048, 8);
    // The factor is 2 × (2048 / 2048) × 0.5 = 1. No copy is made, the previous one is dropped, and
    // the context points straight at the cached pixels.
    ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureNoise, 0.5f), context));
    EXPECT_EQ(cache.scaled(), nullptr);
    EXPECT_EQ(context.texturePixels, cache.pixels(0, kTextureNoise));
    EXPECT_EQ(context.textureWidth, 2048);
    EXPECT_EQ(context.textureHeight, 2048);
}

TEST_F(TextureCacheTest, ScaledSizeIsAtLeastOnePixel)
{
    writeGreyTiff16(localFile(kTextureDirt), 8, 4, flatGrey);
    frame(8, 8);
    // At 0.001 the width would be 8 × 0.002 = 0.016 pixels. NaN fails every ordered comparison, so
    // it has to end up at one pixel as well.
    for (const float scale : {0.0f, -3.0f, 0.001f, std::numeric_limits<float>::quiet_NaN()}) {
        ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureDirt, scale), context)) << scale;
        EXPECT_EQ(context.textureWidth, 1) << scale;
        EXPECT_EQ(context.textureHeight, 1) << scale;
    }
}

TEST_F(TextureCacheTest, AHugeScaleIsHeldToABoundedCopyOfTheSameAspect)
{
    // A texture scale from a file can be anything: the copy stays near 64 M
    // pixels instead of the 16384 × 16384 that the side limit alone allows.
    writeGreyTiff16(localFile(kTextureDirt), 16, 8, flatGrey);
    frame(16, 8);
    for (const float scale : {1.0e6f, std::numeric_limits<float>::infinity()}) {
        ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureDirt, scale), context)) << scale;
        const double pixels = static_cast<double>(context.textureWidth) * context.textureHeight;
        // The extra 0.1 % leaves room for rounding the sides to whole pixels. A 2:1 copy at the
        // limit is about 11585 × 5793.
        EXPECT_LE(pixels, 64.0 * 1024 * 1024 * 1.001) << scale;
        // The lower bound shows that the copy is shrunk only as far as the limit demands.
        EXPECT_GT(pixels, 60.0 * 1024 * 1024) << scale;
        EXPECT_NEAR(static_cast<double>(context.textureWidth) / context.textureHeight, 2.0, 0.001) << scale;
    }
}

TEST_F(TextureCacheTest, ValuesBecomeTheDepthOfTheOutput)
{
    // One row 0, 32768, 65535; at texture scale 0.5 on a 3-wide output the
    // texture is used unscaled.
    writeGreyTiff16(localFile(kTextureGrime), 3, 1, [](int x, int) {
        const std::uint16_t values[] = {0, 32768, 65535};
        return values[x];
    });
    const QFElementRecord element = elementWith(kTextureGrime, 0.5f);

    // One cache serves all three depths in turn, so each step must produce its own converted
    // pixels and not reuse those of the depth before.
    frame(3, 8);
    ASSERT_TRUE(getElementTexture(cache, element, context));
    EXPECT_EQ(context.textureDepth, 8);
    EXPECT_EQ(context.textureRowBytes, 3);
    EXPECT_EQ(context.noiseAmount, 0.75f);
    EXPECT_EQ(context.noisePosition, -0.5f);
    EXPECT_THAT(std::vector<std::uint8_t>(context.texturePixels, context.texturePixels + 3), ::testing::ElementsAre(0, 128, 255));

    frame(3, 16);
    ASSERT_TRUE(getElementTexture(cache, element, context));
    EXPECT_EQ(context.textureDepth, 16);
    std::uint16_t sixteen[3];
    // The context exposes plain bytes, and copying them out avoids reading them through a pointer
    // of another type.
    std::memcpy(sixteen, context.texturePixels, sizeof(sixteen));
    EXPECT_THAT(sixteen, ::testing::ElementsAre(0, 32768, 65535));

    frame(3, 32);
    ASSERT_TRUE(getElementTexture(cache, element, context));
    EXPECT_EQ(context.textureDepth, 32);
    EXPECT_EQ(context.textureRowBytes, 12);
    float floats[3];
    std::memcpy(floats, context.texturePixels, sizeof(floats));
    // Full scale is 65535, so white is exactly 1 and the middle value lies slightly above one
    // half.
    EXPECT_THAT(floats, ::testing::ElementsAre(0.0f, 32768.0f / 65535.0f, 1.0f));
    EXPECT_EQ(cache.info(2, kTextureGrime).depth, 32);
}

TEST_F(TextureCacheTest, ScalingKeepsAnEvenTextureEvenAtEveryDepth)
{
    writeGreyTiff16(localFile(kTextureScratches), 6, 4, flatGrey); // 0x8000 everywhere
    const QFElementRecord element = elementWith(kTextureScratches, 2.0f); // s = 2 × (6 / 6) × 2 = 4

    frame(6, 8);
    ASSERT_TRUE(getElementTexture(cache, element, context));
    ASSERT_EQ(context.textureWidth, 24);
    ASSERT_EQ(context.textureHeight, 16);
    EXPECT_EQ(context.texturePixels, cache.scaled());
    // Resampling a constant image gives the constant back only if the filter weights add up to one
    // everywhere, including at the borders.
    EXPECT_TRUE(std::all_of(context.texturePixels, context.texturePixels + 24 * 16, [](std::uint8_t v) { return v == 128; }));

    frame(6, 16);
    ASSERT_TRUE(getElementTexture(cache, element, context));
    std::vector<std::uint16_t> sixteen(24 * 16);
    std::memcpy(sixteen.data(), context.texturePixels, sixteen.size() * 2);
    EXPECT_TRUE(std::all_of(sixteen.begin(), sixteen.end(), [](std::uint16_t v) { return v == 0x8000; }));

    frame(6, 32);
    ASSERT_TRUE(getElementTexture(cache, element, context));
    EXPECT_EQ(context.textureRowBytes, 24 * 4);
    std::vector<float> floats(24 * 16);
    std::memcpy(floats.data(), context.texturePixels, floats.size() * 4);
    const float half = 32768.0f / 65535.0f;
    // A small tolerance is allowed because weighted float sums may round, whereas the integer
    // depths must match exactly.
    EXPECT_TRUE(std::all_of(floats.begin(), floats.end(), [half](float v) { return std::abs(v - half) < 1e-6f; }));
}

TEST_F(TextureCacheTest, IdsOutsideTheTableAreRefusedWithoutTouchingTheContext)
{
    frame(8, 8);
    // Stands for whatever the context pointed at before. A refused id must leave the pointer and
    // the width as they were.
    const std::uint8_t marker = 7;
    context.texturePixels = &marker;
    context.textureWidth = 99;
    // 0 and 16 lie just outside the valid ids 1 to 15, and the others cover negative values up to
    // the extreme.
    for (const std::int32_t id : {0, 16, -1, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_FALSE(getElementTexture(cache, elementWith(id, 1.0f), context)) << id;
        EXPECT_EQ(context.texturePixels, &marker);
        EXPECT_EQ(context.textureWidth, 99);
    }
}

TEST_F(TextureCacheTest, ContextForgetsTheScaledCopyWhenItIsFreed)
{
    writeGreyTiff16(localFile(kTextureSoap), 8, 8, flatGrey);
    frame(8, 8);
    // The factor is 2, so the context points at the scaled copy, which is the memory the next call
    // frees.
    ASSERT_TRUE(getElementTexture(cache, elementWith(kTextureSoap, 1.0f), context));
    ASSERT_EQ(context.texturePixels, cache.scaled());

    frame(8, 12); // no such depth: the call fails after freeing the copy
    EXPECT_FALSE(getElementTexture(cache, elementWith(kTextureSoap, 1.0f), context));
    EXPECT_EQ(cache.scaled(), nullptr);
    // Had the failing call left this pointer alone, the context would refer to freed pixels.
    EXPECT_EQ(context.texturePixels, nullptr);
    EXPECT_EQ(context.textureWidth, 0);
    EXPECT_EQ(context.textureHeight, 0);
}

TEST_F(TextureCacheTest, ContextFormUsesTheContextsCache)
{
    writeGreyTiff16(localFile(kTextureFrozen), 4, 4, flatGrey);
    frame(4, 16);
    const QFElementRecord element = elementWith(kTextureFrozen, 0.5f);
    // The context has no cache yet, so this form must fail before the same call succeeds with one.
    EXPECT_FALSE(getElementTexture(element, context));
    context.textureCache = &cache;
    EXPECT_TRUE(getElementTexture(element, context));
    // The factor is 2 × (4 / 4) × 0.5 = 1, hence the cached 16-bit pixels and not a scaled copy.
    EXPECT_EQ(context.texturePixels, cache.pixels(1, kTextureFrozen));
}

TEST(ResourceFolder, EmptyFoldersAreNeverSearched)
{
    // A file that a lookup relative to the working directory would find.
    testing_support::TempDir work;
    // Joined to an empty folder name, the sub-folder and file name form a relative path, which
    // would lead to this file once the working directory is changed.
    writeGreyTiff16(work / "noise" / "noise_2K-repeat.tif", 2, 2, flatGrey);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    const QFResourceFolder empty("", "");
    std::string path = "stale";
    const bool found = empty.findFile("noise", "noise_2K-repeat.tif", path);
    // Restored before the checks, so that later tests run where they expect to and the temporary
    // folder is no longer the working directory when it is removed.
    std::filesystem::current_path(previous);
    EXPECT_FALSE(found);
    EXPECT_TRUE(path.empty());
}

TEST(ResourceFolder, ProcessFolderIsMadeOnceFromTheDataFolders)
{
    std::vector<const QFResourceFolder*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop changes it while threads run. Each
        // thread writes only its own slot, so the vector needs no lock, and the joins below come
        // before any slot is read.
        threads.emplace_back([&seen, i] { seen[i] = &QFResourceFolder::instance(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const QFResourceFolder* folder : seen) {
        EXPECT_EQ(folder, seen[0]);
    }
    EXPECT_EQ(seen[0]->sharedFolder(), platform::sharedDataFolder() + "/Quillane/ZarnelOrvane/QFRender/Resources/");
    EXPECT_EQ(seen[0]->localFolder(), platform::localDataFolder() + "/Quillane/ZarnelOrvane/QFRender/Resources/");
}

// ---- The generated textures, through the process's resource folder ---------------

TEST(GeneratedTextures, EveryIdHasASixteenBitGreyscaleFile)
{
    std::string path = "stale";
    EXPECT_FALSE(texturePath(kTextureNone, path));
    EXPECT_TRUE(path.empty());
    // The count is one past the last id, so it must be refused just like the id for no texture.
    EXPECT_FALSE(texturePath(kTextureIdCount, path));

    QFTextureCache cache;
    QFRenderContext context{};
    context.bitDepth = 16;
    for (std::int32_t id = 1; id < kTextureIdCount; ++id) {
        ASSERT_TRUE(texturePath(id, path)) << id;
        EXPECT_THAT(path, HasSubstr(std::string(kTextureFiles[static_cast<std::size_t>(id)].fileName)));
        QFElementRecord element;
        element.textureId = id;
        // The scaled width is twice the output width times the texture scale, whatever the file's
        // size, so a narrow frame keeps the copies small.
        context.width = 8;
        ASSERT_TRUE(getElementTexture(cache, element, context)) << path;
        // Reports the size of the loaded image, not of the scaled copy, so the shape of the file
        // itself is tested: noise textures are square, lens textures wider than high.
        const QFTextureInfo info = cache.info(1, id);
        if (id < kFirstLensTexture) {
            EXPECT_EQ(info.width, info.height) << path;
        } else {
            EXPECT_GT(info.width, info.height) << path;
        }
    }
}

/// Mean absolute difference between neighbouring columns x and x + 1
/// (wrapping at the right edge) over all rows, of a 16-bit image.
double columnStep(const std::uint16_t* image, const QFTextureInfo& info, int x)
{
    double sum = 0.0;
    for (int y = 0; y < info.height; ++y) {
        const std::uint16_t* row = image + static_cast<std::ptrdiff_t>(y) * info.width;
        // The 16-bit values are promoted to int before the subtraction, so a negative difference
        // does not wrap. For the last column the remainder gives 0, which compares the right edge
        // with the left one.
        sum += std::abs(row[x] - row[(x + 1) % info.width]);
    }
    return sum / info.height;
}

// The same measure between row y and the one after it, where the last row is compared with row 0.
// Like columnStep it takes rows to be packed, info.width values apart.
double rowStep(const std::uint16_t* image, const QFTextureInfo& info, int y)
{
    double sum = 0.0;
    const std::uint16_t* row = image + static_cast<std::ptrdiff_t>(y) * info.width;
    const std::uint16_t* next = image + static_cast<std::ptrdiff_t>((y + 1) % info.height) * info.width;
    for (int x = 0; x < info.width; ++x) {
        sum += std::abs(row[x] - next[x]);
    }
    return sum / info.width;
}

TEST(GeneratedTextures, NoiseTexturesTile)
{
    QFTextureCache cache;
    QFRenderContext context{};
    context.bitDepth = 16;
    for (std::int32_t id = 1; id < kFirstLensTexture; ++id) {
        QFElementRecord element;
        element.textureId = id;
        context.width = 8;
        ASSERT_TRUE(getElementTexture(cache, element, context)) << id;
        // Reads the cached full-size image, since resampling could smooth over a seam that the
        // file has.
        const auto* image = reinterpret_cast<const std::uint16_t*>(cache.pixels(1, id));
        const QFTextureInfo info = cache.info(1, id);
        // Across the seam the image changes no more than between any two
        // neighbouring columns or rows inside it.
        double largestColumnStep = 0.0;
        // Stops one short of the last column, because that step wraps round and is the seam being
        // judged.
        for (int x = 0; x + 1 < info.width; ++x) {
            largestColumnStep = std::max(largestColumnStep, columnStep(image, info, x));
        }
        double largestRowStep = 0.0;
        for (int y = 0; y + 1 < info.height; ++y) {
            largestRowStep = std::max(largestRowStep, rowStep(image, info, y));
        }
        // The limit comes from the image itself, so no fixed threshold has to suit both soft and
        // coarse noise. A seam that does not join would have a larger mean step than the roughest
        // pair of neighbours inside.
        EXPECT_LE(columnStep(image, info, info.width - 1), largestColumnStep) << id;
        EXPECT_LE(rowStep(image, info, info.height - 1), largestRowStep) << id;
    }
}

} // namespace
