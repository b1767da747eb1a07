/*
 * Draws buttons, check boxes and panes into images and compares single pixels with fixed colours,
 * so a change of gradient, inset or frame shows up as a failed number. Controls that need pointer
 * input are added to a RootFixture, which sends them presses, drags and releases in window
 * coordinates; drawAlone then paints one control in its own coordinates, starting at 0, 0. A press
 * stays in force until the matching release, and several tests draw between the two to catch the
 * held look. Controls that join no pane are owned by the test through a unique_ptr, a local
 * variable or an explicit delete.
 */
#include "toolkit/controls/ControlsTestSupport.h"

#include "toolkit/controls/buttons/ButtonControl.h"
#include "toolkit/controls/buttons/FlatButton.h"
#include "toolkit/controls/buttons/ImagePushButton.h"
#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/buttons/TitledCheckbox.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/panes/FooterBar.h"
#include "toolkit/controls/panes/HeaderPane.h"
#include "toolkit/controls/panes/ResizablePane.h"
#include "toolkit/panes/TextLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using controls_testing::drawAlone;
using controls_testing::hasPixel;
using controls_testing::makeIcon;
using controls_testing::rgb;
using controls_testing::RootFixture;
using pane_testing::EventRecorder;

/// Each channel within 1 (a gradient's last row can fall one short).
bool nearColour(std::uint32_t a, std::uint32_t b)
{
    constexpr int tolerance = 1;
    // Shifts 0, 8 and 16 cover blue, green and red; the top byte, alpha, is left out. 0x3B3C3D
    // passes against 0x3C3C3C, while 0x3A3C3C fails because red is off by 2.
    for (int shift = 0; shift < 24; shift += 8) {
        // Both channels become signed before the subtraction, since unsigned 0x3B - 0x3C would
        // wrap to a huge number instead of giving -1.
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(d) > tolerance) {
            return false;
        }
    }
    return true;
}

TEST(RoundedButton, BodyGradientFollowsTheState)
{
    struct Case {
        const char* name;
        bool toggle;
        bool selected;
        bool enabled;
        bool held;
        // Also fixes the last row of the body, as 29 - topRow: 3 gives 26 and 1 gives 28. This
        // holds only while the body sits centred in 30 rows.
        int topRow; // first row of the body
        std::uint32_t top;
        std::uint32_t bottom;
    };
    // Framed buttons: the body runs from row 3 to row 26, unless on (no
    // rings, rows 1 to 28).
    const Case cases[] = {
        {"push", false, false, true, false, 3, 0x707070, 0x3C3C3C},
        {"push held", false, false, true, true, 3, 0xA47A3F, 0x6F522A},
        {"disabled", false, false, false, false, 3, 0x464646, 0x464646},
        {"toggle off", true, false, true, false, 3, 0x707070, 0x3C3C3C},
        {"toggle on", true, true, true, false, 1, 0x141414, 0x282828},
        {"toggle held", true, false, true, true, 1, 0x141414, 0x282828}, // the press turns it on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh root, so a press left held by one case can't reach the next.
        RootFixture fixture;
        VY::RoundedPushButton* const button =
            c.toggle ? VY::ControlFactory::instance().createRoundedToggleButton("", 80)
                     : VY::ControlFactory::instance().createRoundedPushButton("", 80);
        fixture.root.addChild(button, false);
        button->setSelected(c.selected);
        button->setEnabled(c.enabled);
        // The press is never released: the image below has to show the button while it is held.
        // The point lies in the middle of the 80 pixel wide button.
        if (c.held) {
            fixture.press(Point{40, 15});
        }
        const auto image = drawAlone(*button);
        // The first row must match exactly; only the last one is allowed the rounding slack of
        // nearColour.
        EXPECT_EQ(rgb(*image, 40, c.topRow), c.top);
        EXPECT_PRED2(nearColour, rgb(*image, 40, 29 - c.topRow), c.bottom);
        // The outer ring only on enabled buttons that are not on.
        EXPECT_EQ((image->pixel(40, 0) >> 24) != 0, c.enabled && !button->isOn());
    }
}

// The title colour is searched for in the whole image, so the test doesn't depend on where the
// font puts its strokes.
TEST(RoundedButton, TitleColourFollowsTheState)
{
    std::unique_ptr<VY::RoundedPushButton> button(VY::ControlFactory::instance().createRoundedToggleButton("WWWW", 90));
    button->setOnTitle("MMMM");
    EXPECT_TRUE(hasPixel(*drawAlone(*button), 0xB3B3B3));
    button->setSelected(true);
    const auto on = drawAlone(*button);
    EXPECT_TRUE(hasPixel(*on, 0xFEBB24));
    // Finding the orange alone would also pass if both titles were drawn over each other; the grey
    // of the off title must be gone too.
    EXPECT_FALSE(hasPixel(*on, 0xB3B3B3));
    // The button is still selected here, so the grey of a disabled title has to show even on a
    // button that is on.
    button->setEnabled(false);
    EXPECT_TRUE(hasPixel(*drawAlone(*button), 0x8C8C8C));
}

TEST(RoundedButton, ADisabledTitleIsDimmedYetReadableOnItsBody)
{
    // "Reset All" and "Save" of the property editor's header start disabled.
    std::unique_ptr<VY::RoundedPushButton> button(VY::ControlFactory::instance().createRoundedPushButton("Save", -1));
    button->setEnabled(false);
    const auto image = drawAlone(*button);
    const std::uint32_t body = rgb(*image, 5, 15);
    // An assertion that ends the test, because the brightness limits below are counted from this
    // grey and mean nothing on another body colour.
    ASSERT_EQ(body, 0x464646u);
    int brightest = 0;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            // The blue byte stands for the brightness, which is enough as long as the body and the
            // title are greys with three equal channels.
            brightest = std::max(brightest, static_cast<int>(rgb(*image, x, y) & 0xFF));
        }
    }
    // At least 64 levels above the body's grey, yet below an enabled title.
    EXPECT_GE(brightest, 0x46 + 64);
    // Together the two limits want a peak from 134 to 178: the body is 70, plus 64 gives 134, and
    // an enabled title reaches 179.
    EXPECT_LT(brightest, 0xB3);
}

TEST(RoundedButton, PressFlipsSelectedOnlyWhenEnabled)
{
    RootFixture fixture;
    auto* button = VY::ControlFactory::instance().createRoundedPushButton("Go", 60);
    fixture.root.addChild(button, false);
    EventRecorder recorder;
    button->addEventAction(VY::kEventPressed, recorder.action());
    button->addEventAction(VY::kEventClicked, recorder.action());
    fixture.click(Point{10, 10});
    EXPECT_TRUE(button->isSelected());
    // Both actions feed one recorder, so the list checks the order as well as the number of
    // events: one 32, then one 128.
    EXPECT_EQ(recorder.events, (std::vector<std::uint32_t>{32, 128}));
    button->setEnabled(false);
    // Called on the button itself rather than through the root, so it is the button that must
    // ignore the press. Neither the selection nor the two recorded events may change.
    button->mouseDown(&fixture.tc.context, Point{10, 10});
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(recorder.events.size(), 2u);
}

TEST(FlatButton, GradientDividersAndPressedLook)
{
    RootFixture fixture;
    auto* flat = VY::ControlFactory::instance().createFlatButton("");
    // Placed below the flat button, so window points at y 15 and y 55 each hit just one of the
    // two. Row 0 in the toggle's own image is row 40 of the window.
    auto* toggle = new VY::FlatToggleButton(Rect{0, 40, 104, 70});
    fixture.root.addChild(flat, false);
    fixture.root.addChild(toggle, false);
    auto image = drawAlone(*flat);
    EXPECT_EQ(rgb(*image, 50, 0), 0x747474u);
    EXPECT_PRED2(nearColour, rgb(*image, 50, 29), 0x4A4A4Au);
    EXPECT_EQ(rgb(*image, 0, 15), 0x000000u);
    fixture.press(Point{50, 15});
    image = drawAlone(*flat);
    EXPECT_EQ(rgb(*image, 50, 0), 0xA47A3Fu);
    EXPECT_PRED2(nearColour, rgb(*image, 50, 29), 0x6F522Au);
    fixture.release(Point{50, 15});

    fixture.press(Point{50, 55}); // held: the pressed state plays no part
    image = drawAlone(*toggle);
    EXPECT_EQ(rgb(*image, 50, 0), 0x101010u);
    EXPECT_PRED2(nearColour, rgb(*image, 50, 29), 0x212121u);
    fixture.release(Point{50, 55});
    // The press and release above already made one click and turned the toggle on. This second
    // click turns it off again, which is why the next lines expect it unselected and drawn with
    // the off gradient.
    fixture.click(Point{50, 55});
    EXPECT_FALSE(toggle->isSelected());
    EXPECT_EQ(rgb(*drawAlone(*toggle), 50, 0), 0x747474u);
    // The thrown object is a plain C string, so a handler for std::exception would not catch it.
    EXPECT_THROW(toggle->sizeToFit(8, 30), const char*);
}

TEST(FlatButton, RotatedTabIsATurnedToggleWithAnOutline)
{
    std::unique_ptr<VY::RotatedFlatToggleButton> tab(
        VY::ControlFactory::instance().createRotatedFlatToggleButton("Elements"));
    // Selected for two reasons: the left and right edges below are those of the dark on gradient,
    // and the search for the title looks for its orange.
    tab->setSelected(true);
    const auto image = drawAlone(*tab);
    // The corners are the last valid coordinates, so they also fix the size of the tab at 31 by
    // 174 pixels.
    for (const Point corner : {Point{0, 0}, Point{30, 0}, Point{0, 173}, Point{30, 173}}) {
        EXPECT_EQ(rgb(*image, corner.x, corner.y), 0u);
    }
    // The lying gradient's top edge turns into the tab's left edge.
    EXPECT_NEAR(static_cast<int>(rgb(*image, 1, 5) & 0xFF), 0x10, 1);
    EXPECT_NEAR(static_cast<int>(rgb(*image, 29, 5) & 0xFF), 0x21, 2);
    // The orange title runs along the tab: taller than wide.
    int top = 174;
    // The four bounds start inside out, so the first matching pixel sets them all. With no match,
    // top stays 174 and bottom 0, and the ASSERT_LT after the loops stops the test.
    int bottom = 0;
    int left = 31;
    int right = 0;
    for (int y = 0; y < 174; ++y) {
        for (int x = 0; x < 31; ++x) {
            const std::uint32_t p = rgb(*image, x, y);
            // Limits instead of one colour let the softened edges of the letters count. 0xFEBB24
            // passes with 254 > 192, 187 > 144 and 36 < 96; a grey can't, since its equal channels
            // would have to be above 192 and below 96 at once.
            if ((p >> 16) > 0xC0 && ((p >> 8) & 0xFF) > 0x90 && (p & 0xFF) < 0x60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_LT(top, bottom);
    // A title 10 pixels across must run over more than 30 rows, which an unturned line of text
    // would not do.
    EXPECT_GT(bottom - top, 3 * (right - left));
}

TEST(ImagePushButton, PicksTheStateImageAndFallsBackToTheNormalOne)
{
    RootFixture fixture;
    // release() gives up the smart pointer's hold, so from here on the test only keeps a raw
    // pointer for comparisons and never frees the image.
    VY::ImageResource* const normal = makeIcon(10, 10, 0xFF0000FFu).release();
    VY::ImageResource* const hover = makeIcon(10, 10, 0xFF00FF00u).release();
    auto* button = VY::ControlFactory::createImagePushButton(normal, hover, nullptr, false);
    fixture.root.addChild(button, false);
    EXPECT_EQ(rgb(*drawAlone(*button), 5, 5), 0x0000FFu);
    fixture.hover(Point{5, 5});
    EXPECT_EQ(rgb(*drawAlone(*button), 5, 5), 0x00FF00u);
    fixture.press(Point{5, 5}); // no pressed image
    // The pointer is still over the button, yet the missing pressed image is replaced by the
    // normal one and not by the hover one.
    EXPECT_EQ(button->currentImage(), normal);
    fixture.release(Point{5, 5});

    // Replacing an image another state still shows keeps it alive.
    button->setHoverImage(normal);
    // Here normal fills both the normal and the hover slot. Only the first is replaced, so the
    // image has to survive for the second. The old hover pointer is not used any more after its
    // slot was overwritten.
    button->setNormalImage(makeIcon(10, 10, 0xFFFF0000u).release());
    EXPECT_EQ(button->hoverImage(), normal);
    // Reads through the pointer on purpose: comparing addresses alone would also succeed for an
    // image that had been destroyed.
    EXPECT_EQ(normal->buffer()->width(), 10);

    auto* bare = VY::ControlFactory::createImagePushButton(nullptr, nullptr, nullptr, false);
    EXPECT_EQ(drawAlone(*bare)->pixel(16, 16), 0u);
    // This button was never added to the root, so the test deletes it itself.
    delete bare;
}

TEST(CheckBox, MarkPixelsOfTheFivePasses)
{
    TitledCheckbox::Checkbox box(nullptr, Rect{0, 0, 14, 14});
    const auto unchecked = drawAlone(box);
    box.setValue(true);
    const auto checked = drawAlone(box);
    struct Mark {
        Point at;
        std::uint32_t colour;
    };
    // The points are one stroke moved up a row per pass: (1, 8) of pass 0 becomes (1, 6) in pass 2
    // and (1, 4) in pass 4. Pass 1 would therefore run from (1, 7) to (5, 11), and (3, 9) lies
    // halfway.
    const Mark marks[] = {
        {{1, 8}, 0x655516},  {{5, 12}, 0x655516}, {{12, 5}, 0x655516}, // pass 0
        {{1, 4}, 0x655516},  {{5, 8}, 0x655516},  {{12, 1}, 0x655516}, // pass 4
        {{1, 6}, 0xCBA62C},  {{5, 10}, 0xCBA62C}, {{12, 3}, 0xCBA62C}, // pass 2
        {{3, 9}, 0xCBA62C},                                            // pass 1, mid-stroke
    };
    for (const Mark& m : marks) {
        EXPECT_EQ(rgb(*checked, m.at.x, m.at.y), m.colour) << m.at.x << "," << m.at.y;
        // The same pixel must differ in the unchecked box, which proves that the colour comes from
        // the mark and not from the background.
        EXPECT_NE(rgb(*unchecked, m.at.x, m.at.y), m.colour);
    }
    // Unchecked: the gradient, under a faint white frame.
    EXPECT_EQ(rgb(*unchecked, 7, 1), 0x252525u);

    box.setFlat(true);
    // One level of red away from the 0xFEBB24 that the other buttons use, so the two constants
    // can't be exchanged in these exact comparisons.
    EXPECT_EQ(rgb(*drawAlone(box), 7, 7), 0xFFBB24u);
    box.setValue(false);
    EXPECT_EQ(rgb(*drawAlone(box), 7, 7), 0x232A2Cu);
    EXPECT_EQ(rgb(*drawAlone(box), 0, 7), 0xCCCCCCu);
}

TEST(CheckBox, TitledBoxLaysOutLabelAndBoxAndToggles)
{
    RootFixture fixture;
    auto* titled = new TitledCheckbox(nullptr, Rect{10, 10, 110, 30}, "Visible");
    fixture.root.addChild(titled, false);
    ASSERT_EQ(titled->children().size(), 2u);
    EXPECT_EQ(titled->children().front(), titled->label());
    EXPECT_EQ(titled->children().back(), titled->checkbox());
    // Relative to the titled control, which is 20 rows high: (20 - 14) / 2 = 3 rows above the box,
    // so it runs from 3 to 17. In the window it covers y 13 to 26, where the clicks at (15, 20)
    // land.
    EXPECT_EQ(titled->checkbox()->frame(), (Rect{0, 3, 14, 17}));
    EXPECT_EQ(titled->label()->text(), "Visible");
    fixture.click(Point{15, 20});
    EXPECT_TRUE(titled->checkbox()->value());
    fixture.click(Point{15, 20});
    EXPECT_FALSE(titled->checkbox()->value());

    // A null title makes no label, leaving the box as the only child.
    const TitledCheckbox untitled(nullptr, Rect{0, 0, 14, 14}, nullptr);
    EXPECT_EQ(untitled.children().size(), 1u);
}

/// A parameter that keeps the value it is given.
class ValueParameter : public pane_testing::FlagParameter {
public:
    void setValue(double v) override { value = v; }
    double getValue() const override { return value; }
    // Public so that a test can change the value without the bound control hearing of it.
    double value = 0.0;
};

TEST(ButtonControl, FillLayoutFollowsTheOffFillAlpha)
{
    ButtonControl button(nullptr, Rect{0, 0, 40, 20});
    button.setFillColours(0x00123456u, 0xFFFEBB24u);
    auto off = drawAlone(button);
    EXPECT_EQ(off->pixel(2, 2) >> 24, 0u);      // no fill
    EXPECT_EQ(rgb(*off, 0, 5), 0x808080u);      // the off frame
    button.setValue(true);
    auto on = drawAlone(button);
    EXPECT_EQ(on->pixel(1, 1) >> 24, 0u);       // 2 pixels inside the frame
    EXPECT_EQ(rgb(*on, 2, 2), 0xFEBB24u);
    EXPECT_EQ(rgb(*on, 0, 5), 0x4C4C4Cu);

    // Only the off colour changes, from alpha 0 to opaque, yet it moves the on fill as well: pixel
    // (1, 1) was clear above and is now orange.
    button.setFillColours(0xFF202020u, 0xFFFEBB24u);
    EXPECT_EQ(rgb(*drawAlone(button), 1, 1), 0xFEBB24u); // 1 pixel inside
    button.setValue(false);
    EXPECT_EQ(rgb(*drawAlone(button), 1, 1), 0x202020u);
    EXPECT_EQ(button.onText(), "On");
    EXPECT_EQ(button.offText(), "Off");
}

TEST(ButtonControl, MomentaryAndStickyPressesDriveTheBoundParameter)
{
    RootFixture fixture;
    auto* button = new ButtonControl(nullptr, Rect{0, 0, 40, 20});
    fixture.root.addChild(button, false);
    ValueParameter parameter;
    button->bindParameter(&parameter);

    fixture.press(Point{5, 5});
    EXPECT_TRUE(button->value());
    EXPECT_EQ(parameter.value, 1.0);
    fixture.drag(Point{60, 5}); // outside: off while there
    EXPECT_FALSE(button->value());
    // Coming back inside turns the button on again without a new press, because the original press
    // is still held.
    fixture.drag(Point{6, 5});
    EXPECT_TRUE(button->value());
    fixture.release(Point{6, 5});
    EXPECT_FALSE(button->value());
    EXPECT_EQ(parameter.value, 0.0);

    // From here the release no longer switches the button off, so a whole click leaves it on and
    // the parameter at 1.
    button->setSticky(true);
    fixture.click(Point{5, 5});
    EXPECT_TRUE(button->value());
    EXPECT_EQ(parameter.value, 1.0);
    // Written past the button, which still shows on. The first sync takes the 0 over and returns
    // true; the second finds nothing to change and returns false.
    parameter.value = 0.0;
    EXPECT_TRUE(button->syncFromParameters());
    EXPECT_FALSE(button->value());
    EXPECT_FALSE(button->syncFromParameters());
}

TEST(PanesOfTheFactory, HeaderFooterAndResizableLooks)
{
    RootFixture fixture;
    int renders = 0;
    struct Counter {
        void onRender(VY::ControlRenderInfo*) { ++*count; }
        int* count;
    } counter{&renders};

    auto* header = VY::ControlFactory::instance().createHeaderPane("", false);
    header->setFrame(Rect{0, 0, 200, 31});
    header->setRenderAction(VY::makeAction(&counter, &Counter::onRender));
    fixture.root.addChild(header, false);
    auto* footer = VY::ControlFactory::createFooterBar(true);
    footer->setFrame(Rect{0, 50, 200, 80});
    fixture.root.addChild(footer, false);
    auto* resizable = new VY::ResizablePane(Rect{0, 100, 50, 150});
    fixture.root.addChild(resizable, false);
    ImageBuffer& buffer = fixture.paint();

    // Read straight after the one paint, before the header is drawn again further down.
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(fixture.rgbAt(100, 10), 0x4C4C4Cu);
    // The product is -11400, and the shift rounds down to -45, so the result is 31, or 0x1F.
    // Rounding towards zero would give 32.
    EXPECT_EQ(fixture.rgbAt(100, 30), 0x1F1F1Fu); // 76 + ((0 - 76) x 150 >> 8)
    // The footer's frame starts at row 50, so this line lies one row outside it. The raw pixel is
    // read because the alpha byte matters here.
    EXPECT_EQ(buffer.pixel(100, 49), 0x00656769u); // the line above the dark bar, alpha 0
    EXPECT_EQ(fixture.rgbAt(100, 50), 0x303133u);
    EXPECT_PRED2(nearColour, fixture.rgbAt(100, 79), 0x1D1D1Fu);
    EXPECT_EQ(fixture.rgbAt(0, 120), 0x000000u);
    // Next to the black edge in column 0 the window's own background shows, so the pane fills
    // nothing there.
    EXPECT_EQ(fixture.rgbAt(1, 120), TopControlPane::kBackgroundColour & 0xFFFFFFu);

    header->setTitle("Presets");
    EXPECT_TRUE(hasPixel(*drawAlone(*header), 0xFFFFFF));
    header->setHighlighted(1);
    const auto highlighted = drawAlone(*header);
    EXPECT_TRUE(hasPixel(*highlighted, 0xFEBB24));
    EXPECT_FALSE(hasPixel(*highlighted, 0xFFFFFF));
}

} // namespace
