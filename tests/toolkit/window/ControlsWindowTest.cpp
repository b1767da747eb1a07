// Controls windows and their frames: geometry, modal runs, closing, the main
// frame's end, and the Edit commands.

#include "JournalRoot.h"
#include "WindowTestSupport.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/window/ControlsWindow.h"
#include "toolkit/window/ControlsWindowInputHelper.h"
#include "toolkit/window/MessageLoop.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <gtk/gtk.h>

#include <memory>

namespace {

using namespace window_testing;
using VY::ControlsWindow;
using VY::WTLControlsFrame;

// Runs against a real display with a temporary configuration directory. A quit message stays
// pending until a loop takes it and would end the next run() at once, so it is discarded before
// and after each test.
class ControlsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        requireDisplay();
        VY::MessageLoop::discardQuitMessage();
    }
    void TearDown() override { VY::MessageLoop::discardQuitMessage(); }

    /// Counts the end actions a window runs.
    struct EndCounter {
        // Counts across all runs that were given this counter's action, so a test can tell an
        // action run twice from one that never ran.
        int runs = 0;
        ControlsWindow* last = nullptr;
        void ended(ControlsWindow* window)
        {
            ++runs;
            last = window;
        }
        // The action holds a pointer to this counter, so the counter must outlive any run it is
        // passed to.
        ControlsWindow::EndAction action() { return VY::makeAction(this, &EndCounter::ended); }
    };

    // Mapped alone is not enough: the view must also have a width on the screen before its
    // geometry can be compared.
    static bool shown(ControlsWindow& w)
    {
        GtkWidget* const area = w.frame()->view.widget();
        return area != nullptr && gtk_widget_get_mapped(area) && screenRect(area).width() > 0;
    }

    // Must stay declared before configHome, whose initialiser reads its path. Members are
    // destroyed in reverse order, so the directory also outlives the environment setting.
    testing_support::TempDir config;
    testing_support::ScopedEnv configHome{"XDG_CONFIG_HOME", config.string()};
};

// The client area adds a border of 3 pixels on each side: 3 + 700 + 3 = 706 and 3 + 400 + 3 = 406.
// Placed at 200, the window ends at 906 and 606, and the view covers 203 to 903 and 203 to 603.
TEST_F(ControlsWindowTest, ANullRootGivesA700By400RootIn706By406ClientAreaAt200_200)
{
    ControlsWindow window(nullptr, 2);
    Rect root;
    window.root->getFrame(root);
    EXPECT_EQ(root, (Rect{0, 0, 700, 400}));
    window.showModal({});
    // Placement is asynchronous, so the test waits until the left edge has arrived at 200 before
    // comparing whole rectangles.
    ASSERT_TRUE(pumpUntil([&] { return shown(window) && screenRect(window.frame()->window()).left == 200; }));
    EXPECT_EQ(screenRect(window.frame()->window()), (Rect{200, 200, 906, 606}));
    EXPECT_EQ(screenRect(window.frame()->view.widget()), (Rect{203, 203, 903, 603}));
    window.root->getFrame(root);
    EXPECT_EQ(root, (Rect{0, 0, 700, 400})); // the view's size: no resize
    window.close();
}

// Both windows are compared before any run, since hints and the close box are set when the frame
// is made. Style 1 drops the close box but stays resizable.
TEST_F(ControlsWindowTest, StyleOneIsADialogFrameWithoutCloseBox)
{
    ControlsWindow dialog(nullptr, 1);
    ControlsWindow normal(nullptr, 2);
    GtkWindow* const d = GTK_WINDOW(dialog.frame()->window());
    GtkWindow* const n = GTK_WINDOW(normal.frame()->window());
    EXPECT_EQ(gtk_window_get_type_hint(d), GDK_WINDOW_TYPE_HINT_DIALOG);
    EXPECT_FALSE(gtk_window_get_deletable(d));
    EXPECT_EQ(gtk_window_get_type_hint(n), GDK_WINDOW_TYPE_HINT_NORMAL);
    EXPECT_TRUE(gtk_window_get_deletable(n));
    EXPECT_TRUE(gtk_window_get_resizable(d));
    EXPECT_FALSE(gtk_widget_get_visible(dialog.frame()->window())); // made hidden
}

// Follows one dialog through three endings: close(), the close box, and close() without a run. The
// end action belongs to the run, not to the window, so it fires once per showModal() and the main
// frame is enabled again each time.
TEST_F(ControlsWindowTest, AModalRunDisablesTheMainFrameAndEndsOnceByCloseOrByTheCloseBox)
{
    ControlsWindow main(nullptr, 2);
    ASSERT_EQ(VY::mainFrame(), main.frame());
    main.showModal({});
    EXPECT_TRUE(main.frame()->isEnabled()); // its own run disables nothing

    ControlsWindow dialog(nullptr, 1);
    EndCounter counter;
    dialog.showModal(counter.action());
    EXPECT_TRUE(dialog.frame()->isVisible());
    EXPECT_FALSE(main.frame()->isEnabled());
    dialog.close();
    EXPECT_TRUE(main.frame()->isEnabled());
    EXPECT_FALSE(dialog.frame()->isVisible());
    EXPECT_EQ(counter.runs, 1);
    EXPECT_EQ(counter.last, &dialog);
    // The run is already over, so a second close finds no action left and the count stays at 1.
    dialog.close();
    EXPECT_EQ(counter.runs, 1);

    // The close box of a frame that is not the main one hides it; the
    // window stays and can be shown again.
    dialog.showModal(counter.action());
    EXPECT_FALSE(main.frame()->isEnabled());
    // gtk_window_close() only queues the request, so the main loop has to turn before the frame is
    // hidden and the action runs.
    gtk_window_close(GTK_WINDOW(dialog.frame()->window()));
    ASSERT_TRUE(pumpUntil([&] { return counter.runs == 2; }));
    EXPECT_TRUE(dialog.frame()->isWindow());
    EXPECT_FALSE(dialog.frame()->isVisible());
    EXPECT_TRUE(main.frame()->isEnabled());

    // Without a run, close only hides.
    dialog.frame()->show();
    dialog.close();
    EXPECT_EQ(counter.runs, 2);
    EXPECT_FALSE(dialog.frame()->isVisible());
    main.close();
}

// Covers an end action that deletes the very window it is called for. Whatever calls the action
// must not touch the window or its frame afterwards, on either way of closing.
TEST_F(ControlsWindowTest, AnEndActionMayDeleteItsWindow)
{
    ControlsWindow main(nullptr, 2);
    struct Deleter {
        ControlsWindow* window = nullptr;
        void ended(ControlsWindow* w)
        {
            EXPECT_FALSE(w->frame()->isVisible()); // already hidden
            delete w;
            // Cleared after the delete, so that the test can see that the action ran and does not
            // use the stale pointer.
            window = nullptr;
        }
    } deleter;
    deleter.window = new ControlsWindow(nullptr, 1);
    deleter.window->showModal(VY::makeAction(&deleter, &Deleter::ended));
    deleter.window->close();
    // close() runs the action before it returns, so no pumping is needed here, unlike with the
    // close box below.
    EXPECT_EQ(deleter.window, nullptr);
    EXPECT_TRUE(main.frame()->isEnabled());

    // The same by the close box.
    deleter.window = new ControlsWindow(nullptr, 1);
    deleter.window->showModal(VY::makeAction(&deleter, &Deleter::ended));
    gtk_window_close(GTK_WINDOW(deleter.window->frame()->window()));
    ASSERT_TRUE(pumpUntil([&] { return deleter.window == nullptr; }));
    // The main frame is the one left; both deleted dialogs have taken their frames off the list.
    EXPECT_EQ(VY::openFrames().size(), 1u);
}

// First a dialog is destroyed in the middle of its run, which must not end the loop. Then the main
// frame is closed while another dialog and a bare frame are open, which must close them all and
// leave a quit message.
TEST_F(ControlsWindowTest, OnlyTheMainFramesEndQuitsTheLoopAndItClosesEveryOtherFrame)
{
    ControlsWindow main(nullptr, 2);
    main.showModal({});
    auto dialog = std::make_unique<ControlsWindow>(nullptr, 1);
    EndCounter counter;
    dialog->showModal(counter.action());

    // A dialog going away leaves the loop running.
    dialog.reset();
    // Posts a quit code of its own after 30 ms. If the dialog's end had posted a quit message,
    // run() would have returned before this one with a different code.
    g_timeout_add(
        30, [](gpointer) -> gboolean {
            VY::MessageLoop::postQuitMessage(7);
            return G_SOURCE_REMOVE;
        },
        nullptr);
    EXPECT_EQ(VY::MessageLoop::run(), 7);

    dialog = std::make_unique<ControlsWindow>(nullptr, 1);
    dialog->showModal(counter.action());
    WTLControlsFrame bare; // a frame that never got a window
    // Main, dialog and bare: a frame counts as open from its construction, even without a window.
    ASSERT_EQ(VY::openFrames().size(), 3u);

    gtk_window_close(GTK_WINDOW(main.frame()->window()));
    ASSERT_TRUE(pumpUntil([&] { return !main.frame()->isWindow(); }));
    EXPECT_EQ(VY::mainFrame(), nullptr);
    EXPECT_FALSE(dialog->frame()->isWindow());
    // The counter serves both dialogs, so a total of 1 also shows that the one destroyed by
    // reset() did not run its action.
    EXPECT_EQ(counter.runs, 1); // the dialog's run ended with it
    EXPECT_TRUE(VY::openFrames().empty());
    // run() returns the code posted by the main frame's end. Pumping events above did not consume
    // the message.
    EXPECT_EQ(VY::MessageLoop::run(), 1); // the quit message is waiting
}

TEST_F(ControlsWindowTest, AFramesDestructorDestroysItsWindowAndLeavesTheOpenFrames)
{
    auto frame = std::make_unique<WTLControlsFrame>();
    ASSERT_TRUE(frame->create(Rect{10, 10, 110, 110}, 2));
    GtkWidget* window = frame->window();
    // GObject sets this variable to null when the widget is disposed of, so the null check after
    // the reset proves that the window was really destroyed.
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
    ASSERT_EQ(VY::openFrames().size(), 1u);
    frame.reset();
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(VY::openFrames().empty());
    EXPECT_EQ(VY::mainFrame(), nullptr);
}

// Compares the two ids with each other, because the absolute number depends on how many views the
// process has made before.
TEST_F(ControlsWindowTest, ViewsNumberTheirTimersInTheOrderTheyAreMade)
{
    ControlsWindow first(nullptr, 2);
    ControlsWindow second(nullptr, 2);
    EXPECT_GE(first.frame()->view.timerId, 2);
    EXPECT_EQ(second.frame()->view.timerId, first.frame()->view.timerId + 1);
}

// Commands 0 to 5 are the known ones. 6 and -1 lie just outside and must still give an item, with
// an empty label and no action, rather than null.
TEST_F(ControlsWindowTest, EditItemsCarryTheirTitleShortcutAndActions)
{
    struct Case {
        std::int32_t command;
        const char* label;
    };
    const Case cases[] = {
        {0, "Cut\tCtrl+X"},       {1, "Copy\tCtrl+C"},       {2, "Paste\tCtrl+V"}, {3, "Delete"},
        {4, "Duplicate\tCtrl+D"}, {5, "Select All\tCtrl+A"}, {6, ""},              {-1, ""},
    };
    for (const Case& c : cases) {
        // editMenu() returns a new item that the caller owns, hence the unique_ptr.
        const std::unique_ptr<VY::MenuItemWithControlAction> item(
            VY::ControlsWindowInputHelper::instance().editMenu(c.command));
        EXPECT_EQ(VY::menuLabel(*item), c.label) << c.command;
        EXPECT_EQ(item->shortcutModifiers.ctrl, false);
        EXPECT_EQ(static_cast<bool>(item->controlAction), c.command >= 0 && c.command < 6);
        // Edit items are bound to no fixed target; the next test shows them working on the root of
        // the active window.
        EXPECT_EQ(item->target, nullptr);
    }
}

// The same command is reached in two ways, through the menu item and through its shortcut. In
// both, the root decides whether it is available, and its journal shows what was carried out.
TEST_F(ControlsWindowTest, EditActionsWorkOnTheActiveWindowsRoot)
{
    auto* const root = new JournalRoot;
    ControlsWindow window(root, 2);
    window.showModal({});
    // The edit commands look for the active window, so nothing can be checked until activation has
    // arrived.
    ASSERT_TRUE(pumpUntil([&] { return window.frame()->isActive(); }));

    const std::unique_ptr<VY::MenuItemWithControlAction> copy(VY::ControlsWindowInputHelper::instance().editMenu(1));
    EXPECT_TRUE(copy->updateState());
    EXPECT_TRUE(copy->isDisabled());
    // Makes command 1, Copy, available while Paste, command 2, stays refused, as the shortcut
    // checks below rely on.
    root->performs = 1;
    copy->updateState();
    EXPECT_FALSE(copy->isDisabled());
    copy->invoke();
    EXPECT_EQ(root->entries("command"), std::vector<std::string>{"command1"});

    auto& helper = VY::ControlsWindowInputHelper::instance();
    // The modifiers must match exactly: one too many or one too few is refused, and so is a
    // matching shortcut whose command the root cannot perform.
    EXPECT_FALSE(helper.handleEditShortcut({'C', {true, true, false, true, false}})); // Shift too
    EXPECT_FALSE(helper.handleEditShortcut({'C', {false, false, false, true, false}})); // command alone
    EXPECT_FALSE(helper.handleEditShortcut({'V', {false, true, false, true, false}})); // cannot paste
    EXPECT_TRUE(helper.handleEditShortcut({'C', {false, true, false, true, false}}));
    // One entry comes from invoke() and one from the accepted shortcut; the three refused ones
    // left no trace.
    EXPECT_EQ(root->entries("command").size(), 2u);
    window.close();
}

// Without a menu the window handles no shortcut. With one, the key and its modifiers must both
// match the item, so of the three calls one runs the action.
TEST_F(ControlsWindowTest, ShortcutsRunTheFirstMatchingItemOfTheWindowsMenu)
{
    ControlsWindow window(nullptr, 2);
    struct Counter {
        int runs = 0;
        void run(VY::MenuItem*) { ++runs; }
    } counter;
    EXPECT_FALSE(window.handleShortcut({'N', {false, true, false, true, false}})); // no menu
    window.menu = SharedRef<VY::Menu>(new VY::Menu("app"));
    auto* const item = new VY::MenuItemWithAction("New");
    item->action = VY::makeAction(&counter, &Counter::run);
    item->shortcutKey = 'N';
    item->shortcutModifiers = {false, true, false, true, false};
    window.menu->addItem(SharedRef<VY::MenuItem>(item));
    EXPECT_TRUE(window.handleShortcut({'N', {false, true, false, true, false}}));
    EXPECT_FALSE(window.handleShortcut({'N', {false, false, false, true, false}}));
    EXPECT_EQ(counter.runs, 1);
}

} // namespace
