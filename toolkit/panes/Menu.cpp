/*
 * Holds a tree of menu items and turns it into GTK menus. Lookup and building walk the entries
 * depth first in the same order, so an id handed out while building, less the counter's starting
 * value, is the recursive index that finds the item again. Items must be added before building,
 * since a native menu copies titles, flags and shortcut texts once and does not follow later
 * changes.
 */
#include "toolkit/panes/Menu.h"

#include <gtk/gtk.h>

namespace VY {

namespace {

constexpr const char* kCommandIdKey = "orv-command-id";

/// A native item's content: the title on the left and, when the item has a
/// shortcut, its text on the right, as a menu shows accelerators.
GtkWidget* itemContent(const MenuItem& item)
{
    // The box replaces GTK's own item label, so title and shortcut can sit at opposite ends of the
    // row.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
    GtkWidget* title = gtk_label_new(item.title.c_str());
    gtk_label_set_xalign(GTK_LABEL(title), 0.0f);
    gtk_widget_set_hexpand(title, TRUE);
    gtk_box_pack_start(GTK_BOX(box), title, TRUE, TRUE, 0);
    const std::string shortcut = shortcutText(item);
    if (!shortcut.empty()) {
        GtkWidget* keys = gtk_label_new(shortcut.c_str());
        gtk_label_set_xalign(GTK_LABEL(keys), 1.0f);
        gtk_style_context_add_class(gtk_widget_get_style_context(keys), "dim-label");
        gtk_box_pack_end(GTK_BOX(box), keys, FALSE, FALSE, 0);
    }
    // The builder later shows only the item widget itself, so its content has to be made visible
    // here.
    gtk_widget_show_all(box);
    return box;
}

// The id is stored in the pointer value itself, so nothing is allocated and no destroy function is
// needed.
void tagWithCommandId(GtkWidget* widget, std::int16_t id)
{
    g_object_set_data(G_OBJECT(widget), kCommandIdKey, GINT_TO_POINTER(static_cast<gint>(id)));
}

GtkWidget* leafItem(const MenuItem& item)
{
    GtkWidget* widget = nullptr;
    if (item.isChecked()) {
        widget = gtk_check_menu_item_new();
        // Set before the widget is returned, so a handler connected afterwards does not see this
        // change as a user's toggle.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
    } else {
        widget = gtk_menu_item_new();
    }
    gtk_container_add(GTK_CONTAINER(widget), itemContent(item));
    gtk_widget_set_sensitive(widget, item.isDisabled() ? FALSE : TRUE);
    return widget;
}

} // namespace

MenuItem* Menu::clone() const
{
    return nullptr;
}

void Menu::invoke() {}

bool Menu::updateState()
{
    return false;
}

bool Menu::isSubmenu() const
{
    return true;
}

void Menu::addItem(const SharedRef<MenuItem>& item)
{
    // Dropping empty references here lets the other methods dereference each entry without a test.
    if (item) {
        items_.push_back(item);
    }
}

std::uint16_t Menu::itemCount(bool recursive) const
{
    if (!recursive) {
        return static_cast<std::uint16_t>(items_.size());
    }
    std::uint32_t count = 0;
    for (const SharedRef<MenuItem>& entry : items_) {
        if (!entry->isSubmenu()) {
            ++count;
            continue;
        }
        const auto* submenu = dynamic_cast<const Menu*>(entry.get());
        if (submenu == nullptr) {
            return 0;
        }
        // An empty submenu adds 0, which agrees with buildNativeMenu giving it no id.
        count += submenu->itemCount(true);
    }
    return static_cast<std::uint16_t>(count);
}

// The recursive search counts down the leaves it passes. With entries A, a submenu of B and C,
// then D, index 3 becomes 2 after A and 0 after the submenu, so D is found. On failure `out` keeps
// its old value in the recursive case.
bool Menu::findItemAt(std::int16_t index, SharedRef<MenuItem>& out, bool recursive) const
{
    if (!recursive) {
        if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
            return false;
        }
        out = items_[static_cast<std::size_t>(index)];
        return static_cast<bool>(out);
    }
    std::int16_t remaining = index;
    for (const SharedRef<MenuItem>& entry : items_) {
        if (remaining < 0) {
            return false;
        }
        if (entry->isSubmenu()) {
            const auto* submenu = dynamic_cast<const Menu*>(entry.get());
            if (submenu == nullptr) {
                return false;
            }
            if (submenu->findItemAt(remaining, out, true)) {
                return true;
            }
            // The submenu did not hold the index, so all its leaves are skipped at once and the
            // rest is relative to the next entry.
            remaining = static_cast<std::int16_t>(remaining - submenu->itemCount(true));
            continue;
        }
        if (remaining == 0) {
            out = entry;
            return static_cast<bool>(out);
        }
        --remaining;
    }
    return false;
}

MenuItem* Menu::itemAt(std::int16_t index, bool recursive) const
{
    SharedRef<MenuItem> found;
    // The raw pointer outlives `found` because the menu's own list still holds a reference.
    return findItemAt(index, found, recursive) ? found.get() : nullptr;
}

bool Menu::findByShortcut(const KeyShortcut& shortcut, SharedRef<MenuItem>& out) const
{
    for (const SharedRef<MenuItem>& entry : items_) {
        // The entry is compared before its children, so a submenu's own shortcut wins over the
        // same shortcut inside it.
        if (entry->shortcut() == shortcut) {
            out = entry;
            return true;
        }
        if (entry->isSubmenu()) {
            const auto* submenu = dynamic_cast<const Menu*>(entry.get());
            if (submenu != nullptr && submenu->findByShortcut(shortcut, out)) {
                return true;
            }
        }
    }
    return false;
}

// The counter is passed by reference through the recursion, so numbering runs on across levels.
// Starting at 100, entries A, a submenu of B and C, then D get 100, 101, 102 and 103.
GtkWidget* Menu::buildNativeMenu(std::int16_t& counter, bool) const
{
    const auto count = static_cast<std::int16_t>(itemCount(false));
    if (count == 0) {
        return nullptr;
    }
    GtkWidget* const native = gtk_menu_new();
    for (std::int16_t i = 0; i < count; ++i) {
        SharedRef<MenuItem> entry;
        if (!findItemAt(i, entry, false)) {
            continue;
        }
        GtkWidget* widget = nullptr;
        if (entry->isSubmenu()) {
            const auto* submenu = dynamic_cast<const Menu*>(entry.get());
            // The nested menu is built before its parent item, so when it comes back null there is
            // no widget to discard.
            GtkWidget* const nested = submenu != nullptr ? submenu->buildNativeMenu(counter, true) : nullptr;
            if (nested == nullptr) {
                continue; // an empty submenu is not shown and takes no id
            }
            widget = gtk_menu_item_new_with_label(entry->title.c_str());
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), nested);
            gtk_widget_set_sensitive(widget, entry->isDisabled() ? FALSE : TRUE);
        } else if (entry->isSeparator()) {
            widget = gtk_separator_menu_item_new();
            // A separator uses up an id although it runs nothing, because the recursive count and
            // search include it as a leaf.
            tagWithCommandId(widget, counter++);
        } else {
            widget = leafItem(*entry);
            tagWithCommandId(widget, counter++);
        }
        gtk_widget_show(widget);
        // The menu takes over the item's floating reference, so destroying the menu releases its
        // items.
        gtk_menu_shell_append(GTK_MENU_SHELL(native), widget);
    }
    return native;
}

std::int16_t nativeMenuCommandId(GtkWidget* item)
{
    if (item == nullptr) {
        return 0;
    }
    // Missing data reads back as a null pointer and so as 0, the same result as a stored id of 0;
    // submenu items carry no id.
    return static_cast<std::int16_t>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kCommandIdKey)));
}

} // namespace VY
