#include "toolkit/text/Clipboard.h"

#include <gtk/gtk.h>

#include <cstring>
#include <memory>

namespace {

struct GFreeDeleter {
    void operator()(gchar* p) const noexcept { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

/// The clipboard of the default display, or null when GTK has none open.
GtkClipboard* systemClipboard()
{
    GdkDisplay* const display = gdk_display_get_default();
    if (display == nullptr) {
        return nullptr;
    }
    return gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
}

/// Valid UTF-8 of at most `limit` bytes of `text`, cut before a character
/// that would straddle the limit.
std::string boundedUtf8(const char* text, std::size_t length, std::size_t limit)
{
    const GCharPtr valid(g_utf8_make_valid(text, static_cast<gssize>(length)));
    const std::size_t validLength = std::strlen(valid.get());
    if (validLength <= limit) {
        return std::string(valid.get(), validLength);
    }
    const char* const start = valid.get();
    // The first byte of the character that would straddle the limit (a
    // continuation byte never starts one).
    const char* cut = start + limit;
    while (cut > start && (static_cast<unsigned char>(*cut) & 0xC0u) == 0x80u) {
        --cut;
    }
    return std::string(start, static_cast<std::size_t>(cut - start));
}

void provideText(GtkClipboard*, GtkSelectionData* selection, guint, gpointer owner)
{
    const auto* text = static_cast<const std::string*>(owner);
    gtk_selection_data_set_text(selection, text->c_str(), static_cast<gint>(text->size()));
}

void forgetText(GtkClipboard*, gpointer owner)
{
    delete static_cast<std::string*>(owner);
}

} // namespace

bool getClipboardText(std::string& out)
{
    out.clear();
    GtkClipboard* const clipboard = systemClipboard();
    if (clipboard == nullptr) {
        return false;
    }
    const GCharPtr text(gtk_clipboard_wait_for_text(clipboard));
    if (text == nullptr) {
        return false;
    }
    out = boundedUtf8(text.get(), std::strlen(text.get()), kMaxClipboardTextBytes);
    return true;
}

bool setClipboardText(const std::string& text)
{
    GtkClipboard* const clipboard = systemClipboard();
    if (clipboard == nullptr) {
        return false;
    }
    const GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    auto owned = std::make_unique<std::string>(valid.get());
    GtkTargetList* const list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, 0);
    gint count = 0;
    GtkTargetEntry* const targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    // On success the clipboard owns the copy and frees it through forgetText.
    const gboolean taken = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), provideText,
                                                       forgetText, owned.get());
    gtk_target_table_free(targets, count);
    if (!taken) {
        return false;
    }
    owned.release();
    return true;
}

bool clipboardHasText()
{
    GtkClipboard* const clipboard = systemClipboard();
    return clipboard != nullptr && gtk_clipboard_wait_is_text_available(clipboard) != FALSE;
}
