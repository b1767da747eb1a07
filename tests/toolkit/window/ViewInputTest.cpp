// The view's input: real key presses, buttons, pointer moves and the wheel,
// sent through the X server, as the root pane receives them.

#include "JournalRoot.h"
#include "WindowTestSupport.h"

#include "toolkit/panes/Menu.h"
#include "toolkit/window/ControlsWindow.h"
#include "toolkit/window/MessageLoop.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <gtk/gtk.h>
#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

using namespace window_testing;
using VY::ControlsWindow;

// Each test gets a shown, active window with a JournalRoot inside and an empty journal. Input goes
// through the X server and arrives later, so tests pump the message loop until the entry they
// expect appears.
class ViewInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        requireDisplay();
        // A fatal failure inside a helper only returns from that helper, so it has to be checked
        // here before a window is built.
        if (HasFatalFailure()) {
            return;
        }
        root = new JournalRoot;
        window = std::make_unique<ControlsWindow>(root, 2);
        window->showModal({});
        // Input needs the active window, and `origin` is read once just below, so the view must
        // already have its place on the screen.
        ASSERT_TRUE(pumpUntil([&] { return window->frame()->isActive() && area() != nullptr && screenRect(area()).left > 0; }))
            << "the window never became active";
        origin = Point{screenRect(area()).left, screenRect(area()).top};
        // Drops whatever showing and activating the window wrote, so tests can compare the whole
        // journal.
        root->journal.clear();
    }
    void TearDown() override
    {
        // Keys and buttons are held in the X server, not in the window, and would stay down for
        // the next test if an assertion ended this one early.
        input::releaseAll();
        // This also ends the life of `root`; the pointer must not be used afterwards.
        window.reset();
        VY::MessageLoop::discardQuitMessage();
        currentModifiers = Modifiers{};
    }

    GtkWidget* area() const { return window->frame()->view.widget(); }
    // Turns view coordinates into screen coordinates. Negative values are allowed and lie left of
    // or above the view.
    Point at(int x, int y) const { return Point{origin.x + x, origin.y + y}; }
    /// Waits until the journal has `count` entries starting with `prefix`.
    bool waitFor(const std::string& prefix, std::size_t count = 1)
    {
        // Counts entries since the journal was last cleared, not since this call, so waiting for a
        // second "up" needs a count of 2.
        return pumpUntil([&] { return root->entries(prefix).size() >= count; });
    }

    JournalRoot* root = nullptr; // owned by the window
    std::unique_ptr<ControlsWindow> window;
    Point origin;
};

// One Ctrl key sets both ctrl and command, hence two letters in a single entry.
TEST_F(ViewInputTest, PressingAndReleasingCtrlChangesTheModifiersTwice)
{
    input::key(XK_Control_L, true);
    ASSERT_TRUE(waitFor("mods:"));
    pumpFor(100); // timer ticks see the same keys: no second report
    input::key(XK_Control_L, false);
    ASSERT_TRUE(waitFor("mods:", 2));
    pumpFor(100);
    EXPECT_EQ(root->entries("mods:"), (std::vector<std::string>{"mods:-c-m-", "mods:-----"}));
    EXPECT_EQ(root->entries("keyUp"), std::vector<std::string>{"keyUp17"});
}

// The same Ctrl+C is offered to two takers, the root through `performs` and the menu item through
// its shortcut, and the test switches the root's answer in between.
TEST_F(ViewInputTest, CtrlCPerformsCopyOnARootThatCanAndNeverReachesTheMenu)
{
    struct Counter {
        int runs = 0;
        void run(VY::MenuItem*) { ++runs; }
    } menuCopy;
    window->menu = SharedRef<VY::Menu>(new VY::Menu("app"));
    auto* const item = new VY::MenuItemWithAction("Copy here");
    item->action = VY::makeAction(&menuCopy, &Counter::run);
    item->shortcutKey = 'C';
    item->shortcutModifiers = {false, true, false, true, false};
    window->menu->addItem(SharedRef<VY::MenuItem>(item));

    // Command 1 is the one Ctrl+C asks the root about.
    root->performs = 1;
    input::key(XK_Control_L, true);
    input::tapKey(XK_c);
    ASSERT_TRUE(waitFor("command1"));
    EXPECT_EQ(menuCopy.runs, 0);
    // Waiting here also makes sure the first Ctrl+C is over before `performs` changes below.
    ASSERT_TRUE(waitFor("key3")); // the control character still reaches the root

    // A root that cannot copy leaves the key to the window's menu.
    root->performs = -1;
    input::tapKey(XK_c);
    ASSERT_TRUE(pumpUntil([&] { return menuCopy.runs == 1; }));
    input::key(XK_Control_L, false);
    // Still the single entry from the first Ctrl+C; the second ran the menu item instead.
    EXPECT_EQ(root->entries("command").size(), 1u);

    // The arrows and Delete reach the root after any shortcut.
    root->journal.clear();
    for (const unsigned key : {XK_Left, XK_Up, XK_Right, XK_Down, XK_Delete}) {
        input::tapKey(key);
    }
    // Delete is tapped last, so once its entry is there the four arrows have been delivered too.
    ASSERT_TRUE(waitFor("key127"));
    EXPECT_EQ(root->entries("key1"), std::vector<std::string>{"key127"});
    std::vector<std::string> keys = root->entries("key");
    // The prefix "key" also picks up the releases, which are compared separately below.
    keys.erase(std::remove_if(keys.begin(), keys.end(), [](const std::string& k) { return k.rfind("keyUp", 0) == 0; }),
               keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"key28", "key30", "key29", "key31", "key127"}));
    EXPECT_EQ(root->entries("keyUp"),
              (std::vector<std::string>{"keyUp28", "keyUp30", "keyUp29", "keyUp31", "keyUp127"}));
}

TEST_F(ViewInputTest, TypedKeysReachTheRootAsCharacters)
{
    input::tapKey(XK_a);
    input::key(XK_Shift_L, true);
    input::tapKey(XK_a);
    input::tapKey(XK_1);
    input::key(XK_Shift_L, false);
    input::tapKey(XK_Return);
    input::tapKey(XK_BackSpace);
    ASSERT_TRUE(waitFor("key8"));
    std::vector<std::string> keys;
    for (const std::string& k : root->entries("key")) {
        // Leaves out releases and the press of Shift itself, whose code is 16, so that only typed
        // characters remain.
        if (k.rfind("keyUp", 0) != 0 && k != "key16") {
            keys.push_back(k);
        }
    }
    // In order: a, A, the exclamation mark that Shift+1 types, Return and Backspace.
    EXPECT_EQ(keys, (std::vector<std::string>{"key97", "key65", "key33", "key13", "key8"}));
    // Releases carry the key codes: A is 65 with or without Shift, 1 is 49.
    EXPECT_EQ(root->entries("keyUp"), (std::vector<std::string>{"keyUp65", "keyUp65", "keyUp49", "keyUp16",
                                                                "keyUp13", "keyUp8"}));
}

TEST_F(ViewInputTest, PressesReleasesAndDoubleClicksGoToTheRootAtThePointer)
{
    input::moveTo(at(40, 30));
    input::click(1);
    ASSERT_TRUE(waitFor("up"));
    input::click(1); // quick and close: a double click
    input::click(1); // the third is a plain press again
    ASSERT_TRUE(waitFor("up", 3));
    // Compares the whole journal, so a stray drag or modifier entry would fail the test as well.
    EXPECT_EQ(root->journal, (std::vector<std::string>{"down(40,30)", "up(40,30)", "double(40,30)", "up(40,30)",
                                                       "down(40,30)", "up(40,30)"}));
}

TEST_F(ViewInputTest, APressWhoseReleaseNeverCameIsFinishedFirst)
{
    input::moveTo(at(10, 10));
    input::button(1, true);
    ASSERT_TRUE(waitFor("down"));
    // A second press of the same button without a release, as when the
    // release went to another window: GDK hands the view the event directly.
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free drops a reference to the event's window, so the event needs one of its own.
    press->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area())));
    press->button.button = 1;
    press->button.time = 5000000; // long after the first: no double click
    press->button.x = 10;
    press->button.y = 10;
    gdk_event_set_device(press, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    // Dispatches the event at once, without the queue, which is why the journal can be checked
    // with no pumping.
    gtk_main_do_event(press);
    gdk_event_free(press);
    // The "up" in the middle has no release event behind it: the view supplies it before passing
    // on the second press.
    EXPECT_EQ(root->journal, (std::vector<std::string>{"down(10,10)", "up(10,10)", "down(10,10)"}));
    // The X server still holds the button from the first press; this real release ends the second
    // one.
    input::button(1, false);
    ASSERT_TRUE(waitFor("up", 2));
}

TEST_F(ViewInputTest, DragsFollowThePointerWithSignedCoordinatesBeyondTheWindow)
{
    input::moveTo(at(20, 20));
    input::button(1, true);
    ASSERT_TRUE(waitFor("down"));
    // Left of and above the window, while the press holds the pointer.
    input::moveTo(at(-15, -25));
    ASSERT_TRUE(waitFor("dragged"));
    EXPECT_EQ(root->entries("dragged").back(), "dragged(-15,-25)");
    // The delta from the press point: -15 - 20 is -35 and -25 - 20 is -45.
    EXPECT_EQ(root->lastDrag, (Point{-35, -45}));
    EXPECT_EQ(window->frame()->view.lastMousePoint, (Point{-15, -25}));
    input::button(1, false);
    ASSERT_TRUE(waitFor("up"));
    const std::size_t drags = root->entries("dragged").size();
    input::moveTo(at(30, 30));
    // Nothing is expected to arrive, so there is no entry to wait for and the loop runs for a
    // fixed time.
    pumpFor(60);
    EXPECT_EQ(root->entries("dragged").size(), drags); // no button, no drag
}

TEST_F(ViewInputTest, ARightPressDragsUntilItsRelease)
{
    input::moveTo(at(50, 50));
    input::button(3, true);
    ASSERT_TRUE(waitFor("right(50,50)"));
    input::moveTo(at(60, 55));
    ASSERT_TRUE(waitFor("dragged(60,55)"));
    input::button(3, false);
    pumpFor(40);
    input::moveTo(at(70, 60));
    pumpFor(60);
    // Only the move to (60,55) counts; the one to (70,60) came after the release.
    EXPECT_EQ(root->entries("dragged").size(), 1u);
    EXPECT_FALSE(window->frame()->view.buttonDown);
}

TEST_F(ViewInputTest, AWheelNotchIsTwoAndAHalf)
{
    input::moveTo(at(100, 100));
    input::wheel(true);
    input::wheel(false);
    ASSERT_TRUE(waitFor("wheel", 2));
    // The sign gives the direction, and std::to_string writes six decimals.
    EXPECT_EQ(root->entries("wheel"), (std::vector<std::string>{"wheel2.500000", "wheel-2.500000"}));
}

TEST_F(ViewInputTest, AnExceptionInAHandlerIsLoggedAndTheWindowGoesOn)
{
    root->onMouseDown = [] { throw std::runtime_error("pane failed"); };
    testing::internal::CaptureStdout();
    input::moveTo(at(5, 5));
    input::click(1);
    // Kept in a variable rather than asserted here, because a failing assertion would return while
    // stdout is still captured. The "up" entry shows that the loop goes on delivering input after
    // the throw.
    const bool logged = pumpUntil([&] { return root->entries("up").size() == 1; });
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(logged);
    EXPECT_NE(out.find("[ERR] Window: dropped an exception from the window's root pane: pane failed"), std::string::npos)
        << out;
    EXPECT_EQ(root->getWindowContext(), nullptr); // the context was cleared all the same
}

TEST_F(ViewInputTest, TheTickRunsTheIdleCallbackInsideTheTimerTick)
{
    struct Idle {
        int runs = 0;
        bool inTick = false;
    } idle;
    // The callback is a plain function with a data pointer, so the lambda captures nothing and
    // reaches `idle` through `data`.
    root->idleCallback = {[](TopControlPane*, void* data) {
                              auto* const i = static_cast<Idle*>(data);
                              ++i->runs;
                              i->inTick = inTimerTick;
                          },
                          &idle};
    ASSERT_TRUE(pumpUntil([&] { return idle.runs >= 2; }));
    EXPECT_TRUE(idle.inTick);
    EXPECT_FALSE(inTimerTick);
    // `idle` is a local, but the window lives on until TearDown, so a later tick would otherwise
    // write through a dangling pointer.
    root->idleCallback = {};
}

} // namespace
