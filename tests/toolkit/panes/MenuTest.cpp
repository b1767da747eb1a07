// The menu model: items, flat numbering, shortcut search and labels.

#include "toolkit/base/VirtualKeys.h"
#include "toolkit/panes/Control.h"
#include "toolkit/panes/Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using VY::Menu;
using VY::MenuItem;
using VY::MenuItemSeparator;
using VY::MenuItemWithAction;
using VY::MenuItemWithControlAction;

// The new item goes straight into a SharedRef, so no test has to delete it.
SharedRef<MenuItem> item(const char* title)
{
    return SharedRef<MenuItem>(new MenuItemWithAction(title));
}

// The cast is unchecked: the reference must be non-empty and hold a real Menu. isSubmenu() is no
// proof of that, as FakeSubmenu shows.
Menu& asMenu(const SharedRef<MenuItem>& ref)
{
    return static_cast<Menu&>(*ref);
}

/// A, separator, submenu S {B, C}, D.
SharedRef<MenuItem> exampleMenu()
{
    SharedRef<MenuItem> menu(new Menu("top"));
    SharedRef<MenuItem> sub(new Menu("S"));
    asMenu(sub).addItem(item("B"));
    asMenu(sub).addItem(item("C"));
    asMenu(menu).addItem(item("A"));
    asMenu(menu).addItem(SharedRef<MenuItem>(new MenuItemSeparator));
    asMenu(menu).addItem(sub);
    asMenu(menu).addItem(item("D"));
    return menu;
}

/// Claims to be a submenu without being a Menu.
class FakeSubmenu : public MenuItemWithAction {
public:
    FakeSubmenu() : MenuItemWithAction("fake") {}
    // Code that trusts this answer and casts to Menu would read members that do not exist.
    bool isSubmenu() const override { return true; }
};

TEST(Menu, NumbersItsLeavesDepthFirstWithSeparatorsAndWithoutSubmenus)
{
    const SharedRef<MenuItem> ref = exampleMenu();
    const Menu& menu = asMenu(ref);
    const std::vector<std::string> leaves = {"A", "---", "B", "C", "D"};
    ASSERT_EQ(menu.itemCount(true), leaves.size());
    // Without recursion the submenu counts as one entry and its contents as none: A, the
    // separator, S and D.
    EXPECT_EQ(menu.itemCount(false), 4u);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const MenuItem* found = menu.itemAt(static_cast<std::int16_t>(i), true);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->title, leaves[i]);
    }
    // Entries, not leaves, without recursion.
    EXPECT_EQ(menu.itemAt(2, false)->title, "S");
    // The three probes are one below the range, one past the last leaf, and the largest 16-bit
    // index.
    for (const std::int16_t outside : {std::int16_t{-1}, std::int16_t{5}, std::int16_t{32767}}) {
        EXPECT_EQ(menu.itemAt(outside, true), nullptr) << outside;
    }
    EXPECT_EQ(menu.itemAt(4, false), nullptr);
    EXPECT_EQ(menu.itemAt(-1, false), nullptr);
}

TEST(Menu, AnEmptySubmenuCountsNothingAndLeavesTheNumberingAlone)
{
    SharedRef<MenuItem> ref = exampleMenu();
    asMenu(ref).addItem(SharedRef<MenuItem>(new Menu("empty")));
    asMenu(ref).addItem(item("E"));
    // The leaves are now A, ---, B, C, D and E. Had the empty submenu taken a number, E would sit
    // at 6 instead of 5.
    EXPECT_EQ(asMenu(ref).itemCount(true), 6u);
    EXPECT_EQ(asMenu(ref).itemAt(5, true)->title, "E");
}

// One entry that claims to be a submenu but is no Menu makes the whole recursive count 0, although
// A and B are real leaves. The search still finds A, which comes before it, but nothing from that
// entry on.
TEST(Menu, AFalseSubmenuZeroesTheCountAndStopsTheSearch)
{
    SharedRef<MenuItem> ref(new Menu);
    asMenu(ref).addItem(item("A"));
    asMenu(ref).addItem(SharedRef<MenuItem>(new FakeSubmenu));
    asMenu(ref).addItem(item("B"));
    EXPECT_EQ(asMenu(ref).itemCount(true), 0u);
    EXPECT_EQ(asMenu(ref).itemAt(0, true)->title, "A");
    EXPECT_EQ(asMenu(ref).itemAt(1, true), nullptr);
    EXPECT_EQ(asMenu(ref).itemAt(2, true), nullptr);
}

TEST(Menu, AddingAnEmptyReferenceChangesNothing)
{
    Menu menu("m");
    menu.addItem(SharedRef<MenuItem>());
    EXPECT_EQ(menu.itemCount(false), 0u);
}

TEST(Menu, ShortcutSearchComparesAllFiveModifierBytes)
{
    SharedRef<MenuItem> ref = exampleMenu();
    Menu& menu = asMenu(ref);
    // The menu keeps ownership of the items behind these raw pointers, so ref has to live as long
    // as they are used.
    MenuItem* const c = menu.itemAt(3, true);
    c->shortcutKey = 'Z';
    c->shortcutModifiers.command = true;
    MenuItem* const d = menu.itemAt(4, true);
    d->shortcutKey = 'Z';
    // The first, second and fourth bytes are shift, ctrl and command. D shares its key with C, so
    // only the modifiers tell the two apart.
    d->shortcutModifiers = {true, true, false, true, false};

    SharedRef<MenuItem> out;
    ASSERT_TRUE(menu.findByShortcut({'Z', {false, false, false, true, false}}, out)); // inside the submenu
    EXPECT_EQ(out.get(), c);
    ASSERT_TRUE(menu.findByShortcut({'Z', {true, true, false, true, false}}, out));
    EXPECT_EQ(out.get(), d);
    // A press reporting both ctrl and command is not the command-only item.
    EXPECT_FALSE(menu.findByShortcut({'Z', {false, true, false, true, false}}, out));
    EXPECT_FALSE(menu.findByShortcut({'Y', {false, false, false, true, false}}, out));

    // A submenu with a matching shortcut is itself the result.
    MenuItem* const sub = menu.itemAt(2, false);
    // C inside this submenu still carries the same key and modifiers, so the result also shows
    // that a submenu is tested before its contents.
    sub->shortcutKey = 'Z';
    sub->shortcutModifiers.command = true;
    ASSERT_TRUE(menu.findByShortcut({'Z', {false, false, false, true, false}}, out));
    EXPECT_EQ(out.get(), sub);
}

// A label is the title, a tab, the modifiers and the key name. "Ctrl+" is printed for the command
// byte, so the ctrl byte alone adds nothing. When the key is 0 or has no name, the tab and the
// modifiers are dropped too.
TEST(MenuItem, LabelsNameTheShortcutKeyThroughATable)
{
    struct Case {
        std::int32_t key;
        Modifiers mods;
        const char* label;
    };
    const Case cases[] = {
        {'Z', {true, true, false, true, false}, "Redo\tCtrl+Shift+Z"},
        {'Z', {false, true, false, false, false}, "Redo\tZ"}, // ctrl without the command byte
        {vk::kDelete, {}, "Redo\tDelete"},                  // not "."
        {vk::kF1 + 4, {false, false, false, true, false}, "Redo\tCtrl+F5"},
        {'7', {true, false, false, false, false}, "Redo\tShift+7"},
        {0, {true, true, false, true, false}, "Redo"},
        {250, {false, false, false, true, false}, "Redo"}, // a code that names no key
    };
    for (const Case& c : cases) {
        // A fresh item for each case keeps one shortcut from leaking into the next label.
        MenuItemWithAction redo("Redo");
        redo.shortcutKey = c.key;
        redo.shortcutModifiers = c.mods;
        EXPECT_EQ(VY::menuLabel(redo), c.label) << c.key;
    }
}

// A clone takes over the title and the action, while flags, tag and shortcut start again from
// zero. A Menu cannot be cloned and returns null, so callers have to check the result.
TEST(MenuItem, ConstructionAndClonesStartWithoutFlagsTagOrShortcut)
{
    Menu menu("m");
    EXPECT_EQ(menu.clone(), nullptr);
    EXPECT_TRUE(menu.isSubmenu());

    MenuItemSeparator separator;
    EXPECT_EQ(separator.title, "---");
    EXPECT_EQ(separator.flags, MenuItem::kSeparator);

    int runs = 0;
    struct Counter {
        int* runs;
        void run(MenuItem*) { ++*runs; }
    } counter{&runs};
    MenuItemWithAction original("Open");
    original.action = VY::makeAction(&counter, &Counter::run);
    // Flags, tag and shortcut are all made non-zero first; otherwise a clone that copied them
    // would look the same as one that did not.
    original.flags = MenuItem::kChecked | MenuItem::kDisabled;
    original.tag = 42;
    original.shortcutKey = 'O';
    original.shortcutModifiers.command = true;
    EXPECT_FALSE(original.updateState()); // no update action yet

    // clone() returns a raw pointer that the caller has to delete.
    const std::unique_ptr<MenuItem> copy(original.clone());
    EXPECT_EQ(copy->title, "Open");
    EXPECT_EQ(copy->flags, 0);
    EXPECT_EQ(copy->tag, 0);
    EXPECT_EQ(copy->shortcutKey, 0);
    EXPECT_EQ(copy->shortcutModifiers, Modifiers{});
    copy->invoke();
    // The original is never invoked, so the single run comes from the action the clone carries.
    EXPECT_EQ(runs, 1);
}

TEST(MenuItem, AControlActionItemSendsEventZeroFromItsTarget)
{
    struct Recorder {
        std::vector<VY::ControlEventInfo> events;
        // The event is stored by value, so the checks below do not depend on the info object
        // outliving the call.
        void record(VY::ControlEventInfo* info) { events.push_back(*info); }
        void disable(MenuItem* item) { item->flags |= MenuItem::kDisabled; }
    } recorder;
    class Target : public VY::Control {
    public:
        Target() : Control(Rect{0, 0, 10, 10}) {}
        const char* getClassId() const override { return "com.vy.test"; }
    } target;

    // The item holds plain pointers to recorder and target. Both are declared before it and so are
    // destroyed after it.
    MenuItemWithControlAction send("Send", VY::makeAction(&recorder, &Recorder::record), &target);
    send.updateAction = VY::makeAction(&recorder, &Recorder::disable);
    send.invoke();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].eventId, 0u);
    EXPECT_EQ(recorder.events[0].point, Point{});
    EXPECT_EQ(recorder.events[0].sender, &target);
    // True means that an update action ran, here the one that sets the disabled flag; an item
    // without one returned false in the test above.
    EXPECT_TRUE(send.updateState());
    EXPECT_TRUE(send.isDisabled());

    const std::unique_ptr<MenuItem> copy(send.clone());
    copy->invoke();
    ASSERT_EQ(recorder.events.size(), 2u);
    // The clone sends from the same target, so the sender pointer is shared and the target must
    // outlive both items.
    EXPECT_EQ(recorder.events[1].sender, &target);
}

} // namespace
