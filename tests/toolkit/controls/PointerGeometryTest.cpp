// Where the pointer lands on the controls that are dragged or hit-tested:
// the scroll bar's thumb against content and view sizes, drags that start
// away from the centre of a scroll bar's or a slider's thumb, and which grid
// item a press anywhere on it (or beside it) reaches.

#include "ParamTestSupport.h"

#include "platform/KeyState.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/common/DragCursor.h"
#include "toolkit/controls/lists/GridContentHolder.h"
#include "toolkit/controls/lists/GridPane.h"
#include "toolkit/controls/lists/GridPaneItem.h"
#include "toolkit/controls/panes/ScrollBar.h"
#include "toolkit/controls/panes/ScrollPane.h"
#include "toolkit/controls/slider/Slider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using controls_testing::RootFixture;
using param_testing::HeldKeys;

// ---- Scroll bar -----------------------------------------------------------

/// A scroll pane at (10, 10), 200 wide and `height` high, with the list
/// control's bar (width 14, margin 4: a 10-pixel bar at local x 186 once
/// the content overflows) over a content pane `contentHeight` high.
struct ScrollBarFixture {
    ScrollBarFixture(int height, int contentHeight)
        : scroll(new ScrollPane(nullptr, Rect{10, 10, 210, 10 + height}, 14, 4, 0))
    {
        fixture.root.addChild(scroll, false);
        scroll->viewPane()->addChild(new ControlPane(nullptr, Rect{0, 0, 186, contentHeight}), false);
        scroll->layoutChildren();
    }

    ScrollBar& bar() const { return *scroll->verticalBar(); }
    /// The window point of a bar-local y on the bar's middle column.
    static Point onBar(int localY) { return Point{10 + 186 + 5, 10 + localY}; }

    RootFixture fixture{Rect{0, 0, 400, 400}};
    ScrollPane* scroll;
};

TEST(ScrollBarGeometry, TheThumbTakesTheViewsShareOfTheTrackWithinThirtyAndTheTrack)
{
    // track = bar - 12; thumb = view x track / content (integer), at least
    // 30; its centre runs from thumb / 2 + 3 to bar - thumb / 2 - 4, at the
    // bar's middle column (10 / 2).
    struct Case {
        int height;
        int content;
        int thumb;
        int start;
        int end;
    };
    const Case cases[] = {
        {100, 101, 87, 46, 53},   // 8800 / 101 = 87.1
        {100, 150, 58, 32, 67},   // 58.7
        {100, 200, 44, 25, 74},
        {100, 293, 30, 18, 81},   // 30.03
        {100, 294, 30, 18, 81},   // 29.9: held at 30
        {100, 5000, 30, 18, 81},
        {250, 500, 119, 62, 187}, // 250 x 238 / 500
        {250, 251, 237, 121, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " over " + std::to_string(c.content));
        const ScrollBarFixture f(c.height, c.content);
        EXPECT_EQ(f.bar().getState(), ControlPane::kNormal);
        EXPECT_EQ(f.scroll->maxScrollY(), c.content - c.height);
        EXPECT_EQ(f.bar().thumbLength(), c.thumb);
        EXPECT_EQ(f.bar().trackStart(), (Point{5, c.start}));
        EXPECT_EQ(f.bar().trackEnd(), (Point{5, c.end}));
    }
}

TEST(ScrollBarGeometry, TheThumbCentreRoundsHalvesAwayFromTheStart)
{
    // Thumb 44 over a track from 25 to 74 (49 long), maximum scroll 100.
    const ScrollBarFixture f(100, 200);
    struct Case {
        int position;
        int centre;
    };
    for (const Case& c : {Case{0, 25}, Case{1, 25}, Case{2, 26}, Case{50, 50}, Case{51, 50}, Case{99, 74},
                          Case{100, 74}, Case{-5, 25}, Case{150, 74}}) {
        EXPECT_EQ(f.bar().thumbCentre(c.position), (Point{5, c.centre})) << c.position;
    }
    EXPECT_EQ(f.bar().thumbRect(50), (Rect{1, 28, 9, 72}));
}

TEST(ScrollBarGeometry, ADragFromAnywhereOnTheThumbKeepsItsGrabOffset)
{
    // Thumb 44 (track 25 to 74), maximum 100: the position is
    // 100 x (pointer - grab offset - 25) / 49 + 0.5, truncated.
    struct Case {
        const char* name;
        int startScroll;
        int pressY; ///< bar-local
        int scrollAfterPress;
        int dragY;
        int scrollAfterDrag;
    };
    const Case cases[] = {
        // At 0 the centre is 25 and the thumb spans 3 to 47.
        {"below the centre", 0, 43, 0, 67, 49},    // offset 18: 100 x 24 / 49 = 48.98
        {"above the centre", 0, 5, 0, 54, 100},    // offset -20: g = 74, the track end
        {"at its last row", 0, 46, 0, 47, 2},      // offset 21: 100 x 1 / 49 + 0.5
        // At 60 the centre is 25 + round(29.4) = 54: the press itself
        // resolves to 59, the centre's rounding.
        {"after scrolling", 60, 64, 59, 74, 80},   // 100 x 39 / 49 = 79.6
        {"dragged past the start", 60, 40, 59, -100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollBarFixture f(100, 200);
        f.scroll->setScrollY(c.startScroll);
        f.fixture.press(ScrollBarFixture::onBar(c.pressY));
        EXPECT_EQ(f.bar().getState(), ScrollBar::kDraggingState);
        EXPECT_EQ(f.scroll->scrollY(), c.scrollAfterPress);
        f.fixture.drag(ScrollBarFixture::onBar(c.dragY));
        EXPECT_EQ(f.scroll->scrollY(), c.scrollAfterDrag);
        f.fixture.release(ScrollBarFixture::onBar(c.dragY));
        EXPECT_EQ(f.bar().getState(), ControlPane::kNormal);
    }
}

TEST(ScrollBarGeometry, OnlyPressesInsideTheThumbDrag)
{
    // At scroll 0 the thumb spans rows 3 to 46 and columns 1 to 8.
    struct Case {
        Point local;
        bool drags;
    };
    for (const Case& c : {Case{{5, 2}, false}, Case{{5, 3}, true}, Case{{5, 46}, true}, Case{{5, 47}, false},
                          Case{{1, 20}, true}, Case{{0, 20}, false}, Case{{8, 20}, true}, Case{{9, 20}, false}}) {
        ScrollBarFixture f(100, 200);
        const Point window{10 + 186 + c.local.x, 10 + c.local.y};
        f.fixture.press(window);
        EXPECT_EQ(f.bar().getState() == ScrollBar::kDraggingState, c.drags) << c.local.x << ", " << c.local.y;
        f.fixture.drag(Point{window.x, window.y + 30});
        EXPECT_EQ(f.scroll->scrollY() != 0, c.drags) << c.local.x << ", " << c.local.y;
        f.fixture.release(window);
    }
}

// ---- Slider ---------------------------------------------------------------

/// A slider on a float parameter 0..1 at 0, at (10, 10) of the root.
class SliderFixture {
public:
    explicit SliderFixture(const Rect& frame) : slider(new VY::Slider(frame))
    {
        param.setRange(ParamRange{0.0, 1.0, 0.5, 2});
        slider->setParameter(&param);
        fixture.root.addChild(slider, false);
    }
    SliderFixture(const SliderFixture&) = delete;
    SliderFixture& operator=(const SliderFixture&) = delete;
    ~SliderFixture() { VY::showDragCursor(); }

    /// A press with the system pointer at the same window point.
    void pressAt(Point window)
    {
        fixture.tc.pointer.cursor = window;
        fixture.press(window);
    }

    RootFixture fixture{Rect{0, 0, 400, 300}};
    VY::NumericParamImpl<float> param{"Amount", "test.geometry.amount"};
    VY::Slider* slider;
};

TEST(SliderGeometry, CtrlDragsPutTheGrabbedPointOfTheThumbUnderThePointer)
{
    // Horizontal 200 x 20 at (10, 10): centre from x 12 to 187 at y 10.
    // Vertical 20 x 200 at (10, 10): centre from y 187 (value 0) to 12.
    struct Case {
        const char* name;
        Rect frame;
        Point press; ///< local, on the thumb at value 0
        Point drag;  ///< local
        float value;
    };
    const Case cases[] = {
        {"horizontal, grabbed right of the centre", {10, 10, 210, 30}, {18, 13}, {53, 13}, 35.0f / 175.0f},
        {"horizontal, grabbed left of the centre", {10, 10, 210, 30}, {4, 5}, {39, 5}, 35.0f / 175.0f},
        {"vertical, grabbed above the centre", {10, 10, 30, 210}, {13, 180}, {13, 145}, 35.0f / 175.0f},
        {"vertical, grabbed below the centre", {10, 10, 30, 210}, {6, 195}, {6, 20}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliderFixture f(c.frame);
        const Point press{c.frame.left + c.press.x, c.frame.top + c.press.y};
        f.pressAt(press);
        EXPECT_EQ(f.param.value(), 0.0f) << "a press on the thumb moves nothing";
        {
            const HeldKeys ctrl({platform::kVkControl});
            f.fixture.drag(Point{c.frame.left + c.drag.x, c.frame.top + c.drag.y}, 1.0f, 1.0f);
        }
        EXPECT_FLOAT_EQ(f.param.value(), c.value);
        f.fixture.release(press);
    }
}

TEST(SliderGeometry, AVerticalSliderMovesUpAThousandthOfItsHeightPerPixel)
{
    // Drag scale 0.2: 437 pixels up move the centre accumulator from 187 to
    // 99.6, truncated to 99: (99 - 187) / (12 - 187).
    SliderFixture f(Rect{10, 10, 30, 210});
    f.pressAt(Point{10 + 12, 10 + 190}); // on the thumb, 2 right of and 3 below its centre (10, 187)
    f.fixture.drag(Point{22, 100}, 0.0f, -437.0f);
    EXPECT_FLOAT_EQ(f.param.value(), 88.0f / 175.0f);
    f.fixture.drag(Point{22, 100}, 300.0f, 0.0f); // across the slider: nothing
    EXPECT_FLOAT_EQ(f.param.value(), 88.0f / 175.0f);
    f.fixture.release(Point{22, 100});
    // The pointer comes back at the press's offset from the thumb centre,
    // which is now 187 + round(-175 x 88 / 175) = 99.
    EXPECT_EQ(f.fixture.tc.pointer.cursor, (Point{10 + 10 + 2, 10 + 99 + 3}));
}

TEST(SliderGeometry, APressBesideTheThumbJumpsAlongTheSlidersAxis)
{
    struct Case {
        Rect frame;
        Point press; ///< local
        float value;
    };
    for (const Case& c : {Case{{10, 10, 210, 30}, {99, 4}, 87.0f / 175.0f}, Case{{10, 10, 30, 210}, {3, 100}, 87.0f / 175.0f},
                          Case{{10, 10, 30, 210}, {17, 12}, 1.0f}, Case{{10, 10, 210, 30}, {199, 10}, 1.0f}}) {
        SliderFixture f(c.frame);
        const Point press{c.frame.left + c.press.x, c.frame.top + c.press.y};
        f.pressAt(press);
        EXPECT_FLOAT_EQ(f.param.value(), c.value) << c.press.x << ", " << c.press.y;
        f.fixture.release(press);
    }
}

// ---- Grid -----------------------------------------------------------------

/// A bare grid item with an id, 100 x 60.
class IdItem : public VY::GridPaneItem {
public:
    explicit IdItem(int id) : GridPaneItem(Rect{0, 0, 100, 60}), id(id) {}
    void sizeToFit() override
    {
        const Rect f = frame();
        setFrame(Rect{f.left, f.top, f.left + 100, f.top + 60});
    }
    const int id;
};

/// One section (titled and open, or flat) of items 1 to `count`.
struct IdSource : VY::GridPaneDataSource {
    IdSource(bool titled, int count) : titled(titled), count(count) {}
    bool hasSections(VY::GridPane*) override { return titled; }
    std::int32_t numberOfSections(VY::GridPane*) override { return 1; }
    bool isSectionExpanded(VY::GridPane*, std::int32_t) override { return true; }
    std::int32_t numberOfItemsInSection(VY::GridPane*, std::int32_t) override { return count; }
    bool itemAt(VY::GridPane*, std::int32_t, std::int32_t index, VY::GridPaneItem*& item) override
    {
        item = new IdItem(index + 1);
        return true;
    }

    bool titled;
    int count;
};

/// What one press selected: the item's id, or 0 for none.
int selectedAfterPressAt(VY::GridPane& grid, RootFixture& fixture, Point window)
{
    fixture.click(window);
    const std::vector<VY::GridPaneItem*>& selection = grid.selection();
    const int id = selection.size() == 1 ? static_cast<const IdItem*>(selection[0])->id : 0;
    grid.clearSelection();
    return id;
}

TEST(GridHits, APressReachesTheItemUnderItToItsLastPixelAndNothingInTheGaps)
{
    // A grid 283 x 300 at (0, 0): its scroll pane starts 12 down, the
    // section 8 across. Titled: columns of pitch 112 from x 0, the first
    // row from y 33, rows 72 apart. Flat: laid out at the width it is made
    // with (the content's 260 less 12 + 10) before it is stacked, so pitch
    // (238 + 8) / 2 = 123 and inset 11; the first row from y 7, rows 68
    // apart.
    struct Case {
        bool titled;
        int scrolled;
        Point window;
        int item;
    };
    const Case cases[] = {
        {true, 0, {8, 45}, 1},       {true, 0, {107, 104}, 1},  {true, 0, {108, 60}, 0},
        {true, 0, {7, 60}, 0},       {true, 0, {120, 45}, 2},   {true, 0, {119, 45}, 0},
        {true, 0, {219, 104}, 2},    {true, 0, {8, 116}, 0},    {true, 0, {8, 117}, 3},
        {true, 0, {60, 30}, 0},      {true, 100, {8, 17}, 3},   {true, 100, {8, 16}, 0},
        {true, 100, {120, 76}, 4},   {false, 0, {19, 19}, 1},   {false, 0, {118, 78}, 1},
        {false, 0, {119, 50}, 0},    {false, 0, {18, 50}, 0},   {false, 0, {142, 19}, 2},
        {false, 0, {141, 19}, 0},    {false, 0, {241, 78}, 2},  {false, 0, {25, 86}, 0},
        {false, 0, {25, 87}, 3},     {false, 60, {25, 27}, 3},  {false, 60, {25, 26}, 0},
    };
    for (const bool titled : {true, false}) {
        RootFixture fixture{Rect{0, 0, 400, 320}};
        auto* const grid = new VY::GridPane(Rect{0, 0, 283, 300});
        fixture.root.addChild(grid, false);
        grid->createContent();
        grid->layoutChildren();
        grid->dataSource = SharedRef<VY::GridPaneDataSource>(new IdSource(titled, 12));
        ASSERT_TRUE(grid->reload());
        for (const Case& c : cases) {
            if (c.titled != titled) {
                continue;
            }
            grid->scrollPane()->scrollTo(0, c.scrolled);
            ASSERT_EQ(grid->scrollPane()->scrollY(), c.scrolled);
            EXPECT_EQ(selectedAfterPressAt(*grid, fixture, c.window), c.item)
                << (titled ? "titled" : "flat") << ", scrolled " << c.scrolled << ", at " << c.window.x << ", "
                << c.window.y;
        }
    }
}

} // namespace
