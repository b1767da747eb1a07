/*
 * Feeds simulated presses, drags and releases to a slider and an image panel, and fills triangles
 * straight into pixel buffers. Slider input enters through the fixture's root, and results are
 * read back from the bound parameter, the simulated pointer, the cursor counters and painted
 * pixels. Events use window coordinates while the geometry calls use the slider's own, which are
 * 10 less on both axes. The held-key source and the cursor function are shared by the whole
 * process, so whoever installs one has to reset it before the next test.
 */
#include "toolkit/controls/ControlsTestSupport.h"

#include "platform/KeyState.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/slider/ImagePanel.h"
#include "toolkit/controls/slider/Slider.h"
#include "toolkit/controls/slider/TriangleFiller.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using controls_testing::rgb;
using controls_testing::RootFixture;
using pane_testing::EventRecorder;

/// Holds the keys the test names down for its lifetime.
class HeldKeys {
public:
    // The installed lambda keeps its own copy of the list, so it doesn't depend on the
    // constructor's argument staying alive.
    explicit HeldKeys(std::vector<int> keys)
    {
        platform::setKeyStateSource([keys](int key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); });
    }
    // A copy's destructor would release the keys while the original still counts on them being
    // held.
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;
    // Installs an empty source instead of putting back an earlier one, so two of these must not
    // overlap.
    ~HeldKeys() { platform::setKeyStateSource({}); }
};

/// Counts the pointer's hides and shows.
struct CursorCalls {
    // The conditional picks the counter itself, not its value, so the increment lands in the
    // static member.
    static void record(bool show) { (show ? shows : hides) += 1; }
    static inline int shows = 0;
    static inline int hides = 0;
};

/// A 200 x 20 slider at (10, 10) on a float parameter 0..1 (default 0.5) at 0.
class SliderTest : public ::testing::Test {
protected:
    SliderTest()
    {
        param.setRange(ParamRange{0.0, 1.0, 0.5, 2});
        slider->setParameter(&param);
        fixture.root.addChild(slider, false);
        // The counters are static and outlive a test, so they start from zero here, before the
        // recorder is installed.
        CursorCalls::shows = 0;
        CursorCalls::hides = 0;
        showCursorFunction = &CursorCalls::record;
    }
    ~SliderTest() override { showCursorFunction = nullptr; }

    /// Presses with the pointer at that window point.
    void pressAt(Point window, const Modifiers& mods = {})
    {
        // The simulated pointer is placed as well as the press sent, so a later look at the cursor
        // shows whether the slider moved it.
        fixture.tc.pointer.cursor = window;
        fixture.press(window, mods);
    }
    // The window point stays the same by default, so plain drags are driven by dx alone.
    void dragBy(float dx, Point window = Point{100, 20}) { fixture.drag(window, dx, 0.0f); }

    RootFixture fixture;
    VY::NumericParamImpl<float> param{"Amount", "test.slider.amount"};
    VY::Slider* slider = new VY::Slider(Rect{10, 10, 210, 30});
};

TEST_F(SliderTest, GeometryOfHorizontalAndVerticalSliders)
{
    EXPECT_TRUE(slider->isHorizontal());
    EXPECT_EQ(slider->thumbSize(), 18);
    EXPECT_EQ(slider->trackStart(), (Point{12, 10}));
    EXPECT_EQ(slider->trackEnd(), (Point{187, 10}));
    // The length 200 divided by 1000. The track itself is shorter: 187 - 12 = 175 pixels for the
    // whole value range.
    EXPECT_DOUBLE_EQ(slider->dragScale(), 0.2);
    EXPECT_EQ(slider->thumbCentre(0.5), (Point{100, 10})); // 12 + 87.5 rounded away from zero
    EXPECT_EQ(slider->thumbRect(0.0), (Rect{3, 2, 21, 18}));

    const VY::Slider vertical(Rect{0, 0, 20, 200});
    EXPECT_FALSE(vertical.isHorizontal());
    EXPECT_EQ(vertical.trackStart(), (Point{10, 187})); // value 0 at the bottom
    EXPECT_EQ(vertical.trackEnd(), (Point{10, 12}));
    // Here the thumb is 18 by 18 about (10, 12), while the horizontal one above is 18 wide and 16
    // high about (12, 10).
    EXPECT_EQ(vertical.thumbRect(1.0), (Rect{1, 3, 19, 21}));
}

TEST_F(SliderTest, DragMovesAThousandthOfTheLengthPerPixelAndTwiceWithShift)
{
    pressAt(Point{22, 20}); // on the thumb
    EXPECT_FALSE(cursorVisible);
    dragBy(437.0f);
    EXPECT_EQ(param.value(), static_cast<float>(87.0 / 175.0)); // 12 + 87.4, truncated
    // The lost fraction has to be carried over: 99.4 + 438 x 0.2 = 187, exactly the end. Going on
    // from the truncated 99 would stop at 186.
    dragBy(438.0f);
    EXPECT_EQ(param.value(), 1.0f); // 875 pixels in all
    fixture.release(Point{100, 20});

    param.setValue(0.0);
    pressAt(Point{22, 20});
    {
        const HeldKeys shift({platform::kVkShift});
        // Shift doubles the scale to 0.4: 12 + 437 x 0.4 = 186.8, truncated to 186, which is 174
        // pixels along the track.
        dragBy(437.0f);
    }
    EXPECT_EQ(param.value(), static_cast<float>(174.0 / 175.0));
    fixture.release(Point{100, 20});
}

TEST_F(SliderTest, OvershootHasToBeWoundBack)
{
    pressAt(Point{22, 20});
    dragBy(1000.0f); // the accumulator runs 25 pixels past the end
    EXPECT_EQ(param.value(), 1.0f);
    // The accumulator stands at 12 + 200 = 212. Taking off 20 leaves 192, still past 187, and the
    // next 10 give 182, which is 170 pixels along.
    dragBy(-100.0f);
    EXPECT_EQ(param.value(), 1.0f);
    dragBy(-50.0f);
    EXPECT_EQ(param.value(), static_cast<float>(170.0 / 175.0));
    fixture.release(Point{100, 20});
}

TEST_F(SliderTest, ReleaseBringsThePointerBackOverTheThumbVisible)
{
    pressAt(Point{24, 23}); // 2 right of and 3 below the thumb centre (22, 20)
    // 875 x 0.2 = 175 pixels, the whole track. The grab offset (2, 3) must survive it, and the x
    // of 300 at the release must not matter.
    dragBy(875.0f);
    fixture.release(Point{300, 23});
    // The thumb centre at value 1 is (187, 10), window (197, 20).
    EXPECT_EQ(fixture.tc.pointer.cursor, (Point{199, 23}));
    EXPECT_TRUE(cursorVisible);
    EXPECT_EQ(CursorCalls::hides, 1);
    EXPECT_EQ(CursorCalls::shows, 1);
}

TEST_F(SliderTest, CtrlClickResetsWithoutMovingThePointer)
{
    param.setValue(0.2);
    Modifiers ctrl;
    ctrl.ctrl = true;
    // The thumb is at 12 + 35 = 47, far from this press, so without Ctrl the value would jump to
    // (140 - 12) / 175 instead of the default.
    pressAt(Point{150, 20}, ctrl);
    fixture.release(Point{150, 20});
    EXPECT_EQ(param.value(), 0.5f);
    EXPECT_EQ(fixture.tc.pointer.cursor, (Point{150, 20}));
    EXPECT_EQ(CursorCalls::hides, 0);
}

TEST_F(SliderTest, CtrlDragFollowsThePointerAndATrackPressJumps)
{
    pressAt(Point{10 + 99, 20}); // beside the thumb: jumps to (99 - 12) / 175
    EXPECT_EQ(param.value(), static_cast<float>(87.0 / 175.0));
    {
        const HeldKeys ctrl({platform::kVkControl});
        // With Ctrl held the position counts and the dx of 1 does not: local x 47 gives (47 - 12)
        // / 175 = 0.2.
        dragBy(1.0f, Point{10 + 12 + 35, 20});
    }
    EXPECT_EQ(param.value(), 0.2f);
    fixture.release(Point{10 + 47, 20});
}

TEST_F(SliderTest, ThumbIsDrawnGreyAndWhileDraggedWhite)
{
    param.setValue(0.5);
    fixture.paint();
    // The thumb's triangle at value 0.5: base 18 wide at y = 28, tip at
    // (110, 12) in the window; well inside it the coverage is full.
    EXPECT_EQ(fixture.rgbAt(110, 25), 0x969696u);
    // Still within the thumb's rectangle, x 101 to 119 and y 12 to 28, so this tells a triangle
    // from a filled box.
    EXPECT_NE(fixture.rgbAt(101, 13), 0x969696u); // outside the triangle
    pressAt(Point{110, 25});
    fixture.paint();
    EXPECT_EQ(fixture.rgbAt(110, 25), 0xFFFFFFu);
    fixture.release(Point{110, 25});
}

TEST_F(SliderTest, SyncReportsOnlyChangesInTheThirdDecimal)
{
    param.setValue(0.25);
    EXPECT_TRUE(slider->syncFromParameters());
    param.setValue(0.2502);
    // 0.2502 and 0.25 agree to three decimals, so the slider reports nothing and keeps its old
    // value.
    EXPECT_FALSE(slider->syncFromParameters());
    EXPECT_DOUBLE_EQ(slider->value(), 0.25);
    VY::Slider bare(Rect{0, 0, 100, 10});
    // A slider without a parameter has nothing to compare and reports no change.
    EXPECT_FALSE(bare.syncFromParameters());
}

TEST(TriangleFiller, FullPixelsTakeTheColourAndNothingLeavesTheClip)
{
    ImageBuffer image;
    image.allocate(40, 40, false);
    const Point corners[3] = {{0, 0}, {40, 0}, {0, 40}};
    VY::fillTriangleAA(corners, 0xFF336699u, image, nullptr);
    EXPECT_EQ(image.pixel(5, 5), 0xFF336699u);
    EXPECT_EQ(image.pixel(35, 35), 0u);
    // The edge x + y = 40 runs through two opposite corners of this pixel.
    const std::uint32_t edge = image.pixel(20, 19) >> 24; // half covered on the diagonal
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 255u);

    // Vertices far outside the target and the clip: only the clip changes.
    ImageBuffer clipped;
    clipped.allocate(40, 40, false);
    const Point huge[3] = {{-100000, -5}, {100000, -5}, {0, 1000000}};
    const Rect clip{10, 10, 20, 20};
    VY::fillTriangleAA(huge, 0xFFFFFFFFu, clipped, &clip);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
            // Every pixel is checked, so a write outside the clip shows up; its right and bottom
            // edges are exclusive.
            EXPECT_EQ(clipped.pixel(x, y), inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
        }
    }
    EXPECT_TRUE(VY::reserveScanBuffers(10, 10)); // never shrinks, keeps working
}

TEST(ImagePanel, StartsBlankIgnoresNullAndCentresSmallerImages)
{
    RootFixture fixture;
    auto* panel = new VY::ImagePanel(Rect{0, 0, 102, 82});
    fixture.root.addChild(panel, false);
    // The blank image is 2 pixels smaller than the panel in each direction.
    EXPECT_EQ(panel->image()->width(), 100);
    EXPECT_EQ(panel->image()->height(), 80);
    EXPECT_EQ(panel->image()->pixel(50, 40), 0u);
    const ImageBuffer* const blank = panel->image().get();
    panel->setImage(nullptr);
    EXPECT_EQ(panel->image().get(), blank);

    auto* small = new ImageBuffer();
    small->allocate(20, 10, false);
    small->fill(0xFF00FF00u);
    panel->setImage(small);
    panel->setCentered(true);
    fixture.paint();
    EXPECT_EQ(fixture.rgbAt(51, 41), 0x00FF00u); // (102 - 20) / 2 = 41, (82 - 10) / 2 = 36
    EXPECT_EQ(fixture.rgbAt(41, 36), 0x00FF00u);
    // One pixel left of the centred image the window's background shows through.
    EXPECT_EQ(fixture.rgbAt(40, 36), TopControlPane::kBackgroundColour & 0xFFFFFFu);
}

TEST(ImagePanel, PressFocusesAndDragsArriveAsTrackMoves)
{
    RootFixture fixture;
    auto* panel = new VY::ImagePanel(Rect{0, 0, 102, 82});
    fixture.root.addChild(panel, false);
    EventRecorder recorder;
    for (const std::uint32_t id : {VY::kEventPressed, VY::kEventTrackMoved, VY::kEventReleased, VY::kEventClicked}) {
        panel->addEventAction(id, recorder.action());
    }
    fixture.press(Point{10, 10});
    EXPECT_EQ(fixture.root.getFocus(), panel);
    fixture.drag(Point{20, 12}, 10.0f, 2.0f);
    EXPECT_EQ(panel->frame(), (Rect{0, 0, 102, 82})); // not moved
    fixture.release(Point{20, 12});
    // The order matters too: the click is reported last, after the release.
    EXPECT_EQ(recorder.events, (std::vector<std::uint32_t>{32, 16, 64, 128}));
    EXPECT_EQ(panel->getTrackingMode(), ControlPane::kNotTracking);
}

} // namespace
