/*
 * Sends keys, mouse input and edit commands to a text editor and checks its text, caret,
 * selection, focus and reported events. Most tests call focusWith, which sets up text and caret
 * and then clears the recorded events, so that only the steps after it are counted. Keys go
 * through the root, which passes them to the focused pane or else to the window's callback. Caret
 * positions and lengths count UTF-8 bytes, not characters. The clipboard tests add a GTK display
 * to the same fixture.
 */
#include "toolkit/controls/ControlsTestSupport.h"

#include "toolkit/controls/text/TextEditor.h"
#include "toolkit/text/Clipboard.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

using controls_testing::rgb;
using controls_testing::RootFixture;

// Characters and editing keys share one code range, so these are sent through the same keyDown
// call as typed text.
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kLeft = 28;
constexpr int kRight = 29;
constexpr int kDelete = 127;

/// Counts what an editor reports.
struct EditorEvents {
    void onChange(TextEditor* editor)
    {
        ++changes;
        // Keeps the text as it was at each report, which makes the steps inside a single key press
        // visible.
        texts.push_back(editor->text());
    }
    void onEnd(TextEditor*) { ++ends; }
    int changes = 0;
    int ends = 0;
    std::vector<std::string> texts;
};

/// A 200 x 20 field at (10, 10), focused unless a test says otherwise.
class TextEditorTest : public ::testing::Test {
protected:
    TextEditorTest()
    {
        fixture.root.addChild(editor, false);
        editor->changeAction = VY::makeAction(&events, &EditorEvents::onChange);
        editor->endAction = VY::makeAction(&events, &EditorEvents::onEnd);
    }

    void focusWith(const std::string& text, int caret)
    {
        // The field leaves display mode first, because in that mode a plain click does not start
        // an edit.
        editor->setDisplayMode(false);
        editor->setTitle(text.c_str());
        fixture.root.setFocus(editor, false);
        // Comes after the focus, so it overrides any selection that focusing leaves. The zero
        // length makes it a bare caret.
        editor->setSelection(caret, 0);
        // Discards anything the setup itself reported. The actions point at this same member,
        // whose address the assignment does not change.
        events = EditorEvents{};
        editor->changeAction = VY::makeAction(&events, &EditorEvents::onChange);
        editor->endAction = VY::makeAction(&events, &EditorEvents::onEnd);
    }
    void key(int code, bool shift = false)
    {
        Modifiers mods;
        mods.shift = shift;
        // Sends only the press. A test that depends on the release calls keyUp itself.
        fixture.root.keyDown(code, mods);
    }
    void type(const std::string& text)
    {
        for (const char c : text) {
            // Where char is signed, a UTF-8 byte such as 0xC3 would arrive as -61 instead of 195
            // without this cast.
            key(static_cast<unsigned char>(c));
        }
    }

    RootFixture fixture;
    TextEditor* editor = new TextEditor(nullptr, Rect{10, 10, 210, 30});
    EditorEvents events;
};

TEST_F(TextEditorTest, TypingStopsAtTheMaximumLength)
{
    focusWith(std::string(199, 'x'), 199);
    // The default limit is 200, so only one of the two keys fits, and the refused one reports no
    // change.
    type("ab");
    EXPECT_EQ(editor->text(), std::string(199, 'x') + "a");
    EXPECT_EQ(events.changes, 1);
    editor->setMaxLength(0); // unlimited
    type("b");
    EXPECT_EQ(editor->text().size(), 201u);
}

TEST_F(TextEditorTest, PastesAreCutToTheMaximumLengthAtACharacterBoundary)
{
    struct Case {
        std::size_t filled;
        std::string pasted;
        std::string inserted;
    };
    const Case cases[] = {
        {199, std::string(50, 'p'), "p"},
        {150, std::string(50, 'p'), std::string(50, 'p')},
        {200, "p", ""},
        {195, "\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}, // 5 bytes of room: two 2-byte characters
    };
    // The cases share one editor; focusWith resets text, caret and events for each of them.
    for (const Case& c : cases) {
        focusWith(std::string(c.filled, 'x'), static_cast<int>(c.filled));
        editor->insertText(c.pasted);
        EXPECT_EQ(editor->text(), std::string(c.filled, 'x') + c.inserted) << c.filled;
        // The caret moves by bytes: in the last case it ends at 195 + 4 = 199, leaving one byte of
        // the limit unused.
        EXPECT_EQ(editor->caret(), static_cast<int>(c.filled + c.inserted.size()));
        EXPECT_EQ(events.changes, c.inserted.empty() ? 0 : 1);
    }
}

TEST_F(TextEditorTest, CharactersTypedAsTheirUtf8BytesGoInWhole)
{
    struct Case {
        std::size_t filled;
        std::string typed;
        std::string inserted;
        // Counts characters, not bytes: "a", a 2-byte character and "b" arrive as four keys but
        // report three changes.
        int changes;
    };
    // The literals are split before "b" because a hex escape takes every hex digit that follows,
    // so it would swallow the letter.
    const Case cases[] = {
        {0, "a\xC3\xA9" "b", "a\xC3\xA9" "b", 3},
        {0, "\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80", 2},
        {0, "\xA9x", "x", 1},                 // a continuation byte without its start
        {0, "\xC3x\xE2\x82y", "xy", 2},       // characters cut short by another key
        {0, "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80", "", 0}, // overlong, surrogate, beyond Unicode
        {198, "\xE2\x82\xAC", "", 0},        // 2 bytes of room: no part of a 3-byte character
    };
    for (const Case& c : cases) {
        focusWith(std::string(c.filled, 'x'), static_cast<int>(c.filled));
        // Each byte is a key of its own, so the editor has to hold an unfinished character back
        // until its last byte arrives. A key that breaks the sequence drops the held bytes but is
        // itself inserted.
        type(c.typed);
        EXPECT_EQ(editor->text(), std::string(c.filled, 'x') + c.inserted) << c.typed;
        EXPECT_EQ(editor->caret(), static_cast<int>(c.filled + c.inserted.size())) << c.typed;
        EXPECT_EQ(events.changes, c.changes) << c.typed;
    }
}

TEST_F(TextEditorTest, PastedControlBytesAreDroppedAsTypedOnesAre)
{
    struct Case {
        std::size_t filled;
        std::string pasted;
        std::string inserted;
    };
    // Only the control bytes go: of an escape sequence the printable "[1m" stays. In the last case
    // three newlines come before "ab", yet both letters fit into the 2 bytes left.
    const Case cases[] = {
        {0, "My Flare\n", "My Flare"},
        {0, "a\tb\r\nc", "abc"},
        {0, "\x1B[1m\xC3\xA9\x7F", "[1m\xC3\xA9"},
        {198, "\n\n\nab", "ab"}, // the limit counts what is kept
    };
    for (const Case& c : cases) {
        focusWith(std::string(c.filled, 'x'), static_cast<int>(c.filled));
        editor->insertText(c.pasted);
        EXPECT_EQ(editor->text(), std::string(c.filled, 'x') + c.inserted) << c.pasted;
        EXPECT_EQ(editor->caret(), static_cast<int>(c.filled + c.inserted.size()));
    }

    // Nothing insertable leaves a selection in place, as a refused key does.
    focusWith("abc", 0);
    // Inserting normally replaces the selection, so an insert that filters down to nothing could
    // delete "ab" if the text were filtered too late.
    editor->setSelection(0, 2);
    editor->insertText("\r\n");
    EXPECT_EQ(editor->text(), "abc");
    EXPECT_EQ(editor->selectionLength(), 2);
    EXPECT_EQ(events.changes, 0);
}

TEST_F(TextEditorTest, BackspaceAndDeleteEachRemoveTheCharacterBeforeTheCaretAndReportIt)
{
    // Both codes remove backwards; kDelete does not take the character after the caret.
    for (const int code : {kBackspace, kDelete}) {
        focusWith("abc", 3);
        key(code);
        EXPECT_EQ(editor->text(), "ab");
        EXPECT_EQ(editor->caret(), 2);
        EXPECT_EQ(events.texts, (std::vector<std::string>{"ab"}));
        editor->setSelection(0, 0);
        key(code); // nothing before the caret
        EXPECT_EQ(editor->text(), "ab");
        EXPECT_EQ(events.changes, 1);
    }
    // Caret 3 lies behind a 2-byte character, so removing a single byte would leave a broken
    // sequence.
    focusWith("a\xC3\xA9", 3); // a multi-byte character goes whole
    key(kBackspace);
    EXPECT_EQ(editor->text(), "a");
}

TEST_F(TextEditorTest, ShiftArrowsGrowTheSelectionAndPlainArrowsDropIt)
{
    focusWith("abcd", 2);
    // The caret stays at 2 as the fixed end, and the length turns negative as the selection grows
    // to the left.
    key(kLeft, true);
    key(kLeft, true);
    EXPECT_EQ(editor->caret(), 2);
    EXPECT_EQ(editor->selectionLength(), -2);
    key(kLeft, true); // the left end is at 0 already
    EXPECT_EQ(editor->selectionLength(), -2);
    std::string copied;
    // A negative length has to be turned into the range 0 to 2 before the bytes are copied.
    editor->copySelection(copied);
    EXPECT_EQ(copied, "ab");
    // A plain arrow goes to the selection's end on its own side: left gives 0, and the right arrow
    // below gives 2, not 3.
    key(kLeft);
    EXPECT_EQ(editor->caret(), 0);
    EXPECT_EQ(editor->selectionLength(), 0);
    key(kLeft);
    EXPECT_EQ(editor->caret(), 0);

    key(kRight, true);
    key(kRight, true);
    key(kRight);
    EXPECT_EQ(editor->caret(), 2);
    EXPECT_EQ(editor->selectionLength(), 0);
    // Five steps from 2 would reach 7; the caret stops at the text's length.
    for (int i = 0; i < 5; ++i) {
        key(kRight);
    }
    EXPECT_EQ(editor->caret(), 4);
    EXPECT_EQ(events.changes, 0);
}

TEST_F(TextEditorTest, TypingOverASelectionReplacesIt)
{
    focusWith("hello", 1);
    editor->setSelection(1, 3);
    type("a");
    EXPECT_EQ(editor->text(), "hao");
    EXPECT_EQ(editor->caret(), 2);
    // Replacing takes two reported steps: "ell" is removed first, leaving "ho", then "a" goes in
    // at 1.
    EXPECT_EQ(events.texts, (std::vector<std::string>{"ho", "hao"}));
}

TEST_F(TextEditorTest, EnterEndsWithTheEndActionOnReleaseEscapeWithout)
{
    // Whatever is typed into the focused field is the field's: the window's
    // own keys (the root's callback) hear of none of it.
    std::vector<int> windowKeys;
    // The callback gets its list through the context pointer, so the lambda needs no capture.
    fixture.root.keyDownCallback = {[](TopControlPane*, void* keys, int key, const Modifiers*) {
                                        static_cast<std::vector<int>*>(keys)->push_back(key);
                                        return true;
                                    },
                                    &windowKeys};
    focusWith("", 0);
    type("new");
    key(kEscape);
    EXPECT_EQ(fixture.root.getFocus(), editor);
    // The edit ends on the release, not on the press. Escape keeps the typed text and only leaves
    // out the end action.
    fixture.root.keyUp(kEscape, Modifiers{});
    EXPECT_EQ(editor->text(), "new");
    EXPECT_EQ(events.ends, 0);
    EXPECT_EQ(fixture.root.getFocus(), nullptr);

    fixture.root.setFocus(editor, false);
    key(kEnter);
    EXPECT_EQ(events.ends, 0);
    EXPECT_EQ(editor->text(), "new");
    fixture.root.keyUp(kEnter, Modifiers{});
    EXPECT_EQ(events.ends, 1);
    EXPECT_EQ(fixture.root.getFocus(), nullptr);
    EXPECT_TRUE(windowKeys.empty());

    // Unfocused, the same keys are the window's.
    key(kEnter);
    EXPECT_EQ(windowKeys, std::vector<int>{kEnter});
}

TEST_F(TextEditorTest, EndingAnEditNeverTakesAnotherPanesFocus)
{
    auto* other = new TextEditor(nullptr, Rect{10, 40, 100, 60});
    fixture.root.addChild(other, false);
    fixture.root.setFocus(other, false);
    // This editor is not the focused one, so ending its edit must leave the root's focus alone.
    editor->endEditing(true);
    EXPECT_EQ(fixture.root.getFocus(), other);
}

TEST_F(TextEditorTest, DisplayModeIsEnteredByADoubleClickOrALongPressOnly)
{
    editor->setTitle("name");
    fixture.click(Point{20, 15});
    // Long enough for a long press, but the button is already up, so the waiting must not start an
    // edit.
    fixture.idleAfter(700);
    EXPECT_EQ(fixture.root.getFocus(), nullptr);

    fixture.press(Point{20, 15});
    fixture.idleAfter(30); // the long press starts
    // 400 ms after the long press starts is too early; the next pass, at 700 ms, opens the edit
    // with the whole text selected.
    fixture.idleAfter(400);
    EXPECT_EQ(fixture.root.getFocus(), nullptr);
    fixture.idleAfter(300);
    EXPECT_EQ(fixture.root.getFocus(), editor);
    EXPECT_EQ(editor->caret(), 0);
    EXPECT_EQ(editor->selectionLength(), 4);
    fixture.release(Point{20, 15});

    // Drops the focus again, so the double click has to win it by itself.
    fixture.root.clearFocus(false);
    fixture.press(Point{20, 15}, Modifiers{}, true);
    fixture.release(Point{20, 15});
    EXPECT_EQ(fixture.root.getFocus(), editor);
    EXPECT_EQ(editor->selectionLength(), 4);
}

TEST_F(TextEditorTest, PressesPlaceTheCaretAndShiftOrDragSelects)
{
    focusWith("WWWW", 0);
    EXPECT_EQ(editor->charIndexAt(0), 0);
    // A point far beyond the last glyph gives the end of the text.
    EXPECT_EQ(editor->charIndexAt(190), 4);
    // Window x of a point just right of the middle of the second glyph.
    int secondMiddle = 0;
    // A point belongs to the nearer gap between glyphs, so index 2 begins at the middle of the
    // second one. Searching for it keeps the test independent of the font's widths.
    while (editor->charIndexAt(secondMiddle) < 2) {
        ++secondMiddle;
    }
    fixture.click(Point{10 + secondMiddle, 15});
    EXPECT_EQ(editor->caret(), 2);
    Modifiers shift;
    shift.shift = true;
    fixture.press(Point{10 + 190, 15}, shift);
    fixture.release(Point{10 + 190, 15});
    // The Shift press leaves the caret at 2 as the fixed end and stretches the selection to 4.
    EXPECT_EQ(editor->caret(), 2);
    EXPECT_EQ(editor->selectionLength(), 2);
    fixture.press(Point{10 + secondMiddle, 15});
    // Window x 10 is the field's left edge, index 0, so dragging there from 2 selects backwards.
    fixture.drag(Point{10, 15});
    EXPECT_EQ(editor->selectionLength(), -2);
}

TEST_F(TextEditorTest, DrawsSelectionAndCaretInTheirColours)
{
    focusWith("WWWW", 0);
    editor->setSelection(0, 2);
    fixture.paint();
    EXPECT_EQ(fixture.rgbAt(11, 11), 0xFFFFFFu); // the white field
    bool selectedBackground = false;
    for (int x = 12; x < 40; ++x) {
        // Glyph pixels hide the background in places, so one match anywhere along the row is
        // enough.
        selectedBackground = selectedBackground || fixture.rgbAt(x, 12 + 4) == 0xFFBB24u;
    }
    EXPECT_TRUE(selectedBackground);

    editor->setSelection(0, 0); // caret at the start, shown at once
    fixture.paint();
    EXPECT_EQ(fixture.rgbAt(12, 20), 0x081864u);

    fixture.root.clearFocus(false);
    editor->setDisplayMode(true);
    fixture.paint();
    // An unfocused field in display mode paints no white box, so the window's background shows.
    EXPECT_EQ(fixture.rgbAt(11, 11), TopControlPane::kBackgroundColour & 0xFFFFFFu);
}

TEST_F(TextEditorTest, CaretBlinksEvery400MsWhileFocused)
{
    focusWith("a", 1);
    fixture.idleAfter(300);
    EXPECT_TRUE(editor->caretVisible());
    // 450 ms in all, past the first switch at 400.
    fixture.idleAfter(150);
    EXPECT_FALSE(editor->caretVisible());
    key(kLeft); // a caret key shows it again at once
    EXPECT_TRUE(editor->caretVisible());
}

/// The Edit commands, which go through the system clipboard.
class TextEditorClipboardTest : public TextEditorTest {
protected:
    static void SetUpTestSuite()
    {
        // Has to be set before GTK starts, since it keeps the accessibility bridge from loading.
        // The 0 leaves a value from the environment in place.
        setenv("NO_AT_BRIDGE", "1", 0);
        // Reports a missing display by its result, where gtk_init would end the whole test
        // program.
        displayOpened = gtk_init_check(nullptr, nullptr) != FALSE;
    }
    // A fatal failure in SetUp skips the test body, so no clipboard call runs without a display.
    void SetUp() override { ASSERT_TRUE(displayOpened) << "no display: run under xvfb-run"; }

    static inline bool displayOpened = false;
};

TEST_F(TextEditorClipboardTest, EachCommandDoesOnlyItsOwnJob)
{
    focusWith("abcdef", 1);
    editor->setSelection(1, 2);
    // Different text goes in first, so finding "bc" later proves that the copy wrote it.
    ASSERT_TRUE(setClipboardText("old"));
    fixture.root.performCommand(TextEditor::kCopy);
    EXPECT_EQ(editor->text(), "abcdef");
    std::string clip;
    ASSERT_TRUE(getClipboardText(clip));
    EXPECT_EQ(clip, "bc");

    fixture.root.performCommand(TextEditor::kDuplicate);
    EXPECT_EQ(editor->text(), "abcdef");
    fixture.root.performCommand(TextEditor::kCut);
    EXPECT_EQ(editor->text(), "adef");
    // The cut left the caret at 1, so the paste goes back to the same place and ends at 1 + 2 = 3.
    fixture.root.performCommand(TextEditor::kPaste);
    EXPECT_EQ(editor->text(), "abcdef");
    EXPECT_EQ(editor->caret(), 3);

    editor->setSelection(3, 2);
    fixture.root.performCommand(TextEditor::kDelete);
    EXPECT_EQ(editor->text(), "abcf");
    ASSERT_TRUE(getClipboardText(clip));
    EXPECT_EQ(clip, "bc"); // delete does not copy
    fixture.root.performCommand(TextEditor::kSelectAll);
    EXPECT_EQ(editor->selectionLength(), 4);
    // Copy, duplicate and select all leave the text alone and therefore report nothing.
    EXPECT_EQ(events.texts, (std::vector<std::string>{"adef", "abcdef", "abcf"}));
}

TEST_F(TextEditorClipboardTest, CommandsAreOfferedOnlyWhenTheyCanAct)
{
    focusWith("abc", 1);
    // The clipboard needs text for the paste to be on offer.
    ASSERT_TRUE(setClipboardText("x"));
    EXPECT_FALSE(editor->canPerformCommand(TextEditor::kCopy));
    EXPECT_FALSE(editor->canPerformCommand(TextEditor::kCut));
    EXPECT_FALSE(editor->canPerformCommand(TextEditor::kDelete));
    EXPECT_TRUE(editor->canPerformCommand(TextEditor::kPaste));
    EXPECT_TRUE(editor->canPerformCommand(TextEditor::kSelectAll));
    EXPECT_FALSE(editor->canPerformCommand(TextEditor::kDuplicate));
    editor->setSelection(0, 1);
    EXPECT_TRUE(editor->canPerformCommand(TextEditor::kCopy));
    // Without the focus even select all is refused, although there is text to select.
    fixture.root.clearFocus(false);
    EXPECT_FALSE(editor->canPerformCommand(TextEditor::kSelectAll));
    editor->performCommand(TextEditor::kDelete);
    EXPECT_EQ(editor->text(), "abc");
}

} // namespace
