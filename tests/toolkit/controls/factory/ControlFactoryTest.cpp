/*
 * Checks the buttons, panes and font lists that the control factory makes: their frames, class
 * ids, fonts and who frees the images. The tests share one factory instance, so the font lists it
 * keeps carry over from one test to the next; the checks therefore compare lists within a test and
 * do not expect a fresh factory. Each control made is held in a unique_ptr, which destroys it.
 */
#include "toolkit/controls/ControlsTestSupport.h"

#include "toolkit/controls/buttons/FlatButton.h"
#include "toolkit/controls/buttons/ImagePushButton.h"
#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/panes/FooterBar.h"
#include "toolkit/controls/panes/HeaderPane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using controls_testing::makeIcon;

VY::ControlFactory& factory()
{
    return VY::ControlFactory::instance();
}

/// The width of a title as the factory's buttons measure it.
int titleWidth(const std::string& title, float size)
{
    VY::TextRenderer renderer(12.0f);
    renderer.setFontFromList(*VY::ControlFactory::buildFontList(), size);
    int width = 0;
    int height = 0;
    renderer.measure(title.c_str(), width, height);
    return width;
}

// The order counts, and the family alone does not identify an entry: Helvetica stands at index 2
// with style 1 and at index 4 with style 0.
TEST(ControlFactory, FontListIsTheSixStandardChoices)
{
    const VY::SharedFontList list = VY::ControlFactory::buildFontList();
    ASSERT_EQ(list->size(), 6u);
    const char* families[] = {"Lucida Grande", "Helvetica-bold", "Helvetica", "Myriad Pro", "Helvetica", "Arial"};
    const std::int32_t styles[] = {1, 1, 1, 0, 0, 0};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_STREQ((*list)[i].family, families[i]);
        EXPECT_EQ((*list)[i].style, styles[i]);
    }
}

// A width given by the caller is the total width, frame included: 55 stays 55. With 0 or no width,
// a rounded push button takes the title's width plus 16, at least 30, then adds 2, and 4 more if
// framed. A title 10 pixels wide gives 26, raised to 30, so 32 unframed or 36 framed.
TEST(ControlFactory, ButtonFramesSizesAndClassIds)
{
    struct Case {
        std::unique_ptr<VY::Button> button;
        Rect frame;
        const char* classId;
        float fontSize;
        bool framed;
    };
    const int ok = titleWidth("OK", 12.0f);
    const int okSmall = titleWidth("OK", 9.0f);
    Case cases[] = {
        {std::unique_ptr<VY::Button>(factory().createRoundedPushButton("Apply", 80)), {0, 0, 80, 30},
         "com.vy.button.rounded", 12.0f, true},
        {std::unique_ptr<VY::Button>(factory().createRoundedPushButton("OK", 0)),
         {0, 0, std::max(ok + 16, 30) + 2 + 4, 30}, "com.vy.button.rounded", 12.0f, true},
        {std::unique_ptr<VY::Button>(factory().createSmallRoundedPushButton("OK", false)),
         {0, 0, std::max(okSmall + 16, 30) + 2, 18}, "com.vy.button.rounded", 9.0f, false},
        {std::unique_ptr<VY::Button>(factory().createSmallRoundedToggleButton("Lock", 55, true)), {0, 0, 55, 22},
         "com.vy.button.rounded.toggle", 9.0f, true},
        {std::unique_ptr<VY::Button>(factory().createRoundedToggleButton("Hide", 70)), {0, 0, 70, 30},
         "com.vy.button.rounded.toggle", 12.0f, true},
        {std::unique_ptr<VY::Button>(factory().createFlatButton("Presets")), {0, 0, 104, 30}, "com.vy.btn.flat",
         12.0f, false},
        {std::unique_ptr<VY::Button>(factory().createRotatedFlatToggleButton("Elements")), {0, 0, 31, 174},
         "com.vy.btn.rotateflattoggle", 12.0f, false},
        {std::unique_ptr<VY::Button>(VY::ControlFactory::createImagePushButton(nullptr, nullptr, nullptr, false)),
         {0, 0, 32, 32}, "com.vy.button.image", 12.0f, false},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.button, nullptr);
        // Narrows a failure down only to the class: three entries share the rounded id and two the
        // rounded toggle id.
        SCOPED_TRACE(c.classId);
        EXPECT_EQ(c.button->frame(), c.frame);
        EXPECT_STREQ(c.button->getClassId(), c.classId);
        EXPECT_EQ(c.button->fontSize(), c.fontSize);
        EXPECT_EQ(c.button->isFramed(), c.framed);
    }
}

TEST(ControlFactory, IconToggleIsSizedToItsImage)
{
    std::unique_ptr<VY::RoundedToggleButton> sized(factory().createIconToggleButton(makeIcon(20, 16, 0xFFFF0000u), 0));
    ASSERT_NE(sized, nullptr);
    // 20 + 16 = 36 is above the minimum of 30, so the width is 36 + 2 + 4 = 42. The icon's height
    // of 16 does not change the height of 30.
    EXPECT_EQ(sized->frame(), (Rect{0, 0, std::max(20 + 16, 30) + 2 + 4, 30}));
    EXPECT_TRUE(sized->title().empty());
    ASSERT_NE(sized->image(), nullptr);
    std::unique_ptr<VY::RoundedToggleButton> fixed(factory().createIconToggleButton(makeIcon(20, 16, 0xFFFF0000u), 32));
    // A given width wins even below the 42 the icon would ask for.
    EXPECT_EQ(fixed->frame(), (Rect{0, 0, 32, 30}));
}

TEST(ControlFactory, EachRefreshMakesANewListThatEarlierButtonsDoNotSee)
{
    std::unique_ptr<VY::Button> first(factory().createFlatButton("A"));
    std::unique_ptr<VY::Button> second(factory().createFlatButton("B"));
    ASSERT_TRUE(first->fontList());
    EXPECT_NE(first->fontList().get(), second->fontList().get());
    // The small push button takes the shared list as it stands.
    std::unique_ptr<VY::Button> small(factory().createSmallRoundedPushButton("C", true));
    // Depends on the order above: second made the latest refresh and small makes none, so both
    // hold the factory's current list.
    EXPECT_EQ(small->fontList().get(), second->fontList().get());
    EXPECT_EQ(factory().buttonFonts().get(), second->fontList().get());
}

TEST(ControlFactory, HeaderAndFooterPanes)
{
    std::unique_ptr<VY::HeaderPane> header(factory().createHeaderPane("Presets", true));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->frame(), (Rect{0, 0, 31, 65}));
    EXPECT_STREQ(header->getClassId(), "com.vy.headerpane");
    EXPECT_EQ(header->title(), "Presets");
    EXPECT_EQ(header->highlighted(), 1);
    ASSERT_TRUE(factory().headerFonts());
    const VY::FontList* const headerList = factory().headerFonts().get();
    std::unique_ptr<VY::HeaderPane> again(factory().createHeaderPane("", false));
    EXPECT_EQ(factory().headerFonts().get(), headerList); // built once

    struct Case {
        bool dark;
        std::uint32_t top;
        std::uint32_t bottom;
        std::uint32_t line;
    };
    // Whole 32-bit values are compared, so the zero top byte of the dark bar's line is part of
    // what is expected.
    const Case cases[] = {{false, 0xFF535353u, 0xFF303030u, 0xFF000000u},
                          {true, 0xFF303133u, 0xFF1D1D1Fu, 0x00656769u}};
    for (const Case& c : cases) {
        std::unique_ptr<VY::FooterBar> bar(VY::ControlFactory::createFooterBar(c.dark));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->frame(), (Rect{0, 0, 30, 30}));
        EXPECT_STREQ(bar->getClassId(), "com.vy.footerbar");
        EXPECT_EQ(bar->topColour(), c.top);
        EXPECT_EQ(bar->bottomColour(), c.bottom);
        EXPECT_EQ(bar->lineColour(), c.line);
    }
}

TEST(ControlFactory, ImagePushButtonTakesTheNormalImagesSizeAndOwnership)
{
    const std::unique_ptr<VY::ImageResource> icon = makeIcon(16, 12, 0xFF00FF00u);
    // The last argument, true, makes the button borrow the icon, so destroying the button must
    // leave the icon to the unique_ptr above. The read of its buffer at the end of the test relies
    // on that.
    std::unique_ptr<VY::ImagePushButton> shared(
        VY::ControlFactory::createImagePushButton(icon.get(), nullptr, nullptr, true));
    EXPECT_EQ(shared->frame(), (Rect{0, 0, 16, 12}));
    EXPECT_FALSE(shared->ownsImages());
    shared.reset(); // the icon stays ours

    // One image in all three states of an owning button is deleted once.
    VY::ImageResource* const owned = makeIcon(16, 16, 0xFF0000FFu).release();
    // The icon was released from its unique_ptr, so from here only the button may delete it. All
    // three states hold the same pointer; one delete per state would free it three times.
    std::unique_ptr<VY::ImagePushButton> owning(VY::ControlFactory::createImagePushButton(owned, owned, owned, false));
    EXPECT_TRUE(owning->ownsImages());
    EXPECT_EQ(owning->hoverImage(), owned);
    owning.reset();

    // Without a normal image the button takes none, and frees what it was given.
    std::unique_ptr<VY::ImagePushButton> empty(VY::ControlFactory::createImagePushButton(
        nullptr, makeIcon(4, 4, 0xFFFFFFFFu).release(), nullptr, false));
    // The hover icon was released into the call and nothing here can free it any more. If it were
    // dropped without being freed, no check below would fail; only a leak checker would tell.
    EXPECT_EQ(empty->hoverImage(), nullptr);
    EXPECT_EQ(empty->frame(), (Rect{0, 0, 32, 32}));
    EXPECT_EQ(icon->buffer()->width(), 16); // still ours, still alive
}

} // namespace
