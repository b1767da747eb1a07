/*
 * Shows modal GTK message boxes and file choosers and hands their results back as plain strings.
 * Each public call first goes through haveDisplay, so without a display it fails or prints its
 * text instead of opening a window. The choosers share lastFolder_: an accepted choice stores its
 * folder there, and startFolder offers it to the next chooser if it still exists. Dialogs are held
 * by DialogPtr and destroyed on every return path, while strings and lists obtained from GTK are
 * freed by hand.
 */
#include "editor/library/GtkDialogs.h"

#include "platform/KnownFolders.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>

namespace ORV {

namespace {

// Initializes GTK on demand. gtk_init_check reports a missing display by returning FALSE where
// gtk_init would end the program, and repeated calls are harmless, so each dialog can ask anew.
bool haveDisplay()
{
    return gtk_init_check(nullptr, nullptr) != FALSE;
}

/// The toplevel window that has the focus, or null.
GtkWindow* activeWindow()
{
    GList* toplevels = gtk_window_list_toplevels();
    GtkWindow* active = nullptr;
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        if (gtk_window_is_active(GTK_WINDOW(item->data))) {
            active = GTK_WINDOW(item->data);
            break;
        }
    }
    // Only the list belongs to the caller; the windows stay GTK's, so the returned pointer must
    // not be destroyed.
    g_list_free(toplevels);
    return active;
}

/// Adds the filter "Name (patterns)|p1;p2||" to a file chooser.
void addFilter(GtkFileChooser* chooser, std::string_view filter)
{
    const std::size_t bar = filter.find('|');
    if (bar == std::string_view::npos) {
        return;
    }
    const std::string name(filter.substr(0, bar));
    std::string_view patterns = filter.substr(bar + 1);
    // Cuts at the next bar: "Flares|*.a;*.b||" leaves "*.a;*.b", which the loop adds as two
    // patterns. Without a closing bar the whole rest is used.
    patterns = patterns.substr(0, patterns.find('|'));
    GtkFileFilter* fileFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(fileFilter, name.c_str());
    while (!patterns.empty()) {
        const std::size_t semicolon = patterns.find(';');
        const std::string pattern(patterns.substr(0, semicolon));
        gtk_file_filter_add_pattern(fileFilter, pattern.c_str());
        patterns = semicolon == std::string_view::npos ? std::string_view() : patterns.substr(semicolon + 1);
    }
    // The new filter's reference is floating and the chooser takes it over, so it is not released
    // here.
    gtk_file_chooser_add_filter(chooser, fileFilter);
}

// GTK itself keeps a reference to a toplevel window, so a dialog goes away by gtk_widget_destroy,
// not by dropping a reference.
struct WidgetDestroyer {
    void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using DialogPtr = std::unique_ptr<GtkWidget, WidgetDestroyer>;

/// A file chooser over the active window, open on `folder` (when given).
/// Left to itself GTK opens an open or folder chooser on its Recent view;
/// Ctrl+L or a typed "/" there moves the focus to a location entry that GTK
/// realizes only at its next layout, and the keys that arrive before it
/// (the release of that very key among them) make GTK print
/// "gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT' failed". Open
/// on a folder, the entry's page is realized as it is shown.
DialogPtr fileChooser(const char* title, GtkFileChooserAction action, const char* acceptLabel,
                      const std::string& folder)
{
    DialogPtr dialog(gtk_file_chooser_dialog_new(title, activeWindow(), action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                 acceptLabel, GTK_RESPONSE_ACCEPT, nullptr));
    if (!folder.empty()) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog.get()), folder.c_str());
    }
    return dialog;
}

bool isFolder(const std::string& path)
{
    // The error_code overload keeps a missing or unreadable path from throwing; it just counts as
    // no folder.
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

/// The folder holding a chosen file.
std::string folderOf(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    // At least one character is kept so that a file in the root yields "/" and not an empty
    // string: "/a.txt" gives "/", "/home/a.txt" gives "/home".
    return slash == std::string::npos ? std::string() : file.substr(0, std::max<std::size_t>(slash, 1));
}

// Takes ownership of a GLib string: copies it and frees it. Null becomes an empty string, which
// callers treat as no choice.
std::string takeString(gchar* text)
{
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

// True only for the OK button; Cancel, closing the window and a missing display all give false, so
// an unanswerable question counts as declined.
bool runMessage(GtkMessageType type, GtkButtonsType buttons, const std::string& text)
{
    if (!haveDisplay()) {
        std::cerr << text << std::endl;
        return false;
    }
    // The text goes through "%s" so that a percent sign in it, as in a file name, is not read as a
    // format directive.
    const DialogPtr dialog(
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, buttons, "%s", text.c_str()));
    gtk_window_set_title(GTK_WINDOW(dialog.get()), kEditorWindowTitle);
    const gint answer = gtk_dialog_run(GTK_DIALOG(dialog.get()));
    return answer == GTK_RESPONSE_OK;
}

} // namespace

void GtkDialogs::showErrorMessage(const std::string& text)
{
    runMessage(GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, text);
}

bool GtkDialogs::confirmOkCancel(const std::string& text)
{
    return runMessage(GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, text);
}

// Appends the chosen paths to `out`, keeping what it already holds; on false nothing was added.
bool GtkDialogs::openFiles(std::vector<std::string>& out, const std::string& filter, bool multiSelect)
{
    if (!haveDisplay()) {
        return false;
    }
    const DialogPtr dialog = fileChooser("Open", GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", startFolder());
    auto* chooser = GTK_FILE_CHOOSER(dialog.get());
    gtk_file_chooser_set_select_multiple(chooser, multiSelect ? TRUE : FALSE);
    addFilter(chooser, filter);
    if (gtk_dialog_run(GTK_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) {
        return false;
    }
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    const std::size_t before = out.size();
    for (GSList* item = files; item != nullptr; item = item->next) {
        out.push_back(takeString(static_cast<gchar*>(item->data)));
    }
    // Frees only the list nodes; takeString has already freed each name.
    g_slist_free(files);
    if (out.size() == before) {
        return false;
    }
    lastFolder_ = folderOf(out.back());
    return true;
}

// `out` is written only on success, so a cancelled dialog leaves the caller's path as it was.
bool GtkDialogs::saveFile(std::string& out, const std::string& defaultName, const std::string& filter,
                          const std::string& extension)
{
    if (!haveDisplay()) {
        return false;
    }
    const DialogPtr dialog = fileChooser("Save", GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", startFolder());
    auto* chooser = GTK_FILE_CHOOSER(dialog.get());
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    addFilter(chooser, filter);
    const std::string suggested = extension.empty() ? defaultName : defaultName + "." + extension;
    gtk_file_chooser_set_current_name(chooser, suggested.c_str());
    if (gtk_dialog_run(GTK_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) {
        return false;
    }
    std::string chosen = takeString(gtk_file_chooser_get_filename(chooser));
    if (chosen.empty()) {
        return false;
    }
    // A name typed without an extension gets the default one.
    const std::size_t base = chosen.rfind('/') + 1;
    // The search starts after the last slash, so a dot in a folder name does not count: with
    // extension "x", "/a.b/flare" becomes "/a.b/flare.x", while "/a.b/flare.y" stays.
    if (!extension.empty() && chosen.find('.', base) == std::string::npos) {
        chosen += "." + extension;
    }
    lastFolder_ = folderOf(chosen);
    out = chosen;
    return true;
}

bool GtkDialogs::chooseFolder(std::string& out)
{
    if (!haveDisplay()) {
        return false;
    }
    const DialogPtr dialog = fileChooser("Save", GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", startFolder());
    if (gtk_dialog_run(GTK_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) {
        return false;
    }
    const std::string folder = takeString(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog.get())));
    if (folder.empty()) {
        return false;
    }
    lastFolder_ = folder;
    // The caller gets a path ending in one slash, ready for a file name to be appended; the root
    // "/" is not doubled.
    out = folder.back() == '/' ? folder : folder + "/";
    return true;
}

std::string GtkDialogs::startFolder() const
{
    // The first existing folder wins, so a last folder deleted meanwhile falls back to the
    // documents folder, then home. If none exists, the empty result makes fileChooser set no
    // folder.
    for (const std::string& folder : {lastFolder_, platform::documentsFolder(), platform::homeFolder()}) {
        if (isFolder(folder)) {
            return folder;
        }
    }
    return {};
}

} // namespace ORV
