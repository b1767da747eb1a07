/*
 * Exercises a numeric cell from its value text to typing, stepping, dragging and drawing. A double
 * click on the value opens text entry with the whole text selected; keys then change only the
 * cell's edit text, apart from Up and Down, which step the parameter at once. Enter stores the
 * text, Escape drops it, and either one takes the focus from the row. A drag changes the value
 * without text entry. Several tests also check the delegate's log, in which each change has to sit
 * between one began and one ended event.
 */
#include "toolkit/controls/ParamTestSupport.h"

#include "toolkit/controls/cells/NumericParamCell.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/slider/Slider.h"
#include "toolkit/controls/slider/SliderParamEditor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using controls_testing::allPixelsAre;
using param_testing::GroupFixture;
using param_testing::HeldKeys;

using BoolParam = VY::NumericParamImpl<bool>;
using FloatParam = VY::NumericParamImpl<float>;
using LongParam = VY::NumericParamImpl<std::int32_t>;
using ShortParam = VY::NumericParamImpl<std::int16_t>;

// Editing keys arrive as control characters through the same g.key() as typed letters. Keys that
// are held down, such as Shift, are given as platform key codes through HeldKeys instead.
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kLeft = 28;
constexpr int kRight = 29;
constexpr int kUp = 30;
constexpr int kDown = 31;
constexpr int kDelete = 127;

/// True when some pixel of the rectangle has the colour (alpha ignored).
bool hasColourIn(const ImageBuffer& image, const Rect& r, std::uint32_t colour)
{
    // The right and bottom edges are excluded, so Rect{135, 20, 209, 40} is read up to column 208
    // and row 39. An empty rectangle gives false.
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if ((image.pixel(x, y) & 0x00FFFFFFu) == (colour & 0x00FFFFFFu)) {
                return true;
            }
        }
    }
    return false;
}

/// One element row in a numeric cell; the value column starts at row x 125.
class NumericCellTest : public ::testing::Test {
protected:
    template <typename Param>
    Param* show(Param* param)
    {
        g.addRow(SharedRef<VY::Param>(param), cellRef);
        return param;
    }
    // The maximum can be raised, so that a test about typing isn't decided by the limit of the
    // value.
    LongParam* longParam(int value, int maximum = 1000)
    {
        auto* const p = new LongParam("Count", "t.count");
        p->setLimits(0, maximum);
        p->setValue(value);
        return show(p);
    }
    FloatParam* floatParam(float value)
    {
        // The limits are left at their defaults, which the slider test at the end reads as 0 to 1.
        auto* const p = new FloatParam("Amount", "t.amount");
        p->setValue(value);
        return show(p);
    }
    Point valueAt() const { return g.at(0, 150); }
    void enterText() { g.doubleClick(valueAt()); }

    GroupFixture g;
    VY::NumericParamCell* cell = new VY::NumericParamCell();
    SharedRef<VY::ParamCell> cellRef{cell};
};

TEST_F(NumericCellTest, TextFormsOfEveryType)
{
    BoolParam on("On", "t.on");
    on.setValue(1.0);
    BoolParam off("Off", "t.off");
    ShortParam small("Small", "t.small");
    small.setLimits(-10, 10);
    small.setValue(-5);
    LongParam large("Large", "t.large");
    large.setLimits(0, 100000);
    large.setValue(1234);
    FloatParam quarter("Quarter", "t.quarter");
    quarter.setValue(0.25);
    // The number of decimals only counts for floats: 1234 stays "1234" with 2. It is held between
    // 0 and 9, so 1000 gives nine decimals and -3 gives none.
    const struct {
        VY::Param* param;
        int decimals;
        const char* text;
    } forms[] = {{&on, 2, "ON"},          {&off, 2, "OFF"},       {&small, 2, "-5"},
                 {&large, 2, "1234"},     {&quarter, 2, "0.25"},  {&quarter, 0, "0"},
                 {&quarter, 3, "0.250"},  {&quarter, 1000, "0.250000000"}, // precision held to 9
                 {&quarter, -3, "0"}};
    for (const auto& form : forms) {
        cell->decimals = form.decimals;
        EXPECT_EQ(cell->valueText(form.param), form.text) << form.param->id() << " " << form.decimals;
    }
}

TEST_F(NumericCellTest, ADoubleClickEntersTextWithTheValueSelected)
{
    floatParam(0.5f);
    enterText();
    EXPECT_EQ(g.group->focusedRow(), 0);
    EXPECT_EQ(cell->editText(), "0.50");
    EXPECT_EQ(cell->caret(), 0);
    // The selection starts at the caret: position 0 and length 4 cover all of "0.50".
    EXPECT_EQ(cell->selectionLength(), 4);
    // A press hides the pointer to prepare for a drag, so opening the text entry has to bring it
    // back.
    EXPECT_TRUE(cursorVisible);
}

TEST_F(NumericCellTest, ANinthDigitIsDropped)
{
    // With a maximum of a thousand million, the nine digits would be a legal value; what refuses
    // the last one is the length of the text.
    longParam(5, 1000000000);
    enterText();
    g.type("12345678");
    // True although nothing is inserted: the key counts as handled. A refused minus sign returns
    // false instead.
    EXPECT_TRUE(g.key('9'));
    EXPECT_EQ(cell->editText(), "12345678");
}

TEST_F(NumericCellTest, MinusOnlyAtTheStartAndOnlyOnce)
{
    longParam(5);
    enterText();
    EXPECT_TRUE(g.key('-')); // replaces the selection
    EXPECT_EQ(cell->editText(), "-");
    EXPECT_FALSE(g.key('-'));
    g.type("3");
    // The caret goes from behind the 3 to between the minus and the 3, and after the next key to
    // the very start, so the minus is refused at each position.
    g.key(kLeft);
    EXPECT_EQ(cell->caret(), 1);
    EXPECT_FALSE(g.key('-'));
    g.key(kLeft);
    EXPECT_FALSE(g.key('-')); // the text starts with one
    EXPECT_EQ(cell->editText(), "-3");
}

TEST_F(NumericCellTest, ACharacterTypedOverASelectionDeletesItFirstAndMayThenBeRefused)
{
    floatParam(0.5f);
    enterText();
    // Right drops the selection and puts the caret at 4; the two steps left bring it to 2, just
    // behind the point.
    g.key(kRight);
    g.key(kLeft);
    g.key(kLeft);
    EXPECT_EQ(cell->caret(), 2);
    g.key(kUp); // the text again, selected from the caret on
    EXPECT_EQ(cell->editText(), "0.50");
    // The selected "50" is deleted first, leaving "0.", and only then is the second point refused.
    // The key reports false, yet the text has changed.
    EXPECT_FALSE(g.key('.'));
    EXPECT_EQ(cell->editText(), "0.");
    EXPECT_TRUE(g.key('7'));
    EXPECT_EQ(cell->editText(), "0.7");
}

TEST_F(NumericCellTest, BackspaceAndDeleteBothDeleteBeforeTheCaret)
{
    longParam(5);
    enterText();
    g.type("123");
    g.key(kBackspace);
    EXPECT_EQ(cell->editText(), "12");
    g.key(kDelete);
    EXPECT_EQ(cell->editText(), "1");
    EXPECT_EQ(cell->caret(), 1);
    g.key(kLeft);
    // With the caret at 0, a forward delete would remove the "1". The text stays, so this key too
    // only looks to the left.
    g.key(kDelete);
    EXPECT_EQ(cell->editText(), "1"); // nothing before the caret
}

TEST_F(NumericCellTest, ArrowsGoToTheSelectionsEndsAndStopAtTheText)
{
    floatParam(0.5f);
    enterText();
    g.key(kRight);
    EXPECT_EQ(cell->caret(), 4); // the end of the selection, not one further
    EXPECT_EQ(cell->selectionLength(), 0);
    g.key(kRight);
    EXPECT_EQ(cell->caret(), 4);
    g.key(kLeft);
    EXPECT_EQ(cell->caret(), 3);
    // Selects the text again, so that Left can be tried on a selection: it goes to the start at 0,
    // not one step back from the end.
    enterText();
    g.key(kLeft);
    EXPECT_EQ(cell->caret(), 0); // the start of the selection
}

TEST_F(NumericCellTest, UpAndDownStepTheValueAndSelectItsText)
{
    auto* const top = new ShortParam("Top", "t.top");
    top->setLimits(0, 100);
    top->setValue(100);
    show(top);
    enterText();
    // The value is already at its maximum of 100. The key still counts as handled and selects the
    // text anew, but the value stays.
    EXPECT_TRUE(g.key(kUp));
    EXPECT_EQ(top->value(), 100);
    EXPECT_EQ(cell->editText(), "100");
    EXPECT_EQ(cell->selectionLength(), 3);
    g.key(kDown);
    EXPECT_EQ(top->value(), 100 - top->step());

    // The rows go, and the parameter top with them as far as they held it, so top is not used
    // after this point.
    g.group->removeAllRows();
    // Starts in the middle of 0 to 2000, leaving room for the large step before the limit could
    // cut it short.
    LongParam* const count = longParam(1000, 2000);
    enterText();
    g.key(kUp, Modifiers{false, true, false, true, false}); // Ctrl: the large step
    EXPECT_EQ(count->value(), 1000 + count->largeStep());
    EXPECT_EQ(cell->editText(), std::to_string(count->value()));
}

TEST_F(NumericCellTest, EnterStoresTheTypedTextAndEscapeDiscardsIt)
{
    LongParam* const count = longParam(5);
    enterText();
    g.type("42");
    g.key(kEscape);
    EXPECT_EQ(count->value(), 5);
    EXPECT_EQ(g.group->focusedRow(), -1);

    enterText();
    g.type("42");
    g.key(kEnter);
    EXPECT_EQ(count->value(), 42);
    EXPECT_EQ(g.group->focusedRow(), -1);
    EXPECT_EQ(cell->editText(), "");
    // Every edit was one began and one ended.
    EXPECT_EQ(g.delegate.count("began"), g.delegate.count("ended"));
    EXPECT_EQ(g.delegate.events.back(), "ended:t.count");
}

TEST_F(NumericCellTest, EnterWithAnEmptyTextChangesNothingAndStillEndsTheEdit)
{
    LongParam* const count = longParam(5);
    enterText();
    g.key(kBackspace);
    EXPECT_EQ(cell->editText(), "");
    // Drops what the double click itself recorded, so that only the pair made by Enter is left to
    // compare.
    g.delegate.events.clear();
    g.key(kEnter);
    // An empty text is not read as 0; the old value stays.
    EXPECT_EQ(count->value(), 5);
    EXPECT_EQ(g.delegate.events, (std::vector<std::string>{"began:t.count", "ended:t.count"}));
}

TEST_F(NumericCellTest, ConfirmingTheShownTextDoesNotRoundTheValue)
{
    FloatParam* const amount = floatParam(0.126f);
    enterText();
    // The shown text is already rounded. Enter on the untouched text must leave 0.126 alone, as
    // storing 0.13 would change a value the user only looked at.
    EXPECT_EQ(cell->editText(), "0.13");
    g.key(kEnter);
    EXPECT_EQ(amount->value(), 0.126f);
    enterText();
    // Replaces the selected text, and since it now differs from what was shown, Enter does store
    // it.
    g.type("0.3");
    g.key(kEnter);
    EXPECT_EQ(amount->value(), 0.3f);
}

TEST_F(NumericCellTest, AValueChangedUnderTheEditorReplacesTheEditText)
{
    FloatParam* const amount = floatParam(0.5f);
    enterText();
    g.type("7");
    g.fixture.paint();
    EXPECT_EQ(cell->editText(), "7");
    // The paint before found the value unchanged and kept the typed 7. After this change the next
    // paint throws the 7 away and shows the new value.
    amount->setValue(0.75);
    g.fixture.paint();
    EXPECT_EQ(cell->editText(), "0.75");
    EXPECT_EQ(cell->lastValueText(), "0.75");
}

TEST_F(NumericCellTest, DraggingNudgesWithThePointerHiddenAndPutsItBack)
{
    LongParam* const count = longParam(100);
    const Point press = valueAt();
    // Set by hand, as the cell is expected to put the pointer back to this place on release.
    g.fixture.tc.pointer.cursor = press;
    g.fixture.press(press);
    EXPECT_FALSE(cursorVisible);
    EXPECT_EQ(g.delegate.events, (std::vector<std::string>{"began:t.count"}));
    g.fixture.drag(Point{400, 90}, 3.0f, 9.0f);
    // One unit for each pixel to the right: 100 + 3 = 103. The 9 pixels of vertical movement add
    // nothing.
    EXPECT_EQ(count->value(), 103);
    {
        // Shift makes the step ten times larger, so 2 pixels add 20 and 103 becomes 123. The inner
        // block limits how long the key is held, and the next drag runs without it.
        const HeldKeys shift({platform::kVkShift});
        g.fixture.drag(Point{400, 90}, 2.0f, 0.0f);
    }
    EXPECT_EQ(count->value(), 123);
    g.fixture.drag(Point{400, 95}, 0.0f, 5.0f); // vertical movement does nothing
    EXPECT_EQ(count->value(), 123);
    // Moves the pointer away from the press, since otherwise the check that it returns would pass
    // without anything being restored.
    g.fixture.tc.pointer.cursor = Point{400, 95};
    g.fixture.release(Point{400, 95});
    EXPECT_TRUE(cursorVisible);
    EXPECT_EQ(g.fixture.tc.pointer.cursor, press);
    // Three drags, two of which changed the value, still make a single edit from press to release.
    EXPECT_EQ(g.delegate.events, (std::vector<std::string>{"began:t.count", "ended:t.count"}));
}

TEST_F(NumericCellTest, TheCaretBlinksAndTheCursorCodeIsNeverNegative)
{
    longParam(5);
    EXPECT_EQ(g.fixture.hover(valueAt()), VY::TextEntryParamCell::kDragCursorCode);
    enterText();
    g.fixture.idleAfter(30);
    EXPECT_TRUE(cell->caretShown());
    EXPECT_EQ(g.fixture.hover(valueAt()), 0);
    g.fixture.idleAfter(400);
    EXPECT_TRUE(cell->caretShown());
    // The waits add up to 530. The caret still showed after 430, so it must go out somewhere
    // between the two.
    g.fixture.idleAfter(100);
    EXPECT_FALSE(cell->caretShown());
    // The code for hovering follows the blink: 0 while the caret is shown and 5 while it is
    // hidden.
    EXPECT_EQ(g.fixture.hover(valueAt()), 5);
}

TEST_F(NumericCellTest, DrawsTheFieldAndTheTextEntryFrame)
{
    floatParam(0.5f);
    // The value cell lies at window (135, 20) to (209, 40).
    const ImageBuffer& shown = g.fixture.paint();
    EXPECT_EQ(g.fixture.rgbAt(135, 20), 0x101010u);
    // Grey text over the dark field: brighter than the field, never beyond
    // its colour 0x8C8C8C.
    const param_testing::ChannelRange text = param_testing::redRange(shown, Rect{141, 21, 203, 39});
    EXPECT_GT(text.high, 0x60);
    EXPECT_LE(text.high, 0x8C);
    // No white before text entry, so the white pixel found later can only come from the entry
    // field.
    EXPECT_FALSE(hasColourIn(shown, Rect{135, 20, 209, 40}, 0xFFFFFF));

    enterText();
    const ImageBuffer& entry = g.fixture.paint();
    EXPECT_TRUE(allPixelsAre(entry, Rect{135, 20, 209, 21}, 0xFEBB24));
    EXPECT_TRUE(allPixelsAre(entry, Rect{135, 20, 136, 40}, 0xFEBB24));
    EXPECT_EQ(g.fixture.rgbAt(136, 21), 0x101010u); // the pixel between frame and field
    EXPECT_EQ(g.fixture.rgbAt(137, 22), 0xFFFFFFu);
    EXPECT_TRUE(hasColourIn(entry, Rect{137, 24, 207, 36}, 0xB5D5FF)); // the whole text selected
    // The field is 0xFF in red and the selection 0xB5, so a value below 0x40 can only be the
    // letters.
    EXPECT_LT(param_testing::redRange(entry, Rect{141, 24, 170, 36}).low, 0x40); // black text
}

TEST_F(NumericCellTest, TheSliderEditorShowsTheValueAndTheRange)
{
    FloatParam* const amount = floatParam(0.25f);
    const SharedRef<VY::ParamRow> row = g.group->rowAt(0);
    // Opens the editor directly on the row, without a click. It is laid out below the row, from y
    // 21 to 71.
    row->toggleExtendedEditor(g.group, cell, amount, 1);
    auto* const editor = static_cast<ORV::ElementParamRow&>(*row).extendedEditor();
    ASSERT_NE(editor, nullptr);
    // Confirms the kind of editor, which the static_cast on the next line takes for granted
    // without a check.
    EXPECT_STREQ(static_cast<VY::Control*>(editor)->getClassId(), "com.vy.ext.slider");
    auto* const sliderEditor = static_cast<VY::SliderParamEditor*>(editor);
    EXPECT_EQ(sliderEditor->frame(), (Rect{0, 21, 200, 71}));
    // Inset by 14 on both sides of the 200 pixel wide editor: 200 - 14 = 186.
    EXPECT_EQ(sliderEditor->slider()->frame(), (Rect{14, 10, 186, 22}));
    EXPECT_EQ(sliderEditor->slider()->parameter(), amount);
    // 0.25 has an exact binary form, so passing from float to double loses nothing.
    EXPECT_DOUBLE_EQ(sliderEditor->slider()->value(), 0.25);
    const ImageBuffer& painted = g.fixture.paint();
    // "0.000" and "1.000" in 0x646464 under the slider, on the panel
    // darkened over the window's background.
    const param_testing::ChannelRange minimum = param_testing::redRange(painted, Rect{20, 66, 60, 86});
    const param_testing::ChannelRange maximum = param_testing::redRange(painted, Rect{160, 66, 200, 86});
    EXPECT_GT(minimum.high, 0x40);
    EXPECT_LE(minimum.high, 0x64);
    EXPECT_GT(maximum.high, 0x40);
    EXPECT_LE(maximum.high, 0x64);
    // The middle strip must stay dark, which shows that there are two separate labels and not one
    // long text.
    EXPECT_LT(param_testing::redRange(painted, Rect{100, 66, 140, 86}).high, 0x40); // nothing between
}

} // namespace
