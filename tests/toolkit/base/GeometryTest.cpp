/*
 * Checks rectangle union, intersection and extents, the modifier snapshot taken from key state,
 * and how a window context gathers dirty area, converts pointer positions and gives back its
 * surface. The rectangle tests run tables of inputs through free functions. The modifier tests
 * swap in a key source shared through the platform layer, so it has to be put back after each
 * test. The window tests use a fake native window that records what the context asks of it.
 */
#include "platform/KeyState.h"
#include "toolkit/base/Modifiers.h"
#include "toolkit/base/Rect.h"
#include "toolkit/base/WindowContext.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace {

struct RectCase {
    Rect a;
    Rect b;
    Rect expected;
};

TEST(Rect, UnionKeepsTheOldRectOnlyWhenTheNewOneIsEmpty)
{
    // Emptiness of the new rect is tested before anything else matters only in the last three
    // rows; an empty old rect yields the new one whatever it holds.
    const RectCase cases[] = {
        {{}, {1, 2, 3, 4}, {1, 2, 3, 4}},              // empty old: the new one
        {{5, 5, 5, 9}, {0, 0, 0, 0}, {0, 0, 0, 0}},    // empty old, even an empty new one
        {{1, 2, 3, 4}, {0, 0, 0, 0}, {1, 2, 3, 4}},    // empty new: the old one
        {{1, 2, 3, 4}, {10, 0, 5, 20}, {1, 2, 3, 4}},  // inverted new counts as empty
        {{1, 2, 3, 4}, {-2, 3, 2, 10}, {-2, 2, 3, 10}}, // smallest rect holding both
    };
    for (const RectCase& c : cases) {
        EXPECT_EQ(unionRect(c.a, c.b), c.expected);
    }
}

TEST(Rect, IntersectionReturnsAnEmptyInputUnchangedAndAnEmptyClipAsZero)
{
    // An overlap is the larger left and top with the smaller right and bottom, so the disjoint row
    // gives max(0, 20) = 20 and min(10, 30) = 10, an inverted rect that counts as empty.
    const RectCase cases[] = {
        {{0, 0, 10, 10}, {}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {4, 4, 4, 8}, {0, 0, 0, 0}},
        {{7, 7, 3, 9}, {0, 0, 10, 10}, {7, 7, 3, 9}},      // empty input unchanged
        {{0, 0, 10, 10}, {5, -5, 20, 5}, {5, 0, 10, 5}},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {20, 20, 10, 10}}, // disjoint: an empty overlap
    };
    for (const RectCase& c : cases) {
        EXPECT_EQ(intersectRect(c.a, c.b), c.expected);
    }
}

TEST(Rect, ExtentsOfExtremeEdgesDoNotOverflow)
{
    // The true width is 2^32 - 1, which reads as -1 in 32 bits, so emptiness can't be judged from
    // the sign of the width.
    const Rect r{INT_MIN, 0, INT_MAX, 1};
    EXPECT_FALSE(r.isEmpty());
    EXPECT_EQ(r.width(), -1); // wraps instead of overflowing
    EXPECT_EQ(r.height(), 1);
}

class ModifiersTest : public ::testing::Test {
protected:
    void TearDown() override { platform::setKeyStateSource({}); }

    static void hold(std::set<int> keys)
    {
        // The keys are captured by value because the source is called after this function has
        // returned.
        platform::setKeyStateSource([keys](int vk) { return keys.count(vk) != 0; });
    }
};

TEST_F(ModifiersTest, CtrlAloneSetsCtrlAndCommand)
{
    hold({platform::kVkControl});
    EXPECT_EQ(modifierSnapshot(), (Modifiers{false, true, false, true, false}));
}

TEST_F(ModifiersTest, EachKeyMapsToItsFlag)
{
    hold({platform::kVkShift, platform::kVkMenu, platform::kVkSpace});
    EXPECT_EQ(modifierSnapshot(), (Modifiers{true, false, true, false, true}));
    hold({});
    EXPECT_EQ(modifierSnapshot(), Modifiers{});
}

TEST(WindowContext, DirtyAreaAcceptsAnEmptyRectOnlyWhileItIsEmpty)
{
    WindowContext ctx;
    ctx.addDirtyRect({3, 3, 3, 8});
    EXPECT_EQ(ctx.dirtyRect(), (Rect{3, 3, 3, 8})); // empty onto empty: taken as is
    ctx.addDirtyRect({1, 1, 4, 4});
    EXPECT_EQ(ctx.dirtyRect(), (Rect{1, 1, 4, 4}));
    ctx.addDirtyRect({9, 9, 2, 2});
    EXPECT_EQ(ctx.dirtyRect(), (Rect{1, 1, 4, 4})); // empty onto non-empty: nothing
    // The union takes the outer edge on each side: left 1, top 0, right 6, bottom 4.
    ctx.addDirtyRect({3, 0, 6, 2});
    EXPECT_EQ(ctx.dirtyRect(), (Rect{1, 0, 6, 4}));
    ctx.clearDirtyRect();
    EXPECT_EQ(ctx.dirtyRect(), Rect{});
}

class FakeWindow : public NativeWindowPort {
public:
    void releaseDC(cairo_surface_t* dc) override { released.push_back(dc); }
    void setCursorPos(Point screen) override { cursor = screen; }
    Point getCursorPos() override { return cursor; }
    // The two axes shift by different amounts so that a swapped x and y would show.
    Point screenToClient(Point screen) override { return {screen.x - 100, screen.y - 50}; }

    Point cursor{};
    std::vector<cairo_surface_t*> released;
};

TEST(WindowContext, PointerGoesThroughTheWindowAndTheOrigin)
{
    FakeWindow window;
    WindowContext ctx(&window, nullptr, false);
    ctx.setOrigin({5, 7});
    ctx.setCursorPos({130, 80});
    Point p;
    ctx.getCursorPos(p);
    EXPECT_EQ(p, (Point{130, 80}));
    ctx.mousePosition(p);
    EXPECT_EQ(p, (Point{25, 23})); // (130 - 100 - 5, 80 - 50 - 7)
}

TEST(WindowContext, ReleasesItsSurfaceUnlessBorrowed)
{
    FakeWindow window;
    cairo_surface_t* const surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    {
        // The inner scope ends the context's life before the expectation looks at what was
        // released.
        const WindowContext borrowed(&window, surface, true);
    }
    EXPECT_TRUE(window.released.empty());
    {
        const WindowContext owned(&window, surface, false);
    }
    ASSERT_EQ(window.released.size(), 1u);
    EXPECT_EQ(window.released[0], surface);
    // The fake only records the pointer, so the test still owns the surface and frees it here.
    cairo_surface_destroy(surface);
}

} // namespace
