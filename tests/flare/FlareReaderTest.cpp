/*
 * Checks how flattened flares are read back, from a buffer and from a stream, and how damaged
 * input is handled. Most tests build bytes by hand or flatten a record, run them through both
 * readers with readWith, and inspect the resulting record. The rules they pin down are that a bad
 * header changes nothing, that a cut record makes the read fail but keeps the whole records before
 * it, and that damaged chunks cost their own content without failing the read. Append mode is
 * tested through the buffer reader alone. The last tests cut the data at every length and alter
 * every byte to look for results that break these rules.
 */
#include "FlareTestData.h"

#include "flare/FlareFormat.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

namespace {

using flaretest::Bytes;
using Data = std::vector<std::uint8_t>;

// Every test that is not about append mode runs through both readers.
enum class Reader { buffer, stream };
const Reader kReaders[] = {Reader::buffer, Reader::stream};

const char* nameOf(Reader reader) { return reader == Reader::buffer ? "buffer reader" : "stream reader"; }

// Both paths replace the record's content; the final false turns append mode off.
bool readWith(Reader reader, QFFlareRecord& flare, const Data& data)
{
    if (reader == Reader::stream) {
        return flaretest::readThroughStream(flare, data);
    }
    return readFlattenedFlare(flare, data.data(), data.size(), false);
}

QFElementRecord defaultElement(std::int16_t type)
{
    QFElementRecord element;
    setElementDefaults(type, element);
    return element;
}

/// A record with content, to see that a rejected read leaves it alone.
std::unique_ptr<QFFlareRecord> occupiedFlare()
{
    auto flare = flaretest::emptyFlare();
    flare->count = 2;
    flare->elements[0] = defaultElement(kQFDisc);
    flare->elements[1] = defaultElement(kQFImageSprite);
    flaretest::giveImage(flare->elements[1], 2, 2, 8, 9);
    return flare;
}

// Compares the pixel pointer, not the pixels, so a block that was released and replaced by an
// equal one is noticed as well.
void expectOccupiedFlare(const QFFlareRecord& flare, const std::uint8_t* pixels)
{
    EXPECT_EQ(flare.count, 2);
    EXPECT_EQ(flare.elements[0].type, kQFDisc);
    EXPECT_EQ(flare.elements[1].image.imagePixels, pixels);
}

TEST(FlareReader, EveryChunkRoundTrips)
{
    const auto original = flaretest::everyChunkFlare();
    const Data bytes = flaretest::flatten(*original);
    for (const Reader reader : kReaders) {
        SCOPED_TRACE(nameOf(reader));
        // Starts from a filled record because a read without append has to clear what was there.
        auto flare = occupiedFlare();
        ASSERT_TRUE(readWith(reader, *flare, bytes));
        EXPECT_EQ(flare->count, 3);
        EXPECT_EQ(flare->centreOffsetEnabled, 1);
        // Floats are compared exactly here: a stored value has to come back without any rounding.
        EXPECT_EQ(flare->centreOffsetX, 0.25f);
        EXPECT_EQ(flare->centreOffsetY, -0.5f);
        const QFElementRecord& glow = flare->elements[0];
        EXPECT_EQ(glow.visible, 0);
        EXPECT_EQ(glow.textureId, 3);
        EXPECT_EQ(glow.textureScale, 0.37f);
        EXPECT_EQ(glow.noiseAmount, 0.16f);
        EXPECT_EQ(glow.noisePosition, 0.8f);
        // The last of the five extra values, so a chunk read one value short would show.
        EXPECT_EQ(glow.ext[4], -2.5f);
        EXPECT_EQ(elementName(glow), "GlowBall");
        const QFElementRecord& sprite = flare->elements[1];
        EXPECT_EQ(sprite.visible, 1);
        EXPECT_EQ(sprite.image.imageFormat, kImageFormatBGRA);
        EXPECT_EQ(sprite.image.imageWidth, 2);
        EXPECT_EQ(sprite.image.imageHeight, 2);
        EXPECT_EQ(sprite.image.imageRowBytes, 8);
        EXPECT_EQ(flaretest::imageBytes(sprite), flaretest::imageBytes(original->elements[1]));
        EXPECT_EQ(flare->elements[2].brightness, 0.24f);
        EXPECT_EQ(flare->elements[2].textureId, 0);
        // The old sprite in slot 1 is gone, slot 5 and on are default.
        EXPECT_EQ(flaretest::flatten(*flare), bytes);
    }
}

TEST(FlareReader, AcceptsFourZeroBytesAsHeaderTag)
{
    Data bytes = flaretest::flatten(*flaretest::everyChunkFlare());
    // The other two tag bytes are zero already, so this makes all four zero. The count behind the
    // tag is unchanged.
    bytes[0] = bytes[1] = 0;
    for (const Reader reader : kReaders) {
        SCOPED_TRACE(nameOf(reader));
        auto flare = flaretest::emptyFlare();
        EXPECT_TRUE(readWith(reader, *flare, bytes));
        EXPECT_EQ(flare->count, 3);
    }
}

TEST(FlareReader, BadHeaderOrCountLeavesTheRecordUntouched)
{
    // Placed behind the bad headers so that a reader which carried on regardless would overwrite
    // the disc in slot 0 and be caught.
    const Data goodRecord = Bytes().element(defaultElement(kQFSpikeBall)).data();
    // Counts just outside 0 to 100, a different tag, a tag cut after 3 bytes, a count cut after 2
    // of its 4 bytes, and no data.
    std::vector<Data> inputs = {
        Bytes().header(101).raw(goodRecord).data(),
        Bytes().header(-1).raw(goodRecord).data(),
        Bytes().u32(platform::fourCC("FP01")).i32(1).raw(goodRecord).data(),
        Bytes().raw({0x46, 0x50, 0x00}).data(),
        Data{0x46, 0x50, 0x00, 0x00, 0x00, 0x00},
        Data{},
    };
    for (const Reader reader : kReaders) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(testing::Message() << nameOf(reader) << ", input " << i);
            auto flare = occupiedFlare();
            // Taken before the read, to be compared with the pointer found afterwards.
            std::uint8_t* const pixels = flare->elements[1].image.imagePixels;
            EXPECT_FALSE(readWith(reader, *flare, inputs[i]));
            expectOccupiedFlare(*flare, pixels);
        }
    }
    auto flare = occupiedFlare();
    std::uint8_t* const pixels = flare->elements[1].image.imagePixels;
    // Append mode must refuse the bad count in the same way, before it adds anything.
    EXPECT_FALSE(readFlattenedFlare(*flare, inputs[0].data(), inputs[0].size(), true));
    expectOccupiedFlare(*flare, pixels);
}

TEST(FlareReader, ExtChunkWidthOtherThanFive)
{
    QFElementRecord spike = defaultElement(kQFSpikeBall);
    // The number after the chunk header says how many floats each element has. With 7, the first
    // five are kept and two are stepped over; a reader that took five each would start the second
    // element at 6 instead of 11.
    const Data wide = Bytes()
                          .header(2)
                          .element(spike)
                          .element(spike)
                          .chunk(kFlareExtChunkTag, 2)
                          .u32(7)
                          .f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7)
                          .f32(11).f32(12).f32(13).f32(14).f32(15).f32(16).f32(17)
                          .chunk(kFlareVisibilityChunkTag, 2)
                          .u8(1).u8(0)
                          .data();
    // Fewer floats than the record holds: the remaining two values must end up zero.
    const Data narrow = Bytes()
                            .header(1)
                            .element(spike)
                            .chunk(kFlareExtChunkTag, 1)
                            .u32(3)
                            .f32(1).f32(2).f32(3)
                            .data();
    for (const Reader reader : kReaders) {
        SCOPED_TRACE(nameOf(reader));
        auto flare = flaretest::emptyFlare();
        ASSERT_TRUE(readWith(reader, *flare, wide));
        EXPECT_EQ(std::vector<float>(flare->elements[0].ext, flare->elements[0].ext + 5),
                  (std::vector<float>{1, 2, 3, 4, 5}));
        EXPECT_EQ(std::vector<float>(flare->elements[1].ext, flare->elements[1].ext + 5),
                  (std::vector<float>{11, 12, 13, 14, 15}));
        EXPECT_EQ(flare->elements[1].visible, 0); // the chunk after it is still found

        // Reads into the record that just held 4 and 5 in the last two places, so the zeros below
        // also show that old values are cleared.
        ASSERT_TRUE(readWith(reader, *flare, narrow));
        EXPECT_EQ(std::vector<float>(flare->elements[0].ext, flare->elements[0].ext + 5),
                  (std::vector<float>{1, 2, 3, 0, 0}));
    }
}

TEST(FlareReader, CentreOffsetChunkNeedsEightBytes)
{
    // For this chunk the number in the header is a length in bytes, not an element count. Four
    // bytes cannot hold both offsets, so the chunk has to be skipped without eating into the one
    // behind it.
    const Data shortChunk = Bytes()
                                .header(0)
                                .chunk(kFlareCentreOffsetChunkTag, 4)
                                .f32(0.5f)
                                .chunk(kFlareExtChunkTag, 0)
                                .u32(5)
                                .data();
    // The first chunk carries one float more than needed, the 99, which must be passed over. The
    // 16 bytes cut off below are the whole second chunk: 8 of header and two floats.
    const Data longChunk = Bytes()
                               .header(0)
                               .chunk(kFlareCentreOffsetChunkTag, 12)
                               .f32(0.5f).f32(-0.75f).f32(99.0f)
                               .chunk(kFlareCentreOffsetChunkTag, 8)
                               .f32(0.125f).f32(0.25f)
                               .data();
    for (const Reader reader : kReaders) {
        SCOPED_TRACE(nameOf(reader));
        auto flare = flaretest::emptyFlare();
        ASSERT_TRUE(readWith(reader, *flare, shortChunk));
        EXPECT_EQ(flare->centreOffsetEnabled, 0);
        EXPECT_EQ(flare->centreOffsetX, 0.0f);

        // The second chunk is only reached when the first skipped its spare 4 bytes.
        ASSERT_TRUE(readWith(reader, *flare, Data(longChunk.begin(), longChunk.end() - 16)));
        EXPECT_EQ(flare->centreOffsetEnabled, 1);
        EXPECT_EQ(flare->centreOffsetX, 0.5f);
        EXPECT_EQ(flare->centreOffsetY, -0.75f);
        // With both chunks present the later one wins.
        ASSERT_TRUE(readWith(reader, *flare, longChunk));
        EXPECT_EQ(flare->centreOffsetX, 0.125f);
        EXPECT_EQ(flare->centreOffsetY, 0.25f);
    }
}

TEST(FlareReader, UnknownChunkIsSkippedByItsLength)
{
    // The length of 10 is no multiple of four, so a reader that rounded it up would miss the next
    // chunk. The chunk of length zero must move the reader on by its header alone.
    const Data bytes = Bytes()
                           .header(1)
                           .element(defaultElement(kQFSpikeBall))
                           .chunk(platform::fourCC("ABCD"), 10)
                           .zeros(10)
                           .chunk(0, 0) // four zero bytes as a tag: unknown too
                           .chunk(kFlareVisibilityChunkTag, 1)
                           .u8(0)
                           .data();
    for (const Reader reader : kReaders) {
        SCOPED_TRACE(nameOf(reader));
        auto flare = flaretest::emptyFlare();
        ASSERT_TRUE(readWith(reader, *flare, bytes));
        // This value is set by the last chunk, so it shows that both unknown chunks were passed
        // correctly.
        EXPECT_EQ(flare->elements[0].visible, 0);
    }
}

TEST(FlareReader, GlowBallsWithoutTotalScaleGetOne)
{
    QFElementRecord glow = defaultElement(kQFGlowBall);
    const Data withoutExt = Bytes().header(1).element(glow).data();
    // The second extra value decides. The first element has 0.5 there and keeps its 2.0; the
    // second has 0, so both of its values become 1, including the usable 2.0.
    const Data withExt = Bytes()
                             .header(2)
                             .element(glow)
                             .element(glow)
                             .chunk(kFlareExtChunkTag, 2)
                             .u32(5)
                             .f32(2.0f).f32(0.5f).f32(0).f32(0).f32(0)
                             .f32(2.0f).f32(0.0f).f32(0).f32(0).f32(0)
                             .data();
    for (const Reader reader : kReaders) {
        SCOPED_TRACE(nameOf(reader));
        auto flare = flaretest::emptyFlare();
        ASSERT_TRUE(readWith(reader, *flare, withoutExt));
        // Without an extra settings chunk there is no scale to keep, so both values are set to 1.
        EXPECT_EQ(flare->elements[0].ext[0], 1.0f);
        EXPECT_EQ(flare->elements[0].ext[1], 1.0f);

        ASSERT_TRUE(readWith(reader, *flare, withExt));
        EXPECT_EQ(flare->elements[0].ext[0], 2.0f);
        EXPECT_EQ(flare->elements[0].ext[1], 0.5f);
        EXPECT_EQ(flare->elements[1].ext[0], 1.0f);
        EXPECT_EQ(flare->elements[1].ext[1], 1.0f);
    }
}

TEST(FlareReader, ShortElementRecordsCountOnlyWhatArrivedWhole)
{
    const QFElementRecord spike = defaultElement(kQFSpikeBall);
    // The header promises three records, but after the resize one whole record of 114 bytes and 57
    // bytes of the next remain.
    Data bytes = Bytes().header(3).element(spike).element(spike).data();
    bytes.resize(8 + 114 + 57); // the second record is cut in half

    for (const Reader reader : kReaders) {
        SCOPED_TRACE(nameOf(reader));
        auto flare = occupiedFlare();
        EXPECT_FALSE(readWith(reader, *flare, bytes));
        // The count is neither the 3 declared nor the 2 held before, but the one record that
        // arrived whole.
        EXPECT_EQ(flare->count, 1);
        EXPECT_EQ(flare->elements[0].type, kQFSpikeBall);
        // The half-read slot holds nothing of the data.
        EXPECT_EQ(flare->elements[1].type, 0);
        // Slot 1 held a sprite with an image before the read, so empty fields here also show that
        // the old content was dropped.
        EXPECT_EQ(flare->elements[1].count, 0);
        EXPECT_EQ(flare->elements[1].image.imagePixels, nullptr);
    }

    auto flare = occupiedFlare();
    EXPECT_FALSE(readFlattenedFlare(*flare, bytes.data(), bytes.size(), true));
    // Append keeps the two elements already there and adds the one whole record: 2 + 1 = 3. The
    // half-read one would have gone to slot 3.
    EXPECT_EQ(flare->count, 3);
    EXPECT_EQ(flare->elements[2].type, kQFSpikeBall);
    EXPECT_EQ(flare->elements[3].type, 0);
}

/// An image entry with the given sizes, `pixelBytes` bytes of pixels, and a
/// texture chunk behind it that is read only when the parse stayed in step.
Data imageEntryFlare(std::int32_t width, std::int32_t height, std::int32_t rowBytes, std::size_t pixelBytes)
{
    return Bytes()
        .header(1)
        .element(defaultElement(kQFImageSprite))
        .chunk(kFlareImageChunkTag, 1)
        .u32(kImageFormatBGRA)
        .i32(width)
        .i32(height)
        .i32(rowBytes)
        .zeros(pixelBytes)
        .chunk(kFlareTextureChunkTag, 1)
        .i32(4)
        .f32(1.5f).f32(0.5f).f32(0.25f)
        .data();
}

TEST(FlareReader, ImageSizesAreCheckedBeforeAnythingIsAllocated)
{
    struct Case {
        const char* what;
        std::int32_t width;
        std::int32_t height;
        std::int32_t rowBytes;
        std::size_t pixelBytes;
        bool image;
        bool inStep; ///< the chunk after the entry is still read
    };
    // An image needs a positive size and at least 4 * width bytes per row. A reader can still step
    // over a bad entry when height * row bytes is a usable length: width -2 with 3 rows of 8 skips
    // 24 bytes. In the wrapping case 0x10000 * 0x10000 is 2^32, which is 0 in 32 bits, so the
    // product has to be formed in a wider type or the block would look empty.
    const Case cases[] = {
        {"consistent", 2, 3, 8, 24, true, true},
        {"row padding", 2, 3, 12, 36, true, true},
        {"negative width", -2, 3, 8, 24, false, true},
        {"row bytes below 4 x width", 3, 2, 8, 16, false, true},
        {"zero height", 2, 0, 8, 0, false, true},
        {"zero width and row bytes", 0, 5, 0, 0, false, true},
        {"negative height", 2, -3, 8, 24, false, false},
        {"negative row bytes", 2, 3, -8, 24, false, false},
        {"more than the bytes left", 1000, 1000, 4000, 24, false, false},
        {"32-bit product wraps to 0", 0x4000, 0x10000, 0x10000, 24, false, false},
        {"block over 2 GiB", 0x7FFF, 0x7FFF, 0x7FFF * 4, 24, false, false},
        {"cut short by the end", 2, 3, 8, 23, false, false},
    };
    for (const Reader reader : kReaders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << nameOf(reader) << ", " << c.what);
            Data bytes = imageEntryFlare(c.width, c.height, c.rowBytes, c.pixelBytes);
            // Picks out the last case by its pixel count. The 24 bytes removed are the texture
            // chunk: 8 of header, 4 of id and three floats; left in, they would supply the missing
            // pixel byte.
            if (c.pixelBytes == 23) {
                bytes.resize(bytes.size() - 24); // no texture chunk: the data ends inside the block
            }
            auto flare = flaretest::emptyFlare();
            // Damage to an image never fails the read in these cases, since the element's record
            // itself arrived whole.
            ASSERT_TRUE(readWith(reader, *flare, bytes));
            const QFElementImage& image = flare->elements[0].image;
            if (c.image) {
                EXPECT_EQ(image.imageFormat, kImageFormatBGRA);
                EXPECT_EQ(image.imageWidth, c.width);
                EXPECT_EQ(image.imageHeight, c.height);
                EXPECT_EQ(image.imageRowBytes, c.rowBytes);
                EXPECT_EQ(flaretest::imageBytes(flare->elements[0]), Data(c.pixelBytes, 0));
            } else {
                // A dropped image leaves no trace: neither a block nor the format that was read
                // ahead of the sizes.
                EXPECT_EQ(image.imagePixels, nullptr);
                EXPECT_EQ(image.imageFormat, 0);
            }
            // The id 4 comes from the texture chunk behind the image, so it appears only if the
            // reader found that chunk.
            EXPECT_EQ(flare->elements[0].textureId, c.inStep ? 4 : 0);
        }
    }
}

TEST(FlareReader, LargeBlocksThroughTheStreamReader)
{
    // Larger than the step by which the stream reader grows a block.
    auto flare = flaretest::emptyFlare();
    flare->count = 1;
    setElementDefaults(kQFImageSprite, flare->elements[0]);
    // 500 rows of 2800 bytes make a block of 1400000 bytes.
    flaretest::giveImage(flare->elements[0], 700, 500, 2800, 3);
    const Data bytes = flaretest::flatten(*flare);
    auto read = flaretest::emptyFlare();
    ASSERT_TRUE(flaretest::readThroughStream(*read, bytes));
    EXPECT_EQ(flaretest::imageBytes(read->elements[0]), flaretest::imageBytes(flare->elements[0]));

    // The data ends after half the block: the image is dropped.
    const Data cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    // Reuses the record that holds the complete image, so the checks also show that the earlier
    // image does not survive.
    ASSERT_TRUE(flaretest::readThroughStream(*read, cut));
    EXPECT_EQ(read->count, 1);
    EXPECT_EQ(read->elements[0].image.imagePixels, nullptr);
    EXPECT_EQ(read->elements[0].image.imageFormat, 0);
}

TEST(FlareReader, StreamThatDidNotOpenFailsAtOnce)
{
    // The path does not exist, so the stream is already in a failed state when the reader gets it.
    std::ifstream missing("/nonexistent/flare.qfp", std::ios::binary);
    FlareStreamReader in{missing};
    auto flare = occupiedFlare();
    std::uint8_t* const pixels = flare->elements[1].image.imagePixels;
    EXPECT_FALSE(readFlareFromStream(*flare, in));
    expectOccupiedFlare(*flare, pixels);
}

TEST(FlareReader, TextureIdsOutsideTheTableAreRefused)
{
    // The first value past the table, a negative one, the largest one, and 15 as the last that is
    // accepted.
    for (const std::int32_t id : {16, -1, 0x7FFFFFFF, 15}) {
        SCOPED_TRACE(id);
        const QFElementRecord spike = defaultElement(kQFSpikeBall);
        // The refused entry carries its three floats like any other non-zero id. They must be
        // consumed, or the second entry would be read from the wrong place.
        const Data bytes = Bytes()
                               .header(2)
                               .element(spike)
                               .element(spike)
                               .chunk(kFlareTextureChunkTag, 2)
                               .i32(id).f32(2.0f).f32(0.5f).f32(0.25f)
                               .i32(4).f32(3.0f).f32(0.75f).f32(-1.0f)
                               .data();
        for (const Reader reader : kReaders) {
            SCOPED_TRACE(nameOf(reader));
            auto flare = flaretest::emptyFlare();
            ASSERT_TRUE(readWith(reader, *flare, bytes));
            const bool accepted = id == 15;
            EXPECT_EQ(flare->elements[0].textureId, accepted ? 15 : 0);
            // A refused id takes its whole entry with it: the scale stays 1 although the entry
            // says 2.
            EXPECT_EQ(flare->elements[0].textureScale, accepted ? 2.0f : 1.0f);
            EXPECT_EQ(flare->elements[1].textureId, 4);
            EXPECT_EQ(flare->elements[1].noisePosition, -1.0f);
        }
    }
}

TEST(FlareReader, AppendFillsUpToOneHundredAndAppliesChunksToTheNewSlots)
{
    auto flare = flaretest::emptyFlare();
    // Leaves two free slots for a file of five elements, so its elements 0 and 1 fit and 2 to 4 do
    // not.
    flare->count = 98;
    for (int i = 0; i < 98; ++i) {
        flare->elements[i] = defaultElement(kQFDisc);
    }
    // Together with the image below, a mark on the existing elements that the append must leave
    // alone.
    flare->elements[97].visible = 0;
    flaretest::giveImage(flare->elements[96], 1, 1, 4);
    // Left over in the slots the append fills: none of it may survive.
    flaretest::giveImage(flare->elements[98], 1, 1, 4);
    flare->elements[98].textureId = 9;
    flare->elements[99].visible = 0;

    Bytes file;
    file.header(5);
    for (std::int16_t i = 0; i < 5; ++i) {
        QFElementRecord element = defaultElement(kQFSpikeBall);
        // Numbers the file's elements, so the checks can tell which of them landed in which slot.
        element.count = i;
        file.element(element);
    }
    // Entries of the file's elements 2 to 4 must be consumed by their true
    // size, or the chunks after them are lost.
    file.chunk(kFlareExtChunkTag, 5).u32(5);
    for (int i = 0; i < 5; ++i) {
        file.f32(static_cast<float>(i)).f32(0).f32(0).f32(0).f32(0);
    }
    // An entry with id 0 is its four bytes alone; other ids are followed by three floats. The five
    // entries here take 4 + 16 + 16 + 4 + 4 = 44 bytes.
    file.chunk(kFlareTextureChunkTag, 5)
        .i32(0)
        .i32(2).f32(1).f32(1).f32(1)
        .i32(3).f32(1).f32(1).f32(1)
        .i32(0)
        .i32(0);
    // One byte per element of the file. The first two belong to slots 98 and 99, not to slots 0
    // and 1.
    file.chunk(kFlareVisibilityChunkTag, 5).u8(0).u8(1).u8(0).u8(0).u8(0);

    // Elements left out for lack of room do not make the read fail.
    ASSERT_TRUE(readFlattenedFlare(*flare, file.data().data(), file.size(), true));
    EXPECT_EQ(flare->count, 100);
    EXPECT_EQ(flare->elements[97].type, kQFDisc);
    EXPECT_EQ(flare->elements[97].visible, 0);
    EXPECT_NE(flare->elements[96].image.imagePixels, nullptr);
    const QFElementRecord& first = flare->elements[98];
    const QFElementRecord& second = flare->elements[99];
    EXPECT_EQ(first.type, kQFSpikeBall);
    EXPECT_EQ(first.count, 0);
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(first.image.imagePixels, nullptr);
    EXPECT_EQ(first.textureId, 0);
    EXPECT_EQ(second.textureId, 2);
    EXPECT_EQ(first.ext[0], 0.0f);
    EXPECT_EQ(second.ext[0], 1.0f);
    EXPECT_EQ(first.visible, 0);
    // The slot was marked invisible before the read, so 1 must have replaced the leftover value.
    EXPECT_EQ(second.visible, 1);
}

TEST(FlareReader, AppendWithoutRoomOrWithShortExcessRecords)
{
    auto full = flaretest::emptyFlare();
    full->count = 100;
    const Data file = Bytes().header(2).element(defaultElement(kQFSpikeBall)).element(defaultElement(kQFDisc)).data();
    // A full record is no error: the read succeeds and adds nothing, so the last slot keeps its
    // type 0.
    EXPECT_TRUE(readFlattenedFlare(*full, file.data(), file.size(), true));
    EXPECT_EQ(full->count, 100);
    EXPECT_EQ(full->elements[99].type, 0);

    full->count = 99;
    // One slot is free and the second record lacks its last byte. That record would not have been
    // stored anyway, but its being cut still fails the read, while the first one is kept.
    EXPECT_FALSE(readFlattenedFlare(*full, file.data(), file.size() - 1, true));
    EXPECT_EQ(full->count, 100);
    EXPECT_EQ(full->elements[99].type, kQFSpikeBall);
}

/// What every reader must keep to, whatever the data: a count within the
/// slots, no more elements than whole records arrived, and images whose
/// blocks hold what their fields say.
void expectSoundRecord(const QFFlareRecord& flare, std::size_t dataSize)
{
    // Asserted because the loop below uses the count to index the slots.
    ASSERT_GE(flare.count, 0);
    ASSERT_LE(flare.count, kMaxElements);
    // Sizes are unsigned, so subtracting 8 from less than 8 would wrap round to a huge number.
    const std::size_t wholeRecords = dataSize < 8 ? 0 : (dataSize - 8) / kFlareElementRecordBytes;
    EXPECT_LE(static_cast<std::size_t>(flare.count), wholeRecords);
    for (std::int32_t i = 0; i < flare.count; ++i) {
        const QFElementImage& image = flare.elements[i].image;
        if (image.imagePixels != nullptr) {
            EXPECT_GE(image.imageWidth, 0);
            EXPECT_GE(image.imageRowBytes, 4 * image.imageWidth);
            // Pixels are stored as they are, so a block larger than the whole input would hold
            // bytes that never came from it.
            EXPECT_LE(imageByteCount(image), dataSize);
        }
        EXPECT_GE(flare.elements[i].textureId, 0);
        EXPECT_LE(flare.elements[i].textureId, kLastTextureId);
    }
    flaretest::touchImages(flare);
}

TEST(FlareReader, EveryTruncationIsSafe)
{
    const Data bytes = flaretest::flatten(*flaretest::everyChunkFlare());
    const std::size_t recordsEnd = 8 + 3 * kFlareElementRecordBytes;
    // Includes the full length, so the uncut file is held to the same rules.
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const Data cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        for (const Reader reader : kReaders) {
            SCOPED_TRACE(testing::Message() << nameOf(reader) << ", " << length << " bytes");
            auto flare = occupiedFlare();
            const bool read = readWith(reader, *flare, cut);
            // Success depends on the element records alone; a cut further on, among the chunks,
            // still reads.
            EXPECT_EQ(read, length >= recordsEnd);
            if (length < 8) {
                EXPECT_EQ(flare->count, 2);
                // The record keeps its two old elements here, which the check against whole
                // records in the data would reject.
                continue;
            }
            // At 349 bytes this gives 341 / 114 = 2 and at 350 it gives 3. The limit of 3 keeps
            // the bytes of the chunks from counting as records.
            EXPECT_EQ(flare->count, static_cast<std::int32_t>(std::min<std::size_t>(3, (length - 8) / 114)));
            expectSoundRecord(*flare, length);
        }
    }
}

TEST(FlareReader, CorruptBytesAreSafeAndBothReadersAgree)
{
    const Data bytes = flaretest::flatten(*flaretest::everyChunkFlare());
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
        // Inverts the whole byte, its top bit or its lowest bit. Each of these changes the byte
        // whatever it held, so no round runs on intact data.
        for (const std::uint8_t flip : {std::uint8_t{0xFF}, std::uint8_t{0x80}, std::uint8_t{0x01}}) {
            SCOPED_TRACE(testing::Message() << "byte " << offset << " ^ " << int{flip});
            Data corrupt = bytes;
            corrupt[offset] ^= flip;
            auto fromBuffer = flaretest::emptyFlare();
            auto fromStream = flaretest::emptyFlare();
            const bool bufferRead = readWith(Reader::buffer, *fromBuffer, corrupt);
            const bool streamRead = readWith(Reader::stream, *fromStream, corrupt);
            EXPECT_EQ(bufferRead, streamRead);
            expectSoundRecord(*fromBuffer, corrupt.size());
            expectSoundRecord(*fromStream, corrupt.size());
            // Both readers start from an empty record, so after a successful read any difference
            // comes from the readers. After a failed one each record still has to be sound, but
            // the two are not compared.
            if (bufferRead) {
                EXPECT_EQ(flaretest::flatten(*fromBuffer), flaretest::flatten(*fromStream));
            }
        }
    }
}

} // namespace
