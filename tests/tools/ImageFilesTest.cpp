// The stand-in's image files: the generated background and the encoded
// output (channel order, the 16-bit scale, the PNG level).

#include "tools/host/ImageFiles.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using standin::Depth;
using standin::Frame;

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

Bitmap decode(std::vector<std::uint8_t>& bytes)
{
    FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    Bitmap bitmap(FreeImage_LoadFromMemory(FreeImage_GetFileTypeFromMemory(memory, 0), memory, 0));
    FreeImage_CloseMemory(memory);
    return bitmap;
}

/// A frame whose every byte differs from its neighbours', so that a channel
/// or row put in the wrong place shows.
/// With `opaque`, every alpha is full.
std::unique_ptr<Frame> patternFrame(Depth depth, std::int32_t width, std::int32_t height, bool opaque = false)
{
    auto frame = std::make_unique<Frame>(depth, width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                frame->setChannel(x, y, c, c == 0 && opaque ? 1.0 : ((x * 7 + y * 13 + c * 3) % 32) / 31.0);
            }
        }
    }
    return frame;
}

TEST(GradientBackground, EachRowIsOneColourFromNightBlueToAWarmerDark)
{
    for (const Depth depth : {Depth::Bits8, Depth::Bits16, Depth::Float}) {
        for (const std::int32_t width : {1, 2, 3, 97}) {
            const auto frame = standin::gradientFrame(depth, width, 5);
            for (std::int32_t y = 0; y < 5; ++y) {
                for (std::int32_t x = 1; x < width; ++x) {
                    ASSERT_EQ(0, std::memcmp(frame->row(y), frame->row(y) + x * standin::pixelBytes(depth),
                                             static_cast<std::size_t>(standin::pixelBytes(depth))))
                        << "width " << width << " at " << x << "," << y;
                }
            }
            const double top[4] = {1.0, 0.02, 0.03, 0.10};
            const double bottom[4] = {1.0, 0.10, 0.07, 0.06};
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(top[c], frame->channel(width - 1, 0, c), 1.0 / 255);
                EXPECT_NEAR(bottom[c], frame->channel(width - 1, 4, c), 1.0 / 255);
            }
        }
    }
}

TEST(GradientBackground, AWideFrameFilledInBandsHasTheRowsOfANarrowOne)
{
    // 2000 float pixels a row: a band of a few rows each, on several
    // threads; one pixel a row: all rows in one band.
    constexpr std::int32_t height = 101;
    const auto wide = standin::gradientFrame(Depth::Float, 2000, height);
    const auto narrow = standin::gradientFrame(Depth::Float, 1, height);
    const auto pixel = static_cast<std::size_t>(standin::pixelBytes(Depth::Float));
    for (std::int32_t y = 0; y < height; ++y) {
        for (const std::int32_t x : {0, 1, 1023, 1999}) {
            ASSERT_EQ(0, std::memcmp(narrow->row(y), wide->row(y) + static_cast<std::size_t>(x) * pixel, pixel))
                << x << "," << y;
        }
    }
}

TEST(OutputImage, SixteenBitWhiteBecomesTheFilesWhiteInRedGreenBlueAlphaOrder)
{
    // The host's 0 to 0x8000 onto the file's 0 to 0xFFFF, rounded; above
    // white stays white.
    const std::uint16_t host[] = {0, 1, 16384, 32767, 32768, 40000, 65535};
    const std::uint16_t file[] = {0, 2, 32768, 65533, 65535, 65535, 65535};
    constexpr std::int32_t width = std::size(host);
    Frame frame(Depth::Bits16, width, 2);
    for (std::int32_t x = 0; x < width; ++x) {
        // Alpha, red, green, blue as the host lays them out; the other
        // channels hold distinct values so that an order mix-up shows.
        frame.setRaw16(x, 0, 0, host[x]);
        frame.setRaw16(x, 0, 1, 0);
        frame.setRaw16(x, 0, 2, 8192);
        frame.setRaw16(x, 0, 3, 24576);
        for (int c = 0; c < 4; ++c) {
            frame.setRaw16(x, 1, c, host[x]);
        }
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(standin::encodeImage(frame, "out.png", bytes, error)) << error;
    const Bitmap bitmap = decode(bytes);
    ASSERT_NE(nullptr, bitmap);
    ASSERT_EQ(FIT_RGBA16, FreeImage_GetImageType(bitmap.get()));
    // FreeImage's rows run bottom-up.
    const auto* top = reinterpret_cast<const FIRGBA16*>(FreeImage_GetScanLine(bitmap.get(), 1));
    const auto* bottom = reinterpret_cast<const FIRGBA16*>(FreeImage_GetScanLine(bitmap.get(), 0));
    for (std::int32_t x = 0; x < width; ++x) {
        SCOPED_TRACE(host[x]);
        EXPECT_EQ(file[x], top[x].alpha);
        EXPECT_EQ(0, top[x].red);
        EXPECT_EQ(16384, top[x].green);
        EXPECT_EQ(49151, top[x].blue);
        EXPECT_EQ(file[x], bottom[x].red);
        EXPECT_EQ(file[x], bottom[x].green);
        EXPECT_EQ(file[x], bottom[x].blue);
        EXPECT_EQ(file[x], bottom[x].alpha);
    }
}

TEST(OutputImage, EncodedInPlaceItIsTheSameFileAsFromACopy)
{
    struct Case {
        Depth depth;
        const char* path;
        bool opaque = false;
    };
    // An opaque 8-bit frame becomes an RGB file, one with any alpha below
    // full an RGBA file.
    for (const Case c : {Case{Depth::Bits8, "o.png"}, Case{Depth::Bits8, "o.png", true}, Case{Depth::Bits16, "o.png"},
                         Case{Depth::Bits8, "o.tif"}, Case{Depth::Bits8, "o.tif", true}, Case{Depth::Float, "o.exr"},
                         Case{Depth::Float, "o.tif"}}) {
        SCOPED_TRACE(std::string(c.path) + (c.opaque ? " opaque" : ""));
        // An odd size: a middle row that stays where it is when the rows
        // are turned over.
        const auto frame = patternFrame(c.depth, 37, 21, c.opaque);
        std::vector<std::uint8_t> copied;
        std::vector<std::uint8_t> inPlace;
        std::string error;
        ASSERT_TRUE(standin::encodeImage(*frame, c.path, copied, error)) << error;
        ASSERT_TRUE(standin::encodeImageInPlace(*frame, c.path, inPlace, error)) << error;
        EXPECT_EQ(copied, inPlace);
        const Bitmap expected = decode(copied);
        const Bitmap actual = decode(inPlace);
        ASSERT_NE(nullptr, expected);
        ASSERT_NE(nullptr, actual);
        ASSERT_EQ(FreeImage_GetImageType(expected.get()), FreeImage_GetImageType(actual.get()));
        ASSERT_EQ(FreeImage_GetBPP(expected.get()), FreeImage_GetBPP(actual.get()));
        ASSERT_EQ(21u, FreeImage_GetHeight(actual.get()));
        const unsigned rowBytes = FreeImage_GetLine(expected.get());
        for (int y = 0; y < 21; ++y) {
            ASSERT_EQ(0, std::memcmp(FreeImage_GetScanLine(expected.get(), y), FreeImage_GetScanLine(actual.get(), y),
                                     rowBytes))
                << "row " << y;
        }
        if (std::string(c.path) == "o.png") {
            // The file's own shape, and for 8 bits each pixel's channels as
            // the frame held them (red, green, blue, then alpha).
            const unsigned bits = c.depth == Depth::Bits16 ? 64u : c.opaque ? 24u : 32u;
            EXPECT_EQ(bits, FreeImage_GetBPP(actual.get()));
            if (c.depth == Depth::Bits8) {
                const auto original = patternFrame(c.depth, 37, 21, c.opaque);
                const unsigned step = bits / 8;
                for (int y = 0; y < 21; ++y) {
                    const BYTE* row = FreeImage_GetScanLine(actual.get(), 20 - y);
                    for (int x = 0; x < 37; ++x) {
                        const BYTE* p = row + static_cast<unsigned>(x) * step;
                        ASSERT_EQ(original->raw8(x, y, 1), p[FI_RGBA_RED]) << x << "," << y;
                        ASSERT_EQ(original->raw8(x, y, 2), p[FI_RGBA_GREEN]) << x << "," << y;
                        ASSERT_EQ(original->raw8(x, y, 3), p[FI_RGBA_BLUE]) << x << "," << y;
                        if (!c.opaque) {
                            ASSERT_EQ(original->raw8(x, y, 0), p[FI_RGBA_ALPHA]) << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

TEST(OutputImage, AFrameIsTheSameFileWhateverTheMemoryHeldBefore)
{
    // libtiff pads each directory to an even offset by seeking past what it
    // wrote: the gap is a zero, never what the encoder's memory last held.
    for (const auto& [depth, path] : {std::pair{Depth::Bits8, "o.tif"}, std::pair{Depth::Bits16, "o.tif"},
                                      std::pair{Depth::Float, "o.tif"}, std::pair{Depth::Float, "o.exr"}}) {
        SCOPED_TRACE(path);
        const auto frame = patternFrame(depth, 37, 21);
        std::vector<std::vector<std::uint8_t>> files;
        for (const int junk : {0x00, 0x5A, 0xFF}) {
            {
                // Freed memory full of one value, for the encoder's next
                // allocations to find.
                std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
                for (std::size_t size = 64; size <= (1u << 20); size *= 2) {
                    blocks.emplace_back(new std::uint8_t[size]);
                    std::memset(blocks.back().get(), junk, size);
                }
            }
            std::string error;
            ASSERT_TRUE(standin::encodeImage(*frame, path, files.emplace_back(), error)) << error;
        }
        EXPECT_EQ(files[0], files[1]);
        EXPECT_EQ(files[0], files[2]);
    }
}

TEST(OutputImage, ThePngLevelChangesTheFileNeverItsPixels)
{
    for (const Depth depth : {Depth::Bits8, Depth::Bits16}) {
        const auto frame = patternFrame(depth, 64, 48);
        std::vector<std::vector<std::uint8_t>> files;
        for (const int level : {0, standin::kFastestPngLevel, standin::kLargestPngLevel}) {
            std::string error;
            ASSERT_TRUE(standin::encodeImage(*frame, "o.png", files.emplace_back(), error, level)) << error;
        }
        EXPECT_GT(files[0].size(), files[1].size());
        EXPECT_GE(files[1].size(), files[2].size());
        const Bitmap stored = decode(files[0]);
        ASSERT_NE(nullptr, stored);
        const unsigned rowBytes = FreeImage_GetLine(stored.get());
        for (std::size_t level = 1; level < files.size(); ++level) {
            const Bitmap packed = decode(files[level]);
            ASSERT_NE(nullptr, packed);
            ASSERT_EQ(rowBytes, FreeImage_GetLine(packed.get()));
            for (unsigned y = 0; y < 48; ++y) {
                ASSERT_EQ(0, std::memcmp(FreeImage_GetScanLine(stored.get(), static_cast<int>(y)),
                                         FreeImage_GetScanLine(packed.get(), static_cast<int>(y)), rowBytes))
                    << "row " << y;
            }
        }
    }
}

} // namespace
