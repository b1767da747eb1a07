/*
 * Writes small TIFF files with libtiff, loads them through loadUserImage and compares the
 * resulting FreeImage bitmaps pixel by pixel with known values. A Layout describes how samples are
 * stored, sampleAt gives the number belonging at each place, writeTiff puts it in the file and
 * valueAt fetches it back from the bitmap. The tests cover layouts whose sample values are kept,
 * layouts that are turned into 8-bit RGBA, and files that must be refused with a message while
 * nothing reaches stderr. Each written file has to be closed before it is loaded, which the Tiff
 * handle does at the end of its scope.
 */
#include "platform/TiffFile.h"
#include "platform/UserImageFile.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::loadUserImage;
using platform::readUserImageHeader;

// Neither size is a multiple of the 16-pixel tile, and 18 rows do not divide into strips of 5, so
// edge tiles are padded and the last strip holds only 3 rows.
constexpr std::uint32_t kWidth = 20;
constexpr std::uint32_t kHeight = 18;

/// How a test file stores its samples.
struct Layout {
    const char* what;
    std::uint16_t bits;
    std::uint16_t format;
    std::uint16_t samples;
    std::uint16_t photometric;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    bool tiled = false;
    std::uint16_t compression = COMPRESSION_NONE;
};

/// Every sample of every test file: whole numbers below 256 for the first
/// four samples, distinct per sample and place, exact as halfs and floats
/// too (16-bit files hold them times 250).
std::uint32_t sampleAt(std::uint32_t x, std::uint32_t y, std::uint32_t sample)
{
    // For x = 2, y = 1, sample 1 this is 1 + 2 + 3 + 50 = 56. The largest value among the first
    // four samples is 1 + 19 + 51 + 150 = 221, which fits a byte, and times 250 gives 55250, which
    // fits 16 bits.
    return 1 + x + 3 * y + 50 * sample;
}

/// A whole number below 2048 as a half float.
std::uint16_t halfOf(std::uint32_t n)
{
    // Finds the highest set bit of n, which must be at least 1. For n = 5 the exponent is 2 and
    // the mantissa (5 << 10 >> 2) & 0x3FF = 256; with the bias of 15 the result is 17 << 10 | 256
    // = 0x4500, the half for 5.0. Below 2048 the right shift drops no set bits.
    int exponent = 0;
    while ((std::uint32_t{2} << exponent) <= n) {
        ++exponent;
    }
    const std::uint32_t mantissa = ((n << 10) >> exponent) & 0x3FF;
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(exponent + 15) << 10) | mantissa);
}

/// Appends sample `value` to `bytes` as the layout stores it.
void putSample(std::vector<std::uint8_t>& bytes, const Layout& layout, std::uint32_t value)
{
    // Zeroed because the 32-bit integer layout sets only the first byte below but appends all
    // four.
    std::uint8_t raw[4] = {};
    if (layout.format == SAMPLEFORMAT_IEEEFP && layout.bits == 32) {
        const auto f = static_cast<float>(value);
        std::memcpy(raw, &f, 4);
    } else if (layout.format == SAMPLEFORMAT_IEEEFP) {
        const std::uint16_t h = halfOf(value);
        std::memcpy(raw, &h, 2);
    } else if (layout.bits == 16) {
        const auto v = static_cast<std::uint16_t>(value * 250);
        std::memcpy(raw, &v, 2);
    } else {
        raw[0] = static_cast<std::uint8_t>(value);
    }
    // Appends just the bytes the sample occupies: 1, 2 or 4. Samples are in the machine's byte
    // order, which is what libtiff expects from its caller.
    bytes.insert(bytes.end(), raw, raw + layout.bits / 8);
}

// Closing a file opened for writing also writes out its pending data and directory, so a test file
// is complete only once its handle is gone.
struct TiffClose {
    void operator()(TIFF* tiff) const noexcept { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffClose>;

/// Writes a kWidth × kHeight file of `layout` holding sampleAt everywhere,
/// in strips of 5 rows or in tiles of 16 × 16.
void writeTiff(const std::filesystem::path& path, const Layout& layout)
{
    // Closed on each way out, including the early return for strips, so the caller can load the
    // file as soon as this returns.
    const Tiff tiff(TIFFOpen(path.c_str(), "w"));
    ASSERT_NE(tiff, nullptr);
    TIFF* t = tiff.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, layout.format);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, layout.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, layout.compression);
    const bool rgb = layout.photometric == PHOTOMETRIC_RGB;
    // Samples beyond the colour ones have to be declared as extra: the first as alpha not
    // multiplied into the colour, the others as unspecified. RGB with 5 samples gives two extras,
    // one alpha and one unspecified.
    if (layout.samples > (rgb ? 3 : 1)) {
        std::vector<std::uint16_t> extra(layout.samples - (rgb ? 3u : 1u), EXTRASAMPLE_UNSPECIFIED);
        extra[0] = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(extra.size()), extra.data());
    }
    const bool separate = layout.planar == PLANARCONFIG_SEPARATE;
    // Separate planes turn one pass of multi-sample pixels into several passes of single samples:
    // RGBA is 4 planes with 1 sample per pixel, or 1 plane with 4.
    const std::uint32_t planes = separate ? layout.samples : 1;
    const std::uint32_t perPixel = separate ? 1 : layout.samples;
    // The samples of columns [left, left + width) of row y in plane p.
    const auto row = [&](std::uint32_t y, std::uint32_t p, std::uint32_t left, std::uint32_t width) {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t x = left; x < left + width; ++x) {
            for (std::uint32_t s = 0; s < perPixel; ++s) {
                // Places outside the image occur only in tile padding and are stored as 0. In
                // separate planes the plane number takes the role of the sample number.
                putSample(bytes, layout, x < kWidth && y < kHeight ? sampleAt(x, y, separate ? p : s) : 0);
            }
        }
        return bytes;
    };
    if (!layout.tiled) {
        // Must be set before the first row is written, since libtiff fixes the strip layout at
        // that point. Rows then go in from top to bottom, one plane after the other.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 5u);
        for (std::uint32_t p = 0; p < planes; ++p) {
            for (std::uint32_t y = 0; y < kHeight; ++y) {
                std::vector<std::uint8_t> line = row(y, p, 0, kWidth);
                ASSERT_EQ(TIFFWriteScanline(t, line.data(), y, static_cast<std::uint16_t>(p)), 1);
            }
        }
        return;
    }
    constexpr std::uint32_t kTile = 16;
    TIFFSetField(t, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, kTile);
    for (std::uint32_t p = 0; p < planes; ++p) {
        for (std::uint32_t top = 0; top < kHeight; top += kTile) {
            for (std::uint32_t left = 0; left < kWidth; left += kTile) {
                std::vector<std::uint8_t> tile;
                // A tile is always written whole, 16 rows of 16 columns. The tile at left = 16
                // holds image columns 16 to 19 and 12 columns of padding; with 20 × 18 pixels
                // there are four tiles in a plane.
                for (std::uint32_t y = top; y < top + kTile; ++y) {
                    const std::vector<std::uint8_t> part = row(y, p, left, kTile);
                    tile.insert(tile.end(), part.begin(), part.end());
                }
                ASSERT_GE(TIFFWriteTile(t, tile.data(), left, top, 0, static_cast<std::uint16_t>(p)), 0);
            }
        }
    }
}

/// The value a bitmap holds for `channel` (0 red or grey, 1 green, 2 blue,
/// 3 alpha) at (x, y), counting rows from the top, as a number.
double valueAt(FIBITMAP* bitmap, std::uint32_t x, std::uint32_t y, int channel)
{
    const BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(kHeight - 1 - y));
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    if (type == FIT_BITMAP) {
        // Grey has a single byte per pixel, so the channel plays no part.
        if (bpp == 8) {
            return row[x];
        }
        // FreeImage's byte order within a pixel depends on the platform, hence its own offset
        // constants. The multiplication comes before the division: pixel 2 at 24 bits starts at 2
        // * 24 / 8 = 6.
        const int offsets[] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA};
        return row[x * bpp / 8 + static_cast<unsigned>(offsets[channel])];
    }
    // The types left over here, RGBA16 and RGBAF, have four channels.
    const unsigned channels = type == FIT_UINT16 || type == FIT_FLOAT ? 1 : (type == FIT_RGB16 || type == FIT_RGBF ? 3 : 4);
    // Counts in samples, not bytes: green of pixel 2 in an RGB16 row is sample 2 * 3 + 1 = 7,
    // which starts at byte 14.
    const std::size_t at = x * channels + static_cast<unsigned>(channel);
    if (type == FIT_FLOAT || type == FIT_RGBF || type == FIT_RGBAF) {
        float value = 0;
        // Copied out because the row is a plain byte pointer; reading it through a float pointer
        // would break the aliasing rules.
        std::memcpy(&value, row + at * 4, 4);
        return value;
    }
    std::uint16_t value = 0;
    std::memcpy(&value, row + at * 2, 2);
    return value;
}

// Expects the load to give no bitmap and hands back the message, so that callers can compare it
// later.
std::string loadError(const std::filesystem::path& path)
{
    std::string error;
    EXPECT_EQ(loadUserImage(path.c_str(), error), nullptr) << path;
    return error;
}

// Follows each layout from file to bitmap and checks the type, the depth and all channels of all
// pixels.
TEST(TiffFile, SamplesOfEightSixteenAndFloatBitsKeepTheirValues)
{
    const testing_support::TempDir dir;
    constexpr auto kUint = SAMPLEFORMAT_UINT;
    constexpr auto kFloat = SAMPLEFORMAT_IEEEFP;
    constexpr auto kGrey = PHOTOMETRIC_MINISBLACK;
    constexpr auto kRgb = PHOTOMETRIC_RGB;
    constexpr auto kSeparate = PLANARCONFIG_SEPARATE;
    constexpr auto kContig = PLANARCONFIG_CONTIG;
    struct Case {
        Layout layout;
        FREE_IMAGE_TYPE type;
        unsigned bpp;
        int channels; ///< the bitmap's: 1 grey, 3 RGB, 4 RGBA
    };
    // Members left out of a layout take its defaults: contiguous, in strips, uncompressed. Grey
    // with alpha is expected as RGBA, halfs as 32-bit floats, and a fifth sample is dropped.
    const std::vector<Case> cases = {
        {{"8-bit grey", 8, kUint, 1, kGrey, kContig, false, COMPRESSION_ADOBE_DEFLATE}, FIT_BITMAP, 8, 1},
        {{"8-bit grey and alpha", 8, kUint, 2, kGrey}, FIT_BITMAP, 32, 4},
        {{"8-bit RGB", 8, kUint, 3, kRgb, kContig, false, COMPRESSION_LZW}, FIT_BITMAP, 24, 3},
        {{"8-bit RGBA in planes", 8, kUint, 4, kRgb, kSeparate}, FIT_BITMAP, 32, 4},
        {{"8-bit RGBA and a sample more", 8, kUint, 5, kRgb}, FIT_BITMAP, 32, 4},
        {{"16-bit grey in tiles", 16, kUint, 1, kGrey, kContig, true, COMPRESSION_ADOBE_DEFLATE}, FIT_UINT16, 16, 1},
        {{"16-bit grey and alpha", 16, kUint, 2, kGrey}, FIT_RGBA16, 64, 4},
        {{"16-bit RGB in planes", 16, kUint, 3, kRgb, kSeparate}, FIT_RGB16, 48, 3},
        {{"16-bit RGBA in tiles", 16, kUint, 4, kRgb, kContig, true}, FIT_RGBA16, 64, 4},
        {{"float grey", 32, kFloat, 1, kGrey}, FIT_FLOAT, 32, 1},
        {{"float RGB in tiles", 32, kFloat, 3, kRgb, kContig, true}, FIT_RGBF, 96, 3},
        {{"float RGBA in tiled planes", 32, kFloat, 4, kRgb, kSeparate, true}, FIT_RGBAF, 128, 4},
        {{"half RGB", 16, kFloat, 3, kRgb}, FIT_RGBF, 96, 3},
        {{"half grey and alpha", 16, kFloat, 2, kGrey}, FIT_RGBAF, 128, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.what);
        // Every case overwrites the same file, so the order is write, read the header, load.
        const std::filesystem::path path = dir / "image.tif";
        writeTiff(path, c.layout);
        std::string error;
        const auto header = readUserImageHeader(path.c_str(), error);
        ASSERT_TRUE(header.has_value()) << error;
        EXPECT_EQ(header->format, FIF_TIFF);
        EXPECT_EQ(header->width, kWidth);
        EXPECT_EQ(header->height, kHeight);
        const platform::FreeImageBitmap bitmap = loadUserImage(path.c_str(), error);
        ASSERT_NE(bitmap, nullptr) << error;
        EXPECT_EQ(FreeImage_GetImageType(bitmap.get()), c.type);
        EXPECT_EQ(FreeImage_GetBPP(bitmap.get()), c.bpp);
        EXPECT_EQ(FreeImage_GetWidth(bitmap.get()), kWidth);
        EXPECT_EQ(FreeImage_GetHeight(bitmap.get()), kHeight);
        const bool greyFile = c.layout.photometric == kGrey;
        // Only 16-bit whole numbers were multiplied by 250 when written; halfs are also 16 bits
        // wide but hold the plain number. Sample 1 at the top left is 51, so it reads as 12750 in
        // a 16-bit integer file and 51 in the others.
        const double scale = c.layout.format == kUint && c.layout.bits == 16 ? 250.0 : 1.0;
        // Mismatches are counted and reported once, as an RGBA case makes 20 * 18 * 4 = 1440
        // comparisons.
        int wrong = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                for (int channel = 0; channel < c.channels; ++channel) {
                    // Grey spreads over red, green and blue; the sample after
                    // the colour is alpha.
                    const std::uint32_t sample = channel == 3 ? (greyFile ? 1u : 3u) : (greyFile ? 0u : std::uint32_t(channel));
                    // Exact equality is right here: whole numbers of this size have no rounding in
                    // bytes, 16-bit integers, halfs or floats.
                    wrong += valueAt(bitmap.get(), x, y, channel) == sampleAt(x, y, sample) * scale ? 0 : 1;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Palette, bilevel and CMYK files have no matching bitmap type among those above and are expected
// as 32-bit RGBA with full alpha.
TEST(TiffFile, OtherLayoutsBecomeEightBitRgba)
{
    const testing_support::TempDir dir;
    // Writes a file of two pixels in one row and returns its path. The extra callback runs before
    // the row is written, because tags that shape the data must be set first; the handle closes on
    // return, so the file is ready to load.
    const auto write = [&](const char* name, std::uint16_t bits, std::uint16_t samples, std::uint16_t photometric,
                           const std::function<void(TIFF*)>& extra, std::vector<std::uint8_t> row) {
        const std::filesystem::path path = dir / name;
        const Tiff tiff(TIFFOpen(path.c_str(), "w"));
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, 2u);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        extra(tiff.get());
        EXPECT_EQ(TIFFWriteScanline(tiff.get(), row.data(), 0, 0), 1);
        return path;
    };
    std::vector<std::uint16_t> red(16);
    std::vector<std::uint16_t> green(16);
    std::vector<std::uint16_t> blue(16);
    // Sixteen entries, one for each 4-bit index. The factor 17 spreads 0 to 15 over 0 to 255, and
    // 257 widens 8 bits to the 16 bits of a TIFF colour map: 255 * 257 = 65535.
    for (std::uint16_t i = 0; i < 16; ++i) {
        red[i] = static_cast<std::uint16_t>(i * 17 * 257);
        green[i] = static_cast<std::uint16_t>((255 - i * 17) * 257);
        blue[i] = 128 * 257;
    }
    struct Case {
        std::filesystem::path path;
        std::vector<std::uint8_t> left; ///< red, green, blue, alpha
        std::vector<std::uint8_t> right;
    };
    // The palette byte 0x3C holds the indices 3 and 12: red is 3 * 17 = 51 and 12 * 17 = 204,
    // green the reverse. In the bilevel byte 0x80 the first bit is 1, which means black when zero
    // is white. For CMYK, full cyan removes all red, and full black removes every colour.
    const std::vector<Case> cases = {
        {write(
             "palette.tif", 4, 1, PHOTOMETRIC_PALETTE,
             [&](TIFF* t) { TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()); }, {0x3C}),
         {51, 204, 128, 255}, {204, 51, 128, 255}},
        {write("bilevel.tif", 1, 1, PHOTOMETRIC_MINISWHITE, [](TIFF*) {}, {0x80}), {0, 0, 0, 255}, {255, 255, 255, 255}},
        {write(
             "cmyk.tif", 8, 4, PHOTOMETRIC_SEPARATED, [](TIFF* t) { TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK); },
             {255, 0, 0, 0, 0, 0, 0, 255}),
         {0, 255, 255, 255}, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        std::string error;
        const platform::FreeImageBitmap bitmap = loadUserImage(c.path.c_str(), error);
        ASSERT_NE(bitmap, nullptr) << error;
        ASSERT_EQ(FreeImage_GetImageType(bitmap.get()), FIT_BITMAP);
        ASSERT_EQ(FreeImage_GetBPP(bitmap.get()), 32u);
        const BYTE* pixels = FreeImage_GetScanLine(bitmap.get(), 0);
        for (int x = 0; x < 2; ++x) {
            const BYTE* p = pixels + 4 * x;
            EXPECT_THAT((std::vector<std::uint8_t>{p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE], p[FI_RGBA_ALPHA]}),
                        ::testing::ElementsAreArray(x == 0 ? c.left : c.right))
                << x;
        }
    }
}

// FreeImage's TIFF reader asserts on the corpus file (a 32-bit float CMYK
// layout) and takes the process down; libtiff's own messages reach the
// terminal through its default handlers. Both must stay out.
TEST(TiffFile, DamagedAndUnsupportedFilesAreRefusedWithoutAWordOnTheTerminal)
{
    const testing_support::TempDir dir;
    // Signed samples and 32-bit whole numbers are well-formed TIFF, so these two are refused for
    // their sample type, not for damage.
    writeTiff(dir / "signed.tif", {"signed", 16, SAMPLEFORMAT_INT, 1, PHOTOMETRIC_MINISBLACK});
    writeTiff(dir / "wide.tif", {"32-bit", 32, SAMPLEFORMAT_UINT, 1, PHOTOMETRIC_MINISBLACK});
    writeTiff(dir / "deflated.tif",
              {"deflated", 8, SAMPLEFORMAT_UINT, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, false,
               COMPRESSION_ADOBE_DEFLATE});
    // The first strip's compressed bytes follow the 8-byte header.
    std::vector<char> bytes(std::filesystem::file_size(dir / "deflated.tif"));
    std::ifstream(dir / "deflated.tif", std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Overwrites the start of the zlib stream, whose first byte must name the deflate method; the
    // TIFF directory stays intact, so the failure comes while decoding.
    std::memset(bytes.data() + 8, 0xFF, 4);
    std::ofstream(dir / "corrupt.tif", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file whose writer stopped after its first row: its later strips
    // have no bytes.
    {
        const Tiff unfinished(TIFFOpen((dir / "unfinished.tif").c_str(), "w"));
        TIFFSetField(unfinished.get(), TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(unfinished.get(), TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(unfinished.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(unfinished.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(unfinished.get(), TIFFTAG_ROWSPERSTRIP, 5u);
        std::vector<std::uint8_t> row(kWidth, 7);
        ASSERT_EQ(TIFFWriteScanline(unfinished.get(), row.data(), 0, 0), 1);
    }
    // A sound file with a tag libtiff does not know (its Software tag
    // renumbered): it loads, with libtiff's warnings kept off the terminal.
    {
        // The inner scope closes the file, so the bytes read back below include its directory.
        const Tiff tiff(TIFFOpen((dir / "unknown-tag.tif").c_str(), "w"));
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, 2u);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff.get(), TIFFTAG_SOFTWARE, "test");
        std::vector<std::uint8_t> row{10, 20};
        ASSERT_EQ(TIFFWriteScanline(tiff.get(), row.data(), 0, 0), 1);
    }
    std::vector<std::uint8_t> tagged(std::filesystem::file_size(dir / "unknown-tag.tif"));
    std::ifstream(dir / "unknown-tag.tif", std::ios::binary)
        .read(reinterpret_cast<char*>(tagged.data()), static_cast<std::streamsize>(tagged.size()));
    // Reads two bytes as a little-endian number, the order libtiff writes on a little-endian
    // machine.
    const auto word = [&](std::size_t at) { return static_cast<std::uint32_t>(tagged[at] | tagged[at + 1] << 8); };
    // Bytes 4 to 7 of the header give the offset of the first directory.
    const std::size_t directory = word(4) | static_cast<std::size_t>(word(6)) << 16;
    // A directory opens with a 2-byte count, followed by entries of 12 bytes that each start with
    // their tag number; entry 1 is therefore at directory + 14.
    for (std::size_t entry = 0; entry < word(directory); ++entry) {
        const std::size_t at = directory + 2 + 12 * entry;
        if (word(at) == TIFFTAG_SOFTWARE) {
            tagged[at] = 0xE8; // tag 65000
            tagged[at + 1] = 0xFD;
        }
    }
    // The whole file is already in memory, so it can be truncated and written again under its own
    // name.
    std::ofstream(dir / "unknown-tag.tif", std::ios::binary)
        .write(reinterpret_cast<const char*>(tagged.data()), static_cast<std::streamsize>(tagged.size()));
    std::filesystem::copy_file(ORV_FUZZ_CORPUS "/fuzz_user_images/tiff-assert.tif", dir / "assert.tif");
    std::ofstream(dir / "text.tif") << "plain text";

    ::testing::internal::CaptureStderr();
    // Loads everything while stderr is captured and only keeps the messages; the comparisons wait
    // until the capture has ended.
    const std::string assertError = loadError(dir / "assert.tif");
    const std::string signedError = loadError(dir / "signed.tif");
    const std::string wideError = loadError(dir / "wide.tif");
    const std::string corruptError = loadError(dir / "corrupt.tif");
    const std::string unfinishedError = loadError(dir / "unfinished.tif");
    const std::string textError = loadError(dir / "text.tif");
    std::string error;
    const platform::FreeImageBitmap unknownTag = loadUserImage((dir / "unknown-tag.tif").c_str(), error);
    // Ends the capture before the first ASSERT, which could otherwise leave the test with stderr
    // still redirected.
    const std::string said = ::testing::internal::GetCapturedStderr();

    ASSERT_NE(unknownTag, nullptr) << error;
    // One byte per pixel, so index 1 is the second pixel of the row.
    EXPECT_EQ(FreeImage_GetScanLine(unknownTag.get(), 0)[1], 20);

    // The prefix shared by all refusals: the full path and the format.
    const auto start = [&](const char* name) { return "cannot read " + (dir / name).string() + " as TIFF: "; };
    EXPECT_EQ(assertError, start("assert.tif") + "it holds 32-bit float samples of CMYK, which this reader does not "
                                                  "decode");
    EXPECT_EQ(signedError, start("signed.tif") + "it holds 16-bit signed integer samples of grey, which this reader "
                                                  "does not decode");
    EXPECT_EQ(wideError, start("wide.tif") + "Sorry, can not handle images with 32-bit samples");
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(corruptError.rfind(start("corrupt.tif"), 0), 0u) << corruptError;
    EXPECT_EQ(unfinishedError.rfind(start("unfinished.tif"), 0), 0u) << unfinishedError;
    EXPECT_EQ(textError.rfind(start("text.tif"), 0), 0u) << textError;
    // Covers the refused files and the one that loads with an unknown tag alike.
    EXPECT_EQ(said, "");
}

} // namespace
