// The damage report of the flare readers: what a read could not take, in
// words a user can act on, without changing what the record takes.

#include "FlareTestData.h"

#include "flare/FlareFormat.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using flaretest::Bytes;
using Data = std::vector<std::uint8_t>;

/// What both readers make of `data`: the record (flattened), the result
/// and the report, checked to agree and to match a read without a report.
struct Reading {
    // Stays true when just a chunk is damaged; it turns false for a bad header or a cut element
    // record.
    bool read = false;
    FlareDamageReport report;
    std::unique_ptr<QFFlareRecord> flare = flaretest::emptyFlare();
};

// Reads the data three times: from the buffer and from a stream, both with a report, and from the
// buffer without one. The buffer reading is returned, and the stream reading is held against it
// here, so callers need to check one result.
Reading readReporting(const Data& data)
{
    Reading buffer;
    buffer.read = readFlattenedFlare(*buffer.flare, data.data(), data.size(), false, &buffer.report);

    Reading stream;
    stream.read = flaretest::readThroughStream(*stream.flare, data, &stream.report);
    EXPECT_EQ(buffer.read, stream.read);
    EXPECT_EQ(describeFlareDamage(buffer.report), describeFlareDamage(stream.report));

    auto unreported = flaretest::emptyFlare();
    EXPECT_EQ(buffer.read, readFlattenedFlare(*unreported, data.data(), data.size(), false));
    // Records are compared when the read succeeded; a refused read is held to its result and its
    // report alone.
    if (buffer.read) {
        EXPECT_EQ(flaretest::flatten(*unreported), flaretest::flatten(*buffer.flare));
        EXPECT_EQ(flaretest::flatten(*unreported), flaretest::flatten(*stream.flare));
    }
    return buffer;
}

QFElementRecord defaultElement(std::int16_t type)
{
    QFElementRecord element;
    setElementDefaults(type, element);
    return element;
}

// Fills each of the slots: even ones are sprites with a 3 x 2 image (12 row bytes, 4 per pixel),
// odd ones are spike balls. Texture ids run 0 to 15 and start again, which keeps them within what
// the readers accept.
std::unique_ptr<QFFlareRecord> hundredElements()
{
    auto flare = flaretest::emptyFlare();
    flare->count = kMaxElements;
    for (std::int32_t i = 0; i < kMaxElements; ++i) {
        setElementDefaults(static_cast<std::int16_t>(i % 2 == 0 ? kQFImageSprite : kQFSpikeBall),
                           flare->elements[i]);
        if (i % 2 == 0) {
            flaretest::giveImage(flare->elements[i], 3, 2, 12, static_cast<std::uint8_t>(i));
        }
        flare->elements[i].textureId = i % 16;
    }
    return flare;
}

TEST(FlareDamage, WholeFilesReadWhole)
{
    // No elements, one flare with every chunk, and the highest count a header may declare.
    const std::unique_ptr<QFFlareRecord> flares[] = {flaretest::emptyFlare(), flaretest::everyChunkFlare(),
                                                     hundredElements()};
    for (const auto& flare : flares) {
        const Reading reading = readReporting(flaretest::flatten(*flare));
        EXPECT_TRUE(reading.read);
        EXPECT_TRUE(reading.report.whole()) << describeFlareDamage(reading.report);
        EXPECT_EQ(flaretest::flatten(*flare), flaretest::flatten(*reading.flare));
    }
}

TEST(FlareDamage, EveryCutIsReportedUnlessItFallsBetweenChunks)
{
    const Data bytes = flaretest::flatten(*flaretest::everyChunkFlare());
    // With an 8-byte header and 114-byte records this is 8 + 3 * 114 = 350.
    const std::size_t recordsEnd = kFlareHeaderBytes + 3 * kFlareElementRecordBytes;
    // The writer emits five chunks: a file that ends after any of them, or
    // after the records, reads as a whole file with fewer chunks.
    std::size_t wholeInChunkArea = 0;
    // The loop stops one byte short of the full file, so every length tried is a real cut.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(testing::Message() << length << " bytes");
        const Data cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        const Reading reading = readReporting(cut);
        if (length < kFlareHeaderBytes) {
            // The count is asserted, not just expected, because the next line indexes the first
            // entry.
            ASSERT_EQ(1u, reading.report.total());
            EXPECT_EQ(FlareDamageKind::NotAFlare, reading.report.kept()[0].kind);
        } else if (length < recordsEnd) {
            ASSERT_EQ(1u, reading.report.total());
            EXPECT_EQ(FlareDamageKind::RecordCutShort, reading.report.kept()[0].kind);
            // The report counts elements from zero. A cut at 250 bytes gives (250 - 8) / 114 = 2:
            // two records are whole and the third is the damaged one.
            EXPECT_EQ(static_cast<std::int32_t>((length - kFlareHeaderBytes) / kFlareElementRecordBytes),
                      reading.report.kept()[0].element);
        } else if (reading.report.whole()) {
            ++wholeInChunkArea;
        } else {
            EXPECT_EQ(1u, reading.report.total()) << describeFlareDamage(reading.report);
        }
    }
    // The cut right after the records and the cuts after the first four chunks. The end of the
    // fifth chunk is the full length, which the loop does not reach.
    EXPECT_EQ(5u, wholeInChunkArea);
}

TEST(FlareDamage, EachDamageIsNamed)
{
    const QFElementRecord sprite = defaultElement(kQFImageSprite);
    // Builds a one-sprite file up to the image's row bytes; each case appends as many pixel bytes
    // as it wants to be present.
    const auto imageEntry = [&](std::int32_t width, std::int32_t height, std::int32_t rowBytes) {
        Bytes bytes;
        bytes.header(1).element(sprite).chunk(kFlareImageChunkTag, 1).u32(kImageFormatBGRA);
        bytes.i32(width).i32(height).i32(rowBytes);
        return bytes;
    };
    // The description is the whole expected text, so an extra or missing entry in the report fails
    // the case too.
    struct Case {
        const char* what;
        Data data;
        bool read;
        const char* description;
    };
    // Descriptions count elements from one: two whole records and 20 bytes of the next give
    // "element 3". The cut image needs 2 * 8 = 16 bytes and has 15. The over-sized one claims
    // 32767 * 131068 = 4294705156 bytes, 4095.75 MB, shown as 4096; as its bytes are not there
    // either, it yields two entries joined by a semicolon.
    const Case cases[] = {
        {"no header", Bytes().raw({'F', 'Q', 0, 0}).i32(1).data(), false, "it has no flare header"},
        {"too many elements", Bytes().header(101).data(), false,
         "its header declares 101 elements (a flare holds 0 to 100)"},
        {"record cut", Bytes().header(3).element(sprite).element(sprite).zeros(20).data(), false,
         "the file ends inside element 3's record"},
        {"chunk header cut", Bytes().header(1).element(sprite).raw({'P', 'X', 'T'}).data(), true,
         "the file ends inside a chunk header"},
        {"image cut", imageEntry(2, 2, 8).zeros(15).data(), true, "the file ends inside element 1's image"},
        {"2^31 rows", imageEntry(1, std::int32_t(0x80000000u), 4).zeros(4).data(), true,
         "element 1's image has a negative size; nothing after it can be read"},
        {"row bytes below 4 x width", imageEntry(3, 1, 8).zeros(8).data(), true,
         "element 1's image has sizes that do not fit together; the image was dropped"},
        {"over 2 GiB", imageEntry(0x7FFF, 0x7FFF, 0x7FFF * 4).zeros(4).data(), true,
         "element 1's image claims 4096 MB, more than an image may hold; it was dropped; "
         "the file ends inside element 1's image"},
        {"texture cut", Bytes().header(1).element(sprite).chunk(kFlareTextureChunkTag, 1).i32(3).f32(1).data(), true,
         "the file ends inside element 1's texture settings"},
        {"ext cut", Bytes().header(1).element(sprite).chunk(kFlareExtChunkTag, 1).u32(5).f32(1).data(), true,
         "the file ends inside element 1's extra settings"},
        {"centre offset cut", Bytes().header(0).chunk(kFlareCentreOffsetChunkTag, 8).f32(1).data(), true,
         "the file ends inside the centre offset"},
        {"unknown chunk cut", Bytes().header(0).chunk(platform::fourCC("ABCD"), 10).zeros(9).data(), true,
         "the file ends inside the chunk \"ABCD\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = readReporting(c.data);
        EXPECT_EQ(c.read, reading.read);
        EXPECT_FALSE(reading.report.whole());
        EXPECT_EQ(c.description, describeFlareDamage(reading.report));
    }
}

TEST(FlareDamage, TheReportKeepsTheFirstEntriesAndCountsThemAll)
{
    Bytes bytes;
    bytes.header(10);
    for (int i = 0; i < 10; ++i) {
        bytes.element(defaultElement(kQFImageSprite));
    }
    bytes.chunk(kFlareImageChunkTag, 10);
    for (int i = 0; i < 10; ++i) {
        // The width is negative, but 1 row of 4 bytes still gives the block's length. The reader
        // can therefore step over the 4 zeros to the next entry, and all ten entries get reported.
        bytes.u32(kImageFormatBGRA).i32(-1).i32(1).i32(4).zeros(4);
    }
    const Reading reading = readReporting(bytes.data());
    EXPECT_TRUE(reading.read);
    EXPECT_EQ(10u, reading.report.total());
    ASSERT_EQ(FlareDamageReport::kKept, reading.report.kept().size());
    // Index 7 is the eighth and last kept entry; the text below calls the same element 8.
    EXPECT_EQ(7, reading.report.kept()[7].element);
    const std::string text = describeFlareDamage(reading.report);
    EXPECT_EQ(0u, text.find("element 1's image has sizes"));
    EXPECT_NE(std::string::npos, text.find("element 8's image has sizes"));
    // The tail "; and 2 more" is 12 characters long, so finding it at size - 12 proves that it
    // ends the text. The 2 is the ten damages less the eight kept.
    EXPECT_EQ(text.size() - 12, text.find("; and 2 more"));
}

} // namespace
