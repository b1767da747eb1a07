/*
 * Checks that copying flare data gives each side its own pixel memory. The tests build images with
 * giveImage, copy them through the element's copy constructor, its assignment or copyFlare, and
 * then compare pixel addresses for ownership and imageBytes for content. Two of them fill the
 * destination with old images first, so that leftovers of its earlier content would show.
 */
#include "FlareTestData.h"

#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using flaretest::giveImage;
using flaretest::imageBytes;

TEST(ElementCopy, DuplicatesThePixelsAndKeepsEmptyImagesWithoutABlock)
{
    QFElementRecord source;
    giveImage(source, 3, 2, 12, 40);
    QFElementRecord copy(source);
    // With equal addresses both records would hold one block, and a release through either would
    // take the pixels from the other.
    EXPECT_NE(copy.image.imagePixels, source.image.imagePixels);
    EXPECT_EQ(imageBytes(copy), imageBytes(source));

    // Height 0 or row bytes 0: no block, the other image fields are kept.
    for (const auto& [height, rowBytes] : {std::pair{0, 12}, std::pair{2, 0}}) {
        QFElementRecord empty;
        giveImage(empty, 3, 2, 12);
        // The block from giveImage stays in place; only the fields now describe 0 × 12 or 2 × 0
        // bytes. The copy must therefore go by the computed size and not by the pointer.
        empty.image.imageHeight = height;
        empty.image.imageRowBytes = rowBytes;
        QFElementRecord assigned;
        giveImage(assigned, 1, 1, 4);
        assigned = empty;
        EXPECT_EQ(assigned.image.imagePixels, nullptr);
        EXPECT_EQ(assigned.image.imageFormat, kImageFormatBGRA);
        EXPECT_EQ(assigned.image.imageWidth, 3);
        EXPECT_EQ(assigned.image.imageHeight, height);
    }
}

TEST(CopyFlare, SlotsBeyondTheCountGetNoImageAndTheCopyOutlivesTheSource)
{
    auto source = std::make_unique<QFFlareRecord>();
    source->count = 3;
    for (int i = 0; i < 3; ++i) {
        setElementDefaults(kQFImageSprite, source->elements[i]);
    }
    giveImage(source->elements[0], 2, 2, 8, 10);
    giveImage(source->elements[2], 1, 3, 4, 20);
    // Slot 5 lies beyond the count of 3. Its plain fields are copied all the same, here brightness
    // 0.5, but its image is not.
    setElementDefaults(kQFImageSprite, source->elements[5]);
    source->elements[5].brightness = 0.5f;
    giveImage(source->elements[5], 2, 1, 8, 30);
    source->centreOffsetEnabled = 1;
    source->centreOffsetX = 0.125f;
    source->centreOffsetY = -0.25f;

    auto destination = std::make_unique<QFFlareRecord>();
    destination->count = 7;
    giveImage(destination->elements[0], 5, 5, 20);
    giveImage(destination->elements[5], 5, 5, 20);
    // Slot 60 is beyond both the old count 7 and the new count 3, yet its image must go too, so
    // the clearing can't stop at either count.
    giveImage(destination->elements[60], 5, 5, 20);

    copyFlare(*source, *destination);

    EXPECT_EQ(destination->count, 3);
    EXPECT_EQ(destination->centreOffsetEnabled, 1);
    EXPECT_EQ(destination->centreOffsetX, 0.125f);
    EXPECT_EQ(destination->centreOffsetY, -0.25f);
    const QFElementImage& slot5 = destination->elements[5].image;
    EXPECT_EQ(slot5.imagePixels, nullptr);
    EXPECT_EQ(slot5.imageFormat, 0);
    EXPECT_EQ(slot5.imageWidth, 0);
    EXPECT_EQ(slot5.imageHeight, 0);
    EXPECT_EQ(slot5.imageRowBytes, 0);
    EXPECT_EQ(destination->elements[5].brightness, 0.5f);
    EXPECT_EQ(destination->elements[60].image.imagePixels, nullptr);
    EXPECT_EQ(destination->elements[1].image.imagePixels, nullptr);

    // Taken while the source still exists, because after the reset below there is nothing else
    // left to compare with.
    const std::vector<std::uint8_t> first = imageBytes(source->elements[0]);
    const std::vector<std::uint8_t> third = imageBytes(source->elements[2]);
    EXPECT_NE(destination->elements[0].image.imagePixels, source->elements[0].image.imagePixels);
    source.reset();
    EXPECT_EQ(imageBytes(destination->elements[0]), first);
    EXPECT_EQ(imageBytes(destination->elements[2]), third);
}

TEST(CopyFlare, OntoItselfChangesNothing)
{
    auto flare = std::make_unique<QFFlareRecord>();
    flare->count = 2;
    giveImage(flare->elements[1], 2, 2, 8, 77);
    std::uint8_t* const pixels = flare->elements[1].image.imagePixels;
    const std::vector<std::uint8_t> before = imageBytes(flare->elements[1]);

    // Releasing the destination's images before reading the source would destroy the very pixels
    // to be copied. The unchanged address shows that the block is not even replaced.
    copyFlare(*flare, *flare);

    EXPECT_EQ(flare->count, 2);
    EXPECT_EQ(flare->elements[1].image.imagePixels, pixels);
    EXPECT_EQ(imageBytes(flare->elements[1]), before);
}

} // namespace
