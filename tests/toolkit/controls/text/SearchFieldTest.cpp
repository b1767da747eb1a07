/*
 * Types into a search field against a simulated clock and checks when it searches, how its clear
 * button comes and goes, and what it paints. Keys go through the root to the focused inner editor;
 * a change there restarts the delay, and a later idle pass runs the search action once the delay
 * has passed. Time therefore moves only when a test advances the clock, and nothing fires without
 * an idle pass after it.
 */
#include "toolkit/controls/ControlsTestSupport.h"

#include "toolkit/controls/buttons/ImagePushButton.h"
#include "toolkit/controls/text/SearchField.h"
#include "toolkit/controls/text/TextEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace {

using controls_testing::makeIcon;
using controls_testing::RootFixture;

// Stores the text at the moment of each call, so the list shows both how often and for what the
// field searched.
struct Searches {
    void onSearch(VY::SearchField* field) { texts.push_back(field->text()); }
    std::vector<std::string> texts;
};

/// A 300 x 24 search field at (0, 0) with its text field focused.
class SearchFieldTest : public ::testing::Test {
protected:
    SearchFieldTest()
    {
        fixture.root.addChild(field, false);
        field->searchAction = VY::makeAction(&searches, &Searches::onSearch);
        // The root hands keys to the focused pane, so without this the typed characters would not
        // reach the editor.
        fixture.root.setFocus(field->editor(), false);
    }
    void typeAfter(std::uint32_t ms, char c)
    {
        // The clock moves before the key, so the change is timed at the new moment and the idle
        // pass sees no time elapsed since it.
        fixture.clock.advance(ms);
        fixture.root.keyDown(c, Modifiers{});
        fixture.root.idleTree();
    }

    RootFixture fixture;
    VY::SearchField* field = new VY::SearchField(Rect{0, 0, 300, 24});
    Searches searches;
};

TEST_F(SearchFieldTest, ABurstOfKeysGivesOneSearch200MsAfterTheLastKey)
{
    // The ends keep 24 pixels each, the field's height, for the icon and the clear button: 300 -
    // 24 = 276.
    EXPECT_EQ(field->editor()->frame(), (Rect{24, 4, 276, 20}));
    EXPECT_FALSE(field->editor()->displayMode());
    typeAfter(0, 'a');
    typeAfter(100, 'b');
    // This key comes 250 ms after the first, so a delay counted from the first key would already
    // have run out.
    typeAfter(150, 'c');
    fixture.idleAfter(150);
    fixture.idleAfter(50); // 200 ms: not yet past
    EXPECT_TRUE(searches.texts.empty());
    fixture.idleAfter(30);
    EXPECT_EQ(searches.texts, (std::vector<std::string>{"abc"}));
    // A search that has run must not repeat while the text stays the same.
    fixture.idleAfter(500);
    EXPECT_EQ(searches.texts.size(), 1u);
}

TEST_F(SearchFieldTest, TheDelayIsElapsedTimeAcrossAClockWrap)
{
    fixture.clock.set(0xFFFFFF00u);
    fixture.root.idleTree();
    typeAfter(30, 'a');
    fixture.idleAfter(100); // the clock wraps: 130 ms elapsed
    EXPECT_TRUE(searches.texts.empty());
    fixture.idleAfter(60);
    EXPECT_TRUE(searches.texts.empty());
    // 100 + 60 + 60 = 220 ms since the key, the first pass beyond the delay of 200.
    fixture.idleAfter(60);
    EXPECT_EQ(searches.texts, (std::vector<std::string>{"a"}));
}

TEST_F(SearchFieldTest, DelayZeroSearchesAtEveryChange)
{
    field->setSearchDelay(0);
    typeAfter(30, 'a');
    typeAfter(30, 'b');
    // A long wait adds no delayed search on top of the immediate ones.
    fixture.idleAfter(500);
    EXPECT_EQ(searches.texts, (std::vector<std::string>{"a", "ab"}));
}

TEST_F(SearchFieldTest, ClearButtonShowsWithTextAndItsClickSearchesForNothing)
{
    // One image for all three states: the button frees it once.
    VY::ImageResource* const cross = makeIcon(16, 16, 0xFF808080u).release();
    field->setClearButtonImages(cross, cross, cross);
    VY::ImagePushButton* const button = field->clearButton();
    ASSERT_NE(button, nullptr);
    // The button exists as soon as it has images, but joins the field only when there is text.
    EXPECT_EQ(button->parent(), nullptr);
    typeAfter(30, 'x');
    ASSERT_EQ(button->parent(), field);
    EXPECT_EQ(field->children().front(), button);
    EXPECT_EQ(button->frame(), (Rect{280, 4, 296, 20})); // 300 - 16 - (24 - 16) / 2
    fixture.idleAfter(300);
    EXPECT_EQ(searches.texts, (std::vector<std::string>{"x"}));

    // The middle of the button: x between 280 and 296, y between 4 and 20.
    fixture.click(Point{288, 12});
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(button->parent(), nullptr); // removed, kept for the next text
    EXPECT_EQ(field->clearButton(), button);
    // Clearing counts as a change like typing, so its search for the empty text waits for the
    // delay as well.
    fixture.idleAfter(300);
    EXPECT_EQ(searches.texts, (std::vector<std::string>{"x", ""}));
}

TEST_F(SearchFieldTest, DrawsAWhitePillWithItsIcon)
{
    field->setIcon(makeIcon(16, 16, 0xFF0000FFu));
    fixture.root.clearFocus(false);
    fixture.paint();
    // Composited at alpha 255: coverage 254 of 256 over the window's
    // 0x232A2C, p + ((c - p) x 254 >> 8) per channel.
    EXPECT_EQ(fixture.rgbAt(150, 2), 0xFDFDFDu);
    EXPECT_EQ(fixture.rgbAt(0, 0), TopControlPane::kBackgroundColour & 0xFFFFFFu); // outside the pill
    // The same blend over the pill's 0xFD: red and green 253 + (-253 x 254 >> 8) = 1, blue 253 +
    // (2 x 254 >> 8) = 254.
    EXPECT_EQ(fixture.rgbAt(8, 12), 0x0101FEu);                                    // the blue icon at (4, 4)
}

TEST_F(SearchFieldTest, TheGeneratedIconsServeAsClearButtonAndMagnifier)
{
    const char* const shared = std::getenv("ORVANE_SHARED_DATA");
    // Building a std::string from a null pointer is undefined, so the test has to stop here when
    // the variable is not set.
    ASSERT_NE(shared, nullptr);
    const std::string folder = std::string(shared) + "/Quillane/ZarnelOrvane/Vantorel/images/";
    auto cross = VY::ImageResource::load((folder + "preset_x_16.png").c_str());
    auto glass = VY::ImageResource::load((folder + "m_glass_16.png").c_str());
    ASSERT_NE(cross, nullptr);
    ASSERT_NE(glass, nullptr);
    const ImageBuffer& x = *cross->buffer();
    ASSERT_EQ(x.width(), 16);
    ASSERT_EQ(x.height(), 16);
    EXPECT_EQ(x.pixel(8, 8), 0xFFFFFFFFu); // the white cross over the disc
    EXPECT_EQ(x.pixel(0, 0) >> 24, 0u);    // transparent corners
    EXPECT_EQ(x.pixel(8, 2), 0xFF8C8C8Cu); // the grey disc
    EXPECT_EQ(glass->buffer()->pixel(6, 2) >> 24, 0xFFu); // the ring
    EXPECT_EQ(glass->buffer()->pixel(6, 6) >> 24, 0u);    // its hole

    // Ownership leaves the smart pointer here; one image serves all three states.
    VY::ImageResource* const shown = cross.release();
    field->setClearButtonImages(shown, shown, shown);
    field->setIcon(std::move(glass));
    typeAfter(30, 'q');
    // The loaded image is 16 pixels wide like the made one, so the button gets the same place.
    EXPECT_EQ(field->clearButton()->frame(), (Rect{280, 4, 296, 20}));
}

} // namespace
