/*
 * Checks a drop-down cell in three steps: the text it shows for a parameter's value, the menu it
 * offers when its row is pressed, and the edit that follows a choice. One cell serves all the rows
 * of a test, so whatever it remembers belongs to the row it handled last. A press ends up in
 * MenuAnswer, which is installed as the root's menu callback, copies the items and may invoke one
 * of them. The tests then compare that copy, the parameter and the delegate's list of began and
 * ended events.
 */
#include "toolkit/controls/ParamTestSupport.h"

#include "toolkit/controls/cells/DropDownParamCell.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/panes/MenuItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using param_testing::GroupFixture;

using FloatParam = VY::NumericParamImpl<float>;
using LongParam = VY::NumericParamImpl<std::int32_t>;

/// The root's menu callback: notes what the menu offered and runs the item
/// the test names (none: the menu closes without a choice).
struct MenuAnswer {
    // A copy of what each item said while the menu was open, so a test can look at it after the
    // callback has returned.
    struct Offered {
        std::string title;
        std::int64_t tag;
        bool checked;
    };

    // The callback is a plain function pointer, hence a static function; the object itself arrives
    // through data. A null position is noted as a request to open at the pointer.
    static void show(TopControlPane*, const SharedRef<VY::Menu>* menu, const Point* at, void* data)
    {
        auto* const self = static_cast<MenuAnswer*>(data);
        self->shown += 1;
        self->atPointer = at == nullptr;
        // Holds the latest menu only, while shown keeps counting across presses.
        self->offered.clear();
        for (const SharedRef<VY::MenuItem>& item : (*menu)->items()) {
            self->offered.push_back(Offered{item->title, item->tag, item->isChecked()});
        }
        // The index is not checked against the number of items, so a test must set choice to an
        // option that exists.
        if (self->choice >= 0) {
            (*menu)->itemAt(static_cast<std::int16_t>(self->choice), true)->invoke();
        }
    }

    void install(TopControlPane& root)
    {
        root.showMenuCallback.function = &MenuAnswer::show;
        // The root keeps this bare address, so the object must not move or die while a menu can
        // still be opened.
        root.showMenuCallback.userData = this;
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> list;
        for (const Offered& o : offered) {
            list.push_back(o.title);
        }
        return list;
    }
    // Index of the first ticked item, or -1 when none is.
    int checkedIndex() const
    {
        for (std::size_t i = 0; i < offered.size(); ++i) {
            if (offered[i].checked) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    int choice = -1;
    int shown = 0;
    bool atPointer = false;
    std::vector<Offered> offered;
};

/// Drop-down rows over the noise list, made by the factory.
class DropDownCellTest : public ::testing::Test {
protected:
    DropDownCellTest()
    {
        // The position is the value: 0 stands for "None" and 3 for "Noise".
        cell->options = {"None", "Diffraction", "Spots", "Noise"};
        menu.install(g.fixture.root);
    }
    template <typename Param>
    Param* show(Param* param)
    {
        // Expects a freshly allocated parameter, which the reference made here takes over. The
        // caller's pointer is for reading only and must not be deleted.
        g.addRow(SharedRef<VY::Param>(param), cellRef);
        return param;
    }
    LongParam* longParam(const char* key, int value)
    {
        auto* const p = new LongParam("Texture", key);
        // Much wider than the options 0 to 3, so that tests can set values such as 7 that have no
        // option.
        p->setLimits(-100, 100000);
        p->setValue(value);
        return show(p);
    }
    void pressRow(int index) { g.click(g.at(index, 150)); }

    GroupFixture g;
    VY::DropDownParamCell* cell = VY::ControlFactory::createDropDownParamCell();
    // Must stay below cell, because members are initialised in the order of their declaration and
    // this one is built from it.
    SharedRef<VY::ParamCell> cellRef{cell};
    MenuAnswer menu;
};

TEST_F(DropDownCellTest, ShowsTheOptionAtTheValueOrNotApplicable)
{
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isEditable());
    EXPECT_EQ(cell->selectedIndex(), -1);
    LongParam texture("Texture", "t.texture");
    texture.setLimits(-100, 100000);
    FloatParam blend("Blend", "t.blend");
    blend.setLimits(-10.0f, 1e30f);
    const struct {
        double value;
        bool isFloat;
        const char* text;
        int index;
    } cases[] = {{2, false, "Spots", 2},   {7, false, "n/a", -1},  {-1, false, "n/a", -1},
                 {65538, false, "n/a", -1}, // not option 2 by a 16-bit compare
                 {2.7, true, "Spots", 2},  {-0.5, true, "n/a", -1}, {1e20, true, "n/a", -1}};
    // A fraction is cut off, so 2.7 shows option 2; -0.5 is still refused instead of becoming
    // option 0, and 1e20, far beyond any int, gives "n/a" as well.
    for (const auto& c : cases) {
        VY::Param& param = c.isFloat ? static_cast<VY::Param&>(blend) : texture;
        param.setValue(c.value);
        EXPECT_EQ(cell->valueText(&param), c.text) << c.value;
        // Takes no parameter and reports the one valueText saw last, so the two calls must stay in
        // this order.
        EXPECT_EQ(cell->selectedIndex(), c.index) << c.value;
    }
}

TEST_F(DropDownCellTest, ThePressOffersTheOptionsWithThePressedRowsTicked)
{
    longParam("t.first", 2);
    longParam("t.second", 7);
    g.fixture.paint(); // the second row, drawn last, shows "n/a"
    // The shared cell last drew the value 7, which has no option. A tick on item 2 proves that the
    // press looks at its own row's value.
    pressRow(0);
    EXPECT_EQ(menu.shown, 1);
    EXPECT_TRUE(menu.atPointer);
    EXPECT_EQ(menu.titles(), (std::vector<std::string>{"None", "Diffraction", "Spots", "Noise"}));
    EXPECT_EQ(menu.offered[3].tag, 3);
    EXPECT_EQ(menu.checkedIndex(), 2);
    pressRow(1);
    EXPECT_EQ(menu.checkedIndex(), -1); // outside the options: nothing ticked
    EXPECT_TRUE(g.delegate.events.empty()); // closed without a choice: no edit
}

TEST_F(DropDownCellTest, AChoiceReachesTheRowsParameterInsideOneEdit)
{
    LongParam* const texture = longParam("t.texture", 2);
    auto* const blend = new FloatParam("Blend", "t.blend");
    blend->setLimits(0.0f, 3.0f);
    show(blend);
    menu.choice = 3; // "Noise"
    pressRow(0);
    EXPECT_EQ(texture->value(), 3);
    EXPECT_EQ(g.delegate.events, (std::vector<std::string>{"began:t.texture", "ended:t.texture"}));
    menu.choice = 1;
    pressRow(1);
    EXPECT_EQ(blend->value(), 1.0f);
    // The counts cover both presses, so each choice made exactly one edit.
    EXPECT_EQ(g.delegate.count("began"), 2);
    EXPECT_EQ(g.delegate.count("ended"), 2);
}

TEST_F(DropDownCellTest, WithoutOptionsTheMenuIsEmptyAndNothingBegins)
{
    cell->options.clear();
    longParam("t.texture", 0);
    pressRow(0);
    // The callback still runs, only with a menu that has no items.
    EXPECT_EQ(menu.shown, 1);
    EXPECT_TRUE(menu.offered.empty());
    EXPECT_TRUE(g.delegate.events.empty());
}

TEST_F(DropDownCellTest, DrawsTheFaceTheArrowAndTheText)
{
    longParam("t.texture", 2);
    g.fixture.paint();
    // The value cell at window (135, 20) to (209, 40).
    EXPECT_EQ(g.fixture.rgbAt(135, 20), 0x141414u); // frame
    // Results are cut, not rounded: 69.47 becomes 69, or 0x45, and 43.53 in row 18 becomes 43, or
    // 0x2B.
    EXPECT_EQ(g.fixture.rgbAt(136, 21), 0x454545u); // row 1 of 20 from 0x47 to 0x2A: 71 - 29 / 19
    EXPECT_EQ(g.fixture.rgbAt(136, 38), 0x2B2B2Bu); // row 18: 71 - 29 x 18 / 19 = 43.5
    EXPECT_EQ(g.fixture.rgbAt(201, 25), 0x141414u); // inside the arrow
    const param_testing::ChannelRange text = param_testing::redRange(*g.fixture.root.getBackBuffer(),
                                                                     Rect{141, 22, 180, 38});
    // The face is at most 0x47, so anything above 0x60 in this strip, left of the arrow, must be
    // text.
    EXPECT_GT(text.high, 0x60);
    EXPECT_LE(text.high, 0x8C);
}

} // namespace
