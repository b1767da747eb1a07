// Include circle with Control, ControlPane, MenuItem: panes drag controls, show menus.
#pragma once

#include "core/SharedRef.h"
#include "toolkit/panes/KeyShortcut.h"
#include "toolkit/panes/MenuItem.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace VY {

/// A menu: a node of items in display order that may itself be an item
/// (a submenu) of another menu. The same model is shown as a native popup,
/// maps the native menu's command ids back to its items through a flat
/// numbering of its leaves, and is searched for keyboard shortcuts.
///
/// Flat numbering: the leaves (every item that is not a submenu, separators
/// included) are numbered 0, 1, 2, ... depth first in display order. A
/// native menu built with its counter starting at c gives the leaf k the
/// command id c + k.
class Menu : public MenuItem {
public:
    explicit Menu(std::string title = {}) : MenuItem(std::move(title)) {}
    /// Releases every item reference.
    ~Menu() override = default;

    /// Menus are not cloned: null.
    MenuItem* clone() const override;
    /// Nothing: a submenu opens, it does not run.
    void invoke() override;
    bool updateState() override;
    bool isSubmenu() const override;

    /// Appends a copy of the reference; an empty reference is ignored.
    void addItem(const SharedRef<MenuItem>& item);

    /// Not recursive: the number of entries. Recursive: the number of
    /// leaves, 0 when any entry claims to be a submenu without being a Menu.
    std::uint16_t itemCount(bool recursive) const;

    /// The item with that index (flat numbering when recursive, else the
    /// entry), into `out`; false when there is none.
    bool findItemAt(std::int16_t index, SharedRef<MenuItem>& out, bool recursive) const;
    /// The item with that index, still owned by the menu, or null.
    MenuItem* itemAt(std::int16_t index, bool recursive) const;

    /// The first item, depth first, whose shortcut key and all five modifier
    /// bytes equal the given ones, into `out`. A submenu whose own shortcut
    /// matches is itself the result.
    bool findByShortcut(const KeyShortcut& shortcut, SharedRef<MenuItem>& out) const;

    /// A new native menu (a GtkMenu, floating; the caller owns it) built from
    /// the model, or null for a menu without entries. Each leaf takes the
    /// counter's value as its command id and increments it; empty submenus
    /// are left out and take no id. `popup` is accepted for the menu bars of
    /// other platforms: every menu here is a popup.
    GtkWidget* buildNativeMenu(std::int16_t& counter, bool popup) const;

    const std::vector<SharedRef<MenuItem>>& items() const noexcept { return items_; }

private:
    std::vector<SharedRef<MenuItem>> items_;
};

/// The command id a native menu item was built with (see
/// Menu::buildNativeMenu); 0 for a widget that has none.
std::int16_t nativeMenuCommandId(GtkWidget* item);

} // namespace VY
