/*
 * Pins down the exact bytes the flare writer produces and how it fails. The same flare goes
 * through the memory block writer and the stream writer, and both results must equal one expected
 * byte sequence. Further tests check the computed size against the chunk layout, and the failures
 * for a short block, a failed stream and a count out of range.
 */
#include "FlareTestData.h"

#include "flare/FlareWriter.h"
#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Data = std::vector<std::uint8_t>;

// Returns whatever reached the stream, also when writing is expected to fail, so that a caller can
// check that nothing was written.
Data writeThroughStream(const QFFlareRecord& flare, bool expectOk = true)
{
    std::ostringstream stream(std::ios::binary);
    FlareStreamWriter out{stream};
    EXPECT_EQ(writeFlare(flare, out), expectOk);
    const std::string text = stream.str();
    return Data(text.begin(), text.end());
}

TEST(FlareWriter, EmptyFlareIsHeaderAndExtChunk)
{
    // 20 bytes: the tag and a count of 0, then the "PXTZ" chunk with its element count of 0 and
    // the 5 values per element. This chunk is written even without elements.
    const Data expected{0x46, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x58,
                        0x54, 0x5A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05};
    const auto flare = flaretest::emptyFlare();
    EXPECT_EQ(flaretest::flatten(*flare), expected);
    EXPECT_EQ(writeThroughStream(*flare), expected);
}

TEST(FlareWriter, SpikeBallWithTypeDefaults)
{
    auto flare = flaretest::emptyFlare();
    flare->count = 1;
    setElementDefaults(kQFSpikeBall, flare->elements[0]);

    Data expected{
        0x46, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, // "FP", one element
        0x00, 0x01, 0x00, 0x4B, 0x00, 0x08, 0x00, 0x05, // type 1, count 75, count2 8, sides 5
        0x00, 0xC8, 0x03, 0xE8, 0x01, 0x2C,             // seeds 200, 1000, 300
        0x3E, 0x75, 0xC2, 0x8F,                         // brightness 0.24
        0x3F, 0x80, 0x00, 0x00,                         // scale 1
        0x41, 0x70, 0x00, 0x00,                         // angle 15
        0x42, 0x48, 0x00, 0x00,                         // softness 50
        0x3F, 0x80, 0x00, 0x00,                         // position 1
        0xBF, 0x80, 0x00, 0x00,                         // aux1 -1
        0x00, 0x00, 0x00, 0x00,                         // blend 0
        0x00, 0x00,                                     // check1, check2
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,             // colours
        0x09, 'S', 'p', 'i', 'k', 'e', 'B', 'a', 'l', 'l',
    };
    // The length byte and the 9 letters take 10 bytes, and 10 + 54 = 64.
    expected.resize(expected.size() + 54, 0); // the rest of the 64 name bytes
    const Data ext{0x50, 0x58, 0x54, 0x5A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05};
    expected.insert(expected.end(), ext.begin(), ext.end());
    expected.resize(expected.size() + 20, 0); // five ext values of 0
    // 8 for the header, 114 for the record, 12 for the chunk's start and 5 × 4 for its values.
    ASSERT_EQ(expected.size(), 154u);

    EXPECT_EQ(flaretest::flatten(*flare), expected);
    EXPECT_EQ(writeThroughStream(*flare), expected);
}

TEST(FlareWriter, SwitchesAreWrittenAsZeroOrOneAndNameBytesAsHeld)
{
    auto flare = flaretest::emptyFlare();
    flare->count = 1;
    QFElementRecord& element = flare->elements[0];
    element.check1 = 7;
    element.check2 = 0;
    element.name[0] = 2;
    element.name[1] = 'a';
    element.name[2] = 'b';
    element.name[40] = 'z'; // behind the name, yet part of the bytes held
    const Data bytes = flaretest::flatten(*flare);
    // The record starts after the 8 header bytes; within it the switches are at 42 and 43 and the
    // name at 50. The 7 comes out as 1.
    EXPECT_EQ(bytes[8 + 42], 1);
    EXPECT_EQ(bytes[8 + 43], 0);
    EXPECT_EQ(bytes[8 + 50 + 40], 'z');
}

TEST(FlareWriter, SizeCountsEveryChunkAndMatchesTheBytes)
{
    const auto flare = flaretest::everyChunkFlare();
    // Header and records 8 + 3 × 114, "PXTZ" 12 + 3 × 20, centre offset 16,
    // visibility 8 + 3, images 8 + 4 + (16 + 2 × 8) + 4, textures
    // 8 + 16 + 4 + 4.
    const std::size_t expected = 350 + 72 + 16 + 11 + 48 + 32;
    // Starts at 1000 to show that the size is added to the value passed in: 1000 + 529 = 1529.
    std::size_t size = 1000;
    EXPECT_TRUE(flattenedFlareSize(*flare, size));
    EXPECT_EQ(size, 1000 + expected);

    const Data bytes = flaretest::flatten(*flare);
    EXPECT_EQ(bytes.size(), expected);
    EXPECT_EQ(writeThroughStream(*flare), bytes);
    EXPECT_EQ(encodeFlare(*flare), bytes);

    // Chunk tags at the offsets the sizes above give, in the writer's order.
    const auto tagAt = [&](std::size_t offset) { return std::string(bytes.begin() + offset, bytes.begin() + offset + 4); };
    EXPECT_EQ(tagAt(350), "PXTZ");
    // The length 4 is needed because the tag contains a zero byte; without it the string would end
    // after "PO".
    EXPECT_EQ(tagAt(422), std::string("PO\0I", 4));
    EXPECT_EQ(tagAt(438), std::string("VI\0I", 4));
    // 438 + 11 = 449: the odd length of the visibility chunk is not padded.
    EXPECT_EQ(tagAt(449), std::string("MA\0E", 4));
    EXPECT_EQ(tagAt(497), "NOIZ");
}

TEST(FlareWriter, BlockOneByteShortFailsAndWritesNothingPartial)
{
    // Bound by reference, since the list's unique_ptr elements can't be copied.
    for (const auto& flare : {flaretest::emptyFlare(), flaretest::everyChunkFlare()}) {
        std::size_t size = 0;
        ASSERT_TRUE(flattenedFlareSize(*flare, size));
        // One byte less than needed, 19 in place of 20 for the empty flare. The fill value 0xEE
        // shows which bytes were left alone.
        Data block(size - 1, 0xEE);
        FlareBufferWriter out{block.data(), block.size()};
        EXPECT_FALSE(flattenFlare(*flare, out));
        EXPECT_FALSE(out.ok);
        // Room drops to 0 on failure although the end of the block is still unused, so nothing
        // further fits behind the gap.
        EXPECT_EQ(out.roomLeft, 0u);
        // The value that did not fit was not started: the last byte is free.
        EXPECT_EQ(block.back(), 0xEE);
    }
}

TEST(FlareWriter, FailsOnAFailedStreamAndOnACountOutOfRange)
{
    const auto flare = flaretest::everyChunkFlare();
    std::ostringstream failed;
    failed.setstate(std::ios::badbit);
    FlareStreamWriter out{failed};
    EXPECT_FALSE(writeFlare(*flare, out));

    for (const std::int32_t count : {-1, 101}) {
        auto bad = flaretest::emptyFlare();
        bad->count = count;
        std::size_t size = 0;
        EXPECT_FALSE(flattenedFlareSize(*bad, size));
        // The count is checked before anything is added or written: the size stays 0 and not even
        // a header reaches the stream.
        EXPECT_EQ(size, 0u);
        EXPECT_TRUE(writeThroughStream(*bad, false).empty());
        EXPECT_FALSE(encodeFlare(*bad));
    }
}

} // namespace
