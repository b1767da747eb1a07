// The stored window placement: its 44 bytes, keeping it on a monitor, and
// restoring and saving it with a window.

#include "WindowTestSupport.h"

#include "core/PrefManager.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "toolkit/window/ControlsWindow.h"
#include "toolkit/window/MessageLoop.h"
#include "toolkit/window/WTLControlsFrame.h"
#include "toolkit/window/WindowPlacement.h"

#include <gtk/gtk.h>

#include <vector>

namespace {

using namespace window_testing;
using VY::WindowPlacement;

// Pins the stored layout byte by byte: three 4-byte fields, two 8-byte positions and a 16-byte
// rectangle make 44, each number with its low byte first. So -20 is EC FF FF FF, 810 (0x32A) is 2A
// 03 00 00 and 620 (0x26C) is 6C 02 00 00.
TEST(WindowPlacement, IsTheSystemsFortyFourByteRecord)
{
    WindowPlacement p;
    p.showCommand = WindowPlacement::kShowMaximised;
    p.normal = Rect{10, -20, 810, 620};
    const auto bytes = p.toBytes();
    const std::vector<std::uint8_t> expected = {
        44,   0,    0,    0,    0, 0, 0, 0, 3,  0, 0, 0, // length, flags, show command
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // minimised position (-1, -1)
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // maximised position
        10,   0,    0,    0,    0xEC, 0xFF, 0xFF, 0xFF, 0x2A, 3, 0, 0, 0x6C, 2, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(WindowPlacement::fromBytes(bytes), p);
}

// Starts from a record that parses and spoils one thing at a time, so each refusal has a single
// cause.
TEST(WindowPlacement, AnythingButAWholeRecordIsNoPlacement)
{
    WindowPlacement p;
    p.normal = Rect{0, 0, 100, 100};
    const auto whole = p.toBytes();
    const std::vector<std::uint8_t> bytes(whole.begin(), whole.end());
    EXPECT_TRUE(WindowPlacement::fromBytes(bytes));
    EXPECT_FALSE(WindowPlacement::fromBytes(std::span(bytes).first(43)));
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(WindowPlacement::fromBytes(longer));
    std::vector<std::uint8_t> wrongLength = bytes;
    // The size is still 44 bytes; only the length field at the front disagrees.
    wrongLength[0] = 40;
    EXPECT_FALSE(WindowPlacement::fromBytes(wrongLength));
    WindowPlacement empty;
    // Left equals right, so the rectangle has no width although it is 40 high.
    empty.normal = Rect{50, 50, 50, 90};
    EXPECT_FALSE(WindowPlacement::fromBytes(empty.toBytes()));
    EXPECT_FALSE(WindowPlacement::fromBytes({}));
}

// The window keeps its size where it fits and moves just far enough to lie inside. For {1500, 100,
// 2100, 500}, 420 of the 600 columns are on the first monitor, so it moves left by 180 to end at
// 1920. The far-off 400 by 300 window lands in the second monitor's lower right corner, at 3200 -
// 400 and 1024 - 300. In the last case the width itself is too large for a 32-bit int.
TEST(WindowPlacement, IsKeptInsideTheMonitorItOverlapsMost)
{
    const std::vector<Rect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    struct Case {
        Rect placed;
        Rect kept;
    };
    const Case cases[] = {
        {{100, 100, 900, 700}, {100, 100, 900, 700}},           // inside: unchanged
        {{1500, 100, 2100, 500}, {1320, 100, 1920, 500}},       // mostly on the first: pushed back into it
        {{1800, 100, 2700, 500}, {1920, 100, 2820, 500}},       // mostly on the second
        {{-500, -300, 300, 200}, {0, 0, 800, 500}},             // off the top left
        {{0, 0, 5000, 3000}, {0, 0, 1920, 1080}},               // too large: cut to the monitor
        {{9000, 9000, 9400, 9300}, {2800, 724, 3200, 1024}},    // on no monitor: the nearest
        {{INT32_MIN, 0, INT32_MAX, 10}, {0, 0, 1920, 10}},      // extreme edges
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VY::keepOnMonitor(c.placed, monitors), c.kept) << c.placed.left << "," << c.placed.top;
    }
    // With no monitors to choose from, the rectangle comes back unchanged.
    EXPECT_EQ(VY::keepOnMonitor(Rect{1, 2, 3, 4}, {}), (Rect{1, 2, 3, 4}));
}

// Gives each test its own empty configuration directory and application name, so placements are
// neither read from nor written to the user's settings.
class WindowPlacementWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        requireDisplay();
        VY::PrefManager::instance().appName = "PlacementTest";
    }
    void TearDown() override
    {
        // PrefManager is one shared instance, so the name must be put back for tests that run
        // later.
        VY::PrefManager::instance().appName = "UnknownApp";
        VY::MessageLoop::discardQuitMessage();
    }

    static void store(const std::vector<std::uint8_t>& bytes)
    {
        // A failed assertion here returns from this helper only; the calling test carries on.
        ASSERT_TRUE(VY::openAppKey("PlacementTest")->writeValue("WindowPlacement", bytes));
    }

    static Rect workArea()
    {
        GdkRectangle r{};
        gdk_monitor_get_workarea(gdk_display_get_monitor(gdk_display_get_default(), 0), &r);
        // GDK gives a position and a size, while Rect holds edges.
        return {r.x, r.y, r.x + r.width, r.y + r.height};
    }

    // Must stay above `configHome`: members are built in order, and the variable takes its value
    // from this directory's path. In the reverse order of destruction, the variable goes first.
    testing_support::TempDir config;
    testing_support::ScopedEnv configHome{"XDG_CONFIG_HOME", config.string()};
};

TEST_F(WindowPlacementWindowTest, ARestoredPlacementMovesTheWindowOntoTheScreen)
{
    const Rect screen = workArea();
    WindowPlacement p;
    p.normal = Rect{screen.right - 100, 40, screen.right + 300, 340}; // reaching off the right edge
    const auto bytes = p.toBytes();
    store(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

    VY::ControlsWindow window(nullptr, 2);
    EXPECT_TRUE(window.restorePlacement("TestWindow"));
    window.showModal({});
    // The stored rectangle is 400 wide and sticks out by 300, so it moves left by 300 and keeps
    // its size and top edge.
    const Rect expected{screen.right - 400, 40, screen.right, 340};
    EXPECT_TRUE(pumpUntil([&] { return screenRect(window.frame()->window()) == expected; }))
        << screenRect(window.frame()->window()).left;
    window.close();
}

TEST_F(WindowPlacementWindowTest, AValueOfAnotherSizeIsIgnored)
{
    WindowPlacement p;
    p.normal = Rect{10, 10, 300, 300};
    const auto bytes = p.toBytes();
    // Drops the last byte, leaving 43.
    store(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1));
    VY::ControlsWindow window(nullptr, 2);
    EXPECT_FALSE(window.restorePlacement("TestWindow"));
    EXPECT_FALSE(window.restorePlacement(""));
    window.showModal({});
    // The window opens at its usual left edge of 200, not at the stored 10.
    EXPECT_TRUE(pumpUntil([&] { return screenRect(window.frame()->window()).left == 200; }));
    window.close();
}

TEST_F(WindowPlacementWindowTest, ANamedWindowSavesItsPlacementWhenDestroyed)
{
    {
        // The inner block destroys this window before the check below, since saving happens on
        // destruction.
        VY::ControlsWindow unnamed(nullptr, 2);
        unnamed.showModal({});
        pumpFor(50);
    }
    EXPECT_FALSE(VY::readStoredPlacement()); // no name, nothing saved

    auto window = std::make_unique<VY::ControlsWindow>(nullptr, 2);
    // Nothing is stored yet, so there is nothing to restore; the call is made to give the window
    // its name, without which it would not save.
    window->restorePlacement("TestWindow");
    window->showModal({});
    GtkWindow* const native = GTK_WINDOW(window->frame()->window());
    gtk_window_move(native, 120, 90);
    gtk_window_resize(native, 500, 300);
    // The move and resize take effect only as the loop runs, and destroying the window earlier
    // would save the old position. The edges are 120 + 500 and 90 + 300.
    ASSERT_TRUE(pumpUntil([&] { return screenRect(window->frame()->window()) == Rect{120, 90, 620, 390}; }));
    window.reset();
    const std::optional<WindowPlacement> saved = VY::readStoredPlacement();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->showCommand, WindowPlacement::kShowNormal);
    EXPECT_EQ(saved->normal, (Rect{120, 90, 620, 390}));
}

} // namespace
