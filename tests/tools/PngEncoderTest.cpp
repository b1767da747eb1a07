// The stand-in's PNG writer: rows deflated band by band on several threads
// must still make one valid file (chunks, CRCs, one zlib stream with its
// checksum) that decodes to exactly the rows given.

#include "tools/host/PngEncoder.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using standin::PngLayout;

/// Byte i of row y: differs between neighbouring bytes and rows, and runs
/// through every value, so a byte, channel or row out of place shows.
std::uint8_t sourceByte(std::int32_t y, std::size_t i)
{
    return static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(y) * 13 + (i * i) / 5);
}

standin::PngRowSource patternSource()
{
    return [](std::int32_t y, std::span<std::uint8_t> row) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i] = sourceByte(y, i);
        }
    };
}

std::uint32_t bigEndian(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

/// Checks the file's structure on its own terms: the signature, every
/// chunk's CRC, the header's fields, IEND last; and returns the IDAT data
/// inflated (zlib checks the stream's Adler-32 at its end).
std::vector<std::uint8_t> inflatedData(const std::vector<std::uint8_t>& file, const PngLayout& layout)
{
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_GE(file.size(), 8u);
    EXPECT_EQ(0, std::memcmp(file.data(), signature, 8));
    std::vector<std::uint8_t> stream;
    std::vector<std::string> types;
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = bigEndian(&file[at]);
        if (at + 12 + length > file.size()) {
            ADD_FAILURE() << "chunk runs past the end";
            break;
        }
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        types.push_back(type);
        EXPECT_EQ(crc32_z(0, &file[at + 4], length + 4), bigEndian(&file[at + 8 + length])) << type;
        const std::uint8_t* data = &file[at + 8];
        if (type == "IHDR") {
            EXPECT_EQ(13u, length);
            EXPECT_EQ(static_cast<std::uint32_t>(layout.width), bigEndian(data));
            EXPECT_EQ(static_cast<std::uint32_t>(layout.height), bigEndian(data + 4));
            EXPECT_EQ(layout.bitDepth, data[8]);
            EXPECT_EQ(layout.channels == 4 ? 6 : 2, data[9]);
            EXPECT_EQ(0, data[10] | data[11] | data[12]); // deflate, adaptive filters, not interlaced
        } else if (type == "IDAT") {
            stream.insert(stream.end(), data, data + length);
        }
        at += 12 + length;
    }
    EXPECT_EQ(file.size(), at);
    EXPECT_FALSE(types.empty());
    if (!types.empty()) {
        EXPECT_EQ("IHDR", types.front());
        EXPECT_EQ("IEND", types.back());
    }
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(layout.height) * (layout.rowBytes() + 1) + 1);
    uLongf rawSize = raw.size();
    EXPECT_EQ(Z_OK, uncompress(raw.data(), &rawSize, stream.data(), stream.size()));
    raw.resize(rawSize);
    return raw;
}

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

Bitmap decode(std::vector<std::uint8_t>& bytes)
{
    FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    Bitmap bitmap(FreeImage_LoadFromMemory(FIF_PNG, memory, 0));
    FreeImage_CloseMemory(memory);
    return bitmap;
}

/// Row y as FreeImage decodes it: 8-bit pixels in its blue, green, red,
/// alpha order; 16-bit values in the machine's order.
std::vector<std::uint8_t> decodedRow(const PngLayout& layout, std::int32_t y)
{
    std::vector<std::uint8_t> row(layout.rowBytes());
    patternSource()(y, row);
    if (layout.bitDepth == 16) {
        for (std::size_t i = 0; i < row.size(); i += 2) {
            const std::uint16_t value = static_cast<std::uint16_t>(row[i] << 8 | row[i + 1]);
            std::memcpy(&row[i], &value, 2);
        }
        return row;
    }
    std::vector<std::uint8_t> decoded(row.size());
    const std::size_t pixel = layout.pixelBytes();
    for (std::size_t at = 0; at < row.size(); at += pixel) {
        decoded[at + FI_RGBA_RED] = row[at];
        decoded[at + FI_RGBA_GREEN] = row[at + 1];
        decoded[at + FI_RGBA_BLUE] = row[at + 2];
        if (layout.channels == 4) {
            decoded[at + FI_RGBA_ALPHA] = row[at + 3];
        }
    }
    return decoded;
}

TEST(PngEncoder, BandsOnAnyNumberOfThreadsMakeOneFileThatDecodesToTheRowsGiven)
{
    struct Case {
        PngLayout layout;
        int level;
    };
    // One pixel; one row; odd sizes of several bands, the last one short;
    // 16 bits with and without alpha; stored, fastest, default, hardest.
    const Case cases[] = {
        {{1, 1, 3, 8}, 1},       {{3000, 1, 4, 8}, 1},  {{601, 700, 3, 8}, 1}, {{257, 1001, 4, 8}, 6},
        {{300, 450, 4, 16}, 1},  {{77, 900, 3, 16}, 9}, {{193, 1500, 3, 8}, 0},
    };
    for (const Case& c : cases) {
        const PngLayout& layout = c.layout;
        SCOPED_TRACE(std::to_string(layout.width) + "x" + std::to_string(layout.height) + " " +
                     std::to_string(layout.channels) + "x" + std::to_string(layout.bitDepth) + " level " +
                     std::to_string(c.level));
        std::vector<std::vector<std::uint8_t>> files;
        // More threads than bands, and than rows.
        for (const unsigned threads : {1u, 3u, 64u}) {
            std::string error;
            ASSERT_TRUE(standin::encodePng(layout, patternSource(), c.level, threads, files.emplace_back(), error))
                << error;
        }
        EXPECT_EQ(files[0], files[1]);
        EXPECT_EQ(files[0], files[2]);

        const std::vector<std::uint8_t> raw = inflatedData(files[0], layout);
        ASSERT_EQ(static_cast<std::size_t>(layout.height) * (layout.rowBytes() + 1), raw.size());

        const Bitmap bitmap = decode(files[0]);
        ASSERT_NE(nullptr, bitmap);
        ASSERT_EQ(static_cast<unsigned>(layout.width), FreeImage_GetWidth(bitmap.get()));
        ASSERT_EQ(static_cast<unsigned>(layout.height), FreeImage_GetHeight(bitmap.get()));
        ASSERT_EQ(static_cast<unsigned>(layout.channels * layout.bitDepth), FreeImage_GetBPP(bitmap.get()));
        for (std::int32_t y = 0; y < layout.height; ++y) {
            // FreeImage's rows run bottom-up.
            const std::uint8_t* decoded = FreeImage_GetScanLine(bitmap.get(), layout.height - 1 - y);
            ASSERT_EQ(0, std::memcmp(decodedRow(layout, y).data(), decoded, layout.rowBytes())) << "row " << y;
        }
    }
}

TEST(PngEncoder, RefusesWhatAPngCannotHold)
{
    // The last: a row longer than zlib takes in one call.
    const PngLayout refused[] = {{0, 4, 4, 8}, {4, 0, 4, 8}, {4, 4, 2, 8}, {4, 4, 4, 12}, {0x40000000, 1, 4, 8}};
    for (const PngLayout& layout : refused) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(standin::encodePng(layout, patternSource(), 1, 2, bytes, error));
        EXPECT_FALSE(error.empty());
    }
    // A zlib level out of 0 to 9, either side.
    for (const int level : {10, -1}) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(standin::encodePng({4, 4, 4, 8}, patternSource(), level, 2, bytes, error)) << level;
        EXPECT_FALSE(error.empty()) << level;
    }
}

} // namespace
