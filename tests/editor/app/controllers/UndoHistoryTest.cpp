/*
 * Checks the undo history as the editor uses it: record() stores the state before an edit, and
 * undo() and redo() move a cursor through the stored snapshots. The state after the last edit is
 * in no snapshot, so undo() is given the current state and keeps it as the pending end of the redo
 * path. The fixture's edit(), undo() and redo() keep `current` in step with the history. The last
 * cases cover dropLast() and the limit on bytes.
 */
#include "editor/EditorTestSupport.h"

#include "editor/app/controllers/UndoHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using editortest::brightnesses;
using editortest::giveImage;
using editortest::imageBytes;
using editortest::numberedFlare;
using ORV::FlareState;
using ORV::UndoHistory;

/// A flare state with `count` numbered elements and a selected row.
FlareState stateOf(int count, int row)
{
    // Active and reference are two separate flares, and release() hands each one over to its
    // SharedRef.
    FlareState state;
    state.active = SharedRef<QFFlareRecord>(numberedFlare(count).release());
    state.reference = SharedRef<QFFlareRecord>(numberedFlare(count).release());
    state.selectedRow = row;
    return state;
}

/// Runs edits like the editor: each records the state before it, then the
/// state after it becomes the current one.
class History : public testing::Test {
protected:
    void edit(int count, int row)
    {
        // Has to run before current is replaced, since the snapshot must hold the state the edit
        // started from.
        ASSERT_TRUE(history.record(*current.active, *current.reference, current.selectedRow));
        current = stateOf(count, row);
    }
    bool undo()
    {
        // Passes the current state along so that a later redo can return to it. When there is
        // nothing to undo, current stays as it was.
        auto state = history.undo(current);
        if (state) {
            current = *state;
        }
        return state.has_value();
    }
    bool redo()
    {
        auto state = history.redo();
        if (state) {
            current = *state;
        }
        return state.has_value();
    }
    int elements() const { return current.active->count; }

    UndoHistory history;
    FlareState current = stateOf(0, -1);
};

TEST_F(History, UndoUndoRedoRedoReturnsTheStateAfterTheThirdEdit)
{
    edit(1, 0);
    edit(2, 1);
    edit(3, 2);
    // Compared by address at the end, to show that redo gives back the very object handed to the
    // first undo.
    const QFFlareRecord* afterThird = current.active.get();
    ASSERT_EQ(history.cursor(), 3u);

    // The three snapshots hold 0, 1 and 2 elements. The undos give 2 and then 1; the redos give 2
    // and then the pending state with 3.
    ASSERT_TRUE(undo());
    EXPECT_EQ(elements(), 2);
    EXPECT_EQ(current.selectedRow, 1);
    ASSERT_TRUE(undo());
    EXPECT_EQ(elements(), 1);
    ASSERT_TRUE(redo());
    EXPECT_EQ(elements(), 2);
    ASSERT_TRUE(redo());
    EXPECT_EQ(current.active.get(), afterThird); // the pending state itself
    EXPECT_EQ(current.selectedRow, 2);
    EXPECT_FALSE(redo());
    EXPECT_EQ(elements(), 3);
}

TEST_F(History, UndoAndRedoAtTheEndsDoNothing)
{
    EXPECT_FALSE(undo());
    EXPECT_FALSE(redo());
    edit(1, 0);
    EXPECT_FALSE(redo());
    ASSERT_TRUE(undo());
    EXPECT_FALSE(undo());
    EXPECT_EQ(elements(), 0);
}

TEST_F(History, AnEditAfterAnUndoDropsTheRedoTail)
{
    edit(1, 0);
    edit(2, 0);
    edit(3, 0);
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    edit(7, 0);
    EXPECT_FALSE(history.hasPending());
    // Two undos put the cursor at 1. The new edit records the state with 1 element there, so the
    // snapshots hold 0 and 1 elements and the old tail is gone.
    EXPECT_EQ(history.size(), 2u);
    EXPECT_FALSE(redo());
    ASSERT_TRUE(undo());
    EXPECT_EQ(elements(), 1);
    ASSERT_TRUE(redo());
    EXPECT_EQ(elements(), 7);
}

TEST_F(History, RestoredStatesAreCopiesThatKeepTheirSprites)
{
    giveImage(current.active->elements[0], 3, 2, 5);
    // The starting state has no elements, so the count is raised to make the sprite's slot part of
    // the flare.
    current.active->count = 1;
    const std::vector<std::uint8_t> pixels = imageBytes(current.active->elements[0]);
    edit(0, -1);
    ASSERT_TRUE(undo());
    EXPECT_EQ(imageBytes(current.active->elements[0]), pixels);
    // Changing what undo gave does not change the history.
    current.active->elements[0].brightness = 42.0f;
    // Going forward and back makes the history hand out the first snapshot again; had undo given
    // out the stored record itself, 42 would come back.
    ASSERT_TRUE(redo());
    ASSERT_TRUE(undo());
    EXPECT_NE(current.active->elements[0].brightness, 42.0f);
}

TEST_F(History, DropLastForgetsAnEditThatChangedNothing)
{
    edit(1, 0);
    // A record with no change to current after it stands for an edit that did nothing.
    ASSERT_TRUE(history.record(*current.active, *current.reference, 0));
    history.dropLast();
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.cursor(), 1u);
    ASSERT_TRUE(undo());
    EXPECT_EQ(elements(), 0);
    // Dropping from an empty history is allowed and leaves it empty.
    UndoHistory empty;
    empty.dropLast();
    EXPECT_EQ(empty.size(), 0u);
}

TEST_F(History, DroppingTheSnapshotOfAnEditThatChangedNothingBringsTheRedoBack)
{
    edit(1, 0);
    edit(2, 0);
    edit(3, 0);
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    // Recording at cursor 1 cuts off the redo tail but sets it aside; dropLast() right after it
    // puts the tail back, so the size is 3 again and the cursor 1.
    ASSERT_TRUE(history.record(*current.active, *current.reference, 0));
    history.dropLast();
    EXPECT_EQ(history.size(), 3u);
    EXPECT_EQ(history.cursor(), 1u);
    EXPECT_TRUE(history.hasPending());
    ASSERT_TRUE(redo());
    ASSERT_TRUE(redo());
    EXPECT_EQ(elements(), 3);

    // Only right after its record: an undo between ends what was set aside.
    ASSERT_TRUE(undo());
    ASSERT_TRUE(history.record(*current.active, *current.reference, 0));
    ASSERT_TRUE(undo());
    // The undo in between has given up the tail that was set aside, so this only removes the
    // newest snapshot: 3 become 2, with nothing to redo.
    history.dropLast();
    EXPECT_EQ(history.size(), 2u);
    EXPECT_FALSE(redo());
}

TEST(HistoryLimits, EveryEditCanBeUndoneWhateverTheirNumber)
{
    UndoHistory history;
    constexpr int kEdits = 300;
    for (int i = 0; i < kEdits; ++i) {
        auto flare = numberedFlare(i % 4);
        // The row number is the edit's index, which lets the loop below tell which snapshot came
        // back last.
        ASSERT_TRUE(history.record(*flare, *flare, i));
    }
    EXPECT_EQ(history.size(), static_cast<std::size_t>(kEdits));
    const FlareState current = stateOf(1, -1);
    int undone = 0;
    std::int32_t firstRow = -1;
    while (auto state = history.undo(current)) {
        firstRow = state->selectedRow;
        ++undone;
    }
    EXPECT_EQ(undone, kEdits);
    EXPECT_EQ(firstRow, 0); // back to the state before the first edit
}

TEST(HistoryLimits, TheOldestSnapshotsGoWhenTheirBytesPassTheBound)
{
    // Room for two plain snapshots; one with a 1 MB sprite takes it all,
    // yet the newest always stays.
    const std::uint64_t plain = 2 * sizeof(QFFlareRecord);
    // A plain snapshot is two flare records, active and reference. Two of them fill this limit
    // exactly and both stay, so reaching the limit is still allowed.
    UndoHistory byBytes(UndoHistory::Limits{2 * plain});
    auto flare = numberedFlare(1);
    ASSERT_TRUE(byBytes.record(*flare, *flare, 0));
    ASSERT_TRUE(byBytes.record(*flare, *flare, 0));
    EXPECT_EQ(byBytes.size(), 2u);
    giveImage(flare->elements[0], 512, 512);
    ASSERT_TRUE(byBytes.record(*flare, *flare, 0));
    EXPECT_EQ(byBytes.size(), 1u);
    // The sprite's 512 * 512 * 4 = 1048576 bytes count twice, once for each of the two records,
    // though both were copied from the same flare.
    EXPECT_EQ(byBytes.bytes(), 2 * (sizeof(QFFlareRecord) + 512u * 512u * 4u));
}

TEST(HistoryLimits, ARedoGivenBackAfterTheByteLimitLetTheOldestGoIsCountedAgain)
{
    const std::uint64_t plain = 2 * sizeof(QFFlareRecord);
    UndoHistory history(UndoHistory::Limits{3 * plain});
    auto flare = numberedFlare(1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(history.record(*flare, *flare, i));
    }
    const FlareState current = stateOf(2, 0);
    ASSERT_TRUE(history.undo(current)); // redo: back to `current`
    // An edit with a 1 MB sprite: its snapshot alone is over the limit.
    auto big = numberedFlare(1);
    giveImage(big->elements[0], 512, 512);
    // The undo left the third snapshot and `current` as the redo path. This record sets them
    // aside, and its size then pushes out the two older snapshots.
    ASSERT_TRUE(history.record(*big, *big, 0));
    EXPECT_EQ(history.size(), 1u);

    history.dropLast(); // it changed nothing after all
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.cursor(), 0u);
    // The large snapshot is gone and the third one is back, so exactly one plain snapshot must be
    // counted. The cursor is 0 because nothing older is left to undo.
    EXPECT_EQ(history.bytes(), plain);
    const auto redone = history.redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->active.get(), current.active.get());
    // The pending state is the end of the path, so a second redo finds nothing.
    EXPECT_FALSE(history.redo());
}

} // namespace
