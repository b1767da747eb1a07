#include "toolkit/controls/color/ColorDialog.h"

#include <gtk/gtk.h>

#include <cmath>
#include <utility>

namespace VY {
namespace {

ColorDialogRunner& installedRunner()
{
    static ColorDialogRunner runner;
    return runner;
}

/// The focused top-level window of the process, or null.
GtkWindow* activeWindow()
{
    GList* const windows = gtk_window_list_toplevels();
    GtkWindow* active = nullptr;
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWindow* const window = GTK_WINDOW(item->data);
        if (gtk_window_is_active(window)) {
            active = window;
            break;
        }
    }
    g_list_free(windows);
    return active;
}

std::uint8_t channelByte(double channel)
{
    const double scaled = std::round(channel * 255.0);
    return static_cast<std::uint8_t>(scaled <= 0.0 ? 0.0 : (scaled >= 255.0 ? 255.0 : scaled));
}

} // namespace

bool runSystemColorDialog(std::uint32_t initial, std::uint32_t& chosen)
{
    if (gdk_display_get_default() == nullptr) {
        return false;
    }
    GtkWidget* const dialog = gtk_color_chooser_dialog_new("Color", activeWindow());
    GtkColorChooser* const chooser = GTK_COLOR_CHOOSER(dialog);
    gtk_color_chooser_set_use_alpha(chooser, FALSE);
    // Always, black too: left alone the chooser starts at a colour of its own
    // (white, or the one picked last), which OK would then hand back.
    const GdkRGBA start{((initial >> 16) & 0xFFu) / 255.0, ((initial >> 8) & 0xFFu) / 255.0,
                        (initial & 0xFFu) / 255.0, 1.0};
    gtk_color_chooser_set_rgba(chooser, &start);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    const bool confirmed = response == GTK_RESPONSE_OK;
    if (confirmed) {
        GdkRGBA colour{};
        gtk_color_chooser_get_rgba(chooser, &colour);
        chosen = std::uint32_t{channelByte(colour.red)} << 16 | std::uint32_t{channelByte(colour.green)} << 8 |
                 std::uint32_t{channelByte(colour.blue)};
    }
    gtk_widget_destroy(dialog);
    return confirmed;
}

bool chooseColor(std::uint32_t initial, std::uint32_t& chosen)
{
    // A copy: the runner may install another while it runs.
    const ColorDialogRunner runner = installedRunner();
    return runner ? runner(initial, chosen) : runSystemColorDialog(initial, chosen);
}

void setColorDialogRunner(ColorDialogRunner runner)
{
    installedRunner() = std::move(runner);
}

} // namespace VY
