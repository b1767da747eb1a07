#include "platform/ImageSizeCheck.h"
#include "platform/UserImageFile.h"

#include "support/ImageFileFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using platform::checkImageSize;
using platform::ImageSizeCheck;
using Verdict = ImageSizeCheck::Verdict;
using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const char* characters)
{
    return Bytes(characters, characters + std::char_traits<char>::length(characters));
}

Bytes le16(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

Bytes be16(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

Bytes be32(std::uint32_t v)
{
    return be16(v >> 16) + be16(v & 0xFFFF);
}

Bytes le32(std::uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

/// A GIF whose screen is 16 x 16 with a global table of 4 colours, a
/// comment and a graphic control extension, then an image of width x
/// height.
Bytes gif(std::uint32_t width, std::uint32_t height)
{
    return text("GIF89a") + le16(16) + le16(16) + Bytes{0x81, 0, 0} + Bytes(12, 0x40) + //
           Bytes{0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0} +                           // comment
           Bytes{0x21, 0xF9, 4, 0, 0, 0, 0, 0} +                                             // graphic control
           Bytes{0x2C} + le16(0) + le16(0) + le16(width) + le16(height) + Bytes{0} +         // image descriptor
           Bytes{2, 2, 0x4C, 0x01, 0, 0x3B};
}

/// An SGI header of `dimension` dimensions, 512 bytes long.
Bytes sgi(std::uint32_t dimension, std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    Bytes header = be16(474) + Bytes{0, 1} + be16(dimension) + be16(x) + be16(y) + be16(z);
    header.resize(512, 0);
    return header;
}

Bytes dds(std::uint32_t width, std::uint32_t height)
{
    Bytes header = text("DDS ") + le32(124) + le32(0x1007) + le32(height) + le32(width);
    header.resize(128, 0);
    return header;
}

/// A JPEG 2000 code stream's start: SOC, then SIZ with its image area
/// (x0, y0 to x1, y1) and `components` components.
Bytes codeStream(std::uint32_t x1, std::uint32_t y1, std::uint32_t x0, std::uint32_t y0, std::uint32_t components)
{
    Bytes siz = be16(0xFF4F) + be16(0xFF51) + be16(38 + 3 * components) + be16(0) + be32(x1) + be32(y1) + be32(x0) +
                be32(y0) + be32(x1) + be32(y1) + be32(0) + be32(0) + be16(components);
    for (std::uint32_t c = 0; c < components; ++c) {
        siz = siz + Bytes{7, 1, 1};
    }
    return siz;
}

Bytes box(const char* type, const Bytes& content)
{
    return be32(static_cast<std::uint32_t>(8 + content.size())) + text(type) + content;
}

Bytes jp2(const Bytes& stream)
{
    return box("jP  ", {0x0D, 0x0A, 0x87, 0x0A}) + box("ftyp", text("jp2 ") + be32(0) + text("jp2 ")) +
           box("jp2h", box("ihdr", Bytes(14, 0))) + box("jp2c", stream);
}

/// An icon directory of one entry whose image starts at byte 22, then the
/// image's first bytes.
Bytes ico(const Bytes& image)
{
    return Bytes{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0} + le32(static_cast<std::uint32_t>(image.size())) +
           le32(22) + image;
}

/// A bitmap icon's header: its width, its height (colour and mask rows)
/// and bit count.
Bytes iconBitmap(std::int32_t width, std::int32_t height, std::uint32_t bits)
{
    Bytes header = le32(40) + le32(static_cast<std::uint32_t>(width)) + le32(static_cast<std::uint32_t>(height)) +
                   le16(1) + le16(bits);
    header.resize(40, 0);
    return header;
}

ImageSizeCheck checkWhole(FREE_IMAGE_FORMAT format, const Bytes& file)
{
    return checkImageSize(format, file, file.size());
}

TEST(ImageSizeCheck, FormatsFreeImageSizesOnlyByDecodingAreSizedFromTheirHeaders)
{
    struct Case {
        const char* what;
        FREE_IMAGE_FORMAT format;
        Bytes file;
        std::uint32_t width;
        std::uint32_t height;
        std::size_t needed; ///< bytes the check reads
    };
    const Bytes gifFile = gif(65535, 3);
    const Bytes jp2File = jp2(codeStream(640, 480, 0, 0, 4));
    const Bytes pngIcon = ico(Bytes{137, 80, 78, 71, 13, 10, 26, 10} + be32(13) + text("IHDR") + be32(256) + be32(128) +
                              Bytes{8, 6, 0, 0, 0});
    const std::vector<Case> cases = {
        // The descriptor's packed byte, the image data and the trailer are
        // not read.
        {"GIF: the first image, not the screen", FIF_GIF, gifFile, 65535, 3, gifFile.size() - 7},
        {"SGI, one row", FIF_SGI, sgi(1, 300, 200, 4), 300, 1, 512},
        {"SGI, one channel", FIF_SGI, sgi(2, 300, 200, 9), 300, 200, 512},
        {"SGI, four channels", FIF_SGI, sgi(3, 65535, 65535, 4), 65535, 65535, 512},
        {"DDS", FIF_DDS, dds(4000000000u, 7), 4000000000u, 7, 128},
        // The components' own sizes after the count are not read.
        {"J2K", FIF_J2K, codeStream(1920, 1080, 0, 0, 3), 1920, 1080, 42},
        {"J2K with an offset area", FIF_J2K, codeStream(0xFFFFFFFF, 20, 0xFFFFFFF0, 10, 1), 15, 10, 42},
        {"JP2", FIF_JP2, jp2File, 640, 480, jp2File.size() - 12},
        {"Koala", FIF_KOALA, {0x00, 0x60}, 320, 200, 0},
        {"bitmap icon", FIF_ICO, ico(iconBitmap(48, 96, 32)), 48, 48, 62},
        {"PNG icon", FIF_ICO, pngIcon, 256, 128, 22 + 24},
        // Each number is the next run of digits, a comment running to the
        // end of its line; the byte after the last number is read too.
        {"PBM with a comment", FIF_PBMRAW, text("P4\n# 12 34\n7 9\n") + Bytes(9, 0), 7, 9, 15},
        {"PPM, found as PBM", FIF_PBM, text("P6 640 480 255\n") + Bytes(3, 0), 640, 480, 15},
        {"PFM", FIF_PFM, text("PF\n37 21\n-1.000000\n") + Bytes(12, 0), 37, 21, 9},
    };
    for (const Case& c : cases) {
        const ImageSizeCheck check = checkWhole(c.format, c.file);
        EXPECT_EQ(check.verdict, Verdict::Sized) << c.what << ": " << check.problem;
        EXPECT_EQ(check.width, c.width) << c.what;
        EXPECT_EQ(check.height, c.height) << c.what;
        // Every head cut short asks for more of the file, and the file cut
        // there is refused.
        for (std::size_t cut = 0; cut < c.needed; ++cut) {
            const std::span<const std::uint8_t> head(c.file.data(), cut);
            EXPECT_EQ(checkImageSize(c.format, head, c.file.size()).verdict, Verdict::NeedsMoreBytes) << c.what << cut;
            EXPECT_EQ(checkImageSize(c.format, head, cut).verdict, Verdict::Refused) << c.what << cut;
        }
        EXPECT_EQ(checkImageSize(c.format, std::span(c.file.data(), c.needed), c.file.size()).verdict, Verdict::Sized)
            << c.what;
    }
}

TEST(ImageSizeCheck, LayoutsTheirReadersWouldRunAwayWithAreRefused)
{
    Bytes boxPastTheEnd = box("jP  ", {0x0D, 0x0A, 0x87, 0x0A}) + be32(0xFFFFFFF0) + text("xml ");
    struct Case {
        const char* what;
        FREE_IMAGE_FORMAT format;
        Bytes file;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"GIF without an image", FIF_GIF, text("GIF89a") + le16(1) + le16(1) + Bytes{0, 0, 0, 0x3B},
         "it holds no image"},
        {"GIF block", FIF_GIF, text("GIF89a") + le16(1) + le16(1) + Bytes{0, 0, 0, 0x2A}, "it holds a block that does not exist"},
        {"SGI channels", FIF_SGI, sgi(3, 2, 2, 5), "it claims 5 channels"},
        {"SGI no channel", FIF_SGI, sgi(3, 2, 2, 0), "it claims 0 channels"},
        {"J2K components", FIF_J2K, codeStream(8, 8, 0, 0, 5), "it claims 5 components"},
        {"J2K area", FIF_J2K, codeStream(8, 8, 8, 0, 1), "its image area has its corners out of order"},
        {"J2K marker", FIF_J2K, Bytes{0xFF, 0x4F, 0xFF, 0x52} + Bytes(40, 0), "its code stream does not start with its size"},
        {"JP2 without a code stream", FIF_JP2, box("jP  ", {0x0D, 0x0A, 0x87, 0x0A}) + be32(0) + text("xml "),
         "it has no code stream"},
        {"JP2 box past the end", FIF_JP2, boxPastTheEnd, "the file ends inside its boxes"},
        // FreeImage reserves an icon of a bit count it does not know at 8
        // bits, and reads a negative width's rows at a pitch of its own:
        // either overruns the image by what the file holds.
        {"icon bit count", FIF_ICO, ico(iconBitmap(109, 238, 39064)), "its first icon has 39064 bits a pixel"},
        {"icon width", FIF_ICO, ico(iconBitmap(-16, 32, 8)), "its first icon has no pixels"},
        {"icon height", FIF_ICO, ico(iconBitmap(16, 1, 8)), "its first icon has no pixels"},
        {"no icon", FIF_ICO, Bytes{0, 0, 1, 0, 0, 0} + Bytes(16, 0), "it holds no icon"},
        // FreeImage reads header numbers into an int: a width that wraps to
        // -1 reserves rows of one pixel and reads rows of the wrapped width.
        {"PBM width", FIF_PBMRAW, text("P4 ") + Bytes(78, '9') + text("\n43 ") + Bytes(8, 0xFF),
         "its header's width does not fit in 31 bits"},
        {"PGM height", FIF_PBM, text("P5 5 2147483648 255\n"), "its header's height does not fit in 31 bits"},
        {"PPM largest value", FIF_PBM, text("P3 5 5 99999999999\n"),
         "its header's largest value does not fit in 31 bits"},
        {"IFF", FIF_IFF, text("FORM"), "its size is known only once it is decoded"},
        {"PICT", FIF_PICT, Bytes(600, 0), "its size is known only once it is decoded"},
        {"MNG", FIF_MNG, Bytes{0x8A, 'M', 'N', 'G'}, "its size is known only once it is decoded"},
        {"XBM", FIF_XBM, text("#define a_width 8"), "its size is known only once it is decoded"},
        {"WBMP", FIF_WBMP, Bytes{0, 0, 8, 8}, "its size is known only once it is decoded"},
        {"G3", FIF_FAXG3, Bytes{0, 1}, "its size is known only once it is decoded"},
    };
    for (const Case& c : cases) {
        const ImageSizeCheck check = checkWhole(c.format, c.file);
        EXPECT_EQ(check.verdict, Verdict::Refused) << c.what;
        EXPECT_EQ(check.problem, c.problem) << c.what;
    }
}

TEST(ImageSizeCheck, FilesFreeImageWritesAreSizedAndLoaded)
{
    const testing_support::TempDir dir;
    // OpenJPEG's writer wants 32 pixels a side for its resolution levels,
    // and an icon is square.
    const platform::FreeImageBitmap picture(FreeImage_Allocate(48, 48, 24));
    ASSERT_NE(picture, nullptr);
    const platform::FreeImageBitmap eightBits(FreeImage_ColorQuantize(picture.get(), FIQ_WUQUANT));
    struct Case {
        const char* name;
        FREE_IMAGE_FORMAT format;
        FIBITMAP* bitmap;
    };
    for (const Case& c : {Case{"image.gif", FIF_GIF, eightBits.get()}, Case{"image.j2k", FIF_J2K, picture.get()},
                          Case{"image.jp2", FIF_JP2, picture.get()}, Case{"image.ico", FIF_ICO, eightBits.get()}}) {
        const std::string path = (dir / c.name).string();
        ASSERT_TRUE(FreeImage_Save(c.format, c.bitmap, path.c_str(), 0)) << c.name;
        std::string error;
        const auto header = platform::readUserImageHeader(path.c_str(), error);
        ASSERT_TRUE(header.has_value()) << error;
        EXPECT_EQ(header->format, c.format) << c.name;
        EXPECT_EQ(header->width, 48u) << c.name;
        EXPECT_EQ(header->height, 48u) << c.name;
        const platform::FreeImageBitmap loaded = platform::loadUserImage(path.c_str(), error);
        ASSERT_NE(loaded, nullptr) << error;
        EXPECT_EQ(FreeImage_GetWidth(loaded.get()), 48u) << c.name;
    }
    // Netpbm files are all found as FIF_PBM, whatever they hold.
    const std::string ppm = (dir / "image.ppm").string();
    ASSERT_TRUE(FreeImage_Save(FIF_PPMRAW, picture.get(), ppm.c_str(), 0));
    std::string error;
    const auto header = platform::readUserImageHeader(ppm.c_str(), error);
    ASSERT_TRUE(header.has_value()) << error;
    EXPECT_EQ(header->width, 48u);
    EXPECT_EQ(header->height, 48u);
    EXPECT_NE(platform::loadUserImage(ppm.c_str(), error), nullptr) << error;
}

// A 29-byte GIF whose image claims 65535 x 65535 pixels: FreeImage's reader
// reserved and cleared 4 GB for it before the claim was looked at.
TEST(ImageSizeCheck, ClaimsBeyondTheLargestSideAreRefusedBeforeTheDecoderSeesThem)
{
    const testing_support::TempDir dir;
    const Bytes huge = text("GIF89a") + le16(16) + le16(16) + Bytes{0, 0, 0} + Bytes{0x2C} + le16(0) + le16(0) +
                       le16(65535) + le16(65535) + Bytes{0} + Bytes{2, 2, 0x4C, 0x01, 0, 0x3B};
    ASSERT_EQ(huge.size(), 29u);
    testing_support::writeFileBytes(dir / "huge.gif", huge);
    testing_support::writeFileBytes(dir / "small.gif", gif(3, 2));
    testing_support::writeFileBytes(dir / "picture.pct", Bytes(600, 0));
    std::string error;
    EXPECT_EQ(platform::loadUserImage((dir / "huge.gif").c_str(), error), nullptr);
    EXPECT_EQ(error, "cannot read " + (dir / "huge.gif").string() + ": it claims 65535x65535 pixels, more than 16384 on a side");
    const auto header = platform::readUserImageHeader((dir / "small.gif").c_str(), error);
    ASSERT_TRUE(header.has_value()) << error;
    EXPECT_EQ(header->width, 3u);
    EXPECT_EQ(header->height, 2u);
    EXPECT_FALSE(platform::readUserImageHeader((dir / "picture.pct").c_str(), error).has_value());
    EXPECT_EQ(error, "cannot read " + (dir / "picture.pct").string() + " as PICT: its size is known only once it is decoded");
}

} // namespace
