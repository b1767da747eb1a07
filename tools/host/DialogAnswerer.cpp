/*
 * Polls the program's toplevel windows from a GLib timeout until a mapped dialog with the wanted
 * title turns up, then records what it shows and presses one of its buttons. The constructor
 * starts the timeout, poll finds the dialog, and answer searches its widget tree for the parts it
 * needs. The object's address is the timeout's user data, so the destructor has to stop a timeout
 * that is still running.
 */
#include "tools/host/DialogAnswerer.h"

#include <gtk/gtk.h>

#include <cstring>

namespace standin {

namespace {

/// How often the windows are looked at, in milliseconds.
constexpr unsigned kPollMs = 20;
/// Looks at a dialog it cannot answer before closing it, so that a dialog
/// without its field or buttons never holds its caller.
constexpr int kPatience = 100;

// Searches depth first, testing a widget before its children, and returns the first match or null.
// The match still belongs to its container.
template <typename Test>
GtkWidget* findChild(GtkWidget* widget, Test&& test)
{
    if (test(widget)) {
        return widget;
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    GtkWidget* found = nullptr;
    GList* const children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* node = children; node != nullptr && found == nullptr; node = node->next) {
        found = findChild(static_cast<GtkWidget*>(node->data), test);
    }
    // This frees the list's nodes, not the widgets they point to.
    g_list_free(children);
    return found;
}

GtkWidget* buttonLabelled(GtkWidget* dialog, const char* label)
{
    return findChild(dialog, [label](GtkWidget* w) {
        // A button without a label gives null here, which strcmp must not receive.
        return GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
               std::strcmp(gtk_button_get_label(GTK_BUTTON(w)), label) == 0;
    });
}

} // namespace

DialogAnswerer::DialogAnswerer(std::string title, std::optional<std::string> text)
    : title_(std::move(title)), text_(std::move(text))
{
    source_ = g_timeout_add(kPollMs, &DialogAnswerer::poll, this);
}

DialogAnswerer::~DialogAnswerer()
{
    // poll zeroes the id when it ends the timeout itself, because GLib complains about removing a
    // source that is gone.
    if (source_ != 0) {
        g_source_remove(source_);
    }
}

int DialogAnswerer::poll(void* data)
{
    auto* const self = static_cast<DialogAnswerer*>(data);
    GList* const toplevels = gtk_window_list_toplevels();
    GtkWidget* dialog = nullptr;
    for (GList* node = toplevels; node != nullptr && dialog == nullptr; node = node->next) {
        auto* const window = static_cast<GtkWidget*>(node->data);
        const char* const title = gtk_window_get_title(GTK_WINDOW(window));
        if (GTK_IS_DIALOG(window) && gtk_widget_get_mapped(window) && title != nullptr && self->title_ == title) {
            dialog = window;
        }
    }
    g_list_free(toplevels);
    if (dialog == nullptr) {
        return G_SOURCE_CONTINUE;
    }
    if (!self->answer(dialog)) {
        // Looks count only while a matching dialog is up: 99 failures keep polling and the 100th
        // closes it, after about 2 seconds at 20 ms each. seen_ stays empty in that case.
        if (++self->attempts_ < kPatience) {
            return G_SOURCE_CONTINUE;
        }
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    }
    self->source_ = 0;
    return G_SOURCE_REMOVE;
}

bool DialogAnswerer::answer(GtkWidget* dialog)
{
    GtkWidget* const entry = findChild(dialog, [](GtkWidget* w) { return GTK_IS_ENTRY(w); });
    GtkWidget* const ok = buttonLabelled(dialog, "OK");
    GtkWidget* const cancel = buttonLabelled(dialog, "Cancel");
    if (entry == nullptr || ok == nullptr || cancel == nullptr) {
        return false;
    }
    // The state is recorded before typing or clicking, since both change what the dialog shows.
    SeenDialog seen;
    seen.title = title_;
    seen.fieldText = gtk_entry_get_text(GTK_ENTRY(entry));
    gint start = 0;
    gint end = 0;
    const bool selected = gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end);
    // Selection bounds count characters, not bytes: a field holding one two-byte UTF-8 letter is
    // fully selected at 0 to 1.
    seen.fieldAllSelected = !seen.fieldText.empty() && selected && start == 0 &&
                            end == static_cast<gint>(g_utf8_strlen(seen.fieldText.c_str(), -1));
    seen.fieldFocused = gtk_window_get_focus(GTK_WINDOW(dialog)) == entry;
    seen.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
    GtkWindow* const owner = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    seen.transientFor = owner != nullptr ? GTK_WIDGET(owner) : nullptr;
    if (GtkWidget* const image = findChild(dialog, [](GtkWidget* w) { return GTK_IS_IMAGE(w); })) {
        if (GdkPixbuf* const picture = gtk_image_get_pixbuf(GTK_IMAGE(image))) {
            seen.pictureWidth = gdk_pixbuf_get_width(picture);
            seen.pictureHeight = gdk_pixbuf_get_height(picture);
        }
    }
    seen_ = std::move(seen);
    if (text_) {
        gtk_entry_set_text(GTK_ENTRY(entry), text_->c_str());
        gtk_button_clicked(GTK_BUTTON(ok));
    } else {
        gtk_button_clicked(GTK_BUTTON(cancel));
    }
    return true;
}

} // namespace standin
