// Include circle with Control, ControlPane, Menu: panes drag controls, show menus.
#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/KeyShortcut.h"

#include <cstdint>
#include <string>

class ControlPane;

namespace VY {

/// One entry of a menu: a title, state flags, a free tag and an optional
/// shortcut. Items are made with new and held by their menus in SharedRefs.
class MenuItem {
public:
    /// Bits of `flags`.
    static constexpr std::int32_t kDisabled = 0x2;
    static constexpr std::int32_t kChecked = 0x4;
    static constexpr std::int32_t kSeparator = 0x20;

    /// Flags, tag and shortcut 0.
    explicit MenuItem(std::string title = {}) : title(std::move(title)) {}
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;
    virtual ~MenuItem() = default;

    /// A new item of the same kind (owned by the caller) with the title and
    /// the actions (and target) of this one; flags, tag and shortcut 0.
    /// Null for a menu.
    virtual MenuItem* clone() const = 0;
    /// Runs the item.
    virtual void invoke() = 0;
    /// Brings `flags` up to date through the item's update action; false
    /// when it has none.
    virtual bool updateState();
    /// True for a submenu (which is then a VY::Menu).
    virtual bool isSubmenu() const;

    KeyShortcut shortcut() const noexcept { return {shortcutKey, shortcutModifiers}; }
    bool isDisabled() const noexcept { return (flags & kDisabled) != 0; }
    bool isChecked() const noexcept { return (flags & kChecked) != 0; }
    bool isSeparator() const noexcept { return (flags & kSeparator) != 0; }

    std::string title;
    std::int32_t flags = 0;
    std::int64_t tag = 0;
    std::int32_t shortcutKey = 0;
    Modifiers shortcutModifiers;
};

/// A line between groups of items: title "---", never runs anything.
class MenuItemSeparator : public MenuItem {
public:
    MenuItemSeparator();
    MenuItem* clone() const override;
    void invoke() override;
};

/// An item that runs an action with itself when chosen, and may keep its
/// flags up to date through an update action.
class MenuItemWithAction : public MenuItem {
public:
    using ItemAction = SharedRef<ActionType<MenuItem>>;

    explicit MenuItemWithAction(std::string title) : MenuItem(std::move(title)) {}

    MenuItem* clone() const override;
    /// Invokes `action` with the item, when there is one.
    void invoke() override;
    /// Invokes `updateAction` with the item (which sets or clears the
    /// disabled and checked bits) and answers true; false without one.
    bool updateState() override;

    ItemAction action;
    ItemAction updateAction;
};

/// An item that sends a control event when chosen: `controlAction` gets an
/// event with id 0, point (0, 0) and `target` as the sender. The inherited
/// `action` is not used; `updateAction` is.
class MenuItemWithControlAction : public MenuItemWithAction {
public:
    using EventAction = SharedRef<ActionType<ControlEventInfo>>;

    explicit MenuItemWithControlAction(std::string title, EventAction controlAction = {},
                                       ControlPane* target = nullptr)
        : MenuItemWithAction(std::move(title)), controlAction(std::move(controlAction)), target(target)
    {
    }

    MenuItem* clone() const override;
    void invoke() override;

    EventAction controlAction;
    /// The sender named in the event; not owned, may be null.
    ControlPane* target = nullptr;
};

/// The text after the tab of an item's menu label: "Ctrl+" when the
/// shortcut's command byte is set, "Shift+" when its shift byte is, then the
/// key's name; empty without a shortcut or for a key without a name.
std::string shortcutText(const MenuItem& item);

/// The label a menu shows for an item: its title, and when it has a
/// shortcut text, a tab and that text ("Redo\tCtrl+Shift+Z").
std::string menuLabel(const MenuItem& item);

} // namespace VY
