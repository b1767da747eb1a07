/*
 * Pins the built-in flare data: its size and first bytes, the elements read from it, the pixels of
 * its sprites, and the bytes it gives when written back. The tests start from the same embedded
 * bytes, and those that need a record parse them afresh into an empty flare, so no state passes
 * between them. The round trip covers the buffer and the stream variants of both reading and
 * writing.
 */
#include "FlareTestData.h"

#include "flare/DefaultFlareData.h"
#include "flare/FlareReader.h"
#include "flare/FlareWriter.h"
#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// A failed read is reported with EXPECT because ASSERT cannot be used in a function that returns a
// value. The record is still returned, so callers that index elements check the count first.
std::unique_ptr<QFFlareRecord> readDefaultFlare()
{
    const std::span<const std::uint8_t> data = defaultFlareData();
    auto flare = flaretest::emptyFlare();
    EXPECT_TRUE(readFlattenedFlare(*flare, data.data(), data.size(), false));
    return flare;
}

TEST(DefaultFlare, SizeAndHeader)
{
    const std::span<const std::uint8_t> data = defaultFlareData();
    // Fatal, so that the eight bytes copied next are known to exist.
    ASSERT_EQ(data.size(), 1'621'312u);
    const std::vector<std::uint8_t> header(data.begin(), data.begin() + 8);
    EXPECT_EQ(header, (std::vector<std::uint8_t>{0x46, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E}));
}

TEST(DefaultFlare, HoldsTheFourteenElements)
{
    struct Row {
        std::int16_t type;
        const char* name;
        std::int32_t width; ///< 0: no image
        std::int32_t height;
    };
    const Row rows[] = {
        {kQFGlowBall, "GlowBall", 0, 0},         {kQFDisc, "Disc", 0, 0},
        {kQFDisc, "Disc", 0, 0},                 {kQFPolySpike, "PolySpikeBall", 0, 0},
        {kQFPolySpike, "PolySpikeBall", 0, 0},   {kQFStripe, "Stripe", 0, 0},
        {kQFImageSprite, "sprite14", 170, 42},   {kQFImageSprite, "sprite12", 290, 262},
        {kQFImageSprite, "sprite5", 800, 124},   {kQFStarNouveau, "StarNouveau", 0, 0},
        {kQFStarNouveau, "StarNouveau", 0, 0},   {kQFImageSprite, "sprite19", 296, 149},
        {kQFImageSprite, "Caustic_01", 400, 400}, {kQFImageSprite, "sprite6", 146, 126},
    };
    const auto flare = readDefaultFlare();
    // Fatal, because the loop below indexes fourteen elements.
    ASSERT_EQ(flare->count, 14);
    EXPECT_EQ(flare->centreOffsetEnabled, 0);
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        const QFElementRecord& element = flare->elements[i];
        EXPECT_EQ(element.type, rows[i].type);
        EXPECT_EQ(elementName(element), rows[i].name);
        EXPECT_EQ(element.visible, 1);
        EXPECT_EQ(element.textureId, 0);
        EXPECT_EQ(element.blend, 0.0f);
        // Width 0 in the table marks an element without an image, for which only the null pixel
        // pointer is checked.
        if (rows[i].width == 0) {
            EXPECT_EQ(element.image.imagePixels, nullptr);
            continue;
        }
        EXPECT_EQ(element.image.imageFormat, kImageFormatBGRA);
        EXPECT_EQ(element.image.imageWidth, rows[i].width);
        EXPECT_EQ(element.image.imageHeight, rows[i].height);
        // Rows are packed with no padding: four bytes a pixel, so "sprite14" at 170 wide has rows
        // of 680 bytes.
        EXPECT_EQ(element.image.imageRowBytes, 4 * rows[i].width);
        ASSERT_NE(element.image.imagePixels, nullptr);
    }
    // A few values of the table, to the four places it gives.
    EXPECT_NEAR(flare->elements[0].scale, 0.2625f, 5e-5f);
    EXPECT_EQ(flare->elements[0].seed3, 500);
    EXPECT_EQ(flare->elements[0].color1.r, 200);
    EXPECT_EQ(flare->elements[0].color1.g, 109);
    EXPECT_EQ(flare->elements[0].color1.b, 107);
    // The tolerance is half a unit of the fourth decimal: 2.6753 accepts about 2.67525 to 2.67535.
    // Integers and values that a float holds exactly are compared for equality.
    EXPECT_NEAR(flare->elements[1].brightness, 2.6753f, 5e-5f);
    EXPECT_EQ(flare->elements[5].count2, 1);
    EXPECT_NEAR(flare->elements[8].position, -1.325f, 5e-5f);
    EXPECT_NEAR(flare->elements[9].ext[2], 13.3667f, 5e-5f);
    EXPECT_EQ(flare->elements[9].ext[4], 40.0f);
    EXPECT_NEAR(flare->elements[13].angle, -92.2563f, 5e-5f);
    EXPECT_EQ(flare->elements[13].ext[1], 1.0f);
}

// A sprite whose alpha is still high at its border would show a hard rectangular edge when drawn.
TEST(DefaultFlare, SpritesFadeOutBeforeTheirEdges)
{
    const auto flare = readDefaultFlare();
    for (int i = 0; i < flare->count; ++i) {
        const QFElementImage& image = flare->elements[i].image;
        if (image.imagePixels == nullptr) {
            continue;
        }
        SCOPED_TRACE(elementName(flare->elements[i]));
        int brightestAlpha = 0;
        for (std::int32_t y = 0; y < image.imageHeight; ++y) {
            const std::uint8_t* row = image.imagePixels + static_cast<std::size_t>(y) * image.imageRowBytes;
            for (std::int32_t x = 0; x < image.imageWidth; ++x) {
                // Alpha is the last of the four BGRA bytes, so pixel 2 of a row has it at offset
                // 11.
                const std::uint8_t alpha = row[4 * x + 3];
                brightestAlpha = std::max<int>(brightestAlpha, alpha);
                const bool border = x == 0 || y == 0 || x == image.imageWidth - 1 || y == image.imageHeight - 1;
                if (border) {
                    EXPECT_LE(alpha, 2) << "at " << x << ", " << y;
                }
            }
        }
        // Keeps the border check from passing on a sprite that is transparent throughout.
        EXPECT_GE(brightestAlpha, 100);
    }
}

TEST(DefaultFlare, WritingItBackGivesTheStoredBytes)
{
    const std::span<const std::uint8_t> data = defaultFlareData();
    const std::vector<std::uint8_t> stored(data.begin(), data.end());
    const auto flare = readDefaultFlare();
    EXPECT_EQ(flaretest::flatten(*flare), stored);

    std::ostringstream stream(std::ios::binary);
    FlareStreamWriter out{stream};
    ASSERT_TRUE(writeFlare(*flare, out));
    const std::string written = stream.str();
    // The form with both end iterators also fails on a difference in length. The cast is needed
    // where `char` is signed: byte 200 would otherwise compare as -56.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), stored.begin(), stored.end(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));

    // The stream reader is checked by flattening what it read, which compares the whole record at
    // once.
    auto fromStream = flaretest::emptyFlare();
    ASSERT_TRUE(flaretest::readThroughStream(*fromStream, stored));
    EXPECT_EQ(flaretest::flatten(*fromStream), stored);
}

} // namespace
