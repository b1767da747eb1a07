/*
 * Shows a menu and blocks in a nested GLib loop until it closes, then returns the chosen command
 * id. A run record on the stack links the steps: item handlers write the choice, and an idle
 * callback queued at deactivation ends the loop. Since the callbacks hold a pointer to that
 * record, the signal handler and any queued idle must be gone before the function returns.
 */
#include "toolkit/window/PopupMenuRun.h"

#include "toolkit/panes/Menu.h"
#include "toolkit/window/NativeDisplay.h"

#include <gtk/gtk.h>

namespace VY {

namespace {

struct PopupRun {
    GMainLoop* loop = nullptr;
    std::int16_t chosen = 0;
    bool closed = false;
};

void itemActivated(GtkMenuItem* item, gpointer data)
{
    if (gtk_menu_item_get_submenu(item) == nullptr) {
        static_cast<PopupRun*>(data)->chosen = nativeMenuCommandId(GTK_WIDGET(item));
    }
}

// Setting closed tells runPopupMenu that this one-shot source has run and needs no removal.
gboolean endRun(gpointer data)
{
    auto* const run = static_cast<PopupRun*>(data);
    run->closed = true;
    g_main_loop_quit(run->loop);
    return G_SOURCE_REMOVE;
}

void menuDeactivated(GtkMenuShell*, gpointer data)
{
    // The chosen item is activated right after this, in the same dispatch:
    // the run ends once that has happened.
    g_idle_add(&endRun, data);
}

// Descends into submenus and connects only the leaves, because an item with a submenu opens it and
// is no choice itself. Separators are menu items too and are connected like other leaves.
void watchItems(GtkWidget* menu, PopupRun* run)
{
    GList* const children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* node = children; node != nullptr; node = node->next) {
        auto* const item = static_cast<GtkWidget*>(node->data);
        if (!GTK_IS_MENU_ITEM(item)) {
            continue;
        }
        if (GtkWidget* const submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) {
            watchItems(submenu, run);
        } else {
            g_signal_connect(item, "activate", G_CALLBACK(&itemActivated), run);
        }
    }
    // Frees only the list; the widgets still belong to the menu.
    g_list_free(children);
}

} // namespace

std::int16_t runPopupMenu(const Menu& menu, GtkWidget* anchor, const Point* at)
{
    if (anchor == nullptr || gtk_widget_get_window(anchor) == nullptr) {
        return 0;
    }
    std::int16_t counter = 1;
    GtkWidget* const native = menu.buildNativeMenu(counter, true);
    if (native == nullptr) {
        return 0;
    }
    // A reference of its own keeps the menu object valid through the destroy call below, until the
    // matching unref.
    g_object_ref_sink(native);
    PopupRun run;
    run.loop = g_main_loop_new(nullptr, FALSE);
    watchItems(native, &run);
    const gulong deactivateHandler = g_signal_connect(native, "deactivate", G_CALLBACK(&menuDeactivated), &run);
    gtk_menu_attach_to_widget(GTK_MENU(native), anchor, nullptr);
    if (at != nullptr) {
        const Point local = screenToWidget(anchor, *at);
        // A rectangle of one pixel, relative to the anchor's window, puts the menu's top left
        // corner at the requested point.
        const GdkRectangle rect{local.x, local.y, 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(native), gtk_widget_get_window(anchor), &rect, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, nullptr);
    } else {
        gtk_menu_popup_at_pointer(GTK_MENU(native), nullptr);
    }
    // A popup that could not take the pointer is not shown and never
    // deactivates: nothing to wait for.
    if (gtk_widget_get_visible(native)) {
        g_main_loop_run(run.loop);
    }
    g_signal_handler_disconnect(native, deactivateHandler);
    gtk_widget_destroy(native);
    g_object_unref(native);
    // An idle end still queued for this run must not outlive it.
    while (!run.closed && g_source_remove_by_user_data(&run)) {
    }
    g_main_loop_unref(run.loop);
    return run.chosen;
}

} // namespace VY
