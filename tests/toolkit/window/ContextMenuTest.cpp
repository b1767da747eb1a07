// Native menus built from the menu model, and context menus shown by the
// window binding.

#include "JournalRoot.h"
#include "WindowTestSupport.h"

#include "toolkit/panes/Menu.h"
#include "toolkit/window/ControlsWindow.h"
#include "toolkit/window/MessageLoop.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace window_testing;
using VY::Menu;
using VY::MenuItem;

// Makes a leaf with a title and no action, enough for tests that look at the structure of a menu.
SharedRef<MenuItem> item(const char* title)
{
    return SharedRef<MenuItem>(new VY::MenuItemWithAction(title));
}

// Returns borrowed pointers that are valid while the container keeps its children. GTK allocates
// the list for the caller, so the list is freed here but the widgets are not.
std::vector<GtkWidget*> children(GtkWidget* container)
{
    std::vector<GtkWidget*> found;
    GList* const list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* node = list; node != nullptr; node = node->next) {
        found.push_back(static_cast<GtkWidget*>(node->data));
    }
    g_list_free(list);
    return found;
}

/// The texts of the labels inside a native item, in order.
std::vector<std::string> labelsOf(GtkWidget* widget)
{
    std::vector<std::string> texts;
    if (GTK_IS_LABEL(widget)) {
        texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    } else if (GTK_IS_CONTAINER(widget)) {
        // Goes depth first, so the texts come out in child order: a title before the shortcut
        // packed after it.
        for (GtkWidget* child : children(widget)) {
            for (std::string& text : labelsOf(child)) {
                texts.push_back(std::move(text));
            }
        }
    }
    return texts;
}

// Needs a display. A failed assertion can leave a test early with a button still pressed or a quit
// message waiting, so both are cleared before the next test runs.
class ContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override { requireDisplay(); }
    void TearDown() override
    {
        input::releaseAll();
        VY::MessageLoop::discardQuitMessage();
    }
};

// Ids are given in depth-first order and separators take one too: Redo 1, separator 2, B 3, C 4, D
// 5. The submenu entry and the empty submenu take none, which leaves the counter at 6.
TEST_F(ContextMenuTest, NativeMenusNumberLeavesFromTheCounterAndShowTheirStates)
{
    Menu menu("top");
    SharedRef<MenuItem> sub(new Menu("S"));
    static_cast<Menu&>(*sub).addItem(item("B"));
    static_cast<Menu&>(*sub).addItem(item("C"));
    SharedRef<MenuItem> redo = item("Redo");
    redo->shortcutKey = 'Z';
    redo->shortcutModifiers = {true, true, false, true, false};
    redo->flags = MenuItem::kChecked | MenuItem::kDisabled;
    menu.addItem(redo);
    menu.addItem(SharedRef<MenuItem>(new VY::MenuItemSeparator));
    menu.addItem(sub);
    menu.addItem(SharedRef<MenuItem>(new Menu("empty")));
    menu.addItem(item("D"));

    std::int16_t counter = 1;
    GtkWidget* const native = menu.buildNativeMenu(counter, true);
    ASSERT_NE(native, nullptr);
    // A new GTK widget has a floating reference. Sinking it makes the test an owner, so the menu
    // stays valid until the unref after the destroy.
    g_object_ref_sink(native);
    EXPECT_EQ(counter, 6);
    const std::vector<GtkWidget*> entries = children(native);
    ASSERT_EQ(entries.size(), 4u); // the empty submenu is left out
    EXPECT_EQ(VY::nativeMenuCommandId(entries[0]), 1);
    EXPECT_EQ(labelsOf(entries[0]), (std::vector<std::string>{"Redo", "Ctrl+Shift+Z"}));
    ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(entries[0]));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(entries[0])));
    EXPECT_FALSE(gtk_widget_get_sensitive(entries[0]));
    EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(entries[1]));
    EXPECT_EQ(VY::nativeMenuCommandId(entries[1]), 2);
    GtkWidget* const nested = gtk_menu_item_get_submenu(GTK_MENU_ITEM(entries[2]));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(VY::nativeMenuCommandId(entries[2]), 0); // a submenu takes no id
    const std::vector<GtkWidget*> inner = children(nested);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(VY::nativeMenuCommandId(inner[0]), 3);
    EXPECT_EQ(VY::nativeMenuCommandId(inner[1]), 4);
    EXPECT_EQ(VY::nativeMenuCommandId(entries[3]), 5);
    EXPECT_EQ(labelsOf(entries[3]), std::vector<std::string>{"D"});
    gtk_widget_destroy(native);
    g_object_unref(native);

    std::int16_t unused = 1;
    // A menu without items builds nothing and leaves the counter where it was.
    EXPECT_EQ(Menu("none").buildNativeMenu(unused, true), nullptr);
    EXPECT_EQ(unused, 1);
}

/// Finds the open popup menu and clicks its item with command id 3 through
/// the X server, as a user would; gives up (closing the menu) after a while,
/// so that a popup that never shows cannot hold the test.
struct Chooser {
    // Counts timer steps, both those that found no menu and those that found one but had not
    // clicked yet.
    int attempts = 0;
    bool clicked = false;

    // GTK shows a popup menu inside a toplevel window of its own, so the search looks for a mapped
    // toplevel whose child is a menu. Returns null when no menu is showing, which the test's
    // action also uses to see that the menu has closed.
    static GtkWidget* openMenu()
    {
        GList* const toplevels = gtk_window_list_toplevels();
        GtkWidget* found = nullptr;
        for (GList* node = toplevels; node != nullptr && found == nullptr; node = node->next) {
            auto* const window = static_cast<GtkWidget*>(node->data);
            GtkWidget* const child = gtk_bin_get_child(GTK_BIN(window));
            if (gtk_widget_get_mapped(window) && child != nullptr && GTK_IS_MENU(child)) {
                found = child;
            }
        }
        g_list_free(toplevels);
        return found;
    }

    // Timer callback that acts on what it finds. Without a menu it waits, giving up after 150
    // attempts, about 3 seconds at 20 ms a step. With a menu it clicks, and a menu still open on
    // the step after the click is closed by force.
    static gboolean step(gpointer data)
    {
        auto* const self = static_cast<Chooser*>(data);
        GtkWidget* const menu = openMenu();
        if (menu == nullptr) {
            return ++self->attempts < 150 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        }
        if (self->clicked || ++self->attempts > 150) {
            gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu)); // never left open
            return G_SOURCE_REMOVE;
        }
        for (GtkWidget* entry : children(menu)) {
            if (VY::nativeMenuCommandId(entry) == 3 && gtk_widget_get_mapped(entry)) {
                const Rect r = screenRect(entry);
                Display* const display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
                // The test pressed button 3 to open the menu and still holds it. It is released
                // here first, so that the left click arrives as a separate press.
                XTestFakeButtonEvent(display, 3, False, CurrentTime);
                // The pointer goes to the middle of the entry: {100, 40, 180, 60} gives (140, 50).
                // Screen -1 means the screen the pointer is on.
                XTestFakeMotionEvent(display, -1, (r.left + r.right) / 2, (r.top + r.bottom) / 2, CurrentTime);
                XTestFakeButtonEvent(display, 1, True, CurrentTime);
                XTestFakeButtonEvent(display, 1, False, CurrentTime);
                // Xlib buffers requests, so without the flush the events could wait there until
                // something else is sent.
                XFlush(display);
                self->clicked = true;
            }
        }
        return G_SOURCE_CONTINUE;
    }
};

// The root, a recording action and a timer work together here: the press opens the popup, the
// chooser clicks the entry with id 3, and the action notes its title and whether a menu was still
// showing.
TEST_F(ContextMenuTest, ARightClickShowsTheMenuAndRunsTheChosenLeafAfterItClosed)
{
    auto* const root = new JournalRoot;
    VY::ControlsWindow window(root, 2);
    window.showModal({});
    // The click position is computed from the view's place on the screen, so the window must be
    // active and placed before it is read.
    ASSERT_TRUE(pumpUntil([&] { return window.frame()->isActive() && screenRect(window.frame()->view.widget()).left > 0; }));

    struct Choice {
        std::string chosen;
        // Starts as true so that the check below can pass only if the action has run and found no
        // menu.
        bool menuOpen = true;
        void run(MenuItem* it)
        {
            chosen = it->title;
            menuOpen = Chooser::openMenu() != nullptr;
        }
    } choice;
    SharedRef<Menu> menu(new Menu("context"));
    // The separator after A takes id 2, so B gets id 3, the one the chooser clicks. itemAt()
    // counts from 0 and finds B at 2.
    for (const char* title : {"A", "B", "C"}) {
        auto* const entry = new VY::MenuItemWithAction(title);
        entry->action = VY::makeAction(&choice, &Choice::run);
        menu->addItem(SharedRef<MenuItem>(entry));
        if (std::string(title) == "A") {
            menu->addItem(SharedRef<MenuItem>(new VY::MenuItemSeparator));
        }
    }
    root->contextMenu = menu;
    ASSERT_EQ(menu->itemAt(2, true)->title, "B"); // the third leaf

    Chooser chooser;
    // The timer starts before the button press, so the chooser is already polling when the popup
    // appears.
    const guint source = g_timeout_add(20, &Chooser::step, &chooser);
    const Rect area = screenRect(window.frame()->view.widget());
    // 100 and 80 are offsets from the view's corner, and the journal must report the same view
    // coordinates.
    input::moveTo(Point{area.left + 100, area.top + 80});
    input::button(3, true);
    ASSERT_TRUE(pumpUntil([&] { return !choice.chosen.empty(); }, 5000)) << "nothing was chosen";
    // The step may already have removed its own source. Removing by user data then simply finds
    // nothing, whereas g_source_remove() with a stale id logs a critical message.
    g_source_remove_by_user_data(&chooser);
    (void)source;
    EXPECT_EQ(choice.chosen, "B");
    EXPECT_FALSE(choice.menuOpen);
    EXPECT_EQ(root->entries("right"), std::vector<std::string>{"right(100,80)"});
    window.close();
}

TEST_F(ContextMenuTest, ThePointerHookHidesAndShowsThePointerOverTheViews)
{
    VY::ControlsWindow window(nullptr, 2);
    window.showModal({});
    GtkWidget* const area = window.frame()->view.widget();
    // The cursor is a property of the GdkWindow, which does not exist until the widget is
    // realised.
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_window(area) != nullptr; }));
    ASSERT_NE(showCursorFunction, nullptr);
    showCursorFunction(false);
    GdkCursor* const hidden = gdk_window_get_cursor(gtk_widget_get_window(area));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(gdk_cursor_get_cursor_type(hidden), GDK_BLANK_CURSOR);
    showCursorFunction(true);
    // A null cursor means that the window uses its parent's cursor again, so the pointer is
    // visible as usual.
    EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(area)), nullptr);
    window.close();
}

} // namespace
