/*
 * Checks the list operations beneath the controller on plain element lists, without a window or
 * history. Elements are named by letters from their brightness, so a whole order can be compared
 * as one string. The cases cover moving, inserting and erasing with their limits, the values given
 * to an added Glow Ball, and the visibility of a flare handed back.
 */
#include "editor/EditorTestSupport.h"

#include "editor/app/controllers/FlareEdits.h"
#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ORV::ElementList;

/// A list whose entries are named by their brightness: A = 0, B = 1, ...
ElementList lettered(int count)
{
    ElementList list;
    ORV::storeTo(*editortest::numberedFlare(count), list, false);
    return list;
}

std::string letters(const ElementList& list)
{
    std::string text;
    for (const auto& element : list) {
        // Brightness 0 gives A and 25 gives Z, so a readable name needs a whole brightness from 0
        // to 25.
        text += static_cast<char>('A' + static_cast<int>(element.record.brightness));
    }
    return text;
}

TEST(MoveElement, ToCountsPositionsBeforeTheMove)
{
    const struct {
        int from;
        int to;
        const char* result;
    } cases[] = {
        {0, 3, "BCAD"}, {3, 0, "DABC"}, {1, 4, "ACDB"}, {2, 2, "ABCD"}, {2, 3, "ABCD"}, {0, 1, "ABCD"},
        {1, 0, "BACD"},
    };
    // For 1 to 4, taking B out leaves ACD, and the gap after D is now index 3, which gives ACDB. A
    // move that keeps the order still returns true.
    for (const auto& c : cases) {
        ElementList list = lettered(4);
        EXPECT_TRUE(ORV::moveElement(list, c.from, c.to)) << c.from << " " << c.to;
        EXPECT_EQ(letters(list), c.result) << c.from << " " << c.to;
    }
    // With four elements a source may be 0 to 3 and a target 0 to 4, since the end is a gap too. A
    // refused move leaves the list untouched.
    for (const auto& [from, to] : {std::pair{-1, 0}, std::pair{4, 0}, std::pair{0, 5}, std::pair{0, -1}}) {
        ElementList list = lettered(4);
        EXPECT_FALSE(ORV::moveElement(list, from, to));
        EXPECT_EQ(letters(list), "ABCD");
    }
}

TEST(InsertElement, AppendsOrInsertsAndNeverPassesAHundred)
{
    ElementList list = lettered(3);
    const ORV::FlareElement z = lettered(26).back();
    ASSERT_TRUE(ORV::insertElement(list, z, -1));
    // The first append made the count 4, so this position is the end and not out of range.
    ASSERT_TRUE(ORV::insertElement(list, z, 4));
    ASSERT_TRUE(ORV::insertElement(list, z, 0));
    EXPECT_EQ(letters(list), "ZABCZZ");

    ElementList full = lettered(26);
    while (full.size() < 100) {
        full.push_back(z);
    }
    EXPECT_FALSE(ORV::insertElement(full, z, 0));
    // The limit holds for appending as well as for inserting.
    EXPECT_FALSE(ORV::insertElement(full, z, -1));
    EXPECT_EQ(full.size(), 100u);
    EXPECT_EQ(letters(full).substr(0, 3), "ABC");

    EXPECT_TRUE(ORV::eraseElement(list, 1));
    EXPECT_FALSE(ORV::eraseElement(list, 5));
    EXPECT_FALSE(ORV::eraseElement(list, -1));
    EXPECT_EQ(letters(list), "ZBCZZ");
}

TEST(PrepareAddedElement, GivesAGlowBallWithoutExtraValuesOnes)
{
    ElementList list;
    ORV::storeTo(*editortest::flareOfTypes({kQFGlowBall, kQFGlowBall, kQFDisc}), list, false);
    // Zero in ext[1] marks the extra values as absent, and both are then set to one. The second
    // Glow Ball keeps its 3, and the disc keeps its zero because of its type.
    list[0].record.ext[1] = 0.0f;
    list[1].record.ext[0] = 3.0f;
    list[1].record.ext[1] = 2.0f;
    list[2].record.ext[1] = 0.0f;
    for (auto& element : list) {
        ORV::prepareAddedElement(element);
    }
    EXPECT_EQ(list[0].record.ext[0], 1.0f);
    EXPECT_EQ(list[0].record.ext[1], 1.0f);
    EXPECT_EQ(list[1].record.ext[0], 3.0f);
    EXPECT_EQ(list[2].record.ext[1], 0.0f);
}

TEST(FlareWithOwnVisibility, HandsBackThePersistentVisibilityNotTheSolos)
{
    auto active = editortest::numberedFlare(3);
    auto reference = editortest::numberedFlare(3);
    active->elements[0].visible = 0; // hidden by a solo of row 1
    active->elements[2].visible = 0;
    reference->elements[2].visible = 0; // hidden for good
    active->elements[1].brightness = 9.0f;
    // Visibility comes from the reference and the rest from the active flare, so the brightness of
    // 9 survives while element 0 becomes visible again.
    const auto handed = ORV::flareWithOwnVisibility(SharedRef<QFFlareRecord>(active.release()),
                                                    SharedRef<QFFlareRecord>(reference.release()));
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->elements[0].visible, 1);
    EXPECT_EQ(handed->elements[1].visible, 1);
    EXPECT_EQ(handed->elements[2].visible, 0);
    EXPECT_EQ(handed->elements[1].brightness, 9.0f);
    // Without flares the result is empty, so callers have to test it before use.
    EXPECT_FALSE(ORV::flareWithOwnVisibility(SharedRef<QFFlareRecord>(), SharedRef<QFFlareRecord>()));
}

} // namespace
