/*
 * Checks how flare elements move between the fixed-size flare record and the editor's growable
 * element list, and how a single element manages its name and pixels. storeTo fills or extends a
 * list from a record, and storeFrom writes the list back, so several tests run one after the other
 * and compare the ends. The helpers number each element's brightness by its slot, which lets a
 * test tell by that value which element landed where.
 */
#include "editor/EditorTestSupport.h"

#include "editor/library/FlareElement.h"
#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using editortest::brightnesses;
using editortest::flareOfTypes;
using editortest::giveImage;
using editortest::imageBytes;
using editortest::numberedFlare;
using editortest::sameRecord;
using ORV::ElementList;
using ORV::FlareElement;

TEST(StoreTo, ReplacesOrAppendsBelowTheHundredElementLimit)
{
    ElementList list;
    ORV::storeTo(*numberedFlare(80), list, false);
    ASSERT_EQ(list.size(), 80u);

    // Appending 30 takes only the first 20: the list never passes 100.
    auto thirty = numberedFlare(30);
    // The values from 1000 up mark the appended elements apart from the first 80, whose brightness
    // runs 0 to 79. Twenty fit, so slot 99 must hold 1000 + 19.
    for (int i = 0; i < 30; ++i) {
        thirty->elements[i].brightness = 1000.0f + static_cast<float>(i);
    }
    ORV::storeTo(*thirty, list, true);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[79].record.brightness, 79.0f);
    EXPECT_EQ(list[80].record.brightness, 1000.0f);
    EXPECT_EQ(list[99].record.brightness, 1019.0f);

    // An empty flare: replace empties the list, append leaves it.
    ORV::storeTo(QFFlareRecord{}, list, true);
    EXPECT_EQ(list.size(), 100u);
    ORV::storeTo(QFFlareRecord{}, list, false);
    EXPECT_TRUE(list.empty());
}

TEST(StoreTo, RefusesACountOutsideTheRecordWithOneLogLine)
{
    // One step beyond either end of the valid range of 0 to 100.
    for (const int count : {101, -1}) {
        auto flare = numberedFlare(3);
        flare->count = count;
        ElementList list;
        ORV::storeTo(*numberedFlare(2), list, false);
        testing::internal::CaptureStdout();
        ORV::storeTo(*flare, list, true);
        const std::string log = testing::internal::GetCapturedStdout();
        // A refused append leaves the two elements already there.
        EXPECT_EQ(list.size(), 2u) << count;
        EXPECT_NE(log.find("[ERR] Flare: storeTo: invalid num elements count: " + std::to_string(count)),
                  std::string::npos)
            << log;
        // Replacing with a refused record still empties the list; nothing of the old content
        // survives.
        ORV::storeTo(*flare, list, false);
        EXPECT_TRUE(list.empty());
    }
}

TEST(StoreTo, CarriesElementsOfUnknownTypeCodesThroughAWriteBack)
{
    for (const int unknown : {30, -1, 7}) {
        auto flare = flareOfTypes({kQFGlowBall, unknown, kQFDisc});
        // Written into the record directly, so the slot surely holds the unknown code whatever the
        // helper made of it.
        flare->elements[1].type = static_cast<std::int16_t>(unknown);
        ElementList list;
        ORV::storeTo(*flare, list, false);
        ASSERT_EQ(list.size(), 3u) << unknown;
        EXPECT_EQ(list[1].type, unknown);

        auto written = std::make_unique<QFFlareRecord>();
        ORV::storeFrom(*written, list);
        ASSERT_EQ(written->count, 3);
        for (int i = 0; i < 3; ++i) {
            // The whole record is compared, not just the type, so an unknown element must come
            // back with its other fields intact too.
            EXPECT_TRUE(sameRecord(written->elements[i], flare->elements[i])) << unknown << " slot " << i;
        }
    }
}

TEST(StoreFrom, WritesTheEntriesAndLeavesTheRestOfTheRecord)
{
    auto flare = numberedFlare(5);
    flare->centreOffsetX = 0.25f;
    flare->centreOffsetEnabled = 1;
    // Slot 3 lies past the new count in both writes below, so it shows that storeFrom touches no
    // slot beyond the entries it writes.
    const QFElementRecord slot3 = flare->elements[3];

    ElementList list;
    EXPECT_TRUE(ORV::storeFrom(*flare, list));
    EXPECT_EQ(flare->count, 0);
    EXPECT_TRUE(sameRecord(flare->elements[3], slot3));

    ORV::storeTo(*numberedFlare(2), list, false);
    ORV::storeFrom(*flare, list);
    EXPECT_EQ(brightnesses(*flare), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_TRUE(sameRecord(flare->elements[3], slot3));
    EXPECT_EQ(flare->centreOffsetX, 0.25f);
    EXPECT_EQ(flare->centreOffsetEnabled, 1);
}

TEST(StoreFrom, NeverWritesMoreThanAHundredElements)
{
    ElementList list;
    ORV::storeTo(*numberedFlare(100), list, false);
    // The list itself has no limit; only storeTo keeps to 100. This adds entry 101 behind its
    // back, marked 7777 so it would show if it displaced slot 99.
    list.emplace_back(list.front());
    list.back().record.brightness = 7777.0f;
    auto flare = std::make_unique<QFFlareRecord>();
    ORV::storeFrom(*flare, list);
    EXPECT_EQ(flare->count, 100);
    EXPECT_EQ(flare->elements[99].brightness, 99.0f);
}

TEST(FlareElement, DisplayNameIsFilledOnceFromTheTypeOrTheSpriteName)
{
    FlareElement glow(kQFGlowBall);
    EXPECT_EQ(glow.displayName(), "Glow Ball");
    glow.type = kQFDisc;
    // The name was kept by the first call, so a later change of type no longer reaches it.
    EXPECT_EQ(glow.displayName(), "Glow Ball");

    FlareElement unknown(30);
    EXPECT_EQ(unknown.displayName(), "Experimental [30]");

    FlareElement sprite(kQFImageSprite);
    setElementName(sprite.record, "Bokeh Ring");
    EXPECT_EQ(sprite.displayName(), "Bokeh Ring");
}

TEST(FlareElement, SetNameKeepsTheWholeNameAndStoresAtMost63Bytes)
{
    FlareElement element(kQFImageSprite);
    const std::string seventy(70, 'n');
    element.setName(seventy);
    EXPECT_EQ(element.name, seventy);
    EXPECT_EQ(elementName(element.record), std::string(63, 'n'));

    // The explicit length keeps the zero byte inside the string. The element's own name holds all
    // five bytes, while the name read back from the record ends at the zero.
    element.setName(std::string("ab\0cd", 5));
    EXPECT_EQ(element.name.size(), 5u);
    EXPECT_EQ(elementName(element.record), "ab");
}

TEST(FlareElement, CopiesOwnTheirPixelsAndMovesHandThemOver)
{
    FlareElement first(kQFImageSprite);
    giveImage(first.record, 64, 64, 9);
    const std::vector<std::uint8_t> pixels = imageBytes(first.record);
    ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
    {
        // The copies die at the end of this block. The check after it would read freed memory if
        // they had shared the block of the first element.
        FlareElement copy = first;
        EXPECT_NE(copy.record.image.imagePixels, first.record.image.imagePixels);
        EXPECT_EQ(imageBytes(copy.record), pixels);
        FlareElement assigned(kQFGlowBall);
        giveImage(assigned.record, 2, 2);
        assigned = copy;
        EXPECT_EQ(imageBytes(assigned.record), pixels);
    }
    EXPECT_EQ(imageBytes(first.record), pixels);

    const std::uint8_t* block = first.record.image.imagePixels;
    FlareElement moved = std::move(first);
    EXPECT_EQ(moved.record.image.imagePixels, block);
    // The source must give up its pointer, or both destructors would release the same block.
    EXPECT_EQ(first.record.image.imagePixels, nullptr);

    // Growing a list moves its entries without copying or losing pixels.
    ElementList list;
    for (int i = 0; i < 20; ++i) {
        list.push_back(moved);
    }
    for (const FlareElement& entry : list) {
        EXPECT_EQ(imageBytes(entry.record), pixels);
    }
}

} // namespace
