/*
 * Checks how a text label fits its frame to its text, paints itself into an image buffer and
 * reports double clicks to its parent. The drawing tests paint into a cleared buffer larger than
 * the label and scan every pixel, so both a wrong colour and a stray pixel show up. The frame
 * tests compare rectangles, and the click test uses a parent that records what it is told.
 */
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TextLabel.h"
#include "toolkit/text/BuiltinLabelFont.h"
#include "toolkit/text/Labeler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

/// A parent that records the activations its children report.
class RecordingPane : public ControlPane {
public:
    RecordingPane() : ControlPane(nullptr, Rect{0, 0, 200, 50}) {}
    void childActivated(ControlPane* sender, int code) override { activations.push_back({sender, code}); }
    std::vector<std::pair<ControlPane*, int>> activations;
};

// getFrame() writes through a reference; returning the value lets a check stay on one line.
Rect frameOf(const ControlPane& pane)
{
    Rect r;
    pane.getFrame(r);
    return r;
}

// The given frame is 90 wide and the text 8, which leaves 82 to share out. Alignment 0 keeps the
// left edge, 2 moves it by all 82 to 92, and 1 by half of that to 51. Without text there is
// nothing to fit and the frame stays as given.
TEST(TextLabel, FrameFollowsTheTextByAlignment)
{
    // "A" is 8 pixels wide in the built-in font.
    const TextLabel left(nullptr, {10, 0, 100, 13}, "A", 0, nullptr, nullptr);
    EXPECT_EQ(frameOf(left), (Rect{10, 0, 18, 13}));
    const TextLabel right(nullptr, {10, 0, 100, 13}, "A", 2, nullptr, nullptr);
    EXPECT_EQ(frameOf(right), (Rect{92, 0, 100, 13}));
    const TextLabel centred(nullptr, {10, 0, 100, 13}, "A", 1, nullptr, nullptr);
    EXPECT_EQ(frameOf(centred), (Rect{51, 0, 59, 13})); // 10 + (82 >> 1)
    const TextLabel empty(nullptr, {10, 0, 100, 13}, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(frameOf(empty), (Rect{10, 0, 100, 13}));
}

TEST(TextLabel, SetTitleKeepsTheFrameAndSetFrameRefitsIt)
{
    TextLabel label(nullptr, {0, 0, 50, 13}, "A", 0, nullptr, nullptr);
    label.setTitle("mm");
    // Still the 8 pixels of "A": a new title alone does not refit the frame, so the text may be
    // wider than its pane until the next setFrame().
    EXPECT_EQ(frameOf(label), (Rect{0, 0, 8, 13}));
    label.setFrame({5, 1, 60, 14});
    Labeler measure;
    // Measuring with the label's own font avoids writing the width of "mm" into the test.
    measure.font = builtinLabelFont();
    EXPECT_EQ(frameOf(label), (Rect{5, 1, 5 + measure.textWidth("mm"), 14}));
    std::string title;
    label.getTitle(title);
    EXPECT_EQ(title, "mm");
    label.setTitle(nullptr);
    label.getTitle(title);
    EXPECT_EQ(title, "");
}

TEST(TextLabel, DrawsInThePairOfItsStateInsideTheDrawnArea)
{
    struct Case {
        int state;
        std::uint32_t colour;
    };
    const Case cases[] = {{ControlPane::kNormal, 0xFFC0C0C0}, {ControlPane::kDisabled, 0xFF808080},
                          {2, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        TextLabel label(nullptr, {0, 0, 40, 15}, "HI", 0, nullptr, nullptr);
        label.setState(c.state);
        ImageBuffer b;
        // At 60 by 30 the buffer leaves room around the label, so pixels drawn outside it are
        // caught instead of lost.
        b.allocate(60, 30, false);
        Rect bounds;
        label.getBounds(bounds);
        label.draw(bounds, &b, Point{7, 4});
        // Glyph pixels blend the text colour onto transparent black: its
        // red, green and blue with the glyph coverage as alpha.
        std::set<std::uint32_t> colours;
        std::uint32_t strongest = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 60; ++x) {
                if (b.pixel(x, y) != 0) {
                    // The alpha byte varies with the coverage and is masked off, so every glyph
                    // pixel of one state has to yield the same value.
                    colours.insert(b.pixel(x, y) & 0xFFFFFFu);
                    strongest = std::max(strongest, b.pixel(x, y) >> 24);
                    EXPECT_GE(x, 7);
                    EXPECT_LT(x, 7 + bounds.right);
                    EXPECT_GE(y, 4);
                    EXPECT_LT(y, 4 + bounds.bottom);
                }
            }
        }
        // Equality with a set of one also fails when nothing was drawn.
        EXPECT_EQ(colours, std::set<std::uint32_t>{c.colour & 0xFFFFFFu}) << c.state;
        EXPECT_GT(strongest, 200u);
    }
}

TEST(TextLabel, DrawingIsClippedToTheRequestedArea)
{
    TextLabel label(nullptr, {0, 0, 40, 15}, "HIHI", 0, nullptr, nullptr);
    ImageBuffer b;
    b.allocate(60, 30, false);
    // Only local columns 4..9 are asked for; they land at buffer 20..25.
    label.draw(Rect{4, 0, 10, 15}, &b, Point{20, 0});
    // Without this flag a label that draws nothing would pass, since the range checks run only on
    // painted pixels.
    bool any = false;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (b.pixel(x, y) != 0) {
                any = true;
                EXPECT_GE(x, 20);
                // The requested strip is 10 - 4 = 6 columns wide, so it ends before 20 + 6 = 26.
                EXPECT_LT(x, 26);
            }
        }
    }
    EXPECT_TRUE(any);
}

TEST(TextLabel, DoubleClickOnALabelWithAnIdReportsActivation)
{
    RecordingPane parent;
    auto* label = new TextLabel(&parent, {0, 0, 40, 15}, "A", 0, nullptr, nullptr);
    parent.addChild(label, true);
    // The fourth argument marks a double click. mouseDown() takes no click count, so
    // beginTracking() has to come first each time.
    label->beginTracking(nullptr, {1, 1}, Modifiers{}, true, 0);
    label->mouseDown(nullptr, {1, 1});
    EXPECT_TRUE(parent.activations.empty()); // id 0: nothing
    label->setId(7);
    label->beginTracking(nullptr, {1, 1}, Modifiers{}, false, 0);
    label->mouseDown(nullptr, {1, 1});
    EXPECT_TRUE(parent.activations.empty()); // single click: nothing
    label->beginTracking(nullptr, {1, 1}, Modifiers{}, true, 0);
    label->mouseDown(nullptr, {1, 1});
    ASSERT_EQ(parent.activations.size(), 1u);
    EXPECT_EQ(parent.activations[0].first, label);
    // The parent receives activation code 1 along with the label itself; an id other than 0 and a
    // double click are both needed.
    EXPECT_EQ(parent.activations[0].second, 1);
}

} // namespace
