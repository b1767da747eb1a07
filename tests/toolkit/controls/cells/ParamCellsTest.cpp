/*
 * Drives check box, label, button and colour swatch cells through a parameter group with simulated
 * mouse input, then checks parameter values, delegate events, tooltips and painted pixels. Each
 * fixture creates its cell and parameters, wraps them in shared references and adds them as rows.
 * GroupFixture's at turns a row index and an x position into a window point for a click; x 40
 * falls on the label and x 150 on the value cell. Button and swatch tests put one cell into
 * several rows, so what a cell remembers must be kept per row or parameter. The colour dialog is
 * replaced by a stub that records what it was asked.
 */
#include "toolkit/controls/ParamTestSupport.h"

#include "toolkit/controls/cells/ButtonParamCell.h"
#include "toolkit/controls/cells/CheckBoxParamCell.h"
#include "toolkit/controls/cells/LabelParamCell.h"
#include "toolkit/controls/cells/NumericParamCell.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/color/ColorDialog.h"
#include "toolkit/controls/color/ColorParamCell.h"
#include "toolkit/controls/groups/ParamEventInfo.h"
#include "toolkit/controls/groups/ParamExtendedEditor.h"
#include "toolkit/graphics/BlendTable.h"
#include "toolkit/params/ColorParam.h"

#include "toolkit/RecordingListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using param_testing::GroupFixture;
using param_testing::HeldKeys;
using param_testing::redRange;

using LongParam = VY::NumericParamImpl<std::int32_t>;
using FloatParam = VY::NumericParamImpl<float>;

// Modifier state for a control click. clickRow also holds the key itself down, so the event and
// the keyboard state agree.
constexpr Modifiers kCtrl{false, true, false, true, false};

// Check box.

TEST(CheckBoxCell, TheMarksFiveStrokes)
{
    // A 20-pixel-high cell: side 14, q 3; the image is 16 x 14.
    const ImageBuffer& mark = VY::CheckBoxParamCell::checkMark(14);
    ASSERT_EQ(mark.width(), 16);
    ASSERT_EQ(mark.height(), 14);
    // Stroke k is stroke 0 moved up by k rows. Its left end is (4, 8 - k), its bend (8, 12 - k)
    // and its right end (15, 5 - k). The outer two strokes are dark and the three between them
    // bright.
    for (int k = 0; k <= 4; ++k) {
        const std::uint32_t colour = k == 0 || k == 4 ? 0xFF655516u : 0xFFCBA62Cu;
        EXPECT_EQ(mark.pixel(4, 8 - k), colour) << "stroke " << k;
        EXPECT_EQ(mark.pixel(8, 12 - k), colour) << "stroke " << k;
        EXPECT_EQ(mark.pixel(15, 5 - k), colour) << "stroke " << k;
    }
    // Each stroke is two Bresenham lines sharing the bend: 5 + 8 - 1
    // pixels; nothing else is drawn.
    int drawn = 0;
    for (int y = 0; y < mark.height(); ++y) {
        for (int x = 0; x < mark.width(); ++x) {
            drawn += mark.pixel(x, y) != 0 ? 1 : 0;
        }
    }
    // Five strokes of 12 pixels. The total also shows that strokes do not overlap, since a shared
    // pixel would be counted once.
    EXPECT_EQ(drawn, 60);
    EXPECT_EQ(&VY::CheckBoxParamCell::checkMark(14), &mark); // built once for that size
}

// The raw pointers are for the tests' convenience; ownership passes to the shared references given
// to addRow, so the fixture must not delete them. Starting at 5 in 0..10 makes checked mean
// non-zero and not simply one.
class CheckBoxCellTest : public ::testing::Test {
protected:
    CheckBoxCellTest()
    {
        param->setLimits(0, 10);
        param->setValue(5);
        g.addRow(SharedRef<VY::Param>(param), SharedRef<VY::ParamCell>(cell));
    }

    GroupFixture g;
    LongParam* param = new LongParam("Flag", "t.flag");
    VY::CheckBoxParamCell* cell = new VY::CheckBoxParamCell();
};

TEST_F(CheckBoxCellTest, ANonZeroValueIsCheckedAndAClickWritesZeroThenOne)
{
    // The value 5 counts as checked. Unchecking writes 0 and checking again writes 1, so the
    // earlier 5 is not restored.
    EXPECT_TRUE(cell->isChecked(param));
    g.click(g.at(0, 150));
    EXPECT_EQ(param->value(), 0);
    g.click(g.at(0, 150));
    EXPECT_EQ(param->value(), 1);
    // Each click is bracketed by its own began and ended pair, giving two pairs for two clicks.
    EXPECT_EQ(g.delegate.events,
              (std::vector<std::string>{"began:t.flag", "ended:t.flag", "began:t.flag", "ended:t.flag"}));
}

TEST_F(CheckBoxCellTest, DrawsTheBoxAndTheMarkOrTheSolidSquare)
{
    // The value cell is at window (135, 20) to (209, 40): the box at
    // (141, 23) to (155, 37), the mark image at (138, 23).
    g.fixture.paint();
    // Image coordinates plus the image's origin: (138 + 8, 23 + 12) = (146, 35). In the same way
    // (15, 3) lands on (153, 26).
    EXPECT_EQ(g.fixture.rgbAt(146, 35), 0x655516u); // stroke 0's bend (8, 12)
    EXPECT_EQ(g.fixture.rgbAt(153, 26), 0xCBA62Cu); // stroke 2's end (15, 3)
    EXPECT_EQ(g.fixture.rgbAt(135, 20), 0x101010u);

    cell->setSolidMark(true);
    EXPECT_TRUE(cell->hasSolidMark());
    g.fixture.paint();
    // The solid square is the box inset by two pixels on each side, 10 by 10.
    EXPECT_TRUE(controls_testing::allPixelsAre(*g.fixture.root.getBackBuffer(), Rect{143, 25, 153, 35}, 0xFFFFFF));

    // Unchecked, neither form may remain. The first pixel lay inside the solid square, the second
    // on the bend of the stroked mark.
    param->setValue(0);
    g.fixture.paint();
    EXPECT_NE(g.fixture.rgbAt(147, 30), 0xFFFFFFu);
    EXPECT_NE(g.fixture.rgbAt(146, 35), 0x655516u);
}

// Label.

class LabelCellTest : public ::testing::Test {
protected:
    LabelCellTest()
    {
        // The label cell is a static shared by the rows, so it is put in place before the row is
        // added. The static also holds a reference that keeps the label alive.
        ORV::ElementParamRow::labelCell = SharedRef<VY::ParamCell>(label);
        param->setHelpText("How much");
        row = g.addRow(SharedRef<VY::Param>(param), SharedRef<VY::ParamCell>(new VY::NumericParamCell()));
    }

    GroupFixture g;
    VY::LabelParamCell* label = new VY::LabelParamCell();
    FloatParam* param = new FloatParam("Amount", "t.amount");
    SharedRef<VY::ParamRow> row;
};

TEST_F(LabelCellTest, TheNameIsDrawnInTheColourOfTheRowsState)
{
    EXPECT_EQ(label->textColourFor(row.get(), 0), 0xFFC8C8C8u);
    EXPECT_EQ(label->textColourFor(row.get(), VY::ParamCell::kStateTextEntry), 0xFFFEBB24u);
    // An open editor gives the name the same orange as the text entry state.
    row->toggleExtendedEditor(g.group, label, param, 1);
    EXPECT_EQ(label->textColourFor(row.get(), 0), 0xFFFEBB24u);
    // Dimmed wins over the open editor, which is still open at this point.
    row->flags |= VY::ParamRow::kDimmed;
    EXPECT_EQ(label->textColourFor(row.get(), 0), 0xFF4B4B4Bu);
    // The complement is computed as an int, so it is cast back to the byte width of the flags.
    row->flags &= static_cast<std::uint8_t>(~VY::ParamRow::kDimmed);

    // Painted: the highlighted name is orange, the plain one grey.
    const Rect text{16, 22, 80, 38};
    const ImageBuffer& highlighted = g.fixture.paint();
    const std::uint32_t highlightPixel = [&] {
        for (int y = text.top; y < text.bottom; ++y) {
            for (int x = text.left; x < text.right; ++x) {
                const std::uint32_t p = highlighted.pixel(x, y);
                // Looks for the first strongly red pixel in the text area. The plain grey 0xC8
                // would pass this test too, so the comparison of red with blue below is what tells
                // orange from grey. If nothing is found, the result is 0 and that comparison
                // fails.
                if (((p >> 16) & 0xFF) > 0xC0) {
                    return p & 0xFFFFFFu;
                }
            }
        }
        return 0u;
    }();
    EXPECT_GT((highlightPixel >> 16) & 0xFF, (highlightPixel & 0xFF) + 0x60); // red well above blue
    // The second toggle closes the editor, so the name returns to the plain colour.
    row->toggleExtendedEditor(g.group, label, param, 1);
    const ImageBuffer& plain = g.fixture.paint();
    // Bounds and not an exact value, because smoothed text need not contain a pixel of the full
    // colour 0xC8.
    EXPECT_GT(redRange(plain, text).high, 0x90);
    EXPECT_LE(redRange(plain, text).high, 0xC8);
}

TEST_F(LabelCellTest, TheBackgroundIsBlendedOverWhatLiesBelow)
{
    g.fixture.paint();
    // 0x191A1B at alpha 150 over the window's 0x232A2C.
    std::uint8_t expected[4] = {0x2C, 0x2A, 0x23, 0xFF};
    // Blends in place, with the bytes in the order blue, green, red, alpha. For red, (25 * 150 +
    // 35 * 105) / 255 is about 29.1, which gives 0x1D.
    blendPixel(0xFF191A1Bu, expected, 150);
    const std::uint32_t rgb = std::uint32_t{expected[2]} << 16 | std::uint32_t{expected[1]} << 8 | expected[0];
    // Fixes the blend result as a constant, so an error in blendPixel cannot hide by changing the
    // expected and the painted colour alike.
    EXPECT_EQ(rgb, 0x1D2022u);
    // The label's first and last pixels, (11, 21) and (133, 39), carry the blend; column 134 still
    // shows the window's own colour.
    EXPECT_EQ(g.fixture.rgbAt(11, 21), rgb);
    EXPECT_EQ(g.fixture.rgbAt(133, 39), rgb);
    EXPECT_EQ(g.fixture.rgbAt(134, 39), 0x232A2Cu); // the column between label and value
}

TEST(LabelCell, ALongNameReachesIntoTheRightInsetButNeverPastTheLabel)
{
    // A 62-pixel label (the preview's): its text area ends 6 pixels short.
    VY::LabelParamCell label;
    FloatParam param("Brightness Brightness Brightness", "t.long");
    ImageBuffer buffer;
    // The buffer is wider than the label and starts black, so any red right of column 62 must come
    // from drawing outside the rectangle.
    buffer.allocate(100, 20, false);
    buffer.fill(0xFF000000u);
    const Rect r{0, 0, 62, 20};
    // Draws without a row or a group, so the label must manage with the parameter alone.
    label.draw(nullptr, &param, nullptr, 0, r, buffer, nullptr);
    const auto brightestRed = [&](int left, int right) {
        int high = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = left; x < right; ++x) {
                high = std::max(high, static_cast<int>((buffer.pixel(x, y) >> 16) & 0xFF));
            }
        }
        return high;
    };
    // The threshold is well above the dark label background, whose red is at most 0x19, so it
    // takes text to pass it.
    EXPECT_GT(brightestRed(56, 62), 0x60); // text in the right inset
    EXPECT_EQ(brightestRed(62, 100), 0);   // nothing past the label
}

TEST_F(LabelCellTest, AClickTogglesTheRowsEditorAndTheTooltipIsTheHelpText)
{
    // The first click on the label opens the row's editor and the second closes it.
    g.click(g.at(0, 40));
    EXPECT_TRUE(row->isExtendedEditorOpen());
    g.click(g.at(0, 40));
    EXPECT_FALSE(row->isExtendedEditorOpen());
    std::string tip;
    ASSERT_TRUE(g.group->getTooltip(Point{40, 5}, tip));
    EXPECT_EQ(tip, "How much");
    // With an empty help text getTooltip reports that there is no tip, so no blank one is shown.
    param->setHelpText("");
    EXPECT_FALSE(g.group->getTooltip(Point{40, 5}, tip));
}

// Button.

/// Notes the parameter of every click.
struct Clicks {
    void onClick(VY::ParamEventInfo* info) { params.push_back(info->param); }
    std::vector<VY::Param*> params;
};

// Both rows share one button cell, which buttonRef keeps alive. The pressed state therefore has to
// be tied to the parameter, or pressing one row would show in both.
class ButtonCellTest : public ::testing::Test {
protected:
    ButtonCellTest()
    {
        button->tooltip = "Reset parameter";
        first = addRow("t.first");
        second = addRow("t.second");
    }
    FloatParam* addRow(const char* key)
    {
        auto* const p = new FloatParam("Amount", key);
        g.addRow(SharedRef<VY::Param>(p), buttonRef);
        return p;
    }
    /// The colour just inside the top of row `index`'s button, right of the
    /// title: the face's upper half starts 0x474747, the lower 0x2A2A2A.
    std::uint32_t faceTop(int index) { return g.fixture.rgbAt(200, 20 + 21 * index + 1); }

    GroupFixture g;
    VY::ButtonParamCell* button = new VY::ButtonParamCell("R");
    SharedRef<VY::ParamCell> buttonRef{button};
    FloatParam* first = nullptr;
    FloatParam* second = nullptr;
};

TEST_F(ButtonCellTest, APressRunsTheActionAndShowsOnlyThatRowPressed)
{
    Clicks clicks;
    button->setAction(VY::makeAction(&clicks, &Clicks::onClick));
    g.fixture.paint();
    ASSERT_NE(button->faceImage(), nullptr);
    // 74 is the width of the value cell. The height of 40 is twice the 20-pixel row and holds the
    // normal face above the pressed one.
    EXPECT_EQ(button->faceImage()->width(), 74);
    EXPECT_EQ(button->faceImage()->height(), 40);
    EXPECT_EQ(faceTop(0), 0x474747u);

    g.fixture.press(g.at(1, 150));
    // Checked before the release, which shows that the action runs on the press. The event carries
    // the parameter of the pressed row, not the first one that uses the cell.
    EXPECT_EQ(clicks.params, (std::vector<VY::Param*>{second}));
    g.fixture.paint();
    EXPECT_EQ(faceTop(1), 0x2A2A2Au);
    EXPECT_EQ(faceTop(0), 0x474747u);
    g.fixture.release(g.at(1, 150));
    g.fixture.paint();
    EXPECT_EQ(faceTop(1), 0x474747u);
}

TEST_F(ButtonCellTest, WithoutAnActionAPressDoesNothingElse)
{
    g.fixture.press(g.at(0, 150));
    // The pressed state is tracked even when there is no action to run.
    EXPECT_TRUE(button->isPressed(first));
    g.fixture.release(g.at(0, 150));
    EXPECT_FALSE(button->isPressed(first));
    std::string tip;
    ASSERT_TRUE(g.group->getTooltip(Point{150, 5}, tip));
    EXPECT_EQ(tip, "Reset parameter");
    // An empty tooltip string means no tooltip, as with an empty help text on the label.
    button->tooltip.clear();
    EXPECT_FALSE(g.group->getTooltip(Point{150, 5}, tip));
}

// Colour swatch.

/// Answers the colour dialog for the test's lifetime and records it.
class DialogAnswer {
public:
    explicit DialogAnswer(bool confirm, std::uint32_t colour = 0)
    {
        // Writes the colour even when the answer is to cancel, so a cell that ignored the returned
        // false would be caught by a changed parameter. The lambda captures this, which is why the
        // class cannot be copied.
        VY::setColorDialogRunner([this, confirm, colour](std::uint32_t initial, std::uint32_t& chosen) {
            initials.push_back(initial);
            chosen = colour;
            return confirm;
        });
    }
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;
    // The runner is global. Resetting it keeps later tests from calling into a destroyed object.
    ~DialogAnswer() { VY::setColorDialogRunner({}); }

    std::vector<std::uint32_t> initials;
};

// One swatch serves all rows, so which picker is open must be known per row. The rows are kept so
// that tests can ask each one.
class ColorCellTest : public ::testing::Test {
protected:
    ColorCellTest()
    {
        ORV::ElementParamRow::labelCell = SharedRef<VY::ParamCell>(new VY::LabelParamCell());
        first = addRow("t.color1", 0x204080);
        second = addRow("t.color2", 0x808080);
    }
    VY::ColorParam* addRow(const char* key, std::uint32_t colour)
    {
        auto* const p = new VY::ColorParam("Color", key);
        p->setColor(colour);
        p->setDefaultColor(colour);
        rows.push_back(g.addRow(SharedRef<VY::Param>(p), swatchRef));
        return p;
    }
    bool pickerOpen(int index) { return rows[static_cast<std::size_t>(index)]->isExtendedEditorOpen(); }
    /// A press on row `index` (no editor open above it) at row x `x`.
    void clickRow(int index, int x, const Modifiers& mods = {})
    {
        // Lives until the end of clickRow, so the key is still down while the click is handled and
        // is let go before the next one.
        const HeldKeys keys(mods.ctrl ? std::vector<int>{platform::kVkControl} : std::vector<int>{});
        Point window = g.at(index, x);
        if (index == 1 && pickerOpen(0)) {
            // The open picker of row 0 pushes row 1 down by its height of 120. Row 0 itself does
            // not move, because its picker opens below it.
            window.y += 120;
        }
        g.click(window, mods);
    }

    GroupFixture g;
    VY::ColorParamCell* swatch = new VY::ColorParamCell();
    SharedRef<VY::ParamCell> swatchRef{swatch};
    std::vector<SharedRef<VY::ParamRow>> rows;
    VY::ColorParam* first = nullptr;
    VY::ColorParam* second = nullptr;
};

TEST_F(ColorCellTest, DrawsTheColourInsideTheField)
{
    g.fixture.paint();
    // The field covers (135, 20) to (209, 40), and the colour is inset by three pixels on each
    // side.
    EXPECT_TRUE(controls_testing::allPixelsAre(*g.fixture.root.getBackBuffer(), Rect{138, 23, 206, 37}, 0x204080));
    EXPECT_EQ(g.fixture.rgbAt(137, 23), 0x121212u); // the field's gradient around it
}

TEST_F(ColorCellTest, APlainClickTogglesThePickerAndCtrlClickAsksTheDialog)
{
    DialogAnswer answer(true, 0x123456);
    clickRow(0, 150);
    EXPECT_TRUE(pickerOpen(0));
    auto* const editor = static_cast<ORV::ElementParamRow&>(*rows[0]).extendedEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_STREQ(static_cast<VY::Control*>(editor)->getClassId(), "vy.control.ext.clr");
    EXPECT_EQ(editor->frame().height(), 120);
    EXPECT_TRUE(answer.initials.empty());

    clickRow(1, 150, kCtrl);
    // The dialog is offered the clicked row's current colour, and its answer goes to that
    // parameter. No picker opens for the row.
    EXPECT_EQ(answer.initials, (std::vector<std::uint32_t>{0x808080}));
    EXPECT_EQ(second->getColor(), 0x123456u);
    EXPECT_FALSE(pickerOpen(1));

    clickRow(0, 150, kCtrl); // the open picker closes whatever the keys
    EXPECT_FALSE(pickerOpen(0));
    // Still one request: closing the open picker takes precedence over asking the dialog.
    EXPECT_EQ(answer.initials.size(), 1u);
}

TEST_F(ColorCellTest, WithDialogOnClickTheRolesSwapAndTheLabelOnlyCloses)
{
    // From here a plain click asks the dialog and a control click opens the picker, the reverse of
    // the default.
    swatch->setDialogOnClick(true);
    DialogAnswer answer(false);
    clickRow(0, 40); // the label
    EXPECT_FALSE(pickerOpen(0));
    clickRow(0, 150);
    EXPECT_EQ(answer.initials.size(), 1u); // cancelled: nothing changes
    EXPECT_EQ(first->getColor(), 0x204080u);
    EXPECT_FALSE(pickerOpen(0));

    clickRow(0, 150, kCtrl);
    EXPECT_TRUE(pickerOpen(0));
    // Each row knows its own picker: the other row's swatch still asks the
    // dialog.
    clickRow(1, 150);
    // An open picker on row 0 must not make a click on row 1 count as a closing click, although
    // both rows use the same swatch cell.
    EXPECT_EQ(answer.initials.size(), 2u);
    EXPECT_FALSE(pickerOpen(1));
    EXPECT_TRUE(pickerOpen(0));
    clickRow(0, 40); // the label closes the open picker
    EXPECT_FALSE(pickerOpen(0));
    clickRow(0, 150, kCtrl);
    clickRow(0, 150); // so does a plain click on its swatch
    EXPECT_FALSE(pickerOpen(0));
    // Neither the label click nor the closing swatch click reached the dialog.
    EXPECT_EQ(answer.initials.size(), 2u);
}

TEST_F(ColorCellTest, TheDialogsColourIsWrittenInsideATimerTickThatIsRestored)
{
    DialogAnswer answer(true, 0x00FF00);
    testing_support::RecordingListener listener;
    std::vector<bool> tickDuringChange;
    // Samples the global flag at the moment the change is announced, since it has been put back by
    // the time the click returns.
    listener.reaction = [&](VY::ParamChangedNotification&) { tickDuringChange.push_back(inTimerTick); };
    // Runs with the flag both clear and set, because a cell that simply cleared it afterwards
    // would pass the first round and fail the second.
    for (const bool tick : {false, true}) {
        inTimerTick = tick;
        clickRow(0, 150, kCtrl);
        EXPECT_EQ(inTimerTick, tick);
    }
    // The flag is global, so it is cleared before the checks and does not leak into later tests.
    inTimerTick = false;
    EXPECT_EQ(tickDuringChange, (std::vector<bool>{true, true}));
    EXPECT_EQ(first->getColor(), 0x00FF00u);
}

TEST_F(ColorCellTest, OtherParametersAreLeftAlone)
{
    DialogAnswer answer(true, 0x00FF00);
    auto* const amount = new FloatParam("Amount", "t.amount");
    g.addRow(SharedRef<VY::Param>(amount), swatchRef);
    // A parameter that holds no colour yields 0, and even a control click on its swatch asks no
    // dialog.
    EXPECT_EQ(swatch->colourOf(amount), 0u);
    clickRow(2, 150, kCtrl);
    EXPECT_TRUE(answer.initials.empty());
}

} // namespace
