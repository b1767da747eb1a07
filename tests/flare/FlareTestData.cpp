/*
 * Builds flare data for the tests, either as raw bytes or as records. Bytes appends to one growing
 * vector, and its appenders return the object, so that a whole file can be written as one chained
 * expression. The free functions work on records: giveImage allocates pixels, imageBytes copies
 * them out, and flatten and readThroughStream go through the library's writer and reader.
 */
#include "FlareTestData.h"

#include "flare/BigEndian.h"
#include "flare/FlareFormat.h"
#include "flare/FlareReader.h"
#include "flare/FlareWriter.h"
#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace flaretest {

Bytes& Bytes::u8(std::uint8_t value)
{
    bytes_.push_back(value);
    return *this;
}

Bytes& Bytes::u16(std::uint16_t value)
{
    std::uint8_t b[2];
    bigEndian::storeU16(b, value);
    bytes_.insert(bytes_.end(), b, b + 2);
    return *this;
}

Bytes& Bytes::u32(std::uint32_t value)
{
    std::uint8_t b[4];
    bigEndian::storeU32(b, value);
    bytes_.insert(bytes_.end(), b, b + 4);
    return *this;
}

Bytes& Bytes::f32(float value)
{
    std::uint8_t b[4];
    bigEndian::storeF32(b, value);
    bytes_.insert(bytes_.end(), b, b + 4);
    return *this;
}

Bytes& Bytes::raw(std::initializer_list<std::uint8_t> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes& Bytes::raw(std::span<const std::uint8_t> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes& Bytes::zeros(std::size_t count)
{
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
}

// The count is not compared with the elements that follow, so headers that disagree with their
// data can be built too; -1 goes in as FF FF FF FF.
Bytes& Bytes::header(std::int32_t count)
{
    return u32(kFlareHeaderTag).i32(count);
}

Bytes& Bytes::element(const QFElementRecord& element)
{
    FlareElementRecordBytes record;
    encodeElementRecord(element, record);
    return raw(record);
}

void giveImage(QFElementRecord& element, std::int32_t width, std::int32_t height, std::int32_t rowBytes,
               std::uint8_t seed)
{
    // Drops the old block first, since the assignment at the end overwrites the only pointer to
    // it.
    element.releaseImage();
    // Padding counts as part of a row: 2 rows of 12 bytes give 24, whatever the width. Both
    // factors must be above 0, as a negative one becomes a huge size and malloc(0) may return
    // null.
    const auto size = static_cast<std::size_t>(height) * static_cast<std::size_t>(rowBytes);
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(size));
    // Leaves only this function on failure; the calling test goes on with an element that has no
    // image.
    ASSERT_NE(pixels, nullptr);
    for (std::size_t i = 0; i < size; ++i) {
        // Wraps after 255: seed 250 gives 250 to 255 and then 0.
        pixels[i] = static_cast<std::uint8_t>(seed + i);
    }
    element.image = QFElementImage{kImageFormatBGRA, width, height, rowBytes, pixels};
}

std::vector<std::uint8_t> imageBytes(const QFElementRecord& element)
{
    if (element.image.imagePixels == nullptr) {
        return {};
    }
    const auto size = static_cast<std::size_t>(imageByteCount(element.image));
    return {element.image.imagePixels, element.image.imagePixels + size};
}

std::unique_ptr<QFFlareRecord> everyChunkFlare()
{
    auto flare = std::make_unique<QFFlareRecord>();
    flare->count = 3;
    QFElementRecord& glow = flare->elements[0];
    // The defaults come first, so that the changes after them are what stays in the record.
    setElementDefaults(kQFGlowBall, glow);
    glow.visible = 0;
    glow.ext[4] = -2.5f;
    QFElementRecord& sprite = flare->elements[1];
    setElementDefaults(kQFImageSprite, sprite);
    giveImage(sprite, 2, 2, 8);
    QFElementRecord& spike = flare->elements[2];
    setElementDefaults(kQFSpikeBall, spike);
    flare->centreOffsetEnabled = 1;
    flare->centreOffsetX = 0.25f;
    flare->centreOffsetY = -0.5f;
    return flare;
}

std::vector<std::uint8_t> flatten(const QFFlareRecord& flare)
{
    // Must start at 0, because flattenedFlareSize adds to the value it is given.
    std::size_t size = 0;
    EXPECT_TRUE(flattenedFlareSize(flare, size));
    std::vector<std::uint8_t> bytes(size);
    FlareBufferWriter out{bytes.data(), bytes.size()};
    EXPECT_TRUE(flattenFlare(flare, out));
    // No room left means that the computed size and the bytes written agree exactly.
    EXPECT_EQ(out.roomLeft, 0u);
    return bytes;
}

std::unique_ptr<QFFlareRecord> emptyFlare()
{
    return std::make_unique<QFFlareRecord>();
}

bool readThroughStream(QFFlareRecord& flare, std::span<const std::uint8_t> data, FlareDamageReport* report)
{
    // Built from iterators, the string keeps zero bytes such as those in the header tag.
    std::istringstream stream(std::string(data.begin(), data.end()), std::ios::binary);
    FlareStreamReader in{stream};
    return readFlareFromStream(flare, in, report);
}

std::uint64_t touchImages(const QFFlareRecord& flare)
{
    std::uint64_t sum = 0;
    for (std::int32_t i = 0; i < flare.count; ++i) {
        // The copy made by imageBytes is what reads the block; elements without an image add
        // nothing.
        for (const std::uint8_t byte : imageBytes(flare.elements[i])) {
            sum += byte;
        }
    }
    return sum;
}

} // namespace flaretest
